#pragma once

#include "common/AppState.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegistrationFile.h"
#include "projects/ProjectStore.h"
#include "rules/RulesFile.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vaduvizu {

// One project as a command or a window reads it: where its files lie, and the raw texts of
// its parameter file and rules file. Each file is read once, when a reader first asks for it,
// so the first error is the one the first reader meets; every reader then takes the texts
// with its own rule (the readings below). Read it again for the next command or opening.
class Project {
public:
    // The project in folder; nothing is read yet.
    explicit Project(const QString& folder);
    // The active project of state, without paths while none is active; nothing is read yet.
    explicit Project(const AppState& state);
    // A project not written yet: folder is where it will lie, its parameter texts and its
    // registration are given, and its rules are read from rulesFile (another project's). A
    // build or an export of it sees what it will see once the files are written.
    Project(const QString& folder, ParameterValues parameters, Registration registration,
            const QString& rulesFile);

    const QString& folder() const { return m_folder; }
    const ProjectFiles& files() const { return m_files; }

    // The texts of the parameter file, read on the first call. Throws FileError naming the file
    // when it cannot be read or is not well-formed XML; nothing is kept then.
    const ParameterValues& parameters() const;
    // The rows of the rules file, read on the first call; fails like parameters().
    const RulesFileTexts& rules() const;
    // What the registration file holds, read on the first call; fails like parameters().
    const Registration& registration() const;

private:
    QString m_folder;
    ProjectFiles m_files;
    mutable std::optional<ParameterValues> m_parameters;
    mutable std::optional<RulesFileTexts> m_rules;
    mutable std::optional<Registration> m_registration;
};

// Each reader's own reading of the values it shares with others. The differences are
// intended; a reader takes its value only through its own function.

// LoRa_Payload_Size:
// the image compiler: a 32-bit decimal, 1 when missing or none; the image keeps its low 8 bits.
std::uint8_t compilerPayloadSize(const ParameterValues& values);
// the payload check of the update command: a 32-bit decimal, 0 when missing or none.
int payloadCheckPayloadSize(const ParameterValues& values);
// the rules editor: a decimal that fits an int, 0 when missing or none.
int editorPayloadSize(const ParameterValues& values);

// LoRa_RF_Band, LoRa_DataRate and LoRa_Adaptive_DataRate as the image compiler puts them into
// the rules image: the band code (Get_Band_Code), the data-rate number (dataRateNumber) and the
// adaptive-data-rate byte (a 32-bit decimal's low 8 bits, 0 when missing or none). Without a
// parameter file the image keeps its defaults: band code 0, data rate 6, adaptive data rate 0.
std::uint8_t compilerBandCode(const ParameterValues& values);
std::uint8_t compilerDataRate(const ParameterValues& values);
std::uint8_t compilerAdaptiveDataRate(const ParameterValues& values);

// LoRa_FPort, whether the frame port is variable:
// the image compiler: "VARIABLE" after trimming blanks and controls and upper-casing a-z.
bool compilerVariableFramePort(const ParameterValues& values);
// the rules editor: "VARIABLE" after trimming white space and upper-casing every letter.
bool editorVariableFramePort(const ParameterValues& values);

// Enable, whether a rule is in force:
// the image compiler: "Y" after trimming and upper-casing, and also a missing Enable.
bool compilerEnable(const RuleTexts& rule);
// the payload check of the update command: exactly "Y"; a missing Enable is not.
bool payloadCheckEnable(const RuleTexts& rule);
// the rules editor: its Enable cell (editorText: a missing Enable shows "Y") trimmed is "Y".
bool editorEnable(const QString& enableCell);

// A rule as the device receives it: the image compiler's reading of a taken rule's texts.
struct DeviceRule {
    std::uint16_t startByte = 0; // low 16 bits of StartByte, 0 when missing or none
    std::uint16_t numBytes = 0;  // low 16 bits of NumByte, 0 when missing or none
    // Uplink only: a trigger is set when its text, upper-cased but not trimmed, is "Y".
    bool onChange = false;
    bool onCommand = false;
    bool onTimer = false;
    std::uint32_t time = 0; // uplink only: Time, 30 when missing or none
    // FPort's low 8 bits (2 when missing or none) while the frame port is variable, else 2.
    std::uint8_t framePort = 2;

    bool operator==(const DeviceRule&) const = default;
};
inline constexpr std::uint8_t FixedFramePort = 2;
inline constexpr std::uint32_t DefaultTimerSeconds = 30;

// The image compiler's reading of a rule of list (whether it is taken is compilerEnable's).
DeviceRule compilerRule(const RuleTexts& rule, RuleList list, bool variableFramePort);

} // namespace vaduvizu
