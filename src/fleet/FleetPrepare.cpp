/*
 * Checks a device list against a template project, then writes the checked fleet: one project
 * folder per device, the registrations of all devices, and a plan. checkFleet turns every row into
 * a device and its parameter form through RowChecker::values. It then looks for repeated names,
 * addresses, identifiers and keys across rows, and generates each key the list leaves empty. Only
 * when nothing is wrong does it build and export every device through RowChecker::buildAndExport,
 * and its FleetCheck carries devices only when it has no errors. outputFolderRefusal tells whether
 * a folder may take a fleet. writeFleet refuses a check with errors and writes the folders, the
 * registration files and, last, the plan.
 */
#include "fleet/FleetPrepare.h"

#include "common/FileError.h"
#include "common/FileLimits.h"
#include "common/Ipv4Address.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "common/SafeSave.h"
#include "device/DeviceMemoryMap.h"
#include "image/ImageBuildError.h"
#include "image/ImageCompiler.h"
#include "image/NetworkServerExport.h"
#include "parameters/HexFields.h"
#include "parameters/ParGenCheck.h"
#include "parameters/ParGenForm.h"
#include "projects/ProjectStore.h"
#include "rules/Project.h"
#include "texts/TextTable.h"
#include "update/UpdateCommand.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <span>

