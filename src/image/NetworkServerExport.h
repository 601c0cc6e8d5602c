#pragma once

#include "parameters/RegistrationFile.h"
#include "texts/TextTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vaduvizu {

class Project;
class RulesFileTexts;

namespace image {

// The files a network server imports to register the device, made from the project's parameter
// file, its registration file and its rules, and read the way the image compiler reads them:
// the server gets exactly what the device gets.
enum class ExportFormat {
    TtsJson,    // The Things Stack: one end-device object, keys and, for ABP, the session
    TtsCsv,     // The Things Stack: the CSV import, for devices that join over the air
    ChirpStack, // ChirpStack v4: the REST request bodies, in the order they are sent
};

// "tts-json", "tts-csv", "chirpstack"; the names the command line takes.
QStringList exportFormatNames();
QString exportFormatName(ExportFormat format);
std::optional<ExportFormat> exportFormatNamed(const QString& name);

// What an export names in a refusal.
enum class ExportField {
    DevEui,
    DeviceId,
    Name,
    MacVersion,
    RegionalParameters,
    FrequencyPlan,
    JoinEui,
    DeviceAddress,
    NetworkSessionKey,
    ApplicationSessionKey,
    ApplicationKey,
};

struct ExportRefusal {
    enum class Problem {
        Missing,            // the field is empty
        NotHexDigits,       // not exactly its number of hexadecimal digits
        NoDeviceAddress,    // an ABP device without its address from the network's range
        UnknownValue,       // a version or plan this export does not know
        BadDeviceId,        // not an id the network server takes
        CsvNeedsOverTheAir, // the CSV import carries no session: ABP goes as JSON
    };
    Problem problem;
    ExportField field;
    bool operator==(const ExportRefusal&) const = default;
};

// The file's bytes, or why there are none.
struct ExportResult {
    QByteArray bytes;
    std::optional<ExportRefusal> refusal;
};

// The MAC versions and regional parameters versions an export knows, as the registration file
// holds them ("1.0.3", "1.0.3-A").
QStringList knownMacVersions();
QStringList knownRegionalParameters();

// Exports the project in format. registration is the project's registration data with any
// changes of the caller (unset values take their defaults, withDefaults). Every check runs
// before anything is made, so a refused export has no bytes at all. Throws FileError when a
// project file cannot be read.
ExportResult exportDevice(const Project& project, const Registration& registration,
                          ExportFormat format);

// The refusal as the text table words it, naming the field.
QString refusalMessage(const ExportRefusal& refusal, const TextTable& texts);

// ChirpStack's expected uplink interval in seconds: the shortest time of the enabled uplink
// rules sent on a timer (read as the image compiler reads them), 3600 without such a rule.
int uplinkIntervalSeconds(const RulesFileTexts& rules);

// Texts of the refusals, with the name of the field for "%s" and the number of digits for "%d".
inline constexpr int TextExportFieldMissing = 2930;
inline constexpr int TextExportNotHexDigits = 2931;
inline constexpr int TextExportNoDeviceAddress = 2932;
inline constexpr int TextExportUnknownValue = 2933;
inline constexpr int TextExportBadDeviceId = 2934;
inline constexpr int TextExportCsvNeedsOverTheAir = 2935;
// Names of the fields the communication parameters dialog does not label.
inline constexpr int TextDevEui = 2912;
inline constexpr int TextDeviceId = 2913;
inline constexpr int TextDeviceName = 2914;
inline constexpr int TextMacVersion = 2915;
inline constexpr int TextRegionalParameters = 2916;
inline constexpr int TextFrequencyPlan = 2917;

} // namespace image
} // namespace vaduvizu
