#pragma once

#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "parameters/KeySource.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegistrationFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vaduvizu {
class Project;
}

namespace vaduvizu::fleet {

// The files of a prepared fleet beside the device folders: the registration of every device
// for The Things Stack (a JSON stream, one end-device object after the other) and for ChirpStack
// (a JSON list of each device's request bodies), and the plan.
inline constexpr const char* TtsRegistrationFileName = "registration-tts.json";
inline constexpr const char* ChirpStackRegistrationFileName = "registration-chirpstack.json";

// One device of the list, checked: everything its project folder and registration will hold.
struct PreparedDevice {
    int line = 0;
    QString name;
    QString updateAddress; // dotted
    ParameterTexts parameters;
    Registration registration;
    QByteArray ttsJson;    // its end-device object
    QByteArray chirpStack; // its request bodies
};

struct FleetCheck {
    std::vector<PreparedDevice> devices; // complete only when errors is empty
    std::vector<ListError> errors;       // by line; the template's own problems on line 0
};

// Checks every row of list against the template project before anything is written: each row's
// values as the communication parameters dialog and the export check them, the template's
// parameters, payload, rules and registration as a build and an export of each device would
// meet them, and that no two rows share a name (letter case ignored), an update address, a
// DevEUI, a device id, a device address of an ABP device or a key. Every key a row leaves empty is
// generated with newLoRaKey from source, drawn again while it repeats a key of the list. The list's
// own problems come first. Throws FileError when a template file cannot be read.
FleetCheck checkFleet(const Project& templateProject, const DeviceList& list,
                      const QString& outputFolder, const RandomBytes& source = systemRandomBytes);

// Why the fleet cannot be prepared into outputFolder, or nullopt: it must not exist yet, or be
// an empty folder, so that keys of devices already commissioned are never replaced.
std::optional<QString> outputFolderRefusal(const QString& outputFolder);

// Writes a checked fleet (no errors): outputFolder, one project folder per device with its
// ParGen.xml, the template's rules file, its Registration.xml and both images built by the
// image compiler, then the two registration files and, last, the plan, which it returns.
// written is told of each device as soon as its folder is complete. Throws FileError on the
// first file or folder that cannot be written; what was written stays, without a plan.
FleetPlan writeFleet(const FleetCheck& check, const Project& templateProject,
                     const QString& outputFolder, const QString& deviceListPath,
                     const std::function<void(const PlanDevice&)>& written = {});

} // namespace vaduvizu::fleet
