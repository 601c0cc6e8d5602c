/*
 * Runs the steps of the update command up to the update dialog. One Project is read, its enabled
 * uplink rules are checked against the LoRaWAN payload size, and a project without a parameter
 * file may stop for a question. Only then are both images built and written, and file errors
 * become a Failed outcome with their message.
 */
#include "update/UpdateCommand.h"

#include "common/DecimalNumber.h"
#include "common/FileError.h"
#include "image/ImageCompiler.h"
#include "rules/Project.h"

namespace vaduvizu {

bool Check_Config_LoraWAN(const QString& projectFolder) {
    return Check_Config_LoraWAN(Project(projectFolder));
}

bool Check_Config_LoraWAN(const Project& project) {
    const int payload = payloadCheckPayloadSize(project.parameters());
    // Without the list (or the whole file) there is nothing to check.
    for (const RuleTexts& rule : project.rules().rules(RuleList::Uplink)) {
        if (!payloadCheckEnable(rule))
            continue;
        const std::optional<std::string_view> numByte = rule.text(RuleAttribute::NumByte);
        // A missing or non-numeric NumByte becomes -1 and fails the test below.
        const long long count = numByte ? decimalInteger(*numByte).value_or(-1) : -1;
        // The subtraction is done in long long; for example, payload 51 allows NumByte up to 49,
        // and payload 0 gives -2, so any enabled rule fails.
        if (count < 0 || count > static_cast<long long>(payload) - 2)
            return false;
    }
    return true;
}

UpdateDeviceResult runUpdateCommand(image::ImageCompiler& compiler, const QString& projectFolder,
                                    WithoutParameterFile withoutParameterFile) {
    using Outcome = UpdateDeviceResult::Outcome;
    try {
        const Project project(projectFolder); // read as the check and then the build need it
        if (!Check_Config_LoraWAN(project))
            return {Outcome::PayloadCheckFailed, {}};
        // This is tested after the payload check, so a project that fails both reports only the
        // payload failure.
        if (withoutParameterFile == WithoutParameterFile::Ask && !project.parameters().fileFound())
            return {Outcome::ParametersNeverSet, {}};
        compiler.Build_Images(project);
        compiler.Write_Images();
        return {Outcome::ImagesWritten, {}};
    } catch (const FileError& error) { // also a refused build
        return {Outcome::Failed, error.message()};
    }
}

} // namespace vaduvizu
