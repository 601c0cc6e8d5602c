/*
 * Checks the enabled rules against the radio limits of the configured band and against one
 * another, producing a list of findings. Rules come from the file's texts or from the editor's
 * tables, and both paths turn each enabled rule into a ReviewedRule through compilerEnable and
 * compilerRule, keeping the row number the editor shows. reviewRules computes each uplink's time
 * on air at the configured data rate (and, with adaptive data rate, at the band's first rate),
 * sums the timer rules' duty cycle and daily airtime, and compares them with limitsOf. It then
 * adds checks that need no data rate: downlink byte overlaps, shared frame ports, uplinks without
 * trigger and rules with no bytes; findingText turns each finding into a sentence from the
 * TextTable.
 */
#include "rules/RulesReview.h"

#include "grid/GridTable.h"
#include "parameters/RegionalPlan.h"
#include "texts/TextTable.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace vaduvizu {

namespace {

constexpr int PreambleSymbols = 8;
// The (value + 4) multiplier in loraTimeOnAirMs: each block of payload symbols counts 5 symbols.
constexpr int CodingRateDenominatorMinus4 = 1; // 4/5
// Symbols of at least 16 ms switch on low data rate optimisation, which takes 2 from the spreading
// factor in the denominator: SF11 at 125 kHz gives 16.384 ms (on), SF10 gives 8.192 ms (off).
constexpr double LowDataRateSymbolMs = 16;
constexpr double FskBitsPerSecond = 50000;
// Added to every FSK payload: 11 bytes in all.
constexpr int FskFrameBytes = 5 + 3 + 1 + 2; // preamble, sync, length, CRC
constexpr double SecondsPerDay = 86400;

// Band codes (Get_Band_Code) and their limits.
constexpr std::uint8_t BandAS923 = 0;
constexpr std::uint8_t BandAU915 = 1;
constexpr std::uint8_t BandEU868 = 5;
constexpr std::uint8_t BandUS915 = 8;
constexpr std::uint8_t BandUS915Hybrid = 9;
constexpr double DutyCyclePercent = 1;
constexpr double DwellMs = 400;

// Bands other than those named get no duty cycle or dwell limit; AS923 gets both.
ReviewLimits limitsOf(std::uint8_t bandCode, double fairUse) {
    ReviewLimits limits;
    if (bandCode == BandEU868 || bandCode == BandAS923)
        limits.dutyCyclePercent = DutyCyclePercent;
    if (bandCode == BandAS923 || bandCode == BandAU915 || bandCode == BandUS915 ||
        bandCode == BandUS915Hybrid)
        limits.dwellMs = DwellMs;
    // A fair use of 0 or less leaves the day's airtime unlimited.
    if (fairUse > 0)
        limits.fairUseSecondsPerDay = fairUse;
    return limits;
}

double timeOnAirMs(const Modulation& modulation, int phyPayload) {
    return modulation.fsk
               ? fskTimeOnAirMs(phyPayload)
               : loraTimeOnAirMs(modulation.spreadingFactor, modulation.bandwidthHz, phyPayload);
}

DataRateFigures figuresAt(const DataRateItem& item, const Modulation& modulation,
                          const ReviewLimits& limits, const std::vector<ReviewedRule>& uplinks) {
    DataRateFigures figures;
    figures.dataRate = item.number;
    figures.dataRateText = item.text;
    figures.maxPayload = item.maxPayload;
    figures.uplinks.reserve(uplinks.size());
    for (const ReviewedRule& reviewed : uplinks) {
        UplinkAirTime air;
        air.row = reviewed.row;
        air.rule = reviewed.rule;
        // framePayload is what the payload limit is checked against; the PHY overhead is added
        // only for the airtime.
        air.framePayload = reviewed.rule.numBytes + FramePayloadReserve;
        air.timeOnAirMs = timeOnAirMs(modulation, air.framePayload + PhyPayloadOverhead);
        const double seconds = air.timeOnAirMs / 1000;
        // Example: Time 600 s and 56.576 ms on air give 0.056576 / 600 * 100 = 0.00943 % duty
        // cycle and 0.056576 * 86400 / 600 = 8.147 s a day. Only timer rules enter the totals.
        if (reviewed.rule.onTimer) {
            // A period shorter than a frame (a hand-made Time of 0) keeps the air busy.
            const double period = std::max(static_cast<double>(reviewed.rule.time), seconds);
            air.dutyCyclePercent = seconds / period * 100;
            air.airtimeSecondsPerDay = seconds * SecondsPerDay / period;
            figures.totalDutyCyclePercent += *air.dutyCyclePercent;
            figures.totalAirtimeSecondsPerDay += *air.airtimeSecondsPerDay;
        }
        // The least gap between frame starts that keeps one rule under the duty cycle: at 1 % a
        // 56.576 ms frame needs 5.6576 s. It is computed for timer and other rules alike.
        if (limits.dutyCyclePercent)
            air.leastGapSeconds = seconds * (100 / *limits.dutyCyclePercent);
        figures.uplinks.push_back(air);
    }
    return figures;
}

// Only timer rules have a duty cycle, so these are the rows whose sums make up the totals.
std::vector<int> timerRows(const DataRateFigures& figures) {
    std::vector<int> rows;
    for (const UplinkAirTime& air : figures.uplinks)
        if (air.dutyCyclePercent)
            rows.push_back(air.row);
    return rows;
}

// The findings of the limits at one data rate.
void limitFindings(const DataRateFigures& figures, const ReviewLimits& limits,
                   std::vector<ReviewFinding>& findings) {
    // The limit applies to the sum, so the finding names every timer row rather than one rule.
    if (limits.dutyCyclePercent && figures.totalDutyCyclePercent > *limits.dutyCyclePercent)
        findings.push_back({FindingCode::DutyCycle, RuleList::Uplink, timerRows(figures),
                            figures.dataRate, figures.totalDutyCyclePercent,
                            *limits.dutyCyclePercent});
    // Dwell time is per frame, so each uplink is checked alone and gets its own finding.
    if (limits.dwellMs)
        for (const UplinkAirTime& air : figures.uplinks)
            if (air.timeOnAirMs > *limits.dwellMs)
                findings.push_back({FindingCode::DwellTime,
                                    RuleList::Uplink,
                                    {air.row},
                                    figures.dataRate,
                                    air.timeOnAirMs,
                                    *limits.dwellMs});
    if (limits.fairUseSecondsPerDay &&
        figures.totalAirtimeSecondsPerDay > *limits.fairUseSecondsPerDay)
        findings.push_back({FindingCode::FairUse, RuleList::Uplink, timerRows(figures),
                            figures.dataRate, figures.totalAirtimeSecondsPerDay,
                            *limits.fairUseSecondsPerDay});
}

// Each downlink rule that writes a byte of an earlier one: that rule with the earlier ones.
void overlapFindings(const std::vector<ReviewedRule>& downlinks,
                     std::vector<ReviewFinding>& findings) {
    for (std::size_t j = 0; j < downlinks.size(); ++j) {
        const DeviceRule& later = downlinks[j].rule;
        // A zero-byte rule overlaps nothing, as later or earlier; noBytesFindings reports it
        // instead.
        if (later.numBytes == 0)
            continue;
        const int laterEnd = later.startByte + later.numBytes;
        std::vector<int> rows;
        for (std::size_t i = 0; i < j; ++i) {
            const DeviceRule& earlier = downlinks[i].rule;
            // Half-open ranges: earlier bytes 2..5 (start 2, 4 bytes) and later bytes 5..6 (start
            // 5, 2 bytes) meet, since 2 < 7 and 5 < 6.
            if (earlier.numBytes > 0 && earlier.startByte < laterEnd &&
                later.startByte < earlier.startByte + earlier.numBytes)
                rows.push_back(downlinks[i].row);
        }
        if (rows.empty())
            continue;
        // The later rule's row goes last, after the earlier rows in table order.
        rows.push_back(downlinks[j].row);
        findings.push_back({FindingCode::DownlinkOverlap, RuleList::Downlink, rows, 0, 0, 0});
    }
}

void samePortFindings(const std::vector<ReviewedRule>& rules, RuleList table,
                      std::vector<ReviewFinding>& findings) {
    // The map yields ports in ascending order, so findings come out sorted by port, each with its
    // rows in table order.
    std::map<int, std::vector<int>> rowsByPort;
    for (const ReviewedRule& reviewed : rules)
        rowsByPort[reviewed.rule.framePort].push_back(reviewed.row);
    for (const auto& [port, rows] : rowsByPort)
        if (rows.size() > 1)
            findings.push_back(
                {FindingCode::SameFramePort, table, rows, 0, static_cast<double>(port), 0});
}

void noBytesFindings(const std::vector<ReviewedRule>& rules, RuleList table,
                     std::vector<ReviewFinding>& findings) {
    for (const ReviewedRule& reviewed : rules)
        if (reviewed.rule.numBytes == 0)
            findings.push_back({FindingCode::NoBytes, table, {reviewed.row}, 0, 0, 0});
}

// Example: rows 3, 5 and 7 give "3, 5, 7".
QString rowsText(const std::vector<int>& rows) {
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(rows.size()));
    for (int row : rows)
        numbers << QString::number(row);
    return numbers.join(QStringLiteral(", "));
}

