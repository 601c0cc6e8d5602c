/*
 * A Project holds a folder's file paths and reads its parameter, rules and registration files
 * lazily, each at most once, caching each in a mutable optional so the const accessors can fill
 * it. The free functions read shared values the way each consumer does: the image compiler, the
 * update command's payload check and the rules editor apply different defaults, trimming and range
 * handling. compilerRule turns one rule's texts into the DeviceRule the image compiler writes.
 */
#include "rules/Project.h"

#include "common/DecimalNumber.h"
#include "common/TextReading.h"
#include "parameters/RegionalPlan.h"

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
    // Parameters and registration come in already filled, so they are never read from the folder.
    // Only the rules path is replaced; every other path stays in folder.
    m_files.rulesFile = rulesFile;
}

const ParameterValues& Project::parameters() const {
    // The optional is set only after readParameterFile returns; if it throws, the optional stays
    // empty and the next call reads again.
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
    // A missing or non-decimal text gives 1. Otherwise the cast keeps the low 8 bits, so "300"
    // becomes 44.
    return static_cast<std::uint8_t>(text ? decimalInteger(*text).value_or(1) : 1);
}

int payloadCheckPayloadSize(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Payload_Size);
    // The same parse with the default 0, and no truncation.
    return text ? decimalInteger(*text).value_or(0) : 0;
}

int editorPayloadSize(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Payload_Size);
    if (!text)
        return 0;
    // A size beyond int is no valid payload size either.
    const qint64 number = decimalOr(*text, 0);
    // decimalOr yields a 64-bit value, so "3000000000" fits it but not an int, and gives 0.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

std::uint8_t compilerBandCode(const ParameterValues& values) {
    // A file that exists but lacks the element passes an empty text to Get_Band_Code.
    return values.fileFound() ? Get_Band_Code(values.textOr(ParameterElement::LoRa_RF_Band, {}))
                              : 0;
}

std::uint8_t compilerDataRate(const ParameterValues& values) {
    return values.fileFound() ? dataRateNumber(values.textOr(ParameterElement::LoRa_DataRate, {}))
                              : 6;
}

std::uint8_t compilerAdaptiveDataRate(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_Adaptive_DataRate);
    return static_cast<std::uint8_t>(text ? decimalInteger(*text).value_or(0) : 0);
}

bool compilerVariableFramePort(const ParameterValues& values) {
    // A missing element reads as an empty text, which is not "VARIABLE".
    return upperAscii(trimmedText(values.textOr(ParameterElement::LoRa_FPort, QString()))) ==
           u"VARIABLE";
}

bool editorVariableFramePort(const ParameterValues& values) {
    const std::optional<QString> text = values.text(ParameterElement::LoRa_FPort);
    return text && text->trimmed().toUpper() == u"VARIABLE";
}

bool compilerEnable(const RuleTexts& rule) {
    const std::optional<std::string_view> enable = rule.text(RuleAttribute::Enable);
    // A rule without an Enable is taken.
    if (!enable)
        return true;
    const std::string_view text = trimmedText(*enable);
    return text == "Y" || text == "y";
}

bool payloadCheckEnable(const RuleTexts& rule) {
    // No trimming: " Y" and "y" are not in force, and an empty optional never equals "Y".
    return rule.text(RuleAttribute::Enable) == "Y";
}

bool editorEnable(const QString& enableCell) {
    return enableCell.trimmed() == u"Y";
}

namespace {

std::int32_t integerOr(std::optional<std::string_view> text, std::int32_t fallback) {
    // The fallback covers both a missing text and one that is not a decimal.
    return text ? decimalInteger(*text).value_or(fallback) : fallback;
}

// A trigger is set when its text, upper-cased but not trimmed, is "Y".
bool triggerSet(const RuleTexts& rule, RuleAttribute trigger) {
    const std::optional<std::string_view> text = rule.text(trigger);
    return text && (*text == "Y" || *text == "y");
}

} // namespace

DeviceRule compilerRule(const RuleTexts& rule, RuleList list, bool variableFramePort) {
    DeviceRule device;
    // The cast keeps the low 16 bits, so "70000" becomes 4464 and "-1" becomes 65535.
    device.startByte =
        static_cast<std::uint16_t>(integerOr(rule.text(RuleAttribute::StartByte), 0));
    device.numBytes = static_cast<std::uint16_t>(integerOr(rule.text(RuleAttribute::NumByte), 0));
    // Downlink rules keep the triggers false and time 0.
    if (list == RuleList::Uplink) {
        device.onChange = triggerSet(rule, RuleAttribute::OnChange);
        device.onCommand = triggerSet(rule, RuleAttribute::OnCMD);
        device.onTimer = triggerSet(rule, RuleAttribute::OnTimer);
        device.time = static_cast<std::uint32_t>(integerOr(
            rule.text(RuleAttribute::Time), static_cast<std::int32_t>(DefaultTimerSeconds)));
    }
    // With a fixed port, the FPort text is ignored. With a variable port, a missing FPort gives 2
    // and "300" gives 44.
    device.framePort =
        variableFramePort
            ? static_cast<std::uint8_t>(integerOr(rule.text(RuleAttribute::FPort), FixedFramePort))
            : FixedFramePort;
    return device;
}

} // namespace vaduvizu