namespace vaduvizu::fleet {

namespace {

// The longest name a folder may have on the file systems the program runs on, in bytes.
constexpr qsizetype MaxNameBytes = 255;

// How often a key is drawn again when it repeats one of the list before the source is given up.
constexpr int KeyDraws = 16;

// The key columns, with the box of the dialog each one fills.
struct KeyColumn {
    DeviceColumn column;
    // A pointer to a member of the form, so form.*box reads or writes the key's text in any form.
    QString ParGenForm::*box;
};
// The three keys, used in this same order by RowChecker::values, by the repeat check and by the
// key generation in checkFleet.
const std::array<KeyColumn, 3> KeyColumns{{
    {DeviceColumn::NwkSKey, &ParGenForm::E_LoRa_Network_Session_Key},
    {DeviceColumn::AppSKey, &ParGenForm::E_LoRa_Application_Session_Key},
    {DeviceColumn::AppKey, &ParGenForm::E_LoRa_Application_Key},
}};

// The column a refused export names, or nullopt for a value that comes from the template.
std::optional<DeviceColumn> columnOf(image::ExportField field) {
    using image::ExportField;
    // Refusals about the MAC version, the regional parameters or the frequency plan fall through
    // to nullopt and are reported as template errors.
    switch (field) {
    case ExportField::DevEui:
        return DeviceColumn::DevEui;
    case ExportField::DeviceId:
        return DeviceColumn::DeviceId;
    case ExportField::Name:
        return DeviceColumn::Name;
    case ExportField::JoinEui:
        return DeviceColumn::JoinEui;
    case ExportField::DeviceAddress:
        return DeviceColumn::DevAddr;
    case ExportField::NetworkSessionKey:
        return DeviceColumn::NwkSKey;
    case ExportField::ApplicationSessionKey:
        return DeviceColumn::AppSKey;
    case ExportField::ApplicationKey:
        return DeviceColumn::AppKey;
    case ExportField::MacVersion:
    case ExportField::RegionalParameters:
    case ExportField::FrequencyPlan:
        break;
    }
    return std::nullopt;
}

// The octet texts of an address, as the dialog's four boxes hold them.
std::array<QString, 4> octets(Ipv4Address address) {
    std::array<QString, 4> texts;
    for (int i = 0; i < 4; ++i)
        texts[static_cast<std::size_t>(i)] =
            QString::number((address.value() >> (24 - 8 * i)) & 0xFF);
    return texts;
}

// Names the output folder's own files take: no device may be called so.
bool isReservedName(const QString& name) {
    // Names are compared with letter case ignored, so FLEET-PLAN.JSON is refused as well as
    // fleet-plan.json.
    for (const char* reserved :
         {FleetPlanFileName, TtsRegistrationFileName, ChirpStackRegistrationFileName})
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

class RowChecker {
public:
    // The template's form is built once here, and every row starts from a copy of it.
    RowChecker(const Project& templateProject, const QString& outputFolder, FleetCheck& check)
        : m_template(templateProject), m_outputFolder(outputFolder), m_check(check),
          m_templateForm(parGenFormFrom(templateProject.parameters())) {}

    // The row's values into a device, or errors. Keys left empty stay empty here.
    std::optional<PreparedDevice> values(const DeviceRow& row, ParGenForm& form) {
        // fail records an error on the row's line and column and clears good, but lets the checks
        // go on, so one pass reports every bad column of a row.
        bool good = true;
        const auto fail = [&](DeviceColumn column, const QString& message) {
            m_check.errors.push_back({row.line, deviceColumnName(column), message});
            good = false;
        };
        PreparedDevice device;
        device.line = row.line;
        device.name = row[DeviceColumn::Name];
        // The byte limit counts UTF-8 bytes: 128 two-byte letters make 256 bytes and are refused,
        // though 128 characters alone would be short enough.
        if (device.name.isEmpty())
            fail(DeviceColumn::Name, QStringLiteral("a device needs a name"));
        else if (!isSafeProjectName(device.name) || isReservedName(device.name) ||
                 device.name.toUtf8().size() > MaxNameBytes)
            fail(DeviceColumn::Name,
                 QStringLiteral("\"%1\" cannot be a project folder's name").arg(device.name));

        const QString& updateIp = row[DeviceColumn::UpdateIp];
        if (const auto address = Ipv4Address::fromText(updateIp))
            device.updateAddress = QString::fromStdString(address->dotted());
        else
            fail(DeviceColumn::UpdateIp,
                 updateIp.isEmpty() ? QStringLiteral("a device needs the address it answers on")
                                    : QStringLiteral("\"%1\" is no IPv4 address").arg(updateIp));

        // The form is reset to the template's values so that only the row's given columns change
        // it; an empty key column therefore keeps the template's key here until checkFleet
        // replaces it.
        form = m_templateForm;
        // Identifiers and keys as a paste into the dialog's box takes them, at full length.
        const auto hex = [&](DeviceColumn column, HexField field) -> std::optional<QString> {
            const QString& text = row[column];
            if (text.isEmpty())
                return std::nullopt;
            const std::optional<QString> cleaned = cleanPastedHex(text);
            if (!cleaned || cleaned->size() != hexFieldDigits(field)) {
                fail(column, QStringLiteral("\"%1\" is not %2 hexadecimal digits")
                                 .arg(text)
                                 .arg(hexFieldDigits(field)));
                return std::nullopt;
            }
            return cleaned;
        };
        if (const auto joinEui = hex(DeviceColumn::JoinEui, HexField::JoinEui))
            form.E_LoRa_JoinEUI = *joinEui;
        // An empty DevAddr is an error only when the form shows the ABP rows; a given but bad one
        // has already failed inside hex and is not reported twice.
        if (const auto address = hex(DeviceColumn::DevAddr, HexField::DeviceAddress))
            form.E_LoRa_Device_Address = *address;
        else if (row[DeviceColumn::DevAddr].isEmpty() && form.abpRowsVisible())
            fail(DeviceColumn::DevAddr,
                 QStringLiteral("a device that joins by personalization (ABP) needs its own "
                                "device address"));
        for (const KeyColumn& key : KeyColumns) {
            // AppKey is checked at the length of HexField::ApplicationKey, and both session keys
            // at the length of HexField::NetworkSessionKey.
            const HexField field = key.column == DeviceColumn::AppKey ? HexField::ApplicationKey
                                                                      : HexField::NetworkSessionKey;
            if (const auto given = hex(key.column, field))
                form.*key.box = *given;
        }

        // Fills the four octet boxes from a dotted address; it returns true only for a value that
        // is given and valid, so an empty or bad column leaves the template's boxes.
        const auto address = [&](DeviceColumn column, std::array<QString, 4>& boxes) {
            const QString& text = row[column];
            if (text.isEmpty())
                return false;
            const auto parsed = Ipv4Address::fromText(text);
            if (!parsed) {
                fail(column, QStringLiteral("\"%1\" is no IPv4 address").arg(text));
                return false;
            }
            boxes = octets(*parsed);
            return true;
        };
        address(DeviceColumn::ModbusIp, form.E_ModbusTCPSlave_IP);
        address(DeviceColumn::ModbusMask, form.E_ModbusTCPSlave_SM);
        // Only a gateway actually given turns its checkbox on; an empty column leaves the
        // template's setting.
        if (address(DeviceColumn::ModbusGateway, form.E_ModbusTCPSlave_GAT))
            form.CB_ModbusTCPSlave_En_GAT = true;
        if (const QString& port = row[DeviceColumn::ModbusPort]; !port.isEmpty()) {
            // Only all-digit text of at most six characters reaches toLongLong, so the number
            // cannot overflow; "-1" and "8O8" fail the digit test, while 65536 and 10000 are
            // refused by the value test.
            bool number =
                std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); });
            const qint64 value = number && port.size() <= 6 ? port.toLongLong() : -1;
            if (value < 0 || value > 65535 || value == 10000)
                fail(DeviceColumn::ModbusPort,
                     QStringLiteral("\"%1\": %2").arg(port, m_texts[740]));
            else
                form.E_ModbusTCPSlave_Port = port;
        }

