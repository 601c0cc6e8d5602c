/*
 * Runs the updater's UpdateWindow on plans that WindowRig builds, against either an unreachable
 * loopback port or a FakeCoapDevice on a fresh loopback address, and checks result labels,
 * progress bars, exit codes and stopping. WindowRig writes each planned file with a byte pattern
 * into a temporary folder and fills one JobOperation per file. SteppingClock moves 100 ms per
 * reading, so rates and remaining times have elapsed time to work from. Each test calls show and
 * then start, and waits until Btn_Close is enabled, the sign used here that the run has ended.
 * HeldBlock holds one block of the device's exchange so that Stop or close can be pressed while
 * that block is under way, and then releases it.
 */
#include "platform/Clock.h"
#include "support/FakeCoapDevice.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/UpdateRig.h"
#include "updater/UpdateWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace vaduvizu::test {
namespace {

using updater::UpdateWindow;

// A plan of operations on address, each a file of its size written into the region at start.
struct PlannedFile {
    // Bank number passed with start to protocol::regionAt.
    int bank;
    std::uint32_t start;
    // File length in bytes, which also becomes the operation's size.
    qsizetype size;
    bool readBack;
};

// A clock that moves 100 ms at every reading, so that every block has a time of its own.
class SteppingClock : public Clock {
public:
    // Every reading returns a time 100 ms after the last one, so reading twice across one block
    // gives it a duration.
    qint64 nowMs() override { return m_now += 100; }
    // Only moves the clock forward and does not wait, so nothing in the run really pauses.
    void sleepMs(int milliseconds) override { m_now += milliseconds; }

private:
    qint64 m_now = 0;
};

class WindowRig {
public:
    UpdateJobPlan plan;
    RecordingMessageBoxes boxes;
    SteppingClock clock;

    WindowRig(const QString& address, std::uint16_t bootPort, std::vector<PlannedFile> files) {
        // Dereferenced without a check, so address must be valid IPv4 text.
        plan.deviceAddress = *Ipv4Address::fromText(address);
        plan.applicationPort = 10000;
        // Operations are numbered from 1, which matches file1.bin, Progress_1 and Result_1.
        int number = 0;
        for (const PlannedFile& file : files) {
            JobOperation op;
            op.number = ++number;
            QByteArray bytes(file.size, 0);
            // Each byte is i*7+number truncated to a char, so each file's content differs: file 1
            // starts 1, 8, 15.
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(i * 7 + number);
            op.fileName = m_dir.write(QStringLiteral("file%1.bin").arg(number), bytes);
            op.size = file.size;
            op.region = protocol::regionAt(file.bank, file.start);
            op.deviceAddress = plan.deviceAddress;
            // The primary and secondary boot ports are both set to bootPort.
            op.bootPort = op.bootPortSecondary = bootPort;
            op.readBack = file.readBack;
            plan.operations.push_back(op);
        }
    }

