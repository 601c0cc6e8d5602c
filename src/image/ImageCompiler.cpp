/*
 * Turns a project's parameter and rules texts into two device images held in memory, then writes
 * them to disk as a pair. Build_Images resets both in-memory banks to defaults and overlays the
 * parameter file onto the LoRaWAN header and the parameter record. It then stores the rules image
 * address in the parameter record and fills the uplink and downlink tables from the rules file;
 * only after that are both banks serialized into their buffers. The lengths stay zero until a
 * build completes, and Write_Images refuses to run while either is zero, so a failed build never
 * reaches disk. Refusals caused by the project's content are thrown as ImageBuildError before any
 * bytes are saved.
 */
#include "image/ImageCompiler.h"

#include "common/DecimalNumber.h"
#include "common/FileError.h"
#include "common/SafeSave.h"
#include "common/WriteTarget.h"
#include "image/ImageBuildError.h"
#include "image/ImageConversions.h"
#include "parameters/ParameterFile.h"
#include "projects/ProjectStore.h"
#include "rules/Project.h"
#include "rules/RulesFile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace vaduvizu::image {

namespace {

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The compiler's reading of the parameter file's texts; every value has its own default.
class ParameterReading {
public:
    // Holds a reference to values, so it must not outlive them; here it lives only within a single
    // Read_Parameter_File call.
    ParameterReading(const ParameterValues& values, const QString& path)
        : m_values(values), m_path(path) {}

    // The text, empty when the element is missing.
    QString text(ParameterElement e) const { return m_values.textOr(e, QString()); }

    std::int32_t integer(ParameterElement e, std::int32_t fallback) const {
        const std::optional<QString> value = m_values.text(e);
        if (!value)
            return fallback;
        // A missing element and a text that is not a decimal integer both give the fallback.
        return decimalInteger(*value).value_or(fallback);
    }

    std::uint8_t byte(ParameterElement e, std::int32_t fallback) const {
        // The cast keeps the low eight bits of the integer, so 300 would give 44.
        return static_cast<std::uint8_t>(integer(e, fallback));
    }

    // A key longer than its field is refused: the device must never get a cut key.
    void hex(ParameterElement e, std::span<std::uint8_t> field) const {
        const QString digits = text(e);
        // Each byte takes two hexadecimal digits, so a 4-byte field accepts at most 8.
        const int width = static_cast<int>(2 * field.size());
        if (digits.size() > width)
            throw ImageBuildError(
                QStringLiteral("\"%1\": the element %2 holds %3 characters, more than the %4 "
                               "hexadecimal digits of its field. No image was built.")
                    .arg(nativePath(m_path), QLatin1String(parameterElementName(e)))
                    .arg(digits.size())
                    .arg(width));
        // Shorter texts are padded with zeros to the full width before conversion, so every byte
        // of the field is written.
        Hex_To_Bytes(Pad_Zero(digits, width), field);
    }

private:
    const ParameterValues& m_values;
    QString m_path;
};

// Fills table from the rules of list in file order; returns the number of entries in use.
std::uint16_t readRuleList(const RulesFileTexts& file, RuleList list, bool variablePort,
                           std::span<RuleEntry, RuleTableEntries> table, const QString& path) {
    std::size_t count = 0;
    for (const RuleTexts& rule : file.rules(list)) {
        // Disabled rules are skipped and take no table entry, so an entry's index is its place
        // among enabled rules, not in the file.
        if (!compilerEnable(rule))
            continue;
        // The check comes before the write, so the table's last entry can still be filled; only
        // the next enabled rule throws.
        if (count == table.size())
            throw ImageBuildError(
                QStringLiteral("\"%1\": the list %2 holds more than %3 enabled rules, the most "
                               "the rules image can carry. No image was built.")
                    .arg(nativePath(path), QLatin1String(ruleListName(list)))
                    .arg(table.size()));
        const DeviceRule device = compilerRule(rule, list, variablePort);
        RuleEntry& entry = table[count++];
        entry.startByte = device.startByte;
        entry.numBytes = device.numBytes;
        // Trigger flags and the time are written only for uplink entries; downlink entries get
        // only the start byte, byte count and frame port.
        if (list == RuleList::Uplink) {
            entry.triggers = static_cast<std::uint8_t>((device.onChange ? TriggerOnChange : 0) |
                                                       (device.onCommand ? TriggerOnCommand : 0) |
                                                       (device.onTimer ? TriggerOnTimer : 0));
            entry.time = device.time;
        }
        entry.framePort = device.framePort;
    }
    return static_cast<std::uint16_t>(count);
}

} // namespace