// A limit as the band states it: 1, 400, 30, or 12.5.
QString limitText(double value) {
    // The 'g' format drops trailing zeros, so 12.5 prints as 12.5 and 400 as 400.
    return QString::number(value, 'g', 10);
}

} // namespace

// Example: SF7, 125 kHz, 20 bytes: symbol 1.024 ms, numerator 160 - 28 + 28 + 16 = 176, 176 / 28
// rounds up to 7, times 5 is 35, payload 8 + 35 = 43 symbols, total (8 + 4.25 + 43) * 1.024 =
// 56.576 ms.
double loraTimeOnAirMs(int spreadingFactor, int bandwidthHz, int phyPayload) {
    const double symbolMs = std::ldexp(1.0, spreadingFactor) / bandwidthHz * 1000;
    const int lowDataRate = symbolMs >= LowDataRateSymbolMs ? 1 : 0;
    const int header = 0; // explicit
    const int crc = 1;
    // The header term is zero because the header is explicit; the CRC adds 16 bits.
    const double numerator = 8.0 * phyPayload - 4.0 * spreadingFactor + 28 + 16 * crc - 20 * header;
    const double denominator = 4.0 * (spreadingFactor - 2 * lowDataRate);
    const double payloadSymbols =
        PreambleSymbols +
        std::max(std::ceil(numerator / denominator) * (CodingRateDenominatorMinus4 + 4), 0.0);
    return (PreambleSymbols + 4.25 + payloadSymbols) * symbolMs;
}

