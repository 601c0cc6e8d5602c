#include "rules/Project.h"

#include "common/DecimalNumber.h"
#include "common/TextReading.h"

#include <limits>
#include <utility>

namespace vaduvizu {

Project::Project(const QString& folder) : m_folder(folder), m_files(projectFilesIn(folder)) {}

Project::Project(const AppState& state)
    : m_folder(state.activeProjectFolder), m_files(projectFilePaths(state)) {}

Project::Project(const QString& folder, ParameterValues parameters, Registration registration,
                 const QString& rulesFile)
    : m_folder(folder), m_files(projectFilesIn(folder)), m_parameters(std::move(parameters)),
      m_registration(std::move(registration)) {
    m_files.rulesFile = rulesFile;
}

const ParameterValues& Project::parameters() const {
    if (!m_parameters)
        m_parameters = readParameterFile(m_files.parameterFile);
    return *m_parameters;
}

const RulesFileTexts& Project::rules() const {
    if (!m_rules)
        m_rules = readRulesFileTexts(m_files.rulesFile);
    return *m_rules;
}

const Registration& Project::registration() const {
    if (!m_registration)
        m_registration = readRegistrationFile(m_files.registrationFile);
    return *m_registration;
}

std::uint8_t compilerPayloadSize(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Payload_Size);
    return static_cast<std::uint8_t>(text ? decimalInteger(*text).value_or(1) : 1);
}

int payloadCheckPayloadSize(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Payload_Size);
    return text ? decimalInteger(*text).value_or(0) : 0;
}

int editorPayloadSize(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Payload_Size);
    if (!text)
        return 0;
    // A size beyond int is no valid payload size either.
    const qint64 number = decimalOr(*text, 0);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

bool compilerVariableFramePort(const ParameterValues& values) {
    return upperAscii(trimmedText(values.textOr(ParameterElement::LoRa_FPort, QString()))) ==
           u"VARIABLE";
}

bool editorVariableFramePort(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_FPort);
    return text && text->trimmed().toUpper() == u"VARIABLE";
}

bool compilerEnable(const RuleTexts& rule) {
    const std::optional<std::string_view> enable = rule.text(RuleAttribute::Enable);
    if (!enable)
        return true;
    const std::string_view text = trimmedText(*enable);
    return text == "Y" || text == "y";
}

bool payloadCheckEnable(const RuleTexts& rule) {
    return rule.text(RuleAttribute::Enable) == "Y";
}

bool editorEnable(const QString& enableCell) {
    return enableCell.trimmed() == u"Y";
}

} // namespace vaduvizu
