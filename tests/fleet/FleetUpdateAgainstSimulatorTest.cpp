// vaduvizu-cli fleet update against simulated devices on loopback, from a fleet prepared by
// vaduvizu-cli fleet prepare.

#include "common/Ipv4Address.h"
#include "fleet/FleetReport.h"
#include "support/FleetRig.h"
#include "support/UpdateRig.h"
#include "transfer/DeviceLock.h"

#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <map>
#include <memory>

namespace vaduvizu::test {
namespace {

using fleet::DeviceOutcome;
using fleet::DeviceRecord;
using fleet::FleetReport;

// Puts the exit code, stdout and stderr into one text for assertion messages.
std::string describe(const ProgramRun& run) {
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" +
            run.err)
        .toStdString();
}

ProgramRun fleetUpdate(const QString& output, const QStringList& options) {
    // VADUVIZU_CLI names the command line program the tests start. The 60000 is passed to
    // runProgram as its limit for the run.
    return runProgram(QStringLiteral(VADUVIZU_CLI),
                      QStringList{"fleet", "update", output} + options, 60000);
}

// Reads the report that fleet update leaves in the output folder and also requires report.csv next
// to it. A missing report becomes an empty one, so later size checks fail instead of the test
// crashing.
FleetReport reportOf(const FleetRig& rig) {
    const std::optional<FleetReport> report = fleet::readPreviousReport(rig.output());
    EXPECT_TRUE(report) << "no report.json";
    EXPECT_TRUE(QFileInfo::exists(rig.output() + "/report.csv"));
    return report.value_or(FleetReport{});
}

// The devices of a fleet: the healthy ones simulated by one process, each faulty one by a
// process of its own with the fault's arguments.
class Devices {
public:
    Devices(int count, const std::map<int, QStringList>& faults)
        : m_healthy(DevSim::Range{count - static_cast<int>(faults.size())}) {
        const QStringList healthy = m_healthy.addresses();
        // Addresses follow device order: healthy indexes take the range's addresses in turn, and
        // faulty ones take their own process's. With a fault at 3, index 4 gets healthy[3].
        for (int i = 0, next = 0; i < count; ++i) {
            const auto fault = faults.find(i);
            if (fault == faults.end()) {
                m_addresses << healthy[next++];
                continue;
            }
            m_faulty.emplace(i, std::make_unique<DevSim>(fault->second));
            m_addresses << m_faulty.at(i)->address();
        }
    }
    QStringList addresses() const { return m_addresses; }
    // Reads a region's memory file from the faulty device's own simulator, or from the healthy
    // range's folder for that address.
    QByteArray memory(int index, const char* region) const {
        const auto faulty = m_faulty.find(index);
        return TempDir::read(faulty != m_faulty.end()
                                 ? faulty->second->memoryFile(region)
                                 : m_healthy.memoryDir(m_addresses[index]) + "/" + region);
    }

private:
    DevSim m_healthy;
    // Keyed by device index, so memory() can tell which simulator holds a device.
    std::map<int, std::unique_ptr<DevSim>> m_faulty;
    QStringList m_addresses;
};

// What the simulator of device index holds of the parameter and rules images.
void expectImagesWritten(const Devices& devices, const FleetRig& rig, int index) {
    SCOPED_TRACE(FleetRig::deviceName(index).toStdString());
    // The region files are named after the image addresses 0x7000 and 0x80000 and must hold
    // bank1.bin and bank2.bin.
    EXPECT_EQ(devices.memory(index, "00007000.bin"), rig.image(index, "bank1.bin"));
    EXPECT_EQ(devices.memory(index, "00080000.bin"), rig.image(index, "bank2.bin"));
}

TEST(FleetUpdate, SixteenDevicesEachWithItsOutcomeAndASecondRunRetriesOnlyTheFailed) {
    constexpr int Silent = 3;
    constexpr int RefusesWrites = 6;
    constexpr int CorruptsReadBack = 10;
    constexpr int Lossy = 13;
    const Devices devices(16, {{Silent, {"--silent"}},
                               {RefusesWrites, {"--refuse-writes"}},
                               {CorruptsReadBack, {"--corrupt-read-at", "100"}},
                               {Lossy, {"--loss", "0.1"}}});
    const QStringList list = devices.addresses();
    const FleetRig rig(list);
    // The lossy device is absent here, so it must still end Verified with one attempt, like the
    // healthy ones.
    const std::map<int, DeviceOutcome> failing{{Silent, DeviceOutcome::NotAnswered},
                                               {RefusesWrites, DeviceOutcome::Refused},
                                               {CorruptsReadBack, DeviceOutcome::ReadBackDiffered}};

    const ProgramRun first = fleetUpdate(rig.output(), {"--parallel", "8"});
    // Any failed device makes the run exit with 1.
    ASSERT_EQ(first.exitCode, 1) << describe(first);
    const FleetReport report = reportOf(rig);
    ASSERT_EQ(report.devices.size(), 16u);
    EXPECT_FALSE(report.stopped);
    for (int i = 0; i < 16; ++i) {
        const DeviceRecord& record = report.devices[static_cast<std::size_t>(i)];
        SCOPED_TRACE(record.name.toStdString());
        EXPECT_EQ(record.name, FleetRig::deviceName(i));
        EXPECT_EQ(record.address, list[i]);
        const auto fault = failing.find(i);
        EXPECT_EQ(record.outcome, fault == failing.end() ? DeviceOutcome::Verified : fault->second)
            << record.message.toStdString();
        EXPECT_EQ(record.attempts, 1);
        EXPECT_FALSE(record.skipped);
        ASSERT_EQ(record.images.size(), 2u);
        EXPECT_EQ(record.images[0].file, FleetRig::deviceName(i) + "/bin/bank1.bin");
        // Each device's line names it and its outcome.
        EXPECT_TRUE(first.out.contains(
            QStringLiteral("%1 (%2): %3")
                .arg(record.name, record.address, fleet::outcomeName(record.outcome))))
            << describe(first);
        if (fault == failing.end()) {
            // Each verified device wrote 2048 + 8192 = 10240 bytes.
            EXPECT_EQ(record.bytesWritten, 2048 + 8192);
            expectImagesWritten(devices, rig, i);
        }
    }
    EXPECT_EQ(report.devices[Silent].bytesWritten, 0);
    // 16 devices minus the 3 in failing gives 13 updated.
    EXPECT_TRUE(first.out.contains("Done: 13 updated, 0 skipped, 3 failed, 0 not started"))
        << describe(first);

    // The second run reads the first run's report from the same output folder.
    const ProgramRun second = fleetUpdate(rig.output(), {"--parallel", "8"});
    ASSERT_EQ(second.exitCode, 1) << describe(second);
    const FleetReport again = reportOf(rig);
    ASSERT_EQ(again.devices.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const DeviceRecord& record = again.devices[static_cast<std::size_t>(i)];
        const DeviceRecord& before = report.devices[static_cast<std::size_t>(i)];
        SCOPED_TRACE(record.name.toStdString());
        // Failed devices are tried once more, and with the same faults they end as before.
        if (failing.contains(i)) {
            EXPECT_FALSE(record.skipped);
            EXPECT_EQ(record.attempts, 2);
            EXPECT_EQ(record.outcome, before.outcome);
        } else {
            // Verified with the same images: left alone, with the first run's figures.
            EXPECT_TRUE(record.skipped);
            EXPECT_EQ(record.attempts, 1);
            EXPECT_EQ(record.seconds, before.seconds);
            EXPECT_EQ(record.outcome, DeviceOutcome::Verified);
        }
    }
    // Thirteen devices are skipped, not updated again, and the three failing ones fail again.
    EXPECT_TRUE(second.out.contains("Done: 0 updated, 13 skipped, 3 failed, 0 not started"))
        << describe(second);
}

// The command started in the background, so that a test can signal it.
class BackgroundUpdate {
public:
    BackgroundUpdate(const QString& output, const QStringList& options) {
        // Output is collected in m_out as it arrives, since readAllStandardOutput empties the
        // buffer, and finish adds the rest.
        m_process.start(QStringLiteral(VADUVIZU_CLI),
                        QStringList{"fleet", "update", output} + options);
        // It takes signals once it says that it is updating.
        QElapsedTimer timer;
        timer.start();
        // Waits at most 20000 ms, and stops early if the process has already ended.
        while (!m_out.contains("Updating") && timer.elapsed() < 20000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        EXPECT_TRUE(m_out.contains("Updating")) << m_out.toStdString();
    }
    // Kills a still running process so a failed test leaves none behind.
    ~BackgroundUpdate() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits until the device at address is being updated: its lock's holder note is there for
    // as long as the update holds the device.
    void waitForDevice(const QString& address) const {
        // DeviceLocks gives the path of the lock's holder note for that device's address.
        const QString note = DeviceLocks().holderNote(*Ipv4Address::fromText(address));
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(note) && timer.elapsed() < 20000)
            QThread::msleep(5);
        EXPECT_TRUE(QFileInfo::exists(note))
            << "the device " << address.toStdString() << " was not started";
    }
    // Sends SIGINT directly, as Ctrl-C would.
    void signal() const { ::kill(static_cast<pid_t>(m_process.processId()), SIGINT); }
    ProgramRun finish() {
        ProgramRun run;
        // After a timeout or a crash, exitCode keeps the value ProgramRun starts with.
        if (m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit)
            run.exitCode = m_process.exitCode();
        run.out = m_out + QString::fromUtf8(m_process.readAllStandardOutput());
        run.err = QString::fromUtf8(m_process.readAllStandardError());
        return run;
    }

private:
    QProcess m_process;
    QString m_out;
};

TEST(FleetUpdate, FirstCtrlCLetsTheDeviceInFlightFinishStartsNoOtherAndWritesTheReport) {
    // The first device takes seconds to be found silent: it is in flight when the signal comes.
    const Devices devices(3, {{0, {"--silent"}}});
    const QStringList list = devices.addresses();
    const FleetRig rig(list);
    // With one device at a time, devices 1 and 2 cannot start while device 0 is in flight.
    BackgroundUpdate update(rig.output(), {"--parallel", "1"});
    update.waitForDevice(list[0]);
    update.signal();
    const ProgramRun run = update.finish();
    ASSERT_EQ(run.exitCode, 1) << describe(run);
    const FleetReport report = reportOf(rig);
    ASSERT_EQ(report.devices.size(), 3u);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.devices[0].outcome, DeviceOutcome::NotAnswered);
    EXPECT_EQ(report.devices[0].attempts, 1);
    // The devices never started have no attempts and nothing written at 0x7000.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(report.devices[i].outcome, DeviceOutcome::NotStarted);
        EXPECT_EQ(report.devices[i].attempts, 0);
        EXPECT_TRUE(devices.memory(static_cast<int>(i), "00007000.bin").isEmpty());
    }
    // A stop is reported as "Stopped" and not "Done", and it counts the devices never started.
    EXPECT_TRUE(run.out.contains("Stopped: 0 updated, 0 skipped, 1 failed, 2 not started"))
        << describe(run);
}

