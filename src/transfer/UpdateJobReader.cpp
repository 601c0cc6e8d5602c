/*
 * Turns an update job XML file into an UpdateJobPlan. The file is size-limited and read whole,
 * then parsed twice with pugixml: once normally for the content, and once with references left
 * unresolved so a tree walker can refuse forbidden character references, unknown entities and
 * control characters. The root's elements and each Operation are read through ElementReader, which
 * throws JobError with a message naming the parent and the element; readParsed turns that into an
 * error text. While the job is read, each operation's file is judged for existence, type, size and
 * emptiness; readOperationFile reads its bytes later, checking the same faults again.
 */
#include "transfer/UpdateJobReader.h"

#include "device/UpdateJobFormat.h"

#include "common/FileLimits.h"
#include "common/Ipv4Address.h"
#include "common/RegularFile.h"

#include <QDir>
#include <QStringList>
#include <cctype>
#include <cstring>
#include <pugixml.hpp>

namespace vaduvizu {

namespace {

// The element names of the update job file, from the writer's table.
namespace names {
constexpr const char* Root = UpdateJobRootName;
constexpr const char* Title = jobElementName(JobElement::Title);
constexpr const char* IpAddressDev = jobElementName(JobElement::IP_Address_Dev);
constexpr const char* ApplicationPort = jobElementName(JobElement::Application_Port);
constexpr const char* BootPort = jobElementName(JobElement::Boot_Port);
constexpr const char* BootPortSec = jobElementName(JobElement::Boot_Port_Sec);
constexpr const char* AddressProtection = jobElementName(JobElement::Address_Protection);
constexpr const char* Protections = jobElementName(JobElement::Protections);
constexpr const char* Operations = jobElementName(JobElement::Operations);
constexpr const char* Protection = JobProtectionName;
constexpr const char* Operation = JobOperationName;
constexpr const char* PskIdentity = JobPskIdentityName;
constexpr const char* PskKey = JobPskKeyName;
constexpr const char* ProtectionEnabled =
    operationElementName(OperationElement::Ope_Protection_Enabled);
constexpr const char* GoToBootBefore = operationElementName(OperationElement::Ope_GoToBoot_Before);
constexpr const char* GoToAppBefore = operationElementName(OperationElement::Ope_GoToApp_Before);
constexpr const char* IpAddress = operationElementName(OperationElement::Ope_IP_Address);
constexpr const char* Port = operationElementName(OperationElement::Ope_Port);
constexpr const char* PortSec = operationElementName(OperationElement::Ope_Port_Sec);
constexpr const char* EraseMemory = operationElementName(OperationElement::Ope_Erase_Memory);
constexpr const char* FileName = operationElementName(OperationElement::Ope_FileName);
constexpr const char* StartAddress = operationElementName(OperationElement::Ope_Start_Address);
constexpr const char* MemoryType = operationElementName(OperationElement::Ope_Memory_Type);
constexpr const char* BankType = operationElementName(OperationElement::Ope_Bank_Type);
constexpr const char* ReadBack = operationElementName(OperationElement::Ope_Read_Back);
constexpr const char* WriteCss = operationElementName(OperationElement::Ope_Write_CSS);
constexpr const char* AddressCss = operationElementName(OperationElement::Ope_Address_CSS);
constexpr const char* CommandCss = operationElementName(OperationElement::Ope_Command_CSS);
constexpr const char* WriteInternalData =
    operationElementName(OperationElement::Ope_Write_Internal_Data);
constexpr const char* WidAddress = operationElementName(OperationElement::Ope_WID_Address);
constexpr const char* WidCommand = operationElementName(OperationElement::Ope_WID_Command);
constexpr const char* WidData = operationElementName(OperationElement::Ope_WID_Data);
constexpr const char* GoToAppAfter = operationElementName(OperationElement::Ope_GoToApp_After);
} // namespace names

// Thrown inside the reader with the message for the user; never leaves this file.
struct JobError {
    QString message;
};

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reads the elements of one parent, naming the parent in every message.
class ElementReader {
public:
    // where is put in front of every message, such as "Operation 2: ", or is empty for the root's
    // own elements.
    ElementReader(pugi::xml_node node, QString where) : m_node(node), m_where(std::move(where)) {}

