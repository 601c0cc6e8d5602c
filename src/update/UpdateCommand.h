#pragma once

#include <QString>

namespace vaduvizu {

class Project;
namespace image {
class ImageCompiler;
}

// Text shown when an enabled uplink rule does not fit into the payload.
inline constexpr int TextPayloadCheckFailed = 30;
// Question asked before images are built from the defaults of a project without a parameter
// file.
inline constexpr int TextParametersNeverSet = 1038;

// True when every enabled uplink rule of the project fits into the LoRaWAN payload size minus
// 2. A rule counts as enabled only when its Enable is exactly "Y"; a missing or non-numeric
// NumByte fails; without a parameter file the payload size is 0. A project without a rules
// file, or whose rules file has no uplink list, passes (the build then reports the missing list).
// Reads the parameter file, then the rules file, each only if no reader of the project has
// read it yet. Throws FileError when a file cannot be read or parsed.
bool Check_Config_LoraWAN(const Project& project);
// The same, reading the project in the folder.
bool Check_Config_LoraWAN(const QString& projectFolder);

// What the update command found, for the window that runs it.
struct UpdateDeviceResult {
    enum class Outcome {
        ImagesWritten,      // both images are in the bin folder: open the update dialog
        PayloadCheckFailed, // show text TextPayloadCheckFailed; nothing was built or written
        ParametersNeverSet, // ask with text TextParametersNeverSet; on Yes run again with
                            // WithoutParameterFile::BuildFromDefaults; nothing was built or written
        Failed,             // show message; the update dialog must not open
    };
    Outcome outcome = Outcome::Failed;
    QString message;
};

// What the update command does with a project that has no parameter file, whose images would
// carry the default communication parameters (no keys, the default band).
enum class WithoutParameterFile {
    Ask,               // stop with ParametersNeverSet before anything is built
    BuildFromDefaults, // build and write the images from the defaults
};

// The main window's Update_Device up to the update dialog: the payload check, then the build of
// both images and their writing into the project's bin folder. Each project file is read once.
// A file that cannot be read, a refused build or a failed write ends it with a message.
UpdateDeviceResult runUpdateCommand(image::ImageCompiler& compiler, const QString& projectFolder,
                                    WithoutParameterFile withoutParameterFile);

} // namespace vaduvizu