TEST(FleetUpdate, SecondCtrlCAbortsTheDeviceInFlightAfterItsBlock) {
    // Every datagram held 20 ms: the firmware's 64 blocks take seconds.
    const Devices devices(2, {{0, {"--delay-ms", "20"}}});
    const QStringList list = devices.addresses();
    const FleetRig rig(list);
    // 64 * 1024 bytes in the 64 blocks named above make 1024 bytes per block.
    const QString firmware = rig.write("firmware.sim", QByteArray(64 * 1024, '\x5A'));
    BackgroundUpdate update(rig.output(), {"--parallel", "1", "--firmware", firmware});
    update.waitForDevice(list[0]);
    update.signal();
    QThread::msleep(100);
    // The second signal comes while device 0 is still writing the firmware.
    update.signal();
    const ProgramRun run = update.finish();
    ASSERT_EQ(run.exitCode, 1) << describe(run);
    const FleetReport report = reportOf(rig);
    ASSERT_EQ(report.devices.size(), 2u);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.devices[0].outcome, DeviceOutcome::Stopped) << describe(run);
    EXPECT_EQ(report.devices[0].exitCode, 8);
    // The second device was never started.
    EXPECT_EQ(report.devices[1].outcome, DeviceOutcome::NotStarted);
    // A write cut short leaves its region as it was.
    EXPECT_TRUE(devices.memory(0, "00008000.bin").isEmpty());
}

} // namespace
} // namespace vaduvizu::test