        // The registration: the template's, less what names one device (its DevEUI, its
        // device id), so that no identifier of the template reaches a device of the list.
        device.registration = m_template.registration();
        // The registration's name follows the list, so it always matches the project folder.
        device.registration[RegistrationElement::Name] = device.name;
        device.registration[RegistrationElement::Device_ID].reset();
        device.registration[RegistrationElement::DevEUI].reset();
        // A DevEUI is checked at the digit count of a JoinEUI; an empty column leaves no DevEUI at
        // all, because the template's was reset above.
        if (const auto devEui = hex(DeviceColumn::DevEui, HexField::JoinEui))
            device.registration[RegistrationElement::DevEUI] = *devEui;
        if (!row[DeviceColumn::DeviceId].isEmpty())
            device.registration[RegistrationElement::Device_ID] = row[DeviceColumn::DeviceId];
        // A failed row is dropped only now, after every column has been checked.
        if (!good)
            return std::nullopt;
        return device;
    }

    // A build and an export of the device as it will be written: their refusals.
    void buildAndExport(PreparedDevice& device, const ParGenForm& form, int line) {
        // The steps run in order: the form, the payload configuration, the image build and the two
        // exports; the first refusal ends the device's check, so a row gets at most one of these
        // errors.
        if (const auto message = checkParameterForm(form, m_texts)) {
            templateError(*message);
            return;
        }
        // Taken from the form after checkFleet has written the generated keys into it, so the
        // stored parameters carry them.
        device.parameters = parameterTexts(form);
        // The project is placed at the device's future folder and uses the template's rules file.
        const Project project(joinPath(m_outputFolder, device.name),
                              parameterValuesOf(device.parameters), device.registration,
                              m_template.files().rulesFile);
        if (!Check_Config_LoraWAN(project)) {
            templateError(m_texts[TextPayloadCheckFailed]);
            return;
        }
        try {
            m_compiler.Build_Images(project);
        } catch (const ImageBuildError& error) {
            templateError(error.message());
            return;
        }
        // Each export's bytes are stored on the device for writeFleet to gather; a refusal of a
        // value the list gives is put on the row's line and column, and any other refusal becomes
        // a template error.
        for (const image::ExportFormat format :
             {image::ExportFormat::TtsJson, image::ExportFormat::ChirpStack}) {
            const image::ExportResult result =
                image::exportDevice(project, device.registration, format);
            if (result.refusal) {
                const QString message = image::refusalMessage(*result.refusal, m_texts);
                if (const auto column = columnOf(result.refusal->field))
                    m_check.errors.push_back({line, deviceColumnName(*column), message});
                else
                    templateError(message);
                return;
            }
            (format == image::ExportFormat::TtsJson ? device.ttsJson : device.chirpStack) =
                result.bytes;
        }
    }

