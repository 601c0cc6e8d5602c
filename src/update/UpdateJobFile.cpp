/*
 * Builds the XML job file read by the external update program. It holds fixed header elements, one
 * protection entry, one operation per image to write and, when the project has a device key, the
 * PSK identity and key. fillUpdateJob turns an UpdateJob into a document and writeUpdateJobFile
 * saves it. The update option chooses the firmware, the two configuration images or all three, and
 * only the last operation has Ope_GoToApp_After set to 1.
 */
#include "update/UpdateJobFile.h"

#include "common/XmlFile.h"
#include "device/DeviceMemoryMap.h"
#include "projects/ProjectStore.h"

#include <QDir>

namespace vaduvizu {

namespace {

// Absolute path with the platform's separators, as the external update program expects it.
QString nativeFile(const QString& folder, const QString& relative) {
    // A relative name is resolved against folder, an absolute one is kept as it is, and "." and
    // ".." are then collapsed.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absoluteFilePath(relative)));
}

// The texts of one level of the job, indexed by its element enum; nullopt writes an element
// without content.
template <std::size_t N> using ElementTexts = std::array<std::optional<QString>, N>;

// Appends one child per name to parent, in table order.
template <std::size_t N>
void addElements(pugi::xml_node parent, const std::array<const char*, N>& names,
                 const ElementTexts<N>& texts) {
    // Every name gets an element even when its text is nullopt, so each level holds the full set
    // in table order.
    for (std::size_t i = 0; i < N; ++i) {
        pugi::xml_node child = parent.append_child(names[i]);
        if (texts[i])
            child.text().set(texts[i]->toUtf8().constData());
    }
}

// The children that differ between the firmware, the parameter image and the rules image.
struct OperationKind {
    QString fileName;
    std::uint32_t startAddress;
    int startAddressDigits; // the firmware's address is written with four digits, the others five
    const char* bankType;
    const char* writeCss;
    const char* writeInternalData;
};

QString number(std::uint32_t value) {
    return QString::number(value);
}

void addOperation(pugi::xml_node operations, const OperationKind& kind, bool readBack, bool last) {
    using E = OperationElement;
    // Slots left unset stay nullopt and are written as empty elements.
    ElementTexts<OperationElementNames.size()> texts;
    const auto set = [&texts](E e, const QString& text) {
        texts[static_cast<std::size_t>(e)] = text;
    };
    // Ope_Protection_Enabled and Ope_IP_Address stay without content.
    set(E::Ope_GoToBoot_Before, QStringLiteral("0"));
    set(E::Ope_GoToApp_Before, QStringLiteral("0"));
    set(E::Ope_Port, number(device::BootPort));
    set(E::Ope_Port_Sec, number(device::BootPortSecondary));
    set(E::Ope_Erase_Memory, QStringLiteral("0"));
    set(E::Ope_FileName, kind.fileName);
    set(E::Ope_Start_Address, device::hexText(kind.startAddress, kind.startAddressDigits));
    set(E::Ope_Memory_Type, QStringLiteral("0"));
    set(E::Ope_Bank_Type, QLatin1String(kind.bankType));
    set(E::Ope_Read_Back, readBack ? QStringLiteral("1") : QStringLiteral("0"));
    set(E::Ope_Write_CSS, QLatin1String(kind.writeCss));
    set(E::Ope_Address_CSS, device::hexText(device::CssAddress, 5));
    set(E::Ope_Command_CSS, device::hexText(device::CssCommand, 2));
    set(E::Ope_Write_Internal_Data, QLatin1String(kind.writeInternalData));
    set(E::Ope_WID_Address, device::hexText(device::InternalDataAddress, 5));
    set(E::Ope_WID_Command, device::hexText(device::InternalDataCommand, 2));
    set(E::Ope_WID_Data, QStringLiteral("0x00, 0x00, 0x00, 0x01"));
    set(E::Ope_GoToApp_After, last ? QStringLiteral("1") : QStringLiteral("0"));
    // Each call appends one operation element, so the operations appear in the order addOperation
    // is called.
    addElements(operations.append_child(JobOperationName), OperationElementNames, texts);
}

} // namespace

std::optional<UpdateOption> updateOptionAt(int index) {
    // The index is cast directly, so the combo box items must follow the enum's order from 0 up to
    // Configuration.
    if (index < 0 || index > static_cast<int>(UpdateOption::Configuration))
        return std::nullopt;
    return static_cast<UpdateOption>(index);
}

void fillUpdateJob(pugi::xml_document& doc, const UpdateJob& job) {
    using E = JobElement;
    // reset drops any earlier content, so a reused document holds only this job.
    doc.reset();
    pugi::xml_node root = doc.append_child(UpdateJobRootName);
    ElementTexts<JobElementNames.size()> texts;
    const auto set = [&texts](E e, const QString& text) {
        texts[static_cast<std::size_t>(e)] = text;
    };
    set(E::Version, QStringLiteral("1000"));
    set(E::Title, QStringLiteral("Vivarod - VUD3O58 Ethernet Update"));
    set(E::IP_Address_Dev, job.deviceAddress);
    set(E::Application_Port, number(device::ApplicationPort));
    set(E::Boot_Port, number(device::BootPort));
    set(E::Boot_Port_Sec, number(device::BootPortSecondary));
    set(E::Address_Protection, device::hexText(device::ProtectionAddress, 5));
    addElements(root, JobElementNames, texts); // Protections and Operations are filled below
    // root.child finds the element that addElements just appended without content.
    root.child(jobElementName(E::Protections))
        .append_child(JobProtectionName)
        .text()
        .set(device::hexText(device::ProtectionValue, 3).toUtf8().constData());
    const pugi::xml_node operations = root.child(jobElementName(E::Operations));

    const ProjectFiles files = projectFilesIn(QDir(job.projectFolder).absolutePath());
    // A firmware file named in the job is resolved against the current directory; otherwise the
    // master folder's firmware file is used.
    const QString firmwareFile = job.firmwareFile.isEmpty()
                                     ? nativeFile(job.masterFolder, QLatin1String(FirmwareFileName))
                                     : nativeFile(QDir::currentPath(), job.firmwareFile);
    // The kinds differ only in address, digit count, bank type and two flags: Ope_Write_CSS is "1"
    // only for the firmware, and Ope_Write_Internal_Data is "1" only for the parameter image.
    const OperationKind firmware{firmwareFile, device::FirmwareAddress, 4, "1", "1", "0"};
    const OperationKind parameters{QDir::toNativeSeparators(files.parameterImage),
                                   device::ParameterImageAddress,
                                   5,
                                   "2",
                                   "0",
                                   "1"};
    const OperationKind rules{
        QDir::toNativeSeparators(files.rulesImage), device::RulesImageAddress, 5, "2", "0", "0"};

    // For example, Firmware writes only the firmware, marked last; Configuration writes the
    // parameters and then the rules; any other option writes all three, with only the rules marked
    // last.
    const bool withFirmware = job.option != UpdateOption::Configuration;
    const bool withImages = job.option != UpdateOption::Firmware;
    if (withFirmware)
        addOperation(operations, firmware, job.readBack, !withImages);
    if (withImages) {
        addOperation(operations, parameters, job.readBack, false);
        addOperation(operations, rules, job.readBack, true);
    }
    // The identity and key follow the operations, and only when the job has a device key.
    if (job.deviceKey) {
        root.append_child(JobPskIdentityName).text().set(job.deviceKey->identity.constData());
        root.append_child(JobPskKeyName)
            .text()
            .set(pskKeyHex(job.deviceKey->key).toLatin1().constData());
    }
}

QString writeUpdateJobFile(const UpdateJob& job) {
    pugi::xml_document doc;
    fillUpdateJob(doc, job);
    const QString path = updateJobFilePath(job.applicationFolder);
    // A job that holds the key is saved readable by the owner only.
    saveXmlFile(doc, path, job.deviceKey ? FileAccess::OwnerOnly : FileAccess::Shared);
    return path;
}

} // namespace vaduvizu