    template <typename T> T* child(UpdateWindow& window, const QString& name) {
        // Records a failure when the child is missing and returns nullptr.
        T* found = window.findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

private:
    TempDir m_dir;
};

bool waitForEnd(UpdateWindow& window) {
    auto* close = window.findChild<QPushButton*>("Btn_Close");
    // Waits up to 60 s of real time while processing events; the rig's clock plays no part in this
    // wait.
    return QTest::qWaitFor([&] { return close->isEnabled(); }, 60000);
}

TEST(UpdateWindow, RefusedJobShowsWhyAndCanBeClosed) {
    RecordingMessageBoxes boxes;
    SteadyClock clock;
    // A null plan with a reason: the reason is shown, closing is allowed at once, Stop stays
    // disabled, and the exit code is UpdaterBadJob.
    UpdateWindow window(nullptr, QStringLiteral("element Boot_Port is missing"), boxes, clock);
    window.show();
    window.start();
    EXPECT_TRUE(window.findChild<QLabel*>("L_Result")->text().contains("Boot_Port is missing"));
    EXPECT_TRUE(window.findChild<QPushButton*>("Btn_Close")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("stopButton")->isEnabled());
    EXPECT_EQ(window.exitCode(), UpdaterBadJob);
}

TEST(UpdateWindow, OperationsAfterAFailureReadNotStarted) {
    // Nothing listens on port 1 of this loopback address: the device is not reachable.
    WindowRig rig(QStringLiteral("127.0.0.254"), 1,
                  {{2, 0x7000, 2048, true}, {2, 0x80000, 8192, true}});
    UpdateWindow window(&rig.plan, QString(), rig.boxes, rig.clock);
    window.show();
    window.start();
    // Right after start the run is still going, so start returns before the operations end.
    EXPECT_FALSE(window.findChild<QPushButton*>("Btn_Close")->isEnabled());
    ASSERT_TRUE(waitForEnd(window));
    EXPECT_EQ(window.exitCode(), UpdaterUnreachable);
    EXPECT_TRUE(window.findChild<QLabel*>("L_Result")->text().contains("device not reachable"));
    // Port 1 gives no contact, so operation 1 fails at the boot loader, operation 2 is never
    // started, and Progress_1 still has the file size, 2048, as its maximum.
    EXPECT_TRUE(window.findChild<QLabel*>("Result_1")->text().contains("contact boot loader"));
    EXPECT_EQ(window.findChild<QLabel*>("Result_2")->text(), QStringLiteral("not started"));
    EXPECT_EQ(window.findChild<QProgressBar*>("Progress_1")->maximum(), 2048);
    EXPECT_TRUE(rig.boxes.shown.empty());
}

TEST(UpdateWindow, WrittenAndVerifiedBytesMoveBlockByBlock) {
    const QString address = freshLoopbackAddress();
    FakeCoapDevice device(address, nullptr);
    WindowRig rig(address, 2008, {{2, 0x80000, 8192, true}});
    UpdateWindow window(&rig.plan, QString(), rig.boxes, rig.clock);
    auto* written = rig.child<QProgressBar>(window, "Progress_1");
    auto* verified = rig.child<QProgressBar>(window, "Verified_1");
    // Every value each bar shows, with the other bar's value at that moment.
    std::vector<std::pair<int, int>> writtenSeen, verifiedSeen;
    // Each change of a bar is stored together with the other bar's value at that moment, so the
    // order of writing and verifying can be checked.
    QObject::connect(written, &QProgressBar::valueChanged,
                     [&](int value) { writtenSeen.emplace_back(value, verified->value()); });
    QObject::connect(verified, &QProgressBar::valueChanged,
                     [&](int value) { verifiedSeen.emplace_back(value, written->value()); });
    window.show();
    window.start();
    ASSERT_TRUE(waitForEnd(window));
    ASSERT_EQ(window.exitCode(), UpdaterOk)
        << window.findChild<QLabel*>("L_Result")->text().toStdString();
    EXPECT_EQ(written->maximum(), 8192);
    EXPECT_EQ(verified->maximum(), 8192);

    // Each acknowledged block moves the written bar, while nothing is verified yet.
    std::vector<std::pair<int, int>> expectedWritten;
    // 8192 bytes in 1024-byte blocks give eight values, 1024, 2048, up to 8192.
    for (int end = 1024; end <= 8192; end += 1024)
        expectedWritten.emplace_back(end, 0);
    EXPECT_EQ(writtenSeen, expectedWritten);
    // The read-back moves the verified bar once the whole file was written.
    ASSERT_GE(verifiedSeen.size(), 2u);
    EXPECT_EQ(verifiedSeen.front(), std::make_pair(1024, 8192));
    EXPECT_EQ(verifiedSeen.back(), std::make_pair(8192, 8192));
    // Memory is keyed by bank and start address as eight hex digits, here bank 2 at 0x80000.
    EXPECT_EQ(device.memory("mem/2/00080000").size(), 8192);
    EXPECT_EQ(window.findChild<QLabel*>("Result_1")->text(),
              QStringLiteral("written and verified"));
}

TEST(UpdateWindow, StopAsksThenEndsAfterTheCurrentBlock) {
    const QString address = freshLoopbackAddress();
    // The sixth PUT is held. Close and Stop are pressed while it is under way, and after release
    // nothing more is sent, the device keeps nothing of the partial write, and operation 2 never
    // starts.
    HeldBlock held(CoapPut, 5); // the sixth block of the firmware
    FakeCoapDevice device(address, held.script());
    // 64 blocks of firmware, then the parameter image.
    WindowRig rig(address, 2008, {{1, 0x8000, 65536, true}, {2, 0x7000, 2048, true}});
    UpdateWindow window(&rig.plan, QString(), rig.boxes, rig.clock);
    auto* written = rig.child<QProgressBar>(window, "Progress_1");
    window.show();
    window.start();
    // Five blocks written means the held sixth block is the one under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written->value() == 5 * 1024; }, 30000));
    // While writing, the rate label ends with a rate per second and the time left as
    // minutes:seconds.
    EXPECT_TRUE(window.findChild<QLabel*>("L_Rate")->text().contains(
        QRegularExpression("/s, \\d+:\\d\\d left")))
        << window.findChild<QLabel*>("L_Rate")->text().toStdString();

    // Closing the window asks; No goes on.
    rig.boxes.nextAnswers = {false};
    window.close();
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].kind, QStringLiteral("confirm"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.findChild<QPushButton*>("stopButton")->isEnabled());