    // A problem of the template: reported once, whichever row meets it.
    void templateError(const QString& message) {
        if (m_templateMessages.contains(message))
            return;
        m_templateMessages << message;
        m_check.errors.push_back({0, QStringLiteral("template"),
                                  QStringLiteral("%1 (%2)").arg(
                                      message, QDir::toNativeSeparators(m_template.folder()))});
    }

private:
    const Project& m_template;
    QString m_outputFolder;
    FleetCheck& m_check;
    TextTable m_texts;
    ParGenForm m_templateForm;
    image::ImageCompiler m_compiler;
    QStringList m_templateMessages;
};

// Errors for every value that more than one row holds, on each later row.
template <typename Key>
void findRepeats(const std::vector<std::pair<int, QString>>& values, DeviceColumn column, Key key,
                 std::vector<ListError>& errors) {
    QHash<QString, int> first;
    for (const auto& [line, value] : values) {
        if (value.isEmpty())
            continue;
        const QString k = key(value);
        if (const auto found = first.constFind(k); found != first.constEnd())
            errors.push_back({line, deviceColumnName(column),
                              QStringLiteral("\"%1\" is also on line %2").arg(value).arg(*found)});
        else
            first.insert(k, line);
    }
}

// Returns lower-case hexadecimal, the form the plan's hash check asks for.
QString sha256(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}

// A JSON list of the objects, each as the export wrote it.
QByteArray jsonList(const std::vector<QByteArray>& objects) {
    // The objects are trimmed and joined with a comma after each but the last: two objects give an
    // opening bracket line, both objects on their own lines and a closing bracket line; no objects
    // give the brackets alone.
    QByteArray out = "[\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        out += objects[i].trimmed();
        out += i + 1 < objects.size() ? ",\n" : "\n";
    }
    return out + "]\n";
}

} // namespace