ImageCompiler::ImageCompiler()
    : m_parameterBuffer(OutputBufferSize), m_rulesBuffer(OutputBufferSize) {}

void ImageCompiler::Build_Images(const QString& projectFolder) {
    Build_Images(Project(projectFolder));
}

void ImageCompiler::Build_Images(const Project& project) {
    // The lengths are zeroed first, so a build that throws leaves Write_Images refusing.
    m_parameterLength = 0;
    m_rulesLength = 0;
    m_projectFolder = project.folder();

    // Defaults come first, so any element the files leave out keeps its default value.
    m_parameters.Set_Default_Parameters();
    m_rules.Set_Default_LoRaWAN();
    Read_Parameter_File(project);
    // Written after Read_Parameter_File, so this address is the last value written at that offset.
    putLe32(m_parameters.bytes, RulesAddressOffset, device::RulesImageAddress);
    // Reading the rules depends on the header's variableFramePort, which the parameter read sets,
    // so the parameter file must be read first.
    Read_Rules_File(project, device::RulesImageAddress);

    // The banks are serialized into locals before the members are set, so the lengths become
    // non-zero only after both saves have returned.
    const std::size_t parameterLength = m_parameters.Save_Parameter_Bank(m_parameterBuffer, 0);
    const std::size_t rulesLength = m_rules.Save_LoRaWAN_Bank(m_rulesBuffer, 0);
    m_parameterLength = parameterLength;
    m_rulesLength = rulesLength;
}

void ImageCompiler::Read_Parameter_File(const Project& project) {
    using E = ParameterElement;
    const QString& path = project.files().parameterFile;
    const ParameterValues& values = project.parameters();
    if (!values.fileFound())
        return; // no parameter file: the defaults stand
    const ParameterReading file(values, path);
    LoRaWANSettings& lora = m_rules.header;

    lora.bandCode = compilerBandCode(values);
    lora.networkType = Get_Network_Type(file.text(E::LoRa_Network_Type));
    lora.adaptiveDataRate = compilerAdaptiveDataRate(values);
    lora.dataRate = compilerDataRate(values);
    lora.confirmed = Get_Transmission_Type(file.text(E::LoRa_Transmission_Type));
    lora.payloadSize = compilerPayloadSize(values);
    file.hex(E::LoRa_JoinEUI, lora.joinEui);
    lora.transmitInterval = static_cast<std::uint32_t>(file.integer(E::LoRa_Transmit_Interval, 1));
    lora.activationMethod = Get_Activation_Method(file.text(E::LoRa_Activation_Method));
    // Activation method 0 takes the device address and both session keys; any other method takes
    // only the application key.
    if (lora.activationMethod == 0) {
        file.hex(E::LoRa_Device_Address, lora.deviceAddress);
        file.hex(E::LoRa_Network_Session_Key, lora.networkSessionKey);
        file.hex(E::LoRa_Application_Session_Key, lora.applicationSessionKey);
    } else {
        file.hex(E::LoRa_Application_Key, lora.applicationKey);
    }
    if (compilerVariableFramePort(values))
        lora.variableFramePort = 1;

    std::span<std::uint8_t> record = m_parameters.bytes;
    // These fixed values are written whatever the parameter file says.
    putLe32(record, ParameterRecord::WordTableEntry6Offset, 19200);
    record[ParameterRecord::ByteTable1Entry6Offset] = 0;
    record[ParameterRecord::ByteTable2Entry6Offset] = 1;
    record[ParameterRecord::EightBytesEntry6Offset] = 8;

    struct Octets {
        std::array<ParameterElement, 4> elements;
        std::size_t offset;
        std::array<std::int32_t, 4> defaults;
    };
    // Each address is four separate elements, one per octet, each with its own default. For
    // example, a missing IP3 gives 0 in the third octet while the other octets come from the file.
    static constexpr std::array<Octets, 3> Addresses{{
        {{E::Modbus_TCP_Slave_IP1, E::Modbus_TCP_Slave_IP2, E::Modbus_TCP_Slave_IP3,
          E::Modbus_TCP_Slave_IP4},
         ParameterRecord::IpAddressOffset,
         {192, 168, 0, 5}},
        {{E::Modbus_TCP_Slave_SM1, E::Modbus_TCP_Slave_SM2, E::Modbus_TCP_Slave_SM3,
          E::Modbus_TCP_Slave_SM4},
         ParameterRecord::SubnetMaskOffset,
         {255, 255, 255, 0}},
        {{E::Modbus_TCP_Slave_GAT1, E::Modbus_TCP_Slave_GAT2, E::Modbus_TCP_Slave_GAT3,
          E::Modbus_TCP_Slave_GAT4},
         ParameterRecord::GatewayOffset,
         {192, 168, 0, 1}},
    }};
    for (const Octets& address : Addresses)
        for (std::size_t i = 0; i < 4; ++i)
            record[address.offset + i] = file.byte(address.elements[i], address.defaults[i]);
    // Only the exact text "1" enables the gateway.
    if (values.text(E::Modbus_TCP_Slave_EN_GAT) != u"1")
        std::fill_n(record.begin() + ParameterRecord::GatewayOffset, 4, std::uint8_t{0xFF});

    // The port defaults to 502 when missing or not a number, and the same port is written at both
    // offsets.
    const auto port = static_cast<std::uint16_t>(file.integer(E::Modbus_TCP_Slave_Port, 502));
    putLe16(record, ParameterRecord::PortOffset, port);
    putLe16(record, ParameterRecord::PortCopyOffset, port);
}

