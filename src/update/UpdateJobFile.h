#pragma once

#include "device/DeviceKey.h"
#include "device/UpdateJobFormat.h"

#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace vaduvizu {

// The choices of the update dialog's option list, by index.
enum class UpdateOption {
    FirmwareAndConfiguration = 0,
    Firmware = 1,
    Configuration = 2,
};

// The option of list index index, or nullopt when the index names none (no selection).
std::optional<UpdateOption> updateOptionAt(int index);

// Everything the update job file depends on.
struct UpdateJob {
    QString applicationFolder; // where Ethernet_Update.xml goes
    QString masterFolder;      // holds the firmware file
    QString projectFolder;     // holds bin/bank1.bin and bin/bank2.bin
    QString deviceAddress;     // the dialog's four address fields joined by ".", as typed
    UpdateOption option = UpdateOption::FirmwareAndConfiguration;
    bool readBack = true;
    // The project's pre-shared key (DeviceAccessFile.h), when it has one: the job then carries
    // it and the updater speaks DTLS.
    std::optional<DeviceKey> deviceKey;
    // The firmware file to write, when not the master folder's SimV3U58.sim (the fleet's update
    // names its own).
    QString firmwareFile = {};
};

inline constexpr char FirmwareFileName[] = "SimV3U58.sim";

// Fills doc (cleared first) with the job for the external update program.
void fillUpdateJob(pugi::xml_document& doc, const UpdateJob& job);

// The work of the update dialog's Compile_XML_Parameter_New_Boot: replaces Ethernet_Update.xml
// in the application folder with the job; returns its path. A job holding a key is created
// readable by its owner only (a replaced job keeps its mode).
// Throws FileError when the file cannot be written.
QString writeUpdateJobFile(const UpdateJob& job);

} // namespace vaduvizu
