#pragma once

#include <QString>
#include <array>
#include <cstddef>

namespace vaduvizu {

// The update job file: the configurator writes it, the updater reads it.
inline constexpr char UpdateJobFileName[] = "Ethernet_Update.xml";

// The job file in folder: the application folder, where the configurator writes it, or the
// updater's own folder, where the updater looks when it is given none.
QString updateJobFilePath(const QString& folder);

// The names of the update job file. No other place spells them.
inline constexpr char UpdateJobRootName[] = "Ethernet_Update";

// The children of the root, in writing order.
enum class JobElement {
    Version,
    Title,
    IP_Address_Dev,
    Application_Port,
    Boot_Port,
    Boot_Port_Sec,
    Address_Protection,
    Protections, // holds one JobProtectionName element
    Operations,  // holds one JobOperationName element per write operation
};
inline constexpr std::array<const char*, 9> JobElementNames = {
    "Version",    "Title",         "IP_Address_Dev",     "Application_Port",
    "Boot_Port",  "Boot_Port_Sec", "Address_Protection", "Protections",
    "Operations",
};
static_assert(static_cast<std::size_t>(JobElement::Operations) + 1 == JobElementNames.size());
inline constexpr char JobProtectionName[] = "Protection";
inline constexpr char JobOperationName[] = "Operation";

// Optional children of the root, after Operations, written only when the project holds a
// pre-shared key for the device (DeviceKey.h): with them the updater speaks DTLS. Both or
// neither; the identity as text, the key as hexadecimal digits.
inline constexpr char JobPskIdentityName[] = "DTLS_PSK_Identity";
inline constexpr char JobPskKeyName[] = "DTLS_PSK_Key";

// The children of every operation, always all of them, in writing order.
enum class OperationElement {
    Ope_Protection_Enabled,
    Ope_GoToBoot_Before,
    Ope_GoToApp_Before,
    Ope_IP_Address,
    Ope_Port,
    Ope_Port_Sec,
    Ope_Erase_Memory,
    Ope_FileName,
    Ope_Start_Address,
    Ope_Memory_Type,
    Ope_Bank_Type,
    Ope_Read_Back,
    Ope_Write_CSS,
    Ope_Address_CSS,
    Ope_Command_CSS,
    Ope_Write_Internal_Data,
    Ope_WID_Address,
    Ope_WID_Command,
    Ope_WID_Data,
    Ope_GoToApp_After,
};
inline constexpr std::array<const char*, 20> OperationElementNames = {
    "Ope_Protection_Enabled",
    "Ope_GoToBoot_Before",
    "Ope_GoToApp_Before",
    "Ope_IP_Address",
    "Ope_Port",
    "Ope_Port_Sec",
    "Ope_Erase_Memory",
    "Ope_FileName",
    "Ope_Start_Address",
    "Ope_Memory_Type",
    "Ope_Bank_Type",
    "Ope_Read_Back",
    "Ope_Write_CSS",
    "Ope_Address_CSS",
    "Ope_Command_CSS",
    "Ope_Write_Internal_Data",
    "Ope_WID_Address",
    "Ope_WID_Command",
    "Ope_WID_Data",
    "Ope_GoToApp_After",
};
static_assert(static_cast<std::size_t>(OperationElement::Ope_GoToApp_After) + 1 ==
              OperationElementNames.size());

constexpr const char* jobElementName(JobElement e) {
    return JobElementNames[static_cast<std::size_t>(e)];
}
constexpr const char* operationElementName(OperationElement e) {
    return OperationElementNames[static_cast<std::size_t>(e)];
}

} // namespace vaduvizu
