#include "rules/RulesReview.h"
#include "grid/GridTable.h"
#include "rules/Project.h"
#include "rules/RulesEditorModel.h"
#include "texts/TextTable.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace vaduvizu;

namespace {

const QString ReviewFixtures = QStringLiteral(VADUVIZU_TEST_DATA "/review/");

// Time on air, worked out by hand from the symbol time 2^SF / BW and the payload symbols
// 8 + max(ceil((8 PL - 4 SF + 44) / (4 (SF - 2 DE))) * 5, 0), plus 12.25 preamble symbols.
struct AirCase {
    const char* name;
    int spreadingFactor; // 0: FSK
    int bandwidthHz;
    int phyPayload;
    double ms;
};

const AirCase AirCases[] = {
    // 10 bytes of frame payload (PHY payload 23) at each spreading factor at 125 kHz; SF11 and
    // SF12 with low-data-rate optimisation (a symbol of 16.384 ms). The published figures for
    // SF7 and SF12 are 61.7 ms and 1482.8 ms.
    {"SF7_125", 7, 125000, 23, 61.696},
    {"SF8_125", 8, 125000, 23, 113.152},
    {"SF9_125", 9, 125000, 23, 205.824},
    {"SF10_125", 10, 125000, 23, 370.688},  // symbol 8.192 ms: no optimisation, 33 symbols
    {"SF11_125", 11, 125000, 23, 823.296},  // symbol 16.384 ms: optimised, 38 symbols (not 33)
    {"SF12_125", 12, 125000, 23, 1482.752}, // 33 symbols
    {"SF7_250", 7, 250000, 23, 30.848},
    {"SF8_500", 8, 500000, 23, 28.288},
    {"SF12_500", 12, 500000, 23, 329.728}, // symbol 8.192 ms: no optimisation
    {"SF12_250", 12, 250000, 23, 741.376}, // symbol 16.384 ms: optimised
    // Payloads 0 (PHY payload 13) and the largest (242 bytes, PHY payload 255).
    {"SF7_125_empty", 7, 125000, 13, 46.336},
    {"SF12_125_empty", 12, 125000, 13, 1155.072},
    {"SF7_125_largest", 7, 125000, 255, 399.616},
    {"SF12_125_largest", 12, 125000, 255, 9019.392},
    // 49 bytes (PHY payload 64) at SF12: 2.8 s.
    {"SF12_125_49_bytes", 12, 125000, 64, 2793.472},
    // FSK at 50 kbit/s: (11 + PL) bytes of 8 bits.
    {"FSK_empty", 0, 0, 13, 3.84},
    {"FSK_10_bytes", 0, 0, 23, 5.44},
    {"FSK_largest", 0, 0, 255, 42.56},
};

class TimeOnAir : public testing::TestWithParam<AirCase> {};

TEST_P(TimeOnAir, MatchesTheHandWorkedFigure) {
    const AirCase& c = GetParam();
    const double ms = c.spreadingFactor == 0
                          ? fskTimeOnAirMs(c.phyPayload)
                          : loraTimeOnAirMs(c.spreadingFactor, c.bandwidthHz, c.phyPayload);
    EXPECT_NEAR(ms, c.ms, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(RulesReview, TimeOnAir, testing::ValuesIn(AirCases),
                         [](const testing::TestParamInfo<AirCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(RulesReview, PublishedFiguresRoundToTheTenthOfAMillisecond) {
    EXPECT_EQ(millisecondsText(loraTimeOnAirMs(7, 125000, 10 + PhyPayloadOverhead)), "61.7");
    EXPECT_EQ(millisecondsText(loraTimeOnAirMs(12, 125000, 10 + PhyPayloadOverhead)), "1482.8");
}

ReviewedRule timerRule(int row, int bytes, std::uint32_t seconds) {
    DeviceRule rule;
    rule.numBytes = static_cast<std::uint16_t>(bytes);
    rule.onTimer = true;
    rule.time = seconds;
    return {row, rule};
}

ReviewSettings eu868(int dataRate) {
    ReviewSettings settings;
    settings.bandCode = 5;
    settings.dataRate = static_cast<std::uint8_t>(dataRate);
    return settings;
}

std::set<std::string> codesOf(const RulesReview& review) {
    std::set<std::string> codes;
    for (const ReviewFinding& finding : review.findings)
        codes.insert(findingCodeName(finding.code));
    return codes;
}

// 49 bytes every 30 s at SF12 in EU868: 2.8 s on the air each time, 9.3 % of the air.
TEST(RulesReview, ATimerRuleOverTheDutyCycleIsFoundWithItsShare) {
    ReviewRules rules;
    rules.uplink = {timerRule(3, 49, 30)};
    const RulesReview review = reviewRules(eu868(0), rules);
    ASSERT_TRUE(review.dataRateKnown);
    EXPECT_EQ(review.band, "EU868");
    ASSERT_EQ(review.figures.uplinks.size(), 1u);
    const UplinkAirTime& air = review.figures.uplinks[0];
    EXPECT_EQ(air.framePayload, 51);
    EXPECT_NEAR(air.timeOnAirMs, 2793.472, 1e-6);
    EXPECT_EQ(percentText(*air.dutyCyclePercent), "9.312");
    EXPECT_NEAR(*air.airtimeSecondsPerDay, 2.793472 * 2880, 1e-6);
    EXPECT_NEAR(*air.leastGapSeconds, 279.3472, 1e-9);
    EXPECT_EQ(codesOf(review), (std::set<std::string>{"duty-cycle", "fair-use"}));

    const TextTable texts;
    const ReviewFinding& dutyCycle = review.findings.front();
    EXPECT_EQ(dutyCycle.rows, std::vector<int>{3});
    EXPECT_EQ(findingText(dutyCycle, texts),
              "Uplink row 3: the timer rules take 9.312 % of the air at data rate 0, more than "
              "the 1 % the band allows");
}

TEST(RulesReview, RulesNotOnATimerCountInNoTotal) {
    ReviewRules rules;
    DeviceRule onChange;
    onChange.numBytes = 10;
    onChange.onChange = true;
    rules.uplink = {{1, onChange}, timerRule(2, 10, 600)};
    const RulesReview review = reviewRules(eu868(5), rules);
    const UplinkAirTime& first = review.figures.uplinks[0];
    EXPECT_FALSE(first.dutyCyclePercent);
    EXPECT_FALSE(first.airtimeSecondsPerDay);
    EXPECT_NEAR(*first.leastGapSeconds, first.timeOnAirMs / 10, 1e-9); // 100 x, in seconds
    EXPECT_DOUBLE_EQ(review.figures.totalDutyCyclePercent,
                     *review.figures.uplinks[1].dutyCyclePercent);
}

TEST(RulesReview, LimitsFollowTheBand) {
    struct BandLimits {
        std::uint8_t code;
        bool dutyCycle;
        bool dwell;
    };
    const BandLimits bands[] = {{0, true, true},   {1, false, true},  {5, true, false},
                                {6, false, false}, {7, false, false}, {8, false, true},
                                {9, false, true}};
    for (const BandLimits& band : bands) {
        ReviewSettings settings;
        settings.bandCode = band.code;
        settings.dataRate = 2;
        settings.fairUseSecondsPerDay = 0;
        const RulesReview review = reviewRules(settings, {});
        EXPECT_EQ(review.limits.dutyCyclePercent.has_value(), band.dutyCycle) << int(band.code);
        EXPECT_EQ(review.limits.dwellMs.has_value(), band.dwell) << int(band.code);
        EXPECT_FALSE(review.limits.fairUseSecondsPerDay) << int(band.code);
    }
}

TEST(RulesReview, AdaptiveDataRateAddsTheSlowestDataRate) {
    ReviewSettings settings = eu868(5);
    ReviewRules rules;
    rules.uplink = {timerRule(1, 60, 3600)};
    EXPECT_FALSE(reviewRules(settings, rules).slowest);

    settings.adaptiveDataRate = true;
    const RulesReview review = reviewRules(settings, rules);
    ASSERT_TRUE(review.slowest);
    EXPECT_EQ(review.slowest->dataRate, 0);
    EXPECT_EQ(review.slowest->maxPayload, 51);
    EXPECT_GT(review.slowest->uplinks[0].timeOnAirMs, review.figures.uplinks[0].timeOnAirMs);
    // 62 bytes of frame payload do not fit the 51 of data rate 0, and there the hourly frame
    // lasts 3.1 s: 75 s a day, over the fair-use budget.
    EXPECT_EQ(codesOf(review), (std::set<std::string>{"slowest-rate-payload", "fair-use"}));
}

TEST(RulesReview, ADataRateTheBandLacksGivesNoFiguresButStillCollisions) {
    ReviewSettings settings;
    settings.bandCode = 6; // KR920 has no data rate 7
    settings.dataRate = 7;
    ReviewRules rules;
    rules.uplink = {timerRule(1, 0, 30)};
    const RulesReview review = reviewRules(settings, rules);
    EXPECT_FALSE(review.dataRateKnown);
    EXPECT_TRUE(review.figures.uplinks.empty());
    EXPECT_EQ(codesOf(review), (std::set<std::string>{"no-bytes"}));
}

TEST(RulesReview, OverlappingDownlinksAreFoundOnceForEachLaterRule) {
    const auto downlink = [](int row, int start, int bytes) {
        DeviceRule rule;
        rule.startByte = static_cast<std::uint16_t>(start);
        rule.numBytes = static_cast<std::uint16_t>(bytes);
        return ReviewedRule{row, rule};
    };
    ReviewRules rules;
    // Rows 1 and 3 share byte 103; row 2 only touches row 1's run; row 4 has no bytes.
    rules.downlink = {downlink(1, 100, 4), downlink(2, 104, 2), downlink(3, 103, 1),
                      downlink(4, 100, 0)};
    const RulesReview review = reviewRules(eu868(5), rules);
    std::vector<std::vector<int>> overlaps;
    for (const ReviewFinding& finding : review.findings)
        if (finding.code == FindingCode::DownlinkOverlap)
            overlaps.push_back(finding.rows);
    EXPECT_EQ(overlaps, (std::vector<std::vector<int>>{{1, 3}}));
}

// A project folder of tests/data/review and the finding codes its review shows.
struct FixtureCase {
    const char* folder;
    std::set<std::string> codes;
};

const FixtureCase FixtureCases[] = {
    {"clean", {}},
    // Over 1 % of the air is always over 30 s a day.
    {"duty-cycle", {"duty-cycle", "fair-use"}},
    {"dwell-time", {"dwell-time"}},
    {"fair-use", {"fair-use"}},
    {"slowest-rate-payload", {"slowest-rate-payload"}},
    {"downlink-overlap", {"downlink-overlap"}},
    {"same-frame-port", {"same-frame-port"}},
    {"no-trigger", {"no-trigger"}},
    {"no-bytes", {"no-bytes"}},
};

class ReviewFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReviewFixture, ShowsItsFindingsAndNoOther) {
    const Project project(ReviewFixtures + QLatin1String(GetParam().folder));
    const ReviewSettings settings = reviewSettings(project.parameters());
    const RulesReview review =
        reviewRules(settings, reviewRulesOf(project.rules(), settings.variableFramePort));
    EXPECT_EQ(codesOf(review), GetParam().codes);
    const TextTable texts;
    for (const ReviewFinding& finding : review.findings) {
        EXPECT_FALSE(finding.rows.empty());
        // Every placeholder is filled.
        EXPECT_FALSE(
            findingText(finding, texts).contains(QRegularExpression(QStringLiteral("%\\d"))))
            << findingCodeName(finding.code);
    }
}

INSTANTIATE_TEST_SUITE_P(RulesReview, ReviewFixture, testing::ValuesIn(FixtureCases),
                         [](const testing::TestParamInfo<FixtureCase>& param) {
                             std::string name = param.param.folder;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The editor's tables give the rules the compiler would take from the file they are saved to.
TEST(RulesReview, EditorTablesReadAsTheSavedFileWouldBe) {
    const Project project(ReviewFixtures + QStringLiteral("same-frame-port"));
    RulesEditorModel model = openRulesEditor(project);
    loadRulesIntoEditor(model, project);
    const ReviewSettings settings = reviewSettings(project.parameters());
    const ReviewRules fromFile = reviewRulesOf(project.rules(), settings.variableFramePort);
    ReviewRules fromTables = reviewRulesOf(model.uplink, model.downlink, true);
    ASSERT_EQ(fromTables.uplink.size(), fromFile.uplink.size());
    for (std::size_t k = 0; k < fromFile.uplink.size(); ++k) {
        EXPECT_EQ(fromTables.uplink[k].row, fromFile.uplink[k].row);
        EXPECT_EQ(fromTables.uplink[k].rule, fromFile.uplink[k].rule);
    }
    ASSERT_EQ(fromTables.downlink.size(), fromFile.downlink.size());

    // A disabled row keeps the rows' numbers; a lower-case "y" is taken as the compiler takes
    // it; rows after an empty start byte are not saved, so not reviewed.
    model.uplink.setCell(1, UplinkColumn::Enable, QStringLiteral("N"));
    model.uplink.setCell(2, UplinkColumn::Enable, QStringLiteral(" y"));
    model.uplink.setCell(4, UplinkColumn::StartByte, QStringLiteral("50"));
    fromTables = reviewRulesOf(model.uplink, model.downlink, true);
    ASSERT_EQ(fromTables.uplink.size(), 1u);
    EXPECT_EQ(fromTables.uplink[0].row, 2);
    EXPECT_EQ(fromTables.uplink[0].rule.framePort, 5);
}

} // namespace
