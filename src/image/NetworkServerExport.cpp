/*
 * Builds a device registration file for a LoRaWAN network server from a project. deviceOf gathers
 * the band, activation method, identifiers and keys from the project's parameters and from the
 * registration filled with defaults. check then returns the first missing or malformed field as a
 * refusal. Otherwise one of three writers renders the device as The Things Stack JSON, The Things
 * Stack CSV or ChirpStack JSON. JSON goes through a small ordered value type with its own writer,
 * so members appear in the order they are built here. A refusal carries a problem and a field,
 * which refusalMessage turns into a text from a text table.
 */
#include "image/NetworkServerExport.h"

#include "common/DecimalNumber.h"
#include "common/ProductIdentity.h"
#include "common/TextReading.h"
#include "image/ImageConversions.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegionalPlan.h"
#include "rules/Project.h"
#include "rules/RulesFile.h"

#include <QRegularExpression>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace vaduvizu::image {

namespace {

// Seconds given as ChirpStack's uplink interval when no enabled timer rule yields a positive time
// that fits an int.
constexpr int DefaultUplinkInterval = 3600;
// The image compiler's time of a timer rule without one.
constexpr std::int32_t DefaultRuleTime = 30;

// Each name's index is the ExportFormat value cast to an integer; exportFormatName and
// exportFormatNamed both rely on this order.
constexpr std::array<const char*, 3> FormatNames = {"tts-json", "tts-csv", "chirpstack"};

// A MAC version as the registration file holds it, and as each network server names it.
struct Version {
    const char* text;
    const char* tts;
    const char* chirpStack;
};
constexpr std::array<Version, 5> MacVersions{{
    {"1.0.0", "MAC_V1_0", "LORAWAN_1_0_0"},
    {"1.0.1", "MAC_V1_0_1", "LORAWAN_1_0_1"},
    {"1.0.2", "MAC_V1_0_2", "LORAWAN_1_0_2"},
    {"1.0.3", "MAC_V1_0_3", "LORAWAN_1_0_3"},
    {"1.0.4", "MAC_V1_0_4", "LORAWAN_1_0_4"},
}};
// The regional parameters versions: The Things Stack's PHY version and ChirpStack's revision.
constexpr std::array<Version, 7> RegionalParameters{{
    {"1.0.2-A", "PHY_V1_0_2_REV_A", "A"},
    {"1.0.2-B", "PHY_V1_0_2_REV_B", "B"},
    {"1.0.3-A", "PHY_V1_0_3_REV_A", "A"},
    {"RP002-1.0.0", "RP002_V1_0_0", "RP002_1_0_0"},
    {"RP002-1.0.1", "RP002_V1_0_1", "RP002_1_0_1"},
    {"RP002-1.0.2", "RP002_V1_0_2", "RP002_1_0_2"},
    {"RP002-1.0.3", "RP002_V1_0_3", "RP002_1_0_3"},
}};

// The text is trimmed and compared without letter case, so " rp002-1.0.0" matches RP002-1.0.0. The
// result points into the static table, or is null for an unknown version.
template <std::size_t N>
const Version* findVersion(const std::array<Version, N>& table, const QString& text) {
    for (const Version& version : table)
        if (text.trimmed().compare(QLatin1String(version.text), Qt::CaseInsensitive) == 0)
            return &version;
    return nullptr;
}

// ChirpStack's region of each band of the regional plan (US915-Hybrid is US915 with the
// second sub-band, which the frequency plan and the gateway choose).
QString chirpStackRegion(const QString& band) {
    if (band == u"US915-Hybrid")
        return QStringLiteral("US915");
    return band;
}

// Requires exactly digits characters, each 0–9, A–F or a–f; e.g. "00aB" passes for 4 digits, but
// "00aB " does not.
bool isHexDigits(const QString& text, int digits) {
    if (text.size() != digits)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

struct JsonMember;

// A JSON value that keeps the order of its members as written here.
struct Json {
    enum class Kind { String, Boolean, Number, Object };
    // kind selects which one of string, boolean, number or members the writer uses; the other
    // fields are ignored.
    Kind kind = Kind::Object;
    QString string;
    bool boolean = false;
    qint64 number = 0;
    std::vector<JsonMember> members;

    static Json text(const QString& value);
    static Json flag(bool value);
    static Json integer(qint64 value);
    static Json object(std::vector<JsonMember> members);
};

// A named member of an object (a struct rather than std::pair: a pair may not hold the
// incomplete Json inside Json).
struct JsonMember {
    JsonMember(const char* memberName, Json memberValue)
        : name(memberName), value(std::move(memberValue)) {}
    const char* name;
    Json value;
};

Json Json::text(const QString& value) {
    return {Kind::String, value, false, 0, {}};
}
Json Json::flag(bool value) {
    return {Kind::Boolean, {}, value, 0, {}};
}
Json Json::integer(qint64 value) {
    return {Kind::Number, {}, false, value, {}};
}
Json Json::object(std::vector<JsonMember> members) {
    return {Kind::Object, {}, false, 0, std::move(members)};
}

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

void write(const Json& value, int depth, QString& out) {
    switch (value.kind) {
    case Json::Kind::String:
        out += quoted(value.string);
        return;
    case Json::Kind::Boolean:
        out += value.boolean ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case Json::Kind::Number:
        out += QString::number(value.number);
        return;
    case Json::Kind::Object:
        break;
    }
    // An object with no members prints as {} on one line.
    if (value.members.empty()) {
        out += QStringLiteral("{}");
        return;
    }
    // Members are indented two spaces per level below the current depth, and the closing brace two
    // spaces per depth; e.g. at depth 1 members get four spaces and the brace two.
    const QString indent(2 * (depth + 1), u' ');
    out += QStringLiteral("{\n");
    for (std::size_t i = 0; i < value.members.size(); ++i) {
        out += indent + quoted(QString::fromLatin1(value.members[i].name)) + QStringLiteral(": ");
        write(value.members[i].value, depth + 1, out);
        out += i + 1 < value.members.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QString(2 * depth, u' ') + u'}';
}

QByteArray jsonBytes(const Json& value) {
    QString out;
    write(value, 0, out);
    // The document ends with a line break and is encoded as UTF-8.
    return (out + u'\n').toUtf8();
}

// A CSV field of The Things Stack's import: quoted only when it holds the separator, a quote
// or a line break, with quotes doubled.
QString csvField(const QString& text) {
    // The separator checked here is the semicolon, the same one ttsCsv joins fields with.
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// What every format takes from the project, checked.
struct Device {
    // True only when the activation method text converts to code 1.
    bool overTheAir = false;
    QString band;
    QString devEui;
    QString deviceId;
    QString name;
    // Null when the registration's version is not in MacVersions. check refuses such a device, so
    // no writer reaches a null here.
    const Version* mac = nullptr;
    const Version* phy = nullptr;
    QString frequencyPlan;
    QString joinEui;
    QString deviceAddress;
    QString networkSessionKey;
    QString applicationSessionKey;
    QString applicationKey;
};

// Wraps a problem and a field into a refusal, so each check below can return it in one line.
std::optional<ExportRefusal> refuse(ExportRefusal::Problem problem, ExportField field) {
    return ExportRefusal{problem, field};
}

// Present and exactly digits hexadecimal digits.
std::optional<ExportRefusal> requireHex(const QString& text, int digits, ExportField field) {
    if (text.isEmpty())
        return refuse(ExportRefusal::Problem::Missing, field);
    if (!isHexDigits(text, digits))
        return refuse(ExportRefusal::Problem::NotHexDigits, field);
    return std::nullopt;
}

// Checks run in a fixed order and the first failure is returned, so a user is told about one field
// at a time.
std::optional<ExportRefusal> check(const Device& device, ExportFormat format) {
    using Problem = ExportRefusal::Problem;
    const bool tts = format != ExportFormat::ChirpStack;
    // The CSV row carries only app_key as a key, so an ABP device is refused for CSV before any
    // other field is checked.
    if (format == ExportFormat::TtsCsv && !device.overTheAir)
        return refuse(Problem::CsvNeedsOverTheAir, ExportField::DeviceAddress);
    if (auto refusal = requireHex(device.devEui, 16, ExportField::DevEui))
        return refusal;
    // The Things Stack's ids: 3 to 36 lower-case letters and digits, single hyphens between them.
    static const QRegularExpression idPattern(QStringLiteral("^[a-z0-9](?:-?[a-z0-9]){2,35}$"));
    // A device id that does not match counts as Missing when it is empty and as BadDeviceId
    // otherwise. ChirpStack takes no device id, so this check, like the frequency plan check,
    // applies only to The Things Stack.
    if (tts && !idPattern.match(device.deviceId).hasMatch())
        return refuse(device.deviceId.isEmpty() ? Problem::Missing : Problem::BadDeviceId,
                      ExportField::DeviceId);
    if (device.name.trimmed().isEmpty())
        return refuse(Problem::Missing, ExportField::Name);
    if (!device.mac)
        return refuse(Problem::UnknownValue, ExportField::MacVersion);
    if (!device.phy)
        return refuse(Problem::UnknownValue, ExportField::RegionalParameters);
    if (tts) {
        static const QRegularExpression planPattern(QStringLiteral("^[A-Z0-9_]+$"));
        if (device.frequencyPlan.isEmpty())
            return refuse(Problem::Missing, ExportField::FrequencyPlan);
        if (!planPattern.match(device.frequencyPlan).hasMatch())
            return refuse(Problem::UnknownValue, ExportField::FrequencyPlan);
    }
    // A JoinEUI is required for OTAA. For ABP it is checked only when given, because ttsJson
    // writes it whenever it is not empty.
    if (device.overTheAir || !device.joinEui.isEmpty())
        if (auto refusal = requireHex(device.joinEui, 16, ExportField::JoinEui))
            return refusal;
    // For an OTAA device nothing after the application key is checked; the address and session
    // keys are checked only for ABP.
    if (device.overTheAir)
        return requireHex(device.applicationKey, 32, ExportField::ApplicationKey);
    // An empty device address gets its own problem rather than Missing, and refusalMessage gives
    // it a fixed text.
    if (device.deviceAddress.isEmpty())
        return refuse(Problem::NoDeviceAddress, ExportField::DeviceAddress);
    if (auto refusal = requireHex(device.deviceAddress, 8, ExportField::DeviceAddress))
        return refusal;
    if (auto refusal = requireHex(device.networkSessionKey, 32, ExportField::NetworkSessionKey))
        return refusal;
    return requireHex(device.applicationSessionKey, 32, ExportField::ApplicationSessionKey);
}

// The band and activation come from the parameter file. The registration fields come from
// withDefaults, given the registration, the project folder and the band name. EUIs, the address
// and the keys are upper-cased, so check and the writers see one letter case. They are not
// trimmed, so surrounding blanks make a key fail check.
Device deviceOf(const Project& project, const Registration& given) {
    const ParameterValues& values = project.parameters();
    const auto text = [&](ParameterElement e) { return values.textOr(e, QString()); };
    Device device;
    // The band and the activation method as the device gets them.
    device.band = bandName(Get_Band_Code(text(ParameterElement::LoRa_RF_Band)));
    device.overTheAir = Get_Activation_Method(text(ParameterElement::LoRa_Activation_Method)) == 1;
    const Registration registration = withDefaults(given, project.folder(), device.band);
    const auto value = [&](RegistrationElement e) { return registration[e].value_or(QString()); };
    device.devEui = value(RegistrationElement::DevEUI).trimmed().toUpper();
    device.deviceId = value(RegistrationElement::Device_ID).trimmed();
    device.name = value(RegistrationElement::Name);
    device.mac = findVersion(MacVersions, value(RegistrationElement::MAC_Version));
    device.phy = findVersion(RegionalParameters, value(RegistrationElement::Regional_Parameters));
    device.frequencyPlan = value(RegistrationElement::Frequency_Plan).trimmed();
    device.joinEui = text(ParameterElement::LoRa_JoinEUI).toUpper();
    device.deviceAddress = text(ParameterElement::LoRa_Device_Address).toUpper();
    device.networkSessionKey = text(ParameterElement::LoRa_Network_Session_Key).toUpper();
    device.applicationSessionKey = text(ParameterElement::LoRa_Application_Session_Key).toUpper();
    device.applicationKey = text(ParameterElement::LoRa_Application_Key).toUpper();
    return device;
}

// The Things Stack nests each key in an object holding a single key member.
Json keyObject(const QString& key) {
    return Json::object({{"key", Json::text(key)}});
}

// Members are written in this order: ids, name, the two versions, the frequency plan and join
// support. Then follow root_keys for OTAA or a session for ABP, and finally the fixed MAC
// settings. join_eui is left out of ids when it is empty.
QByteArray ttsJson(const Device& device) {
    std::vector<JsonMember> ids = {
        {"device_id", Json::text(device.deviceId)},
        {"dev_eui", Json::text(device.devEui)},
    };
    if (!device.joinEui.isEmpty())
        ids.emplace_back("join_eui", Json::text(device.joinEui));
    std::vector<JsonMember> members = {
        {"ids", Json::object(std::move(ids))},
        {"name", Json::text(device.name)},
        {"lorawan_version", Json::text(QString::fromLatin1(device.mac->tts))},
        {"lorawan_phy_version", Json::text(QString::fromLatin1(device.phy->tts))},
        {"frequency_plan_id", Json::text(device.frequencyPlan)},
        {"supports_join", Json::flag(device.overTheAir)},
    };
    if (device.overTheAir) {
        members.emplace_back("root_keys",
                             Json::object({{"app_key", keyObject(device.applicationKey)}}));
    } else {
        // A 1.0.x device has one network session key: The Things Stack calls it FNwkSIntKey.
        members.emplace_back(
            "session",
            Json::object({{"dev_addr", Json::text(device.deviceAddress)},
                          {"keys", Json::object({
                                       {"app_s_key", keyObject(device.applicationSessionKey)},
                                       {"f_nwk_s_int_key", keyObject(device.networkSessionKey)},
                                   })}}));
    }
    // Every exported device declares 32-bit frame counters and no class C support, whatever the
    // project holds.
    members.emplace_back("mac_settings",
                         Json::object({{"supports_32_bit_f_cnt", Json::flag(true)}}));
    members.emplace_back("supports_class_c", Json::flag(false));
    return jsonBytes(Json::object(std::move(members)));
}

// One header line and one data row, both separated by semicolons. exportDevice refuses ABP devices
// before reaching here, so the row always carries an application key.
QByteArray ttsCsv(const Device& device) {
    const QStringList header = {QStringLiteral("id"),
                                QStringLiteral("dev_eui"),
                                QStringLiteral("join_eui"),
                                QStringLiteral("name"),
                                QStringLiteral("frequency_plan_id"),
                                QStringLiteral("lorawan_version"),
                                QStringLiteral("lorawan_phy_version"),
                                QStringLiteral("app_key")};
    QStringList row = {device.deviceId,
                       device.devEui,
                       device.joinEui,
                       device.name,
                       device.frequencyPlan,
                       QString::fromLatin1(device.mac->tts),
                       QString::fromLatin1(device.phy->tts),
                       device.applicationKey};
    for (QString& field : row)
        field = csvField(field);
    return (header.join(u';') + u'\n' + row.join(u';') + u'\n').toUtf8();
}

// The profile name joins product::SoftwareCode, the band, the MAC version text and OTAA or ABP.
// E.g. band EU868, MAC 1.0.3 and OTAA give the software code followed by "EU868 1.0.3 OTAA".
QByteArray chirpStack(const Device& device, int uplinkInterval) {
    const QString mac = QString::fromLatin1(device.mac->chirpStack);
    const QString profileName =
        QStringLiteral("%1 %2 %3 %4")
            .arg(QLatin1String(product::SoftwareCode), device.band,
                 QString::fromLatin1(device.mac->text),
                 device.overTheAir ? QStringLiteral("OTAA") : QStringLiteral("ABP"));
    // The ids the server gives (tenant, application, device profile) are left for the user.
    Json profile = Json::object(
        {{"deviceProfile",
          Json::object({
              {"tenantId", Json::text({})},
              {"name", Json::text(profileName)},
              {"region", Json::text(chirpStackRegion(device.band))},
              {"macVersion", Json::text(mac)},
              {"regParamsRevision", Json::text(QString::fromLatin1(device.phy->chirpStack))},
              {"supportsOtaa", Json::flag(device.overTheAir)},
              {"uplinkInterval", Json::integer(uplinkInterval)},
          })}});
    Json deviceBody = Json::object(
        {{"device", Json::object({
                        {"devEui", Json::text(device.devEui)},
                        {"name", Json::text(device.name)},
                        {"description", Json::text(QString::fromLatin1(product::Description) +
                                                   u' ' + QLatin1String(product::SoftwareCode))},
                        {"applicationId", Json::text({})},
                        {"deviceProfileId", Json::text({})},
                    })}});
    std::vector<JsonMember> members = {{"device_profile", std::move(profile)},
                                       {"device", std::move(deviceBody)}};
    if (device.overTheAir) {
        // ChirpStack keeps a 1.0.x device's AppKey as its network key; appKey is for 1.1.
        members.emplace_back(
            "keys", Json::object({{"deviceKeys", Json::object({
                                                     {"nwkKey", Json::text(device.applicationKey)},
                                                     {"appKey", Json::text(QString(32, u'0'))},
                                                 })}}));
    } else {
        // A 1.0.x device's one network session key fills all three of ChirpStack's.
        members.emplace_back(
            "activation", Json::object({{"deviceActivation",
                                         Json::object({
                                             {"devAddr", Json::text(device.deviceAddress)},
                                             {"appSKey", Json::text(device.applicationSessionKey)},
                                             {"nwkSEncKey", Json::text(device.networkSessionKey)},
                                             {"sNwkSIntKey", Json::text(device.networkSessionKey)},
                                             {"fNwkSIntKey", Json::text(device.networkSessionKey)},
                                             {"fCntUp", Json::integer(0)},
                                             {"nFCntDown", Json::integer(0)},
                                             {"aFCntDown", Json::integer(0)},
                                         })}}));
    }
    return jsonBytes(Json::object(std::move(members)));
}

} // namespace

// The format names in FormatNames order.
QStringList exportFormatNames() {
    QStringList names;
    for (const char* name : FormatNames)
        names << QString::fromLatin1(name);
    return names;
}

QString exportFormatName(ExportFormat format) {
    // format must be one of the three ExportFormat values, since it indexes the three-entry table
    // directly.
    return QString::fromLatin1(FormatNames[static_cast<std::size_t>(format)]);
}

// An exact, case-sensitive match; an unknown name gives no format.
std::optional<ExportFormat> exportFormatNamed(const QString& name) {
    for (std::size_t i = 0; i < FormatNames.size(); ++i)
        if (name == QLatin1String(FormatNames[i]))
            return static_cast<ExportFormat>(i);
    return std::nullopt;
}

// The version texts a registration may give, in table order; knownRegionalParameters below does
// the same for the regional parameters table.
QStringList knownMacVersions() {
    QStringList list;
    for (const Version& version : MacVersions)
        list << QString::fromLatin1(version.text);
    return list;
}

QStringList knownRegionalParameters() {
    QStringList list;
    for (const Version& version : RegionalParameters)
        list << QString::fromLatin1(version.text);
    return list;
}

// Scans the enabled uplink rules whose OnTimer is Y or y and keeps the shortest positive time.
// E.g. timers of 60, 0 and 600 seconds give 60. A missing or unreadable time counts as 30 s.
int uplinkIntervalSeconds(const RulesFileTexts& rules) {
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    for (const RuleTexts& rule : rules.rules(RuleList::Uplink)) {
        const std::optional<std::string_view> onTimer = rule.text(RuleAttribute::OnTimer);
        if (!compilerEnable(rule) || !onTimer || (*onTimer != "Y" && *onTimer != "y"))
            continue;
        const std::optional<std::string_view> time = rule.text(RuleAttribute::Time);
        // The image keeps the time as an unsigned 32-bit number.
        const std::int64_t seconds = static_cast<std::uint32_t>(
            time ? decimalInteger(*time).value_or(DefaultRuleTime) : DefaultRuleTime);
        if (seconds > 0)
            shortest = std::min(shortest, seconds);
    }
    // No usable timer rule, or only times above int's maximum, gives the default of 3600 s.
    if (shortest == std::numeric_limits<std::int64_t>::max() ||
        shortest > std::numeric_limits<int>::max())
        return DefaultUplinkInterval;
    return static_cast<int>(shortest);
}

ExportResult exportDevice(const Project& project, const Registration& registration,
                          ExportFormat format) {
    // The device is checked before any writer runs, so the writers may read mac and phy without a
    // null test.
    const Device device = deviceOf(project, registration);
    if (const std::optional<ExportRefusal> refusal = check(device, format))
        return {{}, refusal};
    switch (format) {
    case ExportFormat::TtsJson:
        return {ttsJson(device), std::nullopt};
    case ExportFormat::TtsCsv:
        return {ttsCsv(device), std::nullopt};
    case ExportFormat::ChirpStack:
        break;
    }
    // Only ChirpStack takes an uplink interval, and it is derived from the project's rules.
    return {chirpStack(device, uplinkIntervalSeconds(project.rules())), std::nullopt};
}

// NoDeviceAddress and CsvNeedsOverTheAir have fixed texts. Every other problem picks a text whose
// first %s becomes the field's trimmed name and whose first %d becomes the field's digit count.
QString refusalMessage(const ExportRefusal& refusal, const TextTable& texts) {
    // Both tables are indexed by the ExportField value and must keep the same order. A field
    // without a fixed digit count has 0 in FieldDigits.
    static constexpr std::array<int, 11> FieldTexts = {TextDevEui,
                                                       TextDeviceId,
                                                       TextDeviceName,
                                                       TextMacVersion,
                                                       TextRegionalParameters,
                                                       TextFrequencyPlan,
                                                       415,
                                                       413,
                                                       417,
                                                       419,
                                                       421};
    static constexpr std::array<int, 11> FieldDigits = {16, 0, 0, 0, 0, 0, 16, 8, 32, 32, 32};
    const std::size_t field = static_cast<std::size_t>(refusal.field);
    int text = TextExportFieldMissing;
    switch (refusal.problem) {
    case ExportRefusal::Problem::Missing:
        break;
    case ExportRefusal::Problem::NotHexDigits:
        text = TextExportNotHexDigits;
        break;
    case ExportRefusal::Problem::NoDeviceAddress:
        return texts[TextExportNoDeviceAddress];
    case ExportRefusal::Problem::UnknownValue:
        text = TextExportUnknownValue;
        break;
    case ExportRefusal::Problem::BadDeviceId:
        text = TextExportBadDeviceId;
        break;
    case ExportRefusal::Problem::CsvNeedsOverTheAir:
        return texts[TextExportCsvNeedsOverTheAir];
    }
    QString message = texts[text];
    // Only the first %s and the first %d are replaced; a text without them is returned as it
    // stands.
    const qsizetype at = message.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        message.replace(at, 2, texts[FieldTexts[field]].trimmed());
    const qsizetype number = message.indexOf(QStringLiteral("%d"));
    if (number >= 0)
        message.replace(number, 2, QString::number(FieldDigits[field]));
    return message;
}

} // namespace vaduvizu::image