FleetCheck checkFleet(const Project& templateProject, const DeviceList& list,
                      const QString& outputFolder, const RandomBytes& source) {
    FleetCheck check;
    // The list's own form errors are carried over; the rows they concern are already absent from
    // list.rows.
    check.errors = list.errors;
    // Without a parameter file nothing else is checked, and the single error names the template's
    // folder.
    if (!templateProject.parameters().fileFound()) {
        check.errors.push_back(
            {0, QStringLiteral("template"),
             QStringLiteral("\"%1\" has no ParGen.xml: set its communication parameters first")
                 .arg(QDir::toNativeSeparators(templateProject.folder()))});
        return check;
    }
    RowChecker checker(templateProject, outputFolder, check);

    // Values first, so that a generated key is checked against every key the list gives.
    struct Candidate {
        PreparedDevice device;
        ParGenForm form;
        const DeviceRow* row;
    };
    // Only rows that values() accepts become candidates; row points into list.rows so the key
    // generation can tell which key columns were left empty.
    std::vector<Candidate> devices;
    for (const DeviceRow& row : list.rows) {
        ParGenForm form;
        if (auto device = checker.values(row, form))
            devices.push_back({std::move(*device), std::move(form), &row});
    }

    std::vector<std::pair<int, QString>> names, addresses, devEuis, deviceIds, deviceAddresses;
    // Names, update addresses and device ids are compared across every row, even rows values()
    // refused, so a repeat is reported alongside a row's other errors.
    for (const DeviceRow& row : list.rows) {
        names.emplace_back(row.line, row[DeviceColumn::Name]);
        deviceIds.emplace_back(row.line, row[DeviceColumn::DeviceId]);
        // The same address however it is written ("10.0.0.01" is "10.0.0.1").
        const auto address = Ipv4Address::fromText(row[DeviceColumn::UpdateIp]);
        // An address that does not parse takes an empty value and so joins no comparison.
        addresses.emplace_back(row.line,
                               address ? QString::fromStdString(address->dotted()) : QString());
    }
    // DevEUIs and device addresses come from accepted candidates only, and a device address only
    // when the form joins by ABP.
    for (const auto& [device, form, row] : devices) {
        devEuis.emplace_back(device.line,
                             device.registration[RegistrationElement::DevEUI].value_or(QString()));
        if (form.abpRowsVisible())
            deviceAddresses.emplace_back(device.line, form.E_LoRa_Device_Address);
    }
    // Names and identifiers are compared with letter case ignored; update addresses, already in
    // dotted form, and device ids must match exactly.
    const auto caseBlind = [](const QString& value) { return value.toLower(); };
    const auto exact = [](const QString& value) { return value; };
    findRepeats(names, DeviceColumn::Name, caseBlind, check.errors);
    findRepeats(addresses, DeviceColumn::UpdateIp, exact, check.errors);
    findRepeats(devEuis, DeviceColumn::DevEui, caseBlind, check.errors);
    findRepeats(deviceIds, DeviceColumn::DeviceId, exact, check.errors);
    findRepeats(deviceAddresses, DeviceColumn::DevAddr, caseBlind, check.errors);

    // Keys: none given twice, and every generated one new to the list.
    QHash<QString, int> keyLines;
    // One map holds the cleaned keys of all three columns of every row, so the same key given as
    // one row's AppKey and another's NwkSKey is refused too. Text that does not clean is skipped
    // here, because values() reports it.
    for (const DeviceRow& row : list.rows) {
        for (const KeyColumn& key : KeyColumns) {
            const std::optional<QString> cleaned = cleanPastedHex(row[key.column]);
            if (row[key.column].isEmpty() || !cleaned)
                continue;
            if (const auto found = keyLines.constFind(*cleaned); found != keyLines.constEnd())
                check.errors.push_back(
                    {row.line, deviceColumnName(key.column),
                     QStringLiteral("the key is also on line %1: every device needs its own keys")
                         .arg(*found)});
            else
                keyLines.insert(*cleaned, row.line);
        }
    }
    // Only the key columns a row leaves empty get a generated key.
    for (auto& [device, form, row] : devices) {
        for (const KeyColumn& key : KeyColumns) {
            if (!(*row)[key.column].isEmpty())
                continue;
            std::optional<QString> made;
            // Up to KeyDraws draws are made: a draw already in keyLines is drawn again, and a
            // nullopt from newLoRaKey ends the loop at once.
            for (int draw = 0; draw < KeyDraws && !made; ++draw) {
                made = newLoRaKey(source);
                if (!made)
                    break;
                if (keyLines.contains(*made))
                    made.reset();
            }
            // After 16 repeats or a failed source, the row gets an error and keeps the template's
            // key in its form; that form is never built or written, because the fleet now has
            // errors.
            if (!made) {
                check.errors.push_back(
                    {device.line, deviceColumnName(key.column),
                     QStringLiteral("no new key could be generated: the system's random source "
                                    "failed or repeated itself")});
                continue;
            }
            // The new key joins keyLines, so later generated keys differ from it as well as from
            // the keys the list gives.
            keyLines.insert(*made, device.line);
            form.*key.box = *made;
        }
    }

    // Builds and exports run only for a fleet that has no error so far.
    if (check.errors.empty()) {
        for (auto& [device, form, row] : devices)
            checker.buildAndExport(device, form, device.line);
    }
    std::stable_sort(check.errors.begin(), check.errors.end(),
                     [](const ListError& a, const ListError& b) { return a.line < b.line; });
    // Devices are handed out only when there is no error at all, so a FleetCheck never holds both.
    if (check.errors.empty())
        for (Candidate& candidate : devices)
            check.devices.push_back(std::move(candidate.device));
    return check;
}