    // Never returns, which lets callers use a value after a failed check without a return path. A
    // message reads like "Operation 2: element X is missing".
    [[noreturn]] void fail(const char* element, const QString& problem) const {
        throw JobError{
            QStringLiteral("%1element %2 %3").arg(m_where, QLatin1String(element), problem)};
    }

    // Only an absent child is an error here; an element present but empty is returned, and the
    // caller judges its text.
    pugi::xml_node child(const char* element) const {
        const pugi::xml_node node = m_node.child(element);
        if (!node)
            fail(element, QStringLiteral("is missing"));
        return node;
    }

    // The text is trimmed, so whitespace and line breaks around a value in the file do not matter;
    // an empty element gives an empty string.
    QString text(const char* element) const {
        return QString::fromUtf8(child(element).text().get()).trimmed();
    }

    // Only "0" and "1" are accepted after trimming, plus an empty text when emptyMeansOff is set,
    // which readOperation uses for the protection flag alone.
    bool flag(const char* element, bool emptyMeansOff = false) const {
        const QString value = text(element);
        if (value == u"1")
            return true;
        if (value == u"0" || (emptyMeansOff && value.isEmpty()))
            return false;
        fail(element, QStringLiteral("holds %1, not \"0\" or \"1\"").arg(quoted(value)));
    }

    // Used for elements whose only supported value is 0: any other text, an empty one included, is
    // refused.
    void mustBeZero(const char* element) const {
        const QString value = text(element);
        if (value != u"0")
            fail(element,
                 QStringLiteral("holds %1; this updater supports only \"0\"").arg(quoted(value)));
    }

    std::uint16_t port(const char* element) const { return portText(element, text(element)); }

    // The text must be decimal digits only and lie from 1 to 65535: "0", "65536", "80a" and "" are
    // all refused.
    std::uint16_t portText(const char* element, const QString& value) const {
        bool ok = false;
        const uint number = value.toUInt(&ok, 10);
        if (!ok || !isDecimal(value) || number < 1 || number > 65535)
            fail(element,
                 QStringLiteral("holds %1, not a port from 1 to 65535").arg(quoted(value)));
        return static_cast<std::uint16_t>(number);
    }

    // maximum bounds the value (0xFF for command bytes, 0xFFFFFFFF for addresses) and is shown in
    // the message in upper case, as "0x0 to 0xFF".
    std::uint32_t hex(const char* element, std::uint64_t maximum) const {
        const QString value = text(element);
        const std::optional<std::uint64_t> number = hexValue(value);
        if (!number || *number > maximum)
            fail(element, QStringLiteral("holds %1, not a hexadecimal number 0x0 to 0x%2")
                              .arg(quoted(value), QString::number(maximum, 16).toUpper()));
        return static_cast<std::uint32_t>(*number);
    }

    // "0x00, 0x00, 0x00, 0x01": hexadecimal bytes separated by commas.
    std::vector<std::uint8_t> hexBytes(const char* element) const {
        const QString value = text(element);
        std::vector<std::uint8_t> bytes;
        // "0x01, 0xA0" gives bytes 1 and 160. An empty text splits into one empty part, which
        // hexValue refuses, so an empty element fails rather than giving no bytes.
        for (const QString& part : value.split(QLatin1Char(','))) {
            const std::optional<std::uint64_t> number = hexValue(part.trimmed());
            if (!number || *number > 0xFF)
                fail(element, QStringLiteral("holds %1, not hexadecimal bytes separated by commas")
                                  .arg(quoted(value)));
            bytes.push_back(static_cast<std::uint8_t>(*number));
        }
        return bytes;
    }

    // An empty text is not decimal.
    static bool isDecimal(const QString& value) {
        if (value.isEmpty())
            return false;
        for (QChar c : value)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    }

