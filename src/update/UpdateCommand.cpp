#include "update/UpdateCommand.h"

#include "common/FileError.h"
#include "image/ImageCompiler.h"
#include "image/ImageConversions.h"
#include "parameters/ParameterFile.h"
#include "projects/ProjectStore.h"
#include "rules/RulesFile.h"

#include <QDir>

namespace vaduvizu {

namespace {

// The payload size of the parameter file: 0 when the file, the element or a number is missing.
int payloadSize(const QString& parameterFile) {
    const std::optional<QString> text =
        readParameterFile(parameterFile).text(ParameterElement::LoRa_Payload_Size);
    return text ? image::decimalInteger(*text).value_or(0) : 0;
}

} // namespace

bool Check_Config_LoraWAN(const QString& projectFolder) {
    const ProjectFiles files = projectFilesIn(projectFolder);
    const int payload = payloadSize(files.parameterFile);

    // Without the list (or the whole file) there is nothing to check.
    const RulesFileTexts rules = readRulesFileTexts(files.rulesFile);
    for (const RuleTexts& rule : rules.rules(RuleList::Uplink)) {
        // Only the exact text "Y" enables a rule here; a missing Enable does not.
        if (rule.text(RuleAttribute::Enable) != "Y")
            continue;
        const std::optional<std::string_view> numByte = rule.text(RuleAttribute::NumByte);
        const long long count = numByte ? image::decimalInteger(*numByte).value_or(-1) : -1;
        if (count < 0 || count > static_cast<long long>(payload) - 2)
            return false;
    }
    return true;
}

UpdateDeviceResult runUpdateCommand(image::ImageCompiler& compiler, const QString& projectFolder) {
    using Outcome = UpdateDeviceResult::Outcome;
    try {
        if (!Check_Config_LoraWAN(projectFolder))
            return {Outcome::PayloadCheckFailed, {}};
        compiler.Build_Images(projectFolder);
        compiler.Write_Images();
        return {Outcome::ImagesWritten, {}};
    } catch (const FileError& error) { // also a refused build
        return {Outcome::Failed, error.message()};
    }
}

} // namespace vaduvizu
