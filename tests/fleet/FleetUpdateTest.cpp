// The fleet update's outcomes, options, report files and the refusals that come before anything
// is sent. (The update against simulated devices runs in fleet_e2e_tests.)

#include "fleet/FleetUpdate.h"
#include "fleet/FleetReport.h"

#include "common/FileError.h"
#include "common/Ipv4Address.h"
#include "support/CliRun.h"
#include "support/FleetRig.h"
#include "support/TempDir.h"
#include "transfer/DeviceLock.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vaduvizu;
using namespace vaduvizu::fleet;
using vaduvizu::test::CliResult;
using vaduvizu::test::FleetRig;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

// Notes what the run tells it.
class RecordingObserver : public FleetObserver {
public:
    // Indices are appended in the order the run announces them; an empty vector shows a run
    // refused before its first device.
    void deviceStarted(std::size_t index) override { started.push_back(index); }
    // Progress counts are dropped: these tests judge a run by which devices started and how each
    // finished.
    void deviceProgress(std::size_t, std::size_t, std::size_t) override {}
    // Keeps a copy of each finished record beside its index, so a test can count devices that
    // ended even when nothing was sent to them.
    void deviceFinished(std::size_t index, const DeviceRecord& record) override {
        finished.emplace_back(index, record);
    }
    std::vector<std::size_t> started;
    std::vector<std::pair<std::size_t, DeviceRecord>> finished;
};

// Only UpdaterOk depends on read-back, ending Verified with it and Written without; every other
// exit gives the same outcome either way, and UpdaterUsage, UpdaterBadJob and UpdaterFileChanged
// all fall into BadJob.
TEST(FleetOutcomes, EveryExitCodeHasItsOutcomeAndEveryOutcomeItsName) {
    const struct {
        UpdaterExit exit;
        DeviceOutcome withReadBack;
        DeviceOutcome withoutReadBack;
    } cases[] = {
        {UpdaterOk, DeviceOutcome::Verified, DeviceOutcome::Written},
        {UpdaterUsage, DeviceOutcome::BadJob, DeviceOutcome::BadJob},
        {UpdaterBadJob, DeviceOutcome::BadJob, DeviceOutcome::BadJob},
        {UpdaterUnreachable, DeviceOutcome::NotAnswered, DeviceOutcome::NotAnswered},
        {UpdaterRefused, DeviceOutcome::Refused, DeviceOutcome::Refused},
        {UpdaterVerifyFailed, DeviceOutcome::ReadBackDiffered, DeviceOutcome::ReadBackDiffered},
        {UpdaterFileChanged, DeviceOutcome::BadJob, DeviceOutcome::BadJob},
        {UpdaterKeyFailed, DeviceOutcome::KeyRefused, DeviceOutcome::KeyRefused},
        {UpdaterStopped, DeviceOutcome::Stopped, DeviceOutcome::Stopped},
        {UpdaterDeviceBusy, DeviceOutcome::Busy, DeviceOutcome::Busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.exit));
        EXPECT_EQ(outcomeOfExit(c.exit, true), c.withReadBack);
        EXPECT_EQ(outcomeOfExit(c.exit, false), c.withoutReadBack);
    }
    // Listed in enum order: the loop casts each index to DeviceOutcome, so the name at position 0
    // belongs to outcome value 0, through "not started" at 9, and each name must lead back to its
    // outcome.
    const QStringList names{
        "verified", "written",     "did not answer", "refused", "read-back differed",
        "bad job",  "key refused", "stopped",        "busy",    "not started"};
    for (int i = 0; i < names.size(); ++i) {
        const auto outcome = static_cast<DeviceOutcome>(i);
        EXPECT_EQ(outcomeName(outcome), names[i]);
        EXPECT_EQ(outcomeNamed(names[i]), outcome);
    }
    // Lookup matches letter case exactly: a capitalised name finds no outcome.
    EXPECT_EQ(outcomeNamed("Verified"), std::nullopt);
}