std::optional<QString> outputFolderRefusal(const QString& outputFolder) {
    const QFileInfo info(outputFolder);
    // A path that does not exist is accepted; a dangling symbolic link counts as existing and,
    // being no folder, is refused.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!info.isDir())
        return QStringLiteral("\"%1\" exists and is no folder")
            .arg(QDir::toNativeSeparators(outputFolder));
    // Hidden and system entries count too, so a folder holding only a hidden file is refused as
    // well.
    if (!QDir(outputFolder)
             .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QStringLiteral("\"%1\" is not empty: a prepared fleet is never prepared over, so "
                              "that the keys of devices already commissioned stay; choose a new "
                              "folder")
            .arg(QDir::toNativeSeparators(outputFolder));
    return std::nullopt;
}

FleetPlan writeFleet(const FleetCheck& check, const Project& templateProject,
                     const QString& outputFolder, const QString& deviceListPath,
                     const std::function<void(const PlanDevice&)>& written) {
    // A check with errors is refused with std::logic_error rather than FileError, since it is a
    // misuse by the caller, not a file problem.
    if (!check.errors.empty())
        throw std::logic_error("writeFleet: the fleet has errors");
    // mkpath also creates any missing parent folders.
    const auto makeFolder = [](const QString& folder) {
        if (!QDir().mkpath(folder))
            throw FileError(QStringLiteral("Cannot create the folder \"%1\"")
                                .arg(QDir::toNativeSeparators(folder)));
    };
    makeFolder(outputFolder);

    // The template's rules file, copied as it is.
    const std::optional<QByteArray> rules =
        readRegularFile(templateProject.files().rulesFile, MaxXmlFileSize);

    FleetPlan plan;
    // Stored as absolute paths, while the devices' paths in the plan stay relative.
    plan.templateFolder = QFileInfo(templateProject.folder()).absoluteFilePath();
    plan.deviceList = QFileInfo(deviceListPath).absoluteFilePath();
    image::ImageCompiler compiler;
    std::vector<QByteArray> tts;
    std::vector<QByteArray> chirpStack;
    for (const PreparedDevice& device : check.devices) {
        const QString folder = joinPath(outputFolder, device.name);
        const ProjectFiles files = projectFilesIn(folder);
        // mkdir, unlike mkpath, fails on an existing folder, so a device is never written into a
        // folder already there.
        if (!QDir().mkdir(folder))
            throw FileError(QStringLiteral("Cannot create the project folder \"%1\"")
                                .arg(QDir::toNativeSeparators(folder)));
        makeFolder(files.binFolder);
        writeParameterFile(files.parameterFile, device.parameters);
        // When readRegularFile gave nothing for the template's rules file, the device folders get
        // no rules file.
        if (rules)
            saveFile(files.rulesFile, *rules);
        writeRegistrationFile(files.registrationFile, device.registration);
        // The images are built from a Project opened on the folder just written, not from the
        // checked in-memory one.
        const Project project(folder);
        compiler.Build_Images(project);
        compiler.Write_Images();

        // The device's folder is its name, relative to the output folder, and the image paths
        // below it take the form parseFleetPlan accepts: the parameter image at
        // ParameterImageAddress, the rules image at RulesImageAddress.
        PlanDevice planned{device.name, device.name, device.updateAddress, device.line, {}};
        planned.images.push_back({device.name + QStringLiteral("/bin/bank1.bin"),
                                  device::ParameterImageAddress,
                                  static_cast<qint64>(compiler.parameterImage().size()),
                                  sha256(compiler.parameterImage())});
        planned.images.push_back(
            {device.name + QStringLiteral("/bin/bank2.bin"), device::RulesImageAddress,
             static_cast<qint64>(compiler.rulesImage().size()), sha256(compiler.rulesImage())});
        // The callback, when set, sees each device once its images are written, before the next
        // device is begun.
        if (written)
            written(planned);
        plan.devices.push_back(std::move(planned));
        tts.push_back(device.ttsJson);
        chirpStack.push_back(device.chirpStack);
    }
    // The registrations hold every key of the list.
    QByteArray stream;
    // The TTS objects are concatenated without separators, unlike the ChirpStack objects, which
    // jsonList wraps in a list; both files are saved for the owner only.
    for (const QByteArray& object : tts)
        stream += object;
    saveFile(joinPath(outputFolder, QLatin1String(TtsRegistrationFileName)), stream,
             FileAccess::OwnerOnly);
    saveFile(joinPath(outputFolder, QLatin1String(ChirpStackRegistrationFileName)),
             jsonList(chirpStack), FileAccess::OwnerOnly);
    // Last: a plan means a complete fleet.
    saveFile(joinPath(outputFolder, QLatin1String(FleetPlanFileName)), fleetPlanBytes(plan));
    // If any earlier step throws, the folder has no plan, and outputFolderRefusal refuses the
    // folder as not empty.
    return plan;
}

} // namespace vaduvizu::fleet