double fskTimeOnAirMs(int phyPayload) {
    // Example: 20 bytes give (11 + 20) * 8 = 248 bits, 248 / 50000 s = 4.96 ms.
    return (FskFrameBytes + phyPayload) * 8 / FskBitsPerSecond * 1000;
}

ReviewSettings reviewSettings(const ParameterValues& values) {
    ReviewSettings settings;
    settings.bandCode = compilerBandCode(values);
    settings.dataRate = compilerDataRate(values);
    // Any nonzero value counts as adaptive data rate on.
    settings.adaptiveDataRate = compilerAdaptiveDataRate(values) != 0;
    settings.variableFramePort = compilerVariableFramePort(values);
    return settings;
}

ReviewRules reviewRulesOf(const RulesFileTexts& file, bool variableFramePort) {
    ReviewRules rules;
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink}) {
        std::vector<ReviewedRule>& reviewed =
            list == RuleList::Uplink ? rules.uplink : rules.downlink;
        const std::vector<RuleTexts>& texts = file.rules(list);
        // Rule k gets row k + 1, the editor row readRulesFile fills it into; disabled rules are
        // skipped but still take their row number.
        for (std::size_t k = 0; k < texts.size(); ++k)
            if (compilerEnable(texts[k]))
                reviewed.push_back(
                    {static_cast<int>(k) + 1, compilerRule(texts[k], list, variableFramePort)});
    }
    return rules;
}

ReviewRules reviewRulesOf(const GridTable& uplink, const GridTable& downlink,
                          bool variableFramePort) {
    ReviewRules rules;
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink}) {
        const GridTable& table = list == RuleList::Uplink ? uplink : downlink;
        std::vector<ReviewedRule>& reviewed =
            list == RuleList::Uplink ? rules.uplink : rules.downlink;
        // The same rows the writer would save, so the review matches what saving would write.
        const int rows = rulesToSave(table);
        reviewed.reserve(static_cast<std::size_t>(rows));
        // The writer writes every attribute of the list with its cell's text, in UTF-8.
        std::array<QByteArray, RuleAttributeCount> utf8;
        // Attributes the list lacks stay nullptr, so compilerRule sees them missing just as in a
        // rule read from the file.
        std::array<const char*, RuleAttributeCount> values{};
        for (int row = 1; row <= rows; ++row) {
            for (const RuleAttribute a : ruleAttributes(list)) {
                const auto at = static_cast<std::size_t>(a);
                utf8[at] = table.cell(row, editorColumn(list, a)).toUtf8();
                values[at] = utf8[at].constData();
            }
            const RuleTexts texts(values);
            if (compilerEnable(texts))
                reviewed.push_back({row, compilerRule(texts, list, variableFramePort)});
        }
    }
    return rules;
}

const char* findingCodeName(FindingCode code) {
    // Indexed by the FindingCode value, so the order must follow FindingCode's.
    static constexpr std::array<const char*, 8> Names = {
        "duty-cycle",       "dwell-time",      "fair-use",   "slowest-rate-payload",
        "downlink-overlap", "same-frame-port", "no-trigger", "no-bytes",
    };
    return Names[static_cast<std::size_t>(code)];
}

