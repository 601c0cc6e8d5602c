#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vaduvizu {

// What a network server needs to register the device and the parameter file does not hold:
// the registration file of the project folder ("Registration.xml"). Each value is optional;
// a missing one takes its default when the device is exported (registrationDefaults below).
enum class RegistrationElement {
    DevEUI,              // the device's EUI from its label, 16 hexadecimal digits
    Device_ID,           // the network server's id of the device
    Name,                // a name for people
    MAC_Version,         // the LoRaWAN MAC version the converter speaks, "1.0.3"
    Regional_Parameters, // the regional parameters version, "1.0.3-A"
    Frequency_Plan,      // The Things Stack's frequency plan id, "EU_863_870_TTN"
};
inline constexpr int RegistrationElementCount = 6;

// The element names, indexed by RegistrationElement. No other place spells them.
inline constexpr std::array<const char*, RegistrationElementCount> RegistrationElementNames = {
    "DevEUI", "Device_ID", "Name", "MAC_Version", "Regional_Parameters", "Frequency_Plan",
};
inline constexpr const char* RegistrationRootName = "Registration";
inline constexpr const char* RegistrationFileComment = "SW_VERSION = 1.002";

struct Registration {
    std::array<std::optional<QString>, RegistrationElementCount> values;

    std::optional<QString>& operator[](RegistrationElement e) {
        return values[static_cast<std::size_t>(e)];
    }
    const std::optional<QString>& operator[](RegistrationElement e) const {
        return values[static_cast<std::size_t>(e)];
    }
    bool operator==(const Registration&) const = default;
};

// Reads the registration file at path; a missing file gives no values. Throws FileError naming
// the file when it cannot be read or is not well-formed XML.
Registration readRegistrationFile(const QString& path);

// Replaces the file at path (a file of the project folder that holds it): root Registration
// with one element per value present, in the order above, then the version comment. A new file
// is readable by its owner only. Throws FileError when it cannot be written.
void writeRegistrationFile(const QString& path, const Registration& registration);

// The defaults of a project: DevEUI none; device id "eui-" followed by the DevEUI in lower case;
// name the project folder's name; MAC version 1.0.3; regional parameters 1.0.3 revision A; the
// frequency plan of the band (defaultFrequencyPlan), none for AS923.
inline constexpr const char* DefaultMacVersion = "1.0.3";
inline constexpr const char* DefaultRegionalParameters = "1.0.3-A";

// The Things Stack's frequency plan for the band named as the parameter file stores it
// (letter case ignored): EU868 "EU_863_870_TTN", US915 and US915-Hybrid "US_902_928_FSB_2",
// AU915 "AU_915_928_FSB_2", KR920 "KR_920_923_TTN", IN865 "IN_865_867". Empty for AS923,
// whose plan depends on the country, and for an unknown band.
QString defaultFrequencyPlan(const QString& band);

// The registration with every missing value replaced by its default; the DevEUI stays empty when
// missing.
Registration withDefaults(Registration registration, const QString& projectFolder,
                          const QString& band);

} // namespace vaduvizu
