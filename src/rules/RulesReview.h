#pragma once

#include "rules/Project.h"
#include "rules/RulesFile.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaduvizu {

class GridTable;
class TextTable;
struct DataRateItem;

// The review of a project's rules: what each enabled uplink rule costs on the air and where
// rules collide. It refuses nothing; the editor's checks decide what may be saved.

// Time on air of one LoRaWAN frame whose PHY payload is phyPayload bytes: LoRa with coding
// rate 4/5, 8 preamble symbols, explicit header, CRC on and low-data-rate optimisation while a
// symbol lasts 16 ms or more; FSK at 50 kbit/s with 5 preamble, 3 sync, 1 length and 2 CRC
// bytes. In milliseconds.
double loraTimeOnAirMs(int spreadingFactor, int bandwidthHz, int phyPayload);
double fskTimeOnAirMs(int phyPayload);

// The bytes a rule adds to its data: two kept free by the payload check (frame payload), then
// MHDR 1, FHDR 7 without options, FPort 1 and MIC 4 (PHY payload).
inline constexpr int FramePayloadReserve = 2;
inline constexpr int PhyPayloadOverhead = 13;
// A network's fair-use budget of air per device per day, unless told otherwise.
inline constexpr double DefaultFairUseSecondsPerDay = 30;

// What the review takes from the parameter file, as the image compiler reads it.
struct ReviewSettings {
    std::uint8_t bandCode = 0;
    std::uint8_t dataRate = 6;
    bool adaptiveDataRate = false;
    bool variableFramePort = false;
    double fairUseSecondsPerDay = DefaultFairUseSecondsPerDay; // 0: none
};
ReviewSettings reviewSettings(const ParameterValues& values);

// An enabled rule as the device receives it, with its row: the rule at position k of its list
// (counted from 1) is row k, as the editor's messages name rows.
struct ReviewedRule {
    int row = 0;
    DeviceRule rule;
};
struct ReviewRules {
    std::vector<ReviewedRule> uplink;
    std::vector<ReviewedRule> downlink;
};

// The rules the image compiler takes from the rules file (compilerEnable, compilerRule).
ReviewRules reviewRulesOf(const RulesFileTexts& file, bool variableFramePort);
// The rules the image compiler would take from the editor's tables once they are saved: the
// rows before the first empty start byte, read as the written file would be read.
ReviewRules reviewRulesOf(const GridTable& uplink, const GridTable& downlink,
                          bool variableFramePort);

// The limits of a band; nullopt where it has none.
struct ReviewLimits {
    std::optional<double> dutyCyclePercent;     // EU868, AS923: 1 %
    std::optional<double> dwellMs;              // AS923, AU915, US915, US915-Hybrid: 400 ms
    std::optional<double> fairUseSecondsPerDay; // the network's budget
};

// One enabled uplink rule at one data rate.
struct UplinkAirTime {
    int row = 0;
    DeviceRule rule;
    int framePayload = 0;
    double timeOnAirMs = 0;
    // Timer rules: share of the air and air per day. Rules not on a timer count in no total.
    std::optional<double> dutyCyclePercent;
    std::optional<double> airtimeSecondsPerDay;
    // The least gap the band's duty cycle allows between two frames of the rule; nullopt
    // without a duty-cycle limit.
    std::optional<double> leastGapSeconds;
};

// The uplink rules' figures at one data rate.
struct DataRateFigures {
    int dataRate = 0;
    QString dataRateText; // the item of the regional plan
    int maxPayload = 0;   // its largest payload
    std::vector<UplinkAirTime> uplinks;
    double totalDutyCyclePercent = 0; // timer rules only
    double totalAirtimeSecondsPerDay = 0;
};

enum class FindingCode {
    DutyCycle,
    DwellTime,
    FairUse,
    SlowestRatePayload,
    DownlinkOverlap,
    SameFramePort,
    NoTrigger,
    NoBytes,
};
// The fixed code of a finding: "duty-cycle", "dwell-time", ...
const char* findingCodeName(FindingCode code);

struct ReviewFinding {
    FindingCode code = FindingCode::NoBytes;
    RuleList table = RuleList::Uplink;
    std::vector<int> rows; // ascending
    // The figures its text names (which ones depends on the code).
    int dataRate = 0;
    double value = 0;
    double limit = 0;
};

struct RulesReview {
    QString band;               // the band's name; empty for a band code without a band
    bool dataRateKnown = false; // the band lists the data rate, so air time can be told
    bool adaptiveDataRate = false;
    ReviewLimits limits;
    DataRateFigures figures; // at the data rate of the parameter file
    // With adaptive data rate on: the same at the band's slowest data rate (its data rate 0).
    std::optional<DataRateFigures> slowest;
    std::vector<ReviewFinding> findings;
};

// Reviews the rules with the settings. Without a known band or data rate there are no figures
// and no air-time findings; the collisions are found all the same.
RulesReview reviewRules(const ReviewSettings& settings, const ReviewRules& rules);

// The text of a finding from the text table, e.g. "Uplink row 1: the timer rules take 9.310 %
// of the air at data rate 0, more than the 1 % the band allows".
QString findingText(const ReviewFinding& finding, const TextTable& texts);

// Numbers as the review shows them: milliseconds to 0.1 ms, shares to 0.001 %.
QString millisecondsText(double ms);
QString percentText(double percent);

// Texts of the review, beside the rules editor's own.
inline constexpr int TextReviewPage = 1259; // "Review"
inline constexpr int TextFindingDutyCycle = 1260;
inline constexpr int TextFindingDwellTime = 1261;
inline constexpr int TextFindingFairUse = 1262;
inline constexpr int TextFindingSlowestRatePayload = 1263;
inline constexpr int TextFindingDownlinkOverlap = 1264;
inline constexpr int TextFindingSameFramePort = 1265;
inline constexpr int TextFindingNoTrigger = 1266;
inline constexpr int TextFindingNoBytes = 1267;
inline constexpr int TextUplinkRow = 1268;    // "Uplink row %1"
inline constexpr int TextDownlinkRow = 1269;  // "Downlink row %1"
inline constexpr int TextUplinkRows = 1270;   // "Uplink rows %1"
inline constexpr int TextDownlinkRows = 1271; // "Downlink rows %1"
inline constexpr int TextNoFindings = 1277;
inline constexpr int TextDataRateUnknown = 1281; // "The band %1 has no data rate %2: ..."

} // namespace vaduvizu
