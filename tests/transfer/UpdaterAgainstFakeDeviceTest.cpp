// The updater against a scripted device that misbehaves in one way each: success only when the
// device holds the whole file.

#include "support/FakeCoapDevice.h"
#include "support/UpdateRig.h"
#include "transfer/DeviceLock.h"

#include <QThread>
#include <csignal>
#include <unistd.h>

namespace vaduvizu::test {
namespace {

constexpr char Bank1Path[] = "mem/2/00007000"; // 2048 bytes: two blocks
constexpr char Bank2Path[] = "mem/2/00080000"; // 8192 bytes: eight blocks

bool isRead(const FakeRequest& request) {
    return request.code == CoapGet && request.path.startsWith("mem/");
}

// The device's answers to the reads of bank2.bin, built from what it holds.
using ReadScript = std::function<FakeResponse(const QByteArray& held, CoapBlock asked)>;

FakeCoapDevice::Script onBank2Read(ReadScript script) {
    return [script](FakeCoapDevice& device, const FakeRequest& request) {
        std::optional<FakeResponse> response;
        if (isRead(request) && request.path == Bank2Path)
            response = script(device.memory(Bank2Path), request.block2.value_or(CoapBlock{}));
        return response;
    };
}

// The honest device's answers, delivered as how says for the requests that match.
FakeCoapDevice::Script honestBut(std::function<bool(const FakeRequest&)> matches,
                                 std::function<FakeDelivery(const FakeRequest&)> how) {
    return [matches, how](FakeCoapDevice& device, const FakeRequest& request) {
        if (matches(request))
            device.deliver(how(request));
        return std::optional<FakeResponse>();
    };
}

bool anyRequest(const FakeRequest&) {
    return true;
}

// The probe and the first block of each write: what a device slow to answer makes wait.
bool stateOrFirstBlock(const FakeRequest& request) {
    return request.path == "state" ||
           (request.code == CoapPut && request.block1 && request.block1->num == 0);
}

FakeCoapDevice::Script delayed(int ms, std::function<bool(const FakeRequest&)> matches) {
    return honestBut(std::move(matches), [ms](const FakeRequest&) {
        return FakeDelivery{ms, false, {}};
    });
}

struct MisbehaviourCase {
    const char* name;
    bool readBack;
    FakeCoapDevice::Script script;
    int exitCode;
    const char* says; // in the updater's output
};

void PrintTo(const MisbehaviourCase& c, std::ostream* out) {
    *out << c.name;
}

class AgainstFakeDevice : public testing::TestWithParam<MisbehaviourCase> {};

TEST_P(AgainstFakeDevice, ExitCodeSaysWhatTheDeviceHolds) {
    const MisbehaviourCase& c = GetParam();
    const UpdateRig rig;
    const QString address = freshLoopbackAddress();
    FakeCoapDevice device(address, c.script);
    rig.writeJob(address, 2, c.readBack);
    const ProgramRun run = rig.update(60000);
    const std::string output = ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out +
                                "\nstderr:\n" + run.err)
                                   .toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << output;
    EXPECT_TRUE((run.out + run.err).contains(QLatin1String(c.says))) << output;
    if (c.exitCode == 0) {
        EXPECT_EQ(device.memory(Bank1Path), TempDir::read(rig.bank1()));
        EXPECT_EQ(device.memory(Bank2Path), TempDir::read(rig.bank2()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , AgainstFakeDevice,
    testing::Values(
        MisbehaviourCase{"HonestDevice", true, nullptr, 0, "Update completed"},
        MisbehaviourCase{"HonestDeviceWithoutReadBack", false, nullptr, 0, "Update completed"},
        // "Changed" to the first block of a write of two: the device took 1024 of 2048 bytes.
        MisbehaviourCase{
            "ChangedBeforeTheLastBlock", false,
            [](FakeCoapDevice&, const FakeRequest& request) {
                std::optional<FakeResponse> response;
                if (request.code == CoapPut && request.block1 && request.block1->more)
                    response = FakeResponse{CoapChanged, {}, {}, {}, {}};
                return response;
            },
            4, "the device did not take the whole file: it answered 2.04 after 1024 of 2048 bytes"},
        // From the second block on the device answers with blocks of 512 bytes, each at the
        // offset asked for: every byte arrives once.
        MisbehaviourCase{"ReadBackBlocksShrinkAtTheirOffset", true,
                         onBank2Read([](const QByteArray& held, CoapBlock asked) {
                             if (asked.num == 0 || asked.szx != 6)
                                 return FakeCoapDevice::readBlock(held, asked);
                             return FakeCoapDevice::readBlock(held, {asked.num * 2, false, 5});
                         }),
                         0, "Update completed"},
        // The second block comes as 256 bytes at offset 256, the third at 2048: bytes 1024 to
        // 2047 never arrive, though every block number up to the last does.
        MisbehaviourCase{"ReadBackBlocksShrinkLeavingAHole", true,
                         onBank2Read([](const QByteArray& held, CoapBlock asked) {
                             if (asked.num == 1)
                                 return FakeCoapDevice::readBlock(held, {1, false, 4});
                             return FakeCoapDevice::readBlock(held, {asked.num, false, 6});
                         }),
                         5, "read-back incomplete: the device never sent bytes 1024 to 2047"},
        // The second block holds 100 bytes instead of 1024.
        MisbehaviourCase{"ReadBackBlockCutShort", true,
                         onBank2Read([](const QByteArray& held, CoapBlock asked) {
                             FakeResponse response = FakeCoapDevice::readBlock(held, asked);
                             if (asked.num == 1)
                                 response.payload.truncate(100);
                             return response;
                         }),
                         5, "read-back incomplete: the device never sent bytes 1124 to 2047"},
        // Standard CoAP: an empty acknowledgement at once, the answer separately 50 ms later.
        MisbehaviourCase{"SeparateResponses", true,
                         honestBut(anyRequest,
                                   [](const FakeRequest&) {
                                       return FakeDelivery{50, true, {}};
                                   }),
                         0, "Update completed"},
        // The last block of each write is taken only after 3 s, answered separately.
        MisbehaviourCase{"SeparateResponseAfterThreeSeconds", false,
                         honestBut(
                             [](const FakeRequest& request) {
                                 return request.code == CoapPut && request.block1 &&
                                        !request.block1->more;
                             },
                             [](const FakeRequest&) {
                                 return FakeDelivery{3000, true, {}};
                             }),
                         0, "Update completed"},
        // "Continue" to the last block: the device never says it took the file.
        MisbehaviourCase{
            "ContinueToTheLastBlock", false,
            [](FakeCoapDevice&, const FakeRequest& request) {
                std::optional<FakeResponse> response;
                if (request.code == CoapPut && request.block1 && !request.block1->more)
                    response = FakeResponse{CoapContinue, request.block1, {}, {}, {}};
                return response;
            },
            4,
            "the device did not confirm the write: it answered 2.31 (continue) to the last "
            "block"},
        // Before each answer from the fourth request on, a late copy of the answer two before.
        MisbehaviourCase{"LateCopiesOfEarlierAnswers", true,
                         honestBut([](const FakeRequest& request) { return request.index >= 3; },
                                   [](const FakeRequest& request) {
                                       return FakeDelivery{0, false, request.index - 2};
                                   }),
                         0, "Update completed"},
        // Slow answers: every one after 200 ms (the time-out follows: twice the round trip);
        // the state and each write's first block after 1 s or 3 s.
        MisbehaviourCase{"AnswersAfter200ms", false, delayed(200, anyRequest), 0, "ms, time-out 4"},
        MisbehaviourCase{"SlowAnswersAfter1s", false, delayed(1000, stateOrFirstBlock), 0,
                         "Update completed"},
        MisbehaviourCase{"SlowAnswersAfter3s", false, delayed(3000, stateOrFirstBlock), 0,
                         "Update completed"},
        // The third block never comes: the device answers with the fourth instead.
        MisbehaviourCase{"ReadBackSkipsABlock", true,
                         onBank2Read([](const QByteArray& held, CoapBlock asked) {
                             if (asked.num == 2)
                                 asked.num = 3;
                             return FakeCoapDevice::readBlock(held, asked);
                         }),
                         5, "read-back incomplete: the device never sent bytes 2048 to 3071"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(UpdaterLock, ASecondUpdaterOfTheSameDeviceEndsAtOnceNamingTheFirst) {
    const UpdateRig rig;
    const QString address = freshLoopbackAddress();
    FakeCoapDevice device(address, nullptr);
    rig.writeJob(address, 2, true);
    {
        // This test process holds the device, as a running updater would.
        DeviceLocks running;
        ASSERT_FALSE(running.acquire(*Ipv4Address::fromText(address),
                                     QStringLiteral("/first/Ethernet_Update.xml")));
        const ProgramRun refused = rig.update(60000);
        EXPECT_EQ(refused.exitCode, 9) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("nothing sent: another Ethernet_Update "
                                                        "(process %1, job "
                                                        "/first/Ethernet_Update.xml) is "
                                                        "writing the device %2")
                                             .arg(getpid())
                                             .arg(address)))
            << refused.err.toStdString();
        EXPECT_TRUE(device.requests().empty());
    }
    // Free again once the first ended; the console shows the write move block by block.
    const ProgramRun run = rig.update(60000);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Operation 2: 1024 / 8192 bytes written"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Operation 2: 8192 / 8192 bytes verified"))
        << run.out.toStdString();
}

TEST(UpdaterStop, CtrlCOnTheConsoleEndsAfterTheBlockUnderWay) {
    const UpdateRig rig;
    const QString address = freshLoopbackAddress();
    HeldBlock held(CoapPut, 5); // of the first write longer than five blocks
    FakeCoapDevice device(address, held.script());
    rig.writeJob(address, 2, true);
    QProcess updater;
    updater.start(QStringLiteral(VADUVIZU_UPDATER), {"--console", rig.jobFile()});
    for (int waited = 0; !held.reached() && waited < 30000; waited += 5)
        QThread::msleep(5);
    ASSERT_TRUE(held.reached());
    ::kill(static_cast<pid_t>(updater.processId()), SIGINT);
    held.release();
    ASSERT_TRUE(updater.waitForFinished(30000));
    const QString out =
        QString::fromUtf8(updater.readAllStandardOutput() + updater.readAllStandardError());
    EXPECT_EQ(updater.exitCode(), 8) << out.toStdString();
    EXPECT_TRUE(out.contains("Update stopped by the user. The device now holds: operation 1 "
                             "(bank1.bin) written and verified; operation 2 (bank2.bin) not "
                             "written (the region holds what it held before)."))
        << out.toStdString();
    int blocksSent = 0;
    for (const FakeRequest& request : device.requests())
        blocksSent += request.code == CoapPut && request.path == Bank2Path;
    EXPECT_EQ(blocksSent, 6) << "the block under way at Ctrl+C is the last one sent";
    EXPECT_TRUE(device.memory(Bank2Path).isEmpty());
    EXPECT_EQ(device.memory(Bank1Path), TempDir::read(rig.bank1()));
}

} // namespace
} // namespace vaduvizu::test