RulesReview reviewRules(const ReviewSettings& settings, const ReviewRules& rules) {
    RulesReview review;
    review.band = bandName(settings.bandCode);
    review.adaptiveDataRate = settings.adaptiveDataRate;
    review.limits = limitsOf(settings.bandCode, settings.fairUseSecondsPerDay);

    // An unknown band or data rate, or one without a modulation, leaves dataRateKnown false and
    // skips every airtime and limit finding; the checks after this block still run.
    const RegionalBand* band = findBand(review.band);
    const DataRateItem* item = band ? findDataRate(*band, settings.dataRate) : nullptr;
    const std::optional<Modulation> modulation =
        item ? modulationOf(*item) : std::optional<Modulation>();
    review.dataRateKnown = modulation.has_value();
    if (review.dataRateKnown) {
        review.figures = figuresAt(*item, *modulation, review.limits, rules.uplink);
        limitFindings(review.figures, review.limits, review.findings);
        // The band's first data rate is the one the adaptive data rate figures are computed at.
        const DataRateItem& slowest = band->dataRates.front();
        const std::optional<Modulation> slowestModulation = modulationOf(slowest);
        if (settings.adaptiveDataRate && slowestModulation) {
            review.slowest = figuresAt(slowest, *slowestModulation, review.limits, rules.uplink);
            // When the configured rate is that first rate, its limit findings were already added
            // above and would be duplicates.
            if (slowest.number != item->number)
                limitFindings(*review.slowest, review.limits, review.findings);
            // The payload check runs even when both rates are the same.
            for (const UplinkAirTime& air : review.slowest->uplinks)
                if (air.framePayload > slowest.maxPayload)
                    review.findings.push_back({FindingCode::SlowestRatePayload,
                                               RuleList::Uplink,
                                               {air.row},
                                               slowest.number,
                                               static_cast<double>(air.framePayload),
                                               static_cast<double>(slowest.maxPayload)});
        }
    }
    overlapFindings(rules.downlink, review.findings);
    // Shared ports are only reported when the frame port is variable.
    if (settings.variableFramePort) {
        samePortFindings(rules.uplink, RuleList::Uplink, review.findings);
        samePortFindings(rules.downlink, RuleList::Downlink, review.findings);
    }
    // Only uplink rules carry the three triggers, so only they can lack all of them.
    for (const ReviewedRule& reviewed : rules.uplink)
        if (!reviewed.rule.onChange && !reviewed.rule.onCommand && !reviewed.rule.onTimer)
            review.findings.push_back(
                {FindingCode::NoTrigger, RuleList::Uplink, {reviewed.row}, 0, 0, 0});
    noBytesFindings(rules.uplink, RuleList::Uplink, review.findings);
    noBytesFindings(rules.downlink, RuleList::Downlink, review.findings);
    return review;
}

QString millisecondsText(double ms) {
    return QString::number(ms, 'f', 1);
}

QString percentText(double percent) {
    return QString::number(percent, 'f', 3);
}

QString findingText(const ReviewFinding& finding, const TextTable& texts) {
    const bool uplink = finding.table == RuleList::Uplink;
    const bool one = finding.rows.size() == 1;
    // One row takes the singular text, several rows the plural.
    const int rowsName = uplink ? (one ? TextUplinkRow : TextUplinkRows)
                                : (one ? TextDownlinkRow : TextDownlinkRows);
    const QString rows = texts[rowsName].arg(rowsText(finding.rows));
    const QString rate = QString::number(finding.dataRate);
    switch (finding.code) {
    case FindingCode::DutyCycle:
        return texts[TextFindingDutyCycle].arg(rows, percentText(finding.value), rate,
                                               limitText(finding.limit));
    case FindingCode::DwellTime:
        return texts[TextFindingDwellTime].arg(rows, millisecondsText(finding.value), rate,
                                               limitText(finding.limit));
    case FindingCode::FairUse:
        return texts[TextFindingFairUse].arg(rows, QString::number(finding.value, 'f', 1), rate,
                                             limitText(finding.limit));
    case FindingCode::SlowestRatePayload:
        // Here payload and limit come before the rate, unlike the limit findings above.
        return texts[TextFindingSlowestRatePayload].arg(rows, limitText(finding.value),
                                                        limitText(finding.limit), rate);
    case FindingCode::DownlinkOverlap:
        return texts[TextFindingDownlinkOverlap].arg(rows);
    case FindingCode::SameFramePort:
        return texts[TextFindingSameFramePort].arg(rows, limitText(finding.value));
    case FindingCode::NoTrigger:
        return texts[TextFindingNoTrigger].arg(rows);
    case FindingCode::NoBytes:
        return texts[TextFindingNoBytes].arg(rows);
    }
    // Reached only for a code outside the enumeration; the result is an empty text.
    return {};
}

} // namespace vaduvizu