    // Stop asks too; Yes ends the write after the block under way.
    rig.boxes.nextAnswers = {true};
    QTest::mouseClick(window.findChild<QPushButton*>("stopButton"), Qt::LeftButton);
    ASSERT_EQ(rig.boxes.shown.size(), 2u);
    held.release();
    ASSERT_TRUE(waitForEnd(window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.exitCode(), UpdaterStopped);

    int blocksSent = 0;
    for (const FakeRequest& request : device.requests())
        blocksSent += request.code == CoapPut && request.path == "mem/1/00008000";
    EXPECT_EQ(blocksSent, 6) << "the block under way at Stop is the last one sent";
    EXPECT_EQ(written->value(), 6 * 1024);
    // The device never took the partial write, and nothing else was sent.
    EXPECT_TRUE(device.memory("mem/1/00008000").isEmpty());
    EXPECT_TRUE(device.memory("mem/2/00007000").isEmpty());
    EXPECT_TRUE(window.findChild<QLabel*>("Result_1")->text().contains("not written"));
    EXPECT_EQ(window.findChild<QLabel*>("Result_2")->text(), QStringLiteral("not started"));
    const QString result = window.findChild<QLabel*>("L_Result")->text();
    EXPECT_TRUE(result.contains("stopped by the user")) << result.toStdString();
    EXPECT_TRUE(result.contains("operation 1 (file1.bin) not written (the region holds what it "
                                "held before); operation 2 (file2.bin) not started"))
        << result.toStdString();
    EXPECT_TRUE(window.findChild<QLabel*>("L_Rate")->text().isEmpty());

    // Once ended, the window closes without asking.
    window.close();
    EXPECT_FALSE(window.isVisible());
    // The box count stays at 2, so the second close asked nothing.
    EXPECT_EQ(rig.boxes.shown.size(), 2u);
}

TEST(UpdateWindow, StopDuringTheReadBackLeavesTheFileWrittenNotVerified) {
    const QString address = freshLoopbackAddress();
    // The sixth GET of the read-back is held, so Stop lands during verification: the file stays
    // fully written (65536 bytes) while verification ends after six blocks, 6144 bytes.
    HeldBlock held(CoapGet, 5);
    FakeCoapDevice device(address, held.script());
    WindowRig rig(address, 2008, {{1, 0x8000, 65536, true}});
    UpdateWindow window(&rig.plan, QString(), rig.boxes, rig.clock);
    auto* verified = rig.child<QProgressBar>(window, "Verified_1");
    window.show();
    window.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verified->value() == 5 * 1024; }, 30000));
    QTest::mouseClick(window.findChild<QPushButton*>("stopButton"), Qt::LeftButton);
    held.release();
    ASSERT_TRUE(waitForEnd(window));
    EXPECT_EQ(window.exitCode(), UpdaterStopped);
    EXPECT_EQ(verified->value(), 6 * 1024);
    int blocksRead = 0;
    for (const FakeRequest& request : device.requests())
        blocksRead += request.code == CoapGet && request.path == "mem/1/00008000";
    // libcoap may ask for the next block before it hands on the one under way.
    EXPECT_LE(blocksRead, 7) << "nothing read after the block under way at Stop";
    EXPECT_EQ(device.memory("mem/1/00008000").size(), 65536);
    // A stop during the read-back is reported as written but not verified.
    EXPECT_EQ(window.findChild<QLabel*>("Result_1")->text(),
              QStringLiteral("stopped: written, not verified"));
}

} // namespace
} // namespace vaduvizu::test
