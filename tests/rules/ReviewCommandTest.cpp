/*
 * Command-line tests for "review". The command reports each uplink's time on air and duty cycle
 * for the project's band and data rate, checks them against the band's limits and a fair-use
 * airtime per day, and prints a text report or, with --json, an object with a fixed set of keys.
 * The exit code is 0 without findings, 1 with findings, and 2 when the project cannot be read or
 * used or an argument is invalid. The fixtures under the review test data each set up one
 * situation.
 */
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

// VADUVIZU_TEST_DATA is a string literal that joins the path below it.
const QString Fixtures = QStringLiteral(VADUVIZU_TEST_DATA "/review/");

// Keys are sorted so that the JSON key set can be compared as a list.
QStringList keysOf(const QJsonObject& object) {
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

TEST(ReviewCommand, ExitsZeroOnACleanProjectAndOneWithFindings) {
    const CliResult clean = runCli({"review", Fixtures + "clean"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.contains("No findings"));
    EXPECT_TRUE(clean.out.contains("61.7")); // 10 bytes every 600 s at SF7/125kHz

    // One uplink frame of 1482.8 ms at data rate 0 is over the band's 400 ms dwell limit, which is
    // a finding and so exit 1.
    const CliResult dwell = runCli({"review", Fixtures + "dwell-time"});
    EXPECT_EQ(dwell.exitCode, 1);
    EXPECT_TRUE(dwell.out.contains("dwell-time: Uplink row 1: a frame lasts 1482.8 ms at data "
                                   "rate 0, longer than the 400 ms the band allows"))
        << dwell.out.toStdString();
}

TEST(ReviewCommand, JsonHoldsExactlyTheNamedKeys) {
    const CliResult result = runCli({"review", Fixtures + "duty-cycle", "--json"});
    EXPECT_EQ(result.exitCode, 1);
    const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(keysOf(root), QStringList({"adaptive_data_rate", "band", "data_rate", "findings",
                                         "limits", "slowest_data_rate", "totals", "uplinks"}));
    EXPECT_EQ(root["band"].toString(), "EU868");
    EXPECT_EQ(root["data_rate"].toInt(), 0);
    // No slowest data rate is given for this fixture. The adaptive data rate test further down
    // shows it filled in.
    EXPECT_TRUE(root["slowest_data_rate"].isNull());
    const QJsonObject limits = root["limits"].toObject();
    EXPECT_EQ(keysOf(limits),
              QStringList({"duty_cycle_percent", "dwell_ms", "fair_use_seconds_per_day"}));
    // EU868 has a 1 % duty cycle limit and no dwell limit, and fair use defaults to 30 s per day.
    EXPECT_EQ(limits["duty_cycle_percent"].toDouble(), 1);
    EXPECT_TRUE(limits["dwell_ms"].isNull());
    EXPECT_EQ(limits["fair_use_seconds_per_day"].toDouble(), 30);

    const QJsonObject uplink = root["uplinks"].toArray().at(0).toObject();
    EXPECT_EQ(keysOf(uplink), QStringList({"airtime_s_per_day", "bytes", "duty_cycle_percent",
                                           "frame_payload", "frame_port", "on_change", "on_command",
                                           "period_s", "row", "start", "time_on_air_ms"}));
    EXPECT_EQ(uplink["time_on_air_ms"].toDouble(), 1482.8);
    // One frame of 1482.8 ms every 60 s: 1.4828 / 60 = 0.02471, or 2.471 %, above the 1 % limit.
    // That is the duty-cycle finding below.
    EXPECT_EQ(uplink["duty_cycle_percent"].toDouble(), 2.471);
    EXPECT_EQ(uplink["period_s"].toDouble(), 60);
    EXPECT_EQ(keysOf(root["totals"].toObject()),
              QStringList({"airtime_s_per_day", "duty_cycle_percent"}));

    const QJsonObject finding = root["findings"].toArray().at(0).toObject();
    EXPECT_EQ(keysOf(finding), QStringList({"code", "rows", "table", "text"}));
    EXPECT_EQ(finding["code"].toString(), "duty-cycle");
    EXPECT_EQ(finding["table"].toString(), "uplink");
    EXPECT_EQ(finding["rows"].toArray(), QJsonArray({1}));
}

TEST(ReviewCommand, FairUseIsSettableAndZeroMeansNone) {
    // A fair use of 0 removes the limit, so the limit is null and the exit code is 0.
    const CliResult none = runCli({"review", Fixtures + "fair-use", "--fair-use", "0", "--json"});
    EXPECT_EQ(none.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(none.out.toUtf8()).object();
    EXPECT_TRUE(root["limits"].toObject()["fair_use_seconds_per_day"].isNull());
    EXPECT_EQ(runCli({"review", Fixtures + "fair-use", "--fair-use", "300"}).exitCode, 0);
    // 300 s passes and 200 s fails, so this fixture's airtime per day lies between 200 and 300 s.
    EXPECT_EQ(runCli({"review", Fixtures + "fair-use", "--fair-use", "200"}).exitCode, 1);
}

TEST(ReviewCommand, AdaptiveDataRateAddsTheSlowestDataRate) {
    const CliResult result = runCli({"review", Fixtures + "slowest-rate-payload", "--json"});
    const QJsonObject slowest =
        QJsonDocument::fromJson(result.out.toUtf8()).object()["slowest_data_rate"].toObject();
    EXPECT_EQ(slowest["data_rate"].toInt(), 0);
    EXPECT_EQ(slowest["uplinks"].toArray().at(0).toObject()["time_on_air_ms"].toDouble(), 4431.9);
}

TEST(ReviewCommand, ExitsTwoWhenTheProjectCannotBeReadOrUsed) {
    TempDir project;
    // Each list holds one string, and only first() is used.
    const QStringList rulesFiles[] = {
        {"<LoRaWAN_Set_Access><LoRaWAN_Uplink>"},                       // not well-formed
        {"<LoRaWAN_Set_Access><LoRaWAN_Uplink/></LoRaWAN_Set_Access>"}, // no downlink list
    };
    for (const QStringList& rules : rulesFiles) {
        project.write("LoRaWAN_SetAccess.xml", rules.first().toUtf8());
        const CliResult result = runCli({"review", project.path()});
        EXPECT_EQ(result.exitCode, 2) << rules.first().toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
    // A data rate the band lacks leaves no time on air to tell.
    QFile::remove(project.path() + "/LoRaWAN_SetAccess.xml");
    project.write("ParGen.xml", "<Par_Gen><LoRa_RF_Band>KR920</LoRa_RF_Band>"
                                "<LoRa_DataRate>7 - FSK</LoRa_DataRate></Par_Gen>");
    const CliResult unknownRate = runCli({"review", project.path()});
    EXPECT_EQ(unknownRate.exitCode, 2);
    EXPECT_TRUE(unknownRate.err.contains("KR920 has no data rate 7"))
        << unknownRate.err.toStdString();

    // A missing folder, no folder argument, and a negative fair use all end with exit 2.
    EXPECT_EQ(runCli({"review", project.path() + "/missing"}).exitCode, 2);
    EXPECT_EQ(runCli({"review"}).exitCode, 2);
    EXPECT_EQ(runCli({"review", project.path(), "--fair-use", "-1"}).exitCode, 2);
}

} // namespace