TEST(FleetReportFiles, JsonReadsBackAndCsvQuotesWhatNeedsIt) {
    FleetReport report;
    report.stopped = true;
    // Fields in DeviceRecord order: name, address, outcome, exit code, message, bytes written,
    // images as path and 64-character value, seconds, attempts, skipped. The name's comma and
    // quotes and the message's line break are what the CSV must quote.
    report.devices.push_back(
        {"Pump, \"north\"",
         "127.0.0.9",
         DeviceOutcome::Refused,
         4,
         "refused by the device: 4.03\nat block 2",
         1024,
         {{"P/bin/bank1.bin", QString(64, u'a')}, {"P/bin/bank2.bin", QString(64, u'b')}},
         1.25,
         3,
         false});
    // A device that never ran, with exit code 8, no images and zero seconds, so its CSV line has
    // an empty images cell and 0.000.
    report.devices.push_back(
        {"Q", "127.0.0.10", DeviceOutcome::NotStarted, 8, "not started", 0, {}, 0, 0, false});
    EXPECT_EQ(parseFleetReport(fleetReportJson(report), "report.json"), report);

    const QByteArray csv = fleetReportCsv(report);
    EXPECT_TRUE(csv.startsWith("device,address,outcome,exit_code,bytes_written,images,seconds,"
                               "attempts,skipped,message\r\n"));
    // A cell holding a comma or quote is wrapped in quotes with inner quotes doubled; images join
    // as path=value with "; ", seconds keep three decimals (1.25 gives 1.250), false skipped reads
    // no, and the message keeps its line break inside quotes.
    EXPECT_TRUE(csv.contains("\"Pump, \"\"north\"\"\",127.0.0.9,refused,4,1024,\"P/bin/bank1.bin=" +
                             QByteArray(64, 'a') + "; P/bin/bank2.bin=" + QByteArray(64, 'b') +
                             "\",1.250,3,no,\"refused by the device: 4.03\nat block 2\"\r\n"))
        << csv.toStdString();
    // "not started" stays unquoted although it has a space, so a space alone does not call for
    // quotes; every line ends in CR LF.
    EXPECT_TRUE(csv.endsWith("Q,127.0.0.10,not started,8,0,,0.000,0,no,not started\r\n"));
}

TEST(FleetReportFiles, DamagedReportsAreRefusedNamingTheFile) {
    // One verified device in a report that was not stopped; each case damages a copy of these
    // bytes in one place.
    const QByteArray good = fleetReportJson(
        {{{"A", "127.0.0.1", DeviceOutcome::Verified, 0, "", 10, {}, 1, 1, false}}, false});
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"cut short", good.left(good.size() / 2), "report.json\" is no fleet update report"},
        {"another format", QByteArray(good).replace("vaduvizu-fleet-report", "other"), "format"},
        {"an unknown outcome", QByteArray(good).replace("\"verified\"", "\"fine\""),
         "the outcome of \"A\" is not known"},
        {"negative attempts", QByteArray(good).replace("\"attempts\": 1", "\"attempts\": -1"),
         "\"attempts\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Given a full path, the message must still name report.json in quotes, as the first
            // case checks.
            parseFleetReport(c.bytes, "/x/report.json");
            ADD_FAILURE() << "accepted";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains(c.says)) << error.message().toStdString();
        }
    }
}

// The options as the command line gives them, refused before anything is read or sent.
TEST(FleetUpdateCommand, RefusesBadOptionsWithExitTwo) {
    const TempDir dir;
    // A real, non-empty firmware file, so that the --option 2 case fails only for naming it.
    const QString firmware = dir.write("firmware.sim", QByteArray(100, 'f'));
    // A file of zero bytes, which --firmware refuses as empty rather than unreadable.
    const QString empty = dir.write("empty.sim", {});
    // Bounds are probed just outside their ranges: --parallel 0 and 65 around 1 to 64, --option 3
    // above 2, --read-back 2 above 1; options 0 and 1 need --firmware, option 2 refuses it, and a
    // missing file and a folder both count as unreadable.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--parallel", "0"}, "--parallel must be a number from 1 to 64"},
        {{"--parallel", "65"}, "--parallel must be a number from 1 to 64"},
        {{"--parallel", "x"}, "--parallel must be a number from 1 to 64"},
        {{"--option", "3"}, "--option must be a number from 0 to 2"},
        {{"--option", "0"}, "--option 0 writes the firmware: name its file with --firmware"},
        {{"--option", "1"}, "--option 1 writes the firmware: name its file with --firmware"},
        {{"--option", "2", "--firmware", firmware}, "--firmware needs --option 0 or 1"},
        {{"--firmware", dir.file("none.sim")}, "is no readable file"},
        {{"--firmware", dir.path()}, "is no readable file"},
        {{"--firmware", empty}, "is empty"},
        {{"--read-back", "2"}, "--read-back must be a number from 0 to 1"},
        {{"--parallel"}, "--parallel needs a value"},
        {{"--parallel", "2", "--parallel", "3"}, "--parallel is given twice"},
        {{"--fast"}, "unknown argument \"--fast\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The folder is only named, never prepared: each case must be refused by its options
        // before the folder is looked at.
        const CliResult result = runCli(QStringList{"fleet", "update", dir.file("fleet")} + c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
    }
    const CliResult noFolder = runCli({"fleet", "update", "--parallel", "2"});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_TRUE(noFolder.err.contains("update expects OUTPUT_DIR first"));
    const CliResult noPlan = runCli({"fleet", "update", dir.file("fleet")});
    EXPECT_EQ(noPlan.exitCode, 2);
    EXPECT_TRUE(noPlan.err.contains("fleet-plan.json")) << noPlan.err.toStdString();
}

// A device that nothing answers: whatever reaches it fails, so these cases show that nothing was
// tried.
class FleetBeforeSending : public testing::Test {
protected:
    // Two loopback addresses; the rig writes its fleet under output(), and the plan read next
    // relies on members being built in declaration order.
    FleetRig rig{{"127.0.0.2", "127.0.0.3"}};
    FleetPlan plan = readFleetPlan(rig.output() + "/fleet-plan.json");
    RecordingObserver observer;
    std::atomic<FleetStop> stop{FleetStop::None};
};

TEST_F(FleetBeforeSending, ADamagedPreviousReportStopsTheRunUnlessForced) {
    const QString reportFile = rig.output() + "/report.json";
    // A previous report cut off after its first fields, left in the output folder before the run.
    rig.write("fleet/report.json", "{\"format\": \"vaduvizu-fleet-report\", \"version\": 1,");
    try {
        runFleetUpdate(rig.output(), plan, {}, observer, stop);
        ADD_FAILURE() << "ran over a damaged report";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(reportFile)))
            << error.message().toStdString();
    }
    EXPECT_TRUE(observer.started.empty());
    EXPECT_FALSE(QFileInfo::exists(rig.output() + "/report.csv"));

    // The command says so with exit 2; --force starts afresh over it.
    const CliResult refused = runCli({"fleet", "update", rig.output()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("report.json\" is no fleet update report"))
        << refused.err.toStdString();
    const CliResult forced = runCli({"fleet", "update", rig.output(), "--force"});
    // Exit 2 would mean refused; the devices still do not answer, so only that exit is ruled out.
    EXPECT_NE(forced.exitCode, 2) << forced.err.toStdString();
    // The report is rewritten from scratch: both devices, each on its first attempt.
    const FleetReport written = *readPreviousReport(rig.output());
    ASSERT_EQ(written.devices.size(), 2u);
    EXPECT_EQ(written.devices[0].attempts, 1);
}