void ImageCompiler::Read_Rules_File(const Project& project, std::uint32_t base) {
    LoRaWANSettings& lora = m_rules.header;
    // The table addresses are set even without a rules file, so the header always points at both
    // tables.
    lora.uplinkTableAddress = base + UplinkTableOffset;
    lora.downlinkTableAddress = base + DownlinkTableOffset;
    lora.uplinkCount = 0;
    lora.downlinkCount = 0;

    const QString& path = project.files().rulesFile;
    const RulesFileTexts& file = project.rules();
    if (!file.fileFound())
        return; // no rules file: both tables stay empty
    // Both lists must be there before any rule is taken: never a half-read rules file.
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink})
        if (!file.hasList(list)) {
            // The first node is the root; say so when something else comes before the root.
            const QString where = file.rootFound()
                                      ? QStringLiteral("below its root element")
                                      : QStringLiteral("because its first node is not the root "
                                                       "element");
            throw ImageBuildError(
                QStringLiteral("\"%1\": the rules file has no list %2 %3. No image was built.")
                    .arg(nativePath(path), QLatin1String(ruleListName(list)), where));
        }

    // Each rule's frame port is compiled according to the header flag that Read_Parameter_File
    // set.
    const bool variablePort = lora.variableFramePort == 1;
    lora.uplinkCount = readRuleList(file, RuleList::Uplink, variablePort, m_rules.uplink, path);
    lora.downlinkCount =
        readRuleList(file, RuleList::Downlink, variablePort, m_rules.downlink, path);
}

void ImageCompiler::Write_Images() const {
    if (m_parameterLength == 0 || m_rulesLength == 0)
        throw std::logic_error("Write_Images without a successful Build_Images");
    const ProjectFiles files = projectFilesIn(m_projectFolder);
    // Both targets are checked before anything is written: never a link out of the project.
    const QString parameterImage = projectFileWriteTarget(m_projectFolder, files.parameterImage);
    const QString rulesImage = projectFileWriteTarget(m_projectFolder, files.rulesImage);
    // Only the bin folder's existence is checked; the folder is not created here.
    if (!QFileInfo(files.binFolder).isDir())
        throw FileError(QStringLiteral("Cannot write \"%1\": the folder \"%2\" does not exist.")
                            .arg(nativePath(files.parameterImage), nativePath(files.binFolder)));
    const auto bytes = [](const std::vector<std::uint8_t>& buffer, std::size_t length) {
        // fromRawData wraps the buffer without copying it, so the buffers must stay unchanged
        // until saveFilesTogether returns; this const method never touches them.
        return QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()),
                                       static_cast<qsizetype>(length));
    };
    // A device must never get a parameter image of one build with a rules image of another.
    // The parameter image holds the keys: new images are their owner's alone.
    saveFilesTogether({{parameterImage, bytes(m_parameterBuffer, m_parameterLength)},
                       {rulesImage, bytes(m_rulesBuffer, m_rulesLength)}},
                      FileAccess::OwnerOnly);
}

std::span<const std::uint8_t> ImageCompiler::parameterImage() const {
    // The span is empty until a build completes, since the length is zero until then.
    return {m_parameterBuffer.data(), m_parameterLength};
}

std::span<const std::uint8_t> ImageCompiler::rulesImage() const {
    return {m_rulesBuffer.data(), m_rulesLength};
}

} // namespace vaduvizu::image