    // "0x" and one to eight hexadecimal digits.
    static std::optional<std::uint64_t> hexValue(const QString& value) {
        // The length limit of 3 to 10 characters allows the prefix and one to eight digits, so
        // every accepted value fits in 32 bits. The prefix may be "0x" or "0X". Each digit is also
        // checked by hand, so only 0-9 and a-f in either case pass: "0x1F" gives 31, while "0x",
        // "0x1g" and "0x-1" fail.
        if (value.size() < 3 || value.size() > 10 ||
            !value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            return std::nullopt;
        bool ok = false;
        const qulonglong number = value.mid(2).toULongLong(&ok, 16);
        for (QChar c : value.mid(2))
            if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
                return std::nullopt;
        return ok ? std::optional<std::uint64_t>(number) : std::nullopt;
    }

private:
    pugi::xml_node m_node;
    QString m_where;
};

// Why the file of op cannot be written, judged before anything is read: a folder, a FIFO or a
// device is refused without opening it, and a file larger than its region without reading it.
// Its size goes to size; its bytes to data when data is given.
std::optional<QString> fileFault(const JobOperation& op, qint64& size, QByteArray* data) {
    // The path shown in messages is quoted and uses native separators.
    const QString shown = quoted(QDir::toNativeSeparators(op.fileName));
    // openRegularFile is given the region's size as its limit, so a file too large is refused from
    // its size alone. size receives the opened file's size whatever the status.
    RegularFile file = openRegularFile(op.fileName, static_cast<qint64>(op.region->size));
    size = file.size;
    switch (file.status) {
    case RegularFile::Status::Missing:
        return QStringLiteral("the file %1 does not exist").arg(shown);
    case RegularFile::Status::TooLarge:
        return QStringLiteral("the file %1 holds %2 bytes, more than the %3 bytes of the %4 "
                              "region at 0x%5")
            .arg(shown)
            .arg(file.size)
            .arg(op.region->size)
            .arg(QLatin1String(op.region->what),
                 QString::fromStdString(protocol::hex8(op.region->start)));
    case RegularFile::Status::Refused:
        return QStringLiteral("the file %1 cannot be read: %2").arg(shown, file.reason);
    case RegularFile::Status::Open:
        break;
    }
    // An empty file is refused before any read.
    if (file.size == 0)
        return QStringLiteral("the file %1 is empty").arg(shown);
    if (data) {
        if (!readWhole(file, *data))
            return QStringLiteral("the file %1 cannot be read completely: %2")
                .arg(shown, file.reason);
        // After a read, size becomes the number of bytes actually read, and an empty read is
        // refused again even if the reported size was larger.
        size = data->size();
        if (data->isEmpty())
            return QStringLiteral("the file %1 is empty").arg(shown);
    }
    return std::nullopt;
}

// Checks the file of op; its bytes are read only when the operation runs.
void checkFile(JobOperation& op, const ElementReader& reader) {
    // An empty file name is reported as a problem of its element, not as a file that does not
    // exist.
    if (op.fileName.isEmpty())
        reader.fail(names::FileName, QStringLiteral("is empty"));
    // Only the size is taken into op.size here; the bytes are not read. A fault gets the
    // operation's number in front.
    if (const auto fault = fileFault(op, op.size, nullptr))
        throw JobError{QStringLiteral("Operation %1: ").arg(op.number) + *fault};
}

// number is the operation's position counted from 1 and appears in every message. Elements are
// read in a fixed order, and the first fault ends the whole reading.
JobOperation readOperation(pugi::xml_node node, int number, const UpdateJobPlan& plan) {
    JobOperation op;
    op.number = number;
    const ElementReader r(node, QStringLiteral("Operation %1: ").arg(number));

    // An empty protection flag counts as off; every other flag must hold 0 or 1.
    op.protectionEnabled = r.flag(names::ProtectionEnabled, true);
    op.goToBootBefore = r.flag(names::GoToBootBefore);
    r.mustBeZero(names::GoToAppBefore);
    const QString ip = r.text(names::IpAddress);
    // An empty address or port falls back to the job-wide value in plan, which readPlan fills
    // before reading any operation.
    if (ip.isEmpty()) {
        op.deviceAddress = plan.deviceAddress;
    } else if (const auto parsed = Ipv4Address::fromText(ip.trimmed())) {
        op.deviceAddress = *parsed;
    } else {
        r.fail(names::IpAddress,
               QStringLiteral("holds %1, not a dotted IPv4 address").arg(quoted(ip)));
    }
    const QString port = r.text(names::Port);
    op.bootPort = port.isEmpty() ? plan.bootPort : r.portText(names::Port, port);
    const QString portSec = r.text(names::PortSec);
    op.bootPortSecondary =
        portSec.isEmpty() ? plan.bootPortSecondary : r.portText(names::PortSec, portSec);
    op.eraseMemory = r.flag(names::EraseMemory);
    op.fileName = r.text(names::FileName);
    const std::uint32_t start = r.hex(names::StartAddress, 0xFFFFFFFF);
    r.mustBeZero(names::MemoryType);
    const QString bank = r.text(names::BankType);
    if (bank != u"1" && bank != u"2")
        r.fail(names::BankType,
               QStringLiteral("holds %1, not \"1\" (firmware) or \"2\" (configuration)")
                   .arg(quoted(bank)));
    // "1" maps to firmware and "2" to configuration, as the message says; regionAt must find a
    // region beginning exactly at start in that bank.
    op.region = protocol::regionAt(bank.toInt(), start);
    // The start address is read a second time only to quote its text as written in the file.
    if (!op.region)
        r.fail(names::StartAddress,
               QStringLiteral("holds %1, which is not the start of a region of bank type %2")
                   .arg(quoted(r.text(names::StartAddress)), bank));
    op.readBack = r.flag(names::ReadBack);
    op.writeCss = r.flag(names::WriteCss);
    op.cssAddress = r.hex(names::AddressCss, 0xFFFFFFFF);
    op.cssCommand = static_cast<std::uint8_t>(r.hex(names::CommandCss, 0xFF));
    op.writeInternalData = r.flag(names::WriteInternalData);
    op.internalDataAddress = r.hex(names::WidAddress, 0xFFFFFFFF);
    op.internalDataCommand = static_cast<std::uint8_t>(r.hex(names::WidCommand, 0xFF));
    // The internal data bytes must be a comma-separated list of hexadecimal bytes.
    op.internalData = r.hexBytes(names::WidData);
    op.goToAppAfter = r.flag(names::GoToAppAfter);
    // The file check comes last, so a file fault is reported only once every element of the
    // operation is valid.
    checkFile(op, r);
    return op;
}

// The job's pre-shared key: both elements or neither; a message that names what is wrong
// without showing the key.
std::optional<DeviceKey> readDeviceKey(pugi::xml_node root) {
    // Neither element means the job has no key; one without the other is refused, naming the
    // missing one. deviceKeyFrom reports its reason in why, and only that reason goes into the
    // message.
    const pugi::xml_node identityNode = root.child(names::PskIdentity);
    const pugi::xml_node keyNode = root.child(names::PskKey);
    if (!identityNode && !keyNode)
        return std::nullopt;
    if (!identityNode || !keyNode)
        throw JobError{QStringLiteral("element %1 is missing: the job names a pre-shared key "
                                      "only with both %2 and %3")
                           .arg(QLatin1String(identityNode ? names::PskKey : names::PskIdentity),
                                QLatin1String(names::PskIdentity), QLatin1String(names::PskKey))};
    QString why;
    const auto key = deviceKeyFrom(QString::fromUtf8(identityNode.text().get()).trimmed(),
                                   QString::fromUtf8(keyNode.text().get()).trimmed(), why);
    if (!key)
        throw JobError{
            QStringLiteral("the pre-shared key of elements %1 and %2 is not valid: %3")
                .arg(QLatin1String(names::PskIdentity), QLatin1String(names::PskKey), why)};
    return key;
}

// The root name must match. Title may be absent, because pugixml gives an empty text for a missing
// child; the device address and the three ports must be present.
UpdateJobPlan readPlan(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    if (!root || QLatin1String(root.name()) != QLatin1String(names::Root))
        throw JobError{
            QStringLiteral("the root element is not %1").arg(QLatin1String(names::Root))};
    const ElementReader r(root, QString());
    UpdateJobPlan plan;
    plan.title = QString::fromUtf8(root.child(names::Title).text().get()).trimmed();
    const QString ip = r.text(names::IpAddressDev);
    const auto address = Ipv4Address::fromText(ip.trimmed());
    if (!address)
        r.fail(names::IpAddressDev,
               QStringLiteral("holds %1, not a dotted IPv4 address").arg(quoted(ip)));
    // fail does not return, so address holds a value here.
    plan.deviceAddress = *address;
    plan.applicationPort = r.port(names::ApplicationPort);
    plan.bootPort = r.port(names::BootPort);
    plan.bootPortSecondary = r.port(names::BootPortSec);

    const pugi::xml_node operations = r.child(names::Operations);
    // Operations are numbered from 1 in document order.
    int number = 0;
    for (pugi::xml_node node : operations.children(names::Operation))
        plan.operations.push_back(readOperation(node, ++number, plan));
    if (plan.operations.empty())
        throw JobError{QStringLiteral("element %1 holds no %2 element")
                           .arg(QLatin1String(names::Operations), QLatin1String(names::Operation))};

    // The key is read after the operations, so an operation fault is reported before a key fault.
    plan.deviceKey = readDeviceKey(root);

    // The protection address and the Protections element are read, and required, only when at
    // least one operation enables protection; otherwise they are ignored.
    bool anyProtection = false;
    for (const JobOperation& op : plan.operations)
        anyProtection = anyProtection || op.protectionEnabled;
    if (anyProtection) {
        plan.protectionAddress = r.hex(names::AddressProtection, 0xFFFFFFFF);
        const ElementReader p(r.child(names::Protections), QStringLiteral("Protections: "));
        for (pugi::xml_node node : r.child(names::Protections).children(names::Protection)) {
            const QString value = QString::fromUtf8(node.text().get()).trimmed();
            // Each Protection word must pass hexValue: "0x" and one to eight digits, with no bound
            // below 32 bits.
            const auto word = ElementReader::hexValue(value);
            if (!word)
                p.fail(names::Protection,
                       QStringLiteral("holds %1, not a hexadecimal number").arg(quoted(value)));
            plan.protections.push_back(static_cast<std::uint32_t>(*word));
        }
        // An empty Protections element is refused by asking for a Protection child, which fails
        // with "is missing".
        if (plan.protections.empty())
            p.child(names::Protection);
    }
    return plan;
}

// This is the only place JobError is caught; the result holds either a plan with an empty message
// or no plan with the message.
UpdateJobReading readParsed(const pugi::xml_document& doc) {
    try {
        return {readPlan(doc), QString()};
    } catch (const JobError& error) {
        return {std::nullopt, error.message};
    }
}

// Whether code is a character XML 1.0 allows.
bool isXmlChar(std::uint32_t code) {
    // This is XML 1.0's Char range: it leaves out the other control characters, the surrogates
    // D800 to DFFF, and FFFE and FFFF.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Why a text holding byte is not well-formed: a control character other than tab, line feed
// and carriage return.
std::optional<QString> controlFault(unsigned char byte) {
    // The check works byte by byte, so bytes 0x80 and above, which form UTF-8 sequences, pass.
    // Byte 0x01 is reported as "U+0001".
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
        return QStringLiteral("a text holds the control character U+%1")
            .arg(QString::number(byte, 16).toUpper().rightJustified(4, u'0'));
    return std::nullopt;
}

// Why a section of character data is not well-formed: a control character. It holds no
// references: what looks like one stands for itself.
std::optional<QString> characterDataFault(const char* text) {
    for (const char* at = text; *at; ++at)
        if (auto fault = controlFault(static_cast<unsigned char>(*at)))
            return fault;
    return std::nullopt;
}

// Why text, taken as it stands in the file, is not well-formed: a reference to a character
// XML forbids ("&#0;" would cut the text short there), a reference to an entity the job
// cannot define, or a control character of its own.
std::optional<QString> referenceFault(const char* text) {
    for (const char* at = text; *at; ++at) {
        if (auto fault = controlFault(static_cast<unsigned char>(*at)))
            return fault;
        if (*at != '&')
            continue;
        // A reference runs to the next ';' anywhere later in the text; a '&' with no ';' after it
        // is refused.
        const char* end = std::strchr(at, ';');
        const QByteArray name = end ? QByteArray(at + 1, end - at - 1) : QByteArray(at + 1);
        // At most 16 bytes of the name are shown.
        const QString shown = QStringLiteral("\"&%1;\"").arg(QString::fromUtf8(name.left(16)));
        if (!end)
            return QStringLiteral("a text holds \"&\" that starts no reference");
        if (name.startsWith('#')) {
            // Only a lower-case "#x" marks hexadecimal: "&#X41;" leaves the digits "X41", which
            // fail the decimal test. At most eight digits are allowed, so the number fits in 32
            // bits. "&#x10FFFF;" passes, while "&#0;" and "&#xD800;" fail.
            const bool hex = name.startsWith("#x");
            const QByteArray digits = name.mid(hex ? 2 : 1);
            bool ok = !digits.isEmpty() && digits.size() <= 8;
            for (char c : digits)
                ok = ok && (hex ? std::isxdigit(static_cast<unsigned char>(c))
                                : std::isdigit(static_cast<unsigned char>(c)));
            // toUInt sets ok afresh, so a conversion that fails also refuses the reference.
            const std::uint32_t code = ok ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
            if (!ok || !isXmlChar(code))
                return QStringLiteral("the character reference %1 names no character an XML "
                                      "file may hold")
                    .arg(shown);
        } else if (name != "lt" && name != "gt" && name != "amp" && name != "apos" &&
                   name != "quot") {
            return QStringLiteral("the reference %1 names no entity the job can use").arg(shown);
        }
        // Scanning goes on after the ';', so the reference's own characters are not checked as
        // text again.
        at = end;
    }
    return std::nullopt;
}

// The first text, section of character data or attribute value of a document parsed without
// its references resolved that is not well-formed.
class ReferenceCheck : public pugi::xml_tree_walker {
public:
    std::optional<QString> fault;

    // Texts and attribute values are checked for references, and CDATA sections only for control
    // characters, since what looks like a reference there stands for itself. Returning false stops
    // the traversal at the first fault.
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_pcdata)
            fault = referenceFault(node.value());
        else if (node.type() == pugi::node_cdata)
            fault = characterDataFault(node.value());
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute && !fault;
             attribute = attribute.next_attribute())
            fault = referenceFault(attribute.value());
        return !fault;
    }
};

} // namespace