TEST_F(FleetBeforeSending, AnImageThatIsNotThePlansIsABadJobAndNothingIsSent) {
    // A copy of the rig's image with byte 100's lowest bit flipped replaces D2's bank2.bin, and
    // D1's bank1.bin is removed, so each device has one fault.
    QByteArray changed = rig.image(1, "bank2.bin");
    changed[100] = static_cast<char>(changed[100] ^ 1);
    rig.write("fleet/D2/bin/bank2.bin", changed);
    QFile::remove(rig.output() + "/D1/bin/bank1.bin");
    // Both faults are found before sending: each device ends BadJob with UpdaterBadJob and no
    // bytes, the messages name the missing and the changed file, and the observer still hears both
    // finish.
    const FleetReport report = runFleetUpdate(rig.output(), plan, {}, observer, stop);
    ASSERT_EQ(report.devices.size(), 2u);
    for (const DeviceRecord& record : report.devices) {
        SCOPED_TRACE(record.name.toStdString());
        EXPECT_EQ(record.outcome, DeviceOutcome::BadJob);
        EXPECT_EQ(record.exitCode, UpdaterBadJob);
        EXPECT_EQ(record.bytesWritten, 0);
        EXPECT_TRUE(record.message.startsWith("bad job, nothing sent: "))
            << record.message.toStdString();
    }
    EXPECT_TRUE(report.devices[0].message.contains("bank1.bin"));
    EXPECT_TRUE(report.devices[1].message.contains("D2/bin/bank2.bin\" is not the one prepared"))
        << report.devices[1].message.toStdString();
    EXPECT_EQ(*readPreviousReport(rig.output()), report);
    EXPECT_EQ(observer.finished.size(), 2u);
}

TEST_F(FleetBeforeSending, ADeviceAnotherUpdaterHoldsIsBusyAndTheOthersGoOn) {
    // The lock stays held for the whole test; acquire returning nullopt means it was taken.
    DeviceLocks held;
    ASSERT_EQ(held.acquire(*Ipv4Address::fromText(u"127.0.0.3"), "/x/Ethernet_Update.xml"),
              std::nullopt);
    const FleetReport report = runFleetUpdate(rig.output(), plan, {}, observer, stop);
    ASSERT_EQ(report.devices.size(), 2u);
    EXPECT_NE(report.devices[0].outcome, DeviceOutcome::Busy);
    EXPECT_EQ(report.devices[1].outcome, DeviceOutcome::Busy);
    EXPECT_EQ(report.devices[1].exitCode, UpdaterDeviceBusy);
    EXPECT_TRUE(report.devices[1].message.contains("job /x/Ethernet_Update.xml"))
        << report.devices[1].message.toStdString();
}

TEST_F(FleetBeforeSending, AReportThatCannotBeReplacedStopsTheRunBeforeAnything) {
    const QString csv = rig.write("fleet/report.csv", "earlier");
    QFile::setPermissions(csv, QFile::ReadOwner);
    // The run throws before any device starts, and the read-only report.csv keeps its bytes.
    EXPECT_THROW(runFleetUpdate(rig.output(), plan, {}, observer, stop), FileError);
    EXPECT_TRUE(observer.started.empty());
    EXPECT_EQ(TempDir::read(csv), "earlier");
}

} // namespace
