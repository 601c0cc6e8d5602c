// One simulator process for several devices: its --bind values, and updates of two of its
// devices at once with the built updater.

#include "support/UpdateRig.h"

#include <QFileInfo>

namespace vaduvizu::test {
namespace {

// Each case lists the --bind values the simulator must refuse and a piece of text its standard
// error must contain; name becomes the test's name.
struct BadBind {
    const char* name;
    QStringList binds;
    const char* message;
};

class DevSimRefusesBind : public testing::TestWithParam<BadBind> {};

// Each value is passed as its own --bind option, with a 20-second limit. Exit code 2 and the
// message must appear, and the memory folder must stay empty, so nothing is stored before the
// refusal.
TEST_P(DevSimRefusesBind, WithExitTwoAndItsMessage) {
    const TempDir memory;
    QStringList args;
    for (const QString& bind : GetParam().binds)
        args << "--bind" << bind;
    const ProgramRun run = runProgram(QStringLiteral(VADUVIZU_DEVSIM),
                                      args + QStringList{"--memory-dir", memory.path()}, 20000);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
    EXPECT_TRUE(QDir(memory.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevSimRefusesBind,
    testing::Values(
        BadBind{"NotLoopback", {"10.0.0.1"}, "refusing to bind 10.0.0.1"},
        BadBind{"RangeEndNotLoopback", {"127.0.1.1-128.0.0.1"}, "refusing to bind 128.0.0.1"},
        BadBind{
            "SecondNotLoopback", {"127.0.1.1", "192.168.2.205"}, "refusing to bind 192.168.2.205"},
        BadBind{"NoAddress", {"127.0.1"}, "\"127.0.1\" is not an IPv4 address"},
        BadBind{"OpenRange", {"127.0.1.1-"}, "\"\" is not an IPv4 address"},
        BadBind{"Reversed", {"127.0.1.9-127.0.1.2"}, "the range ends before it starts"},
        BadBind{"TooLarge", {"127.0.0.1-127.0.4.1"}, "at most 1024 addresses in all"},
        BadBind{"TooManyInAll",
                {"127.0.1.0-127.0.4.255", "127.0.5.0"},
                "at most 1024 addresses in all"},
        BadBind{"RepeatedAddress", {"127.0.1.1", "127.0.1.1"}, "127.0.1.1 is given twice"},
        BadBind{"OverlappingRanges",
                {"127.0.1.1-127.0.1.8", "127.0.1.8-127.0.1.9"},
                "127.0.1.8 is given twice"}),
    [](const auto& param) { return std::string(param.param.name); });

// The files an update with "Firmware + Configuration" leaves in a device's memory.
const QStringList UpdatedFiles{"00007000.bin", "00007810.bin", "00007A00.bin", "00008000.bin",
                               "00080000.bin"};

// Both updater processes are started before either is awaited, so the two updates overlap in one
// simulator. The updates target the second and third of four addresses, and the first and fourth
// serve as controls.
TEST(DevSimManyDevices, TwoUpdatesAtOnceEachWriteOnlyTheirOwnDevice) {
    DevSim sim(DevSim::Range{4});
    const QStringList addresses = sim.addresses();
    ASSERT_EQ(addresses.size(), 4);
    const UpdateRig rigs[2];
    const QString targets[2] = {addresses[1], addresses[2]};
    QProcess updaters[2];
    for (int i = 0; i < 2; ++i) {
        rigs[i].writeJob(targets[i], 0, true);
        updaters[i].start(QStringLiteral(VADUVIZU_UPDATER), {"--console", rigs[i].jobFile()});
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(updaters[i].waitForFinished(120000));
        EXPECT_EQ(updaters[i].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(updaters[i].exitCode(), 0) << updaters[i].readAllStandardError().toStdString();
    }
    // The simulator must exit with code 0 once both updaters have finished.
    EXPECT_EQ(sim.stop(), 0);

    for (int i = 0; i < 2; ++i) {
        // The file list must match UpdatedFiles exactly. Bank 1's firmware file and bank 2's file
        // must equal what each device's own rig supplied, so writes did not cross between the two
        // devices.
        EXPECT_EQ(sim.memoryFiles(targets[i]), UpdatedFiles);
        EXPECT_EQ(TempDir::read(sim.memoryDir(targets[i]) + "/00008000.bin"),
                  TempDir::read(rigs[i].firmware()));
        EXPECT_EQ(TempDir::read(sim.memoryDir(targets[i]) + "/00080000.bin"),
                  TempDir::read(rigs[i].bank2()));
    }
    // The untouched devices still have their folders, but those folders hold no files.
    for (const QString& untouched : {addresses[0], addresses[3]}) {
        EXPECT_TRUE(QFileInfo(sim.memoryDir(untouched)).isDir());
        EXPECT_EQ(sim.memoryFiles(untouched), QStringList());
    }
    // Nothing but the devices' folders lies in the memory folder itself.
    EXPECT_EQ(sim.memoryFiles(), QStringList());
}

// Served directly, without the relay that makes the faults: an update of two devices at once
// writes each, and a fault or a key, which the relay carries, is refused.
TEST(DevSimDirect, ServesEachDeviceWithoutTheRelay) {
    // --direct passes no fault options, because the RefusesWhatOnlyTheRelayDoes test shows such
    // options end the run.
    DevSim sim(DevSim::Range{2}, {"--direct"});
    const QStringList addresses = sim.addresses();
    ASSERT_EQ(addresses.size(), 2);
    const UpdateRig rigs[2];
    QProcess updaters[2];
    for (int i = 0; i < 2; ++i) {
        rigs[i].writeJob(addresses[i], 0, true);
        updaters[i].start(QStringLiteral(VADUVIZU_UPDATER), {"--console", rigs[i].jobFile()});
    }
    for (QProcess& updater : updaters) {
        ASSERT_TRUE(updater.waitForFinished(120000));
        EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardError().toStdString();
    }
    EXPECT_EQ(sim.stop(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TempDir::read(sim.memoryDir(addresses[i]) + "/00008000.bin"),
                  TempDir::read(rigs[i].firmware()));
}

// Loss, delay, silence and a pre-shared key are each combined with --direct in turn. Each
// combination must exit with code 2 and the same message.
TEST(DevSimDirect, RefusesWhatOnlyTheRelayDoes) {
    const TempDir memory;
    for (const QStringList& fault :
         {QStringList{"--loss", "0.1"}, QStringList{"--delay-ms", "5"}, QStringList{"--silent"},
          QStringList{"--psk-identity", "id", "--psk-key", "0102"}}) {
        const ProgramRun run = runProgram(
            QStringLiteral(VADUVIZU_DEVSIM),
            QStringList{"--direct", "--bind", "127.0.0.1", "--memory-dir", memory.path()} + fault,
            20000);
        EXPECT_EQ(run.exitCode, 2) << fault.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("--direct serves without the relay")) << run.err.toStdString();
    }
}

// With a single address, the memory files lie directly in the memory folder, and no subfolder
// named by the address is created.
TEST(DevSimManyDevices, OneAddressKeepsItsMemoryInTheMemoryFolderItself) {
    const UpdateRig rig;
    DevSim sim;
    rig.writeJob(sim.address(), 2, false);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_TRUE(QFileInfo::exists(sim.memoryFile("00080000.bin")));
    EXPECT_FALSE(QFileInfo::exists(sim.memoryDir(sim.address())));
}

} // namespace
} // namespace vaduvizu::test