// Run when the operation runs: it repeats the checks made while reading the job and reads the
// whole file. On any fault the data is cleared, so bytes are never returned together with an
// error.
OperationFile readOperationFile(const JobOperation& op) {
    OperationFile file;
    qint64 size = 0;
    if (const auto fault = fileFault(op, size, &file.data)) {
        file.data.clear();
        file.error = *fault;
    }
    return file;
}

// Well-formedness comes first from the normal parse, whose document is the one read into the plan.
UpdateJobReading readUpdateJobText(const QByteArray& xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()));
    // The message gives pugixml's own description and the byte offset of the fault.
    if (!result)
        return {std::nullopt, QStringLiteral("the job is not well-formed XML: %1 at offset %2")
                                  .arg(QString::fromUtf8(result.description()))
                                  .arg(result.offset)};
    // The parser resolves any character reference, even one to a character XML forbids, and
    // leaves an unknown entity as it stands: both are judged on the texts as they stand.
    pugi::xml_document raw;
    // Only escape resolution is turned off, so the walker sees "&#0;" or an unknown entity exactly
    // as written in the file.
    raw.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                    pugi::parse_default & ~pugi::parse_escapes);
    ReferenceCheck check;
    raw.traverse(check);
    if (check.fault)
        return {std::nullopt,
                QStringLiteral("the job is not well-formed XML: %1").arg(*check.fault)};
    return readParsed(doc);
}

UpdateJobReading readUpdateJob(const QString& path) {
    const QString shown = quoted(QDir::toNativeSeparators(path));
    // The job file is limited to MaxXmlFileSize. Too large and refused share one message, carrying
    // the reason openRegularFile gives.
    RegularFile file = openRegularFile(path, MaxXmlFileSize);
    QByteArray xml;
    switch (file.status) {
    case RegularFile::Status::Missing:
        return {std::nullopt,
                QStringLiteral("the job file %1 cannot be read: it does not exist").arg(shown)};
    case RegularFile::Status::TooLarge:
    case RegularFile::Status::Refused:
        return {std::nullopt,
                QStringLiteral("the job file %1 cannot be read: %2").arg(shown, file.reason)};
    case RegularFile::Status::Open:
        if (!readWhole(file, xml))
            return {std::nullopt,
                    QStringLiteral("the job file %1 cannot be read: %2").arg(shown, file.reason)};
        break;
    }
    UpdateJobReading reading = readUpdateJobText(xml);
    // Every error from the text is prefixed with the native path, so the user knows which job file
    // it concerns.
    if (!reading.plan)
        reading.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reading.error);
    return reading;
}

} // namespace vaduvizu
