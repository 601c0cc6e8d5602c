// The updater against the device simulator on loopback, from images built by vaduvizu-cli.

#include "support/UpdateRig.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace vaduvizu::test {
namespace {

// Reads the whole file at path through TempDir::read, so the contents the simulator wrote can be
// compared with the images the rig built.
QByteArray bytesOf(const QString& path) {
    return TempDir::read(path);
}

// ASSERT_TRUE needs a void function, and a failed open returns only from this helper; the test
// goes on, and its later byte comparisons then fail.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Puts the exit code, stdout and stderr into one failure message, so a failed expectation shows
// everything the updater printed.
std::string describe(const ProgramRun& run) {
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" +
            run.err)
        .toStdString();
}

// What the simulator's memory must hold after an update with option.
void expectMemoryHolds(const DevSim& sim, const UpdateRig& rig, int option) {
    // Option 0 expects both the firmware and the images, option 1 the firmware alone, and option 2
    // the images alone; for example, option 1 makes firmware true and images false.
    const bool firmware = option != 2;
    const bool images = option != 1;
    // Each region the simulator wrote shows up as one file named by its hex address, so a file
    // that is present but should not be means a region the option should not have touched.
    EXPECT_EQ(QFileInfo::exists(sim.memoryFile("00008000.bin")), firmware);
    EXPECT_EQ(QFileInfo::exists(sim.memoryFile("00007000.bin")), images);
    EXPECT_EQ(QFileInfo::exists(sim.memoryFile("00080000.bin")), images);
    if (firmware) {
        EXPECT_EQ(bytesOf(sim.memoryFile("00008000.bin")), bytesOf(rig.firmware()));
    }
    if (images) {
        EXPECT_EQ(bytesOf(sim.memoryFile("00007000.bin")), bytesOf(rig.bank1()));
        EXPECT_EQ(bytesOf(sim.memoryFile("00080000.bin")), bytesOf(rig.bank2()));
    }
    // The CSS word goes with the firmware, the internal-data word with the parameter image.
    EXPECT_EQ(bytesOf(sim.memoryFile("00007A00.bin")),
              firmware ? QByteArray("\x02", 1) : QByteArray());
    EXPECT_EQ(bytesOf(sim.memoryFile("00007810.bin")),
              images ? QByteArray("\x02\x00\x00\x00\x01", 5) : QByteArray());
}

struct OptionCase {
    int option;
    bool readBack;
};

class UpdateEveryOption : public testing::TestWithParam<OptionCase> {};

// Each update must end with exit code 0 and "Update completed", and the simulator must then hold
// exactly the regions and bytes that the option selects.
TEST_P(UpdateEveryOption, SimulatorMemoryHoldsExactlyTheFiles) {
    const UpdateRig rig;
    DevSim sim;
    rig.writeJob(sim.address(), GetParam().option, GetParam().readBack);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_TRUE(run.out.contains("Update completed")) << describe(run);
    // stop() ends the simulator and returns its own exit status, which must be 0 before its memory
    // files are checked.
    EXPECT_EQ(sim.stop(), 0);
    expectMemoryHolds(sim, rig, GetParam().option);
}

// The empty prefix leaves the generated names bare, for example "Option1NoReadBack" for
// OptionCase{1, false}.
INSTANTIATE_TEST_SUITE_P(, UpdateEveryOption,
                         testing::Values(OptionCase{0, true}, OptionCase{0, false},
                                         OptionCase{1, true}, OptionCase{1, false},
                                         OptionCase{2, true}, OptionCase{2, false}),
                         [](const auto& param) {
                             return "Option" + std::to_string(param.param.option) +
                                    (param.param.readBack ? "ReadBack" : "NoReadBack");
                         });

// The updater and the simulator with and without a pre-shared key: DTLS when both hold the
// same key, and a message of its own with exit code 7 for every way they can disagree.
constexpr char DeviceKeyHex[] = "00112233445566778899AABBCCDDEEFF";
// Same length as DeviceKeyHex and different only in the last byte, so only the key value disagrees
// and never its format.
constexpr char OtherKeyHex[] = "00112233445566778899AABBCCDDEEF0";

struct KeyCase {
    const char* name;
    const char* projectIdentity; // nullptr: the project has no key
    QStringList simulatorArgs;
    int exitCode;
    const char* says;
};

class UpdateWithPreSharedKey : public testing::TestWithParam<KeyCase> {};

// Each case pairs a project key, or none, with the simulator's key arguments, or none, and checks
// the exit code and the message the updater prints.
TEST_P(UpdateWithPreSharedKey, WorksOnlyWhenBothHoldTheSameKey) {
    const KeyCase& c = GetParam();
    const UpdateRig rig;
    // A null identity leaves the project without a key, so the job the rig writes carries no
    // pre-shared key.
    if (c.projectIdentity)
        rig.setDeviceKey(c.projectIdentity, DeviceKeyHex);
    DevSim sim(c.simulatorArgs);
    rig.writeJob(sim.address(), 0, true);
    const ProgramRun run = rig.update();
    EXPECT_EQ(run.exitCode, c.exitCode) << describe(run);
    // A successful run reports on stdout and a refused one on stderr, so the expected text is
    // looked for in the stream that matches the exit code.
    const QString said = run.exitCode == 0 ? run.out : run.err;
    EXPECT_TRUE(said.contains(c.says)) << describe(run);
    // Whatever the outcome, the key's hex digits must never appear in either output stream, in any
    // letter case.
    EXPECT_FALSE((run.out + run.err).contains(DeviceKeyHex, Qt::CaseInsensitive));
    EXPECT_EQ(sim.stop(), 0);
    // A refused key must leave no memory file at all, so the update cannot have written anything
    // before the refusal.
    if (c.exitCode == 0)
        expectMemoryHolds(sim, rig, 0);
    else
        EXPECT_EQ(sim.memoryFiles(), QStringList());
}

// Exit code 7 covers a wrong key, a wrong identity, and DTLS expected on one side only; each has
// its own text, which also names the identity the job used.
INSTANTIATE_TEST_SUITE_P(
    , UpdateWithPreSharedKey,
    testing::Values(KeyCase{"RightKey",
                            "plant-7",
                            {"--psk-identity", "plant-7", "--psk-key", DeviceKeyHex},
                            0,
                            "Update completed"},
                    KeyCase{"WrongKey",
                            "plant-7",
                            {"--psk-identity", "plant-7", "--psk-key", OtherKeyHex},
                            7,
                            "refused the pre-shared key of identity \"plant-7\" (wrong key)"},
                    KeyCase{"WrongIdentity",
                            "plant-8",
                            {"--psk-identity", "plant-7", "--psk-key", DeviceKeyHex},
                            7,
                            "the device refused the pre-shared key of identity \"plant-8\""},
                    KeyCase{"NoKeyAgainstAKeyedDevice",
                            nullptr,
                            {"--psk-identity", "plant-7", "--psk-key", DeviceKeyHex},
                            7,
                            "accepts only DTLS with a pre-shared key, and the job holds none"},
                    KeyCase{"KeyAgainstAPlainDevice",
                            "plant-7",
                            {},
                            7,
                            "answers plain CoAP without DTLS, but the job holds a pre-shared key"}),
    [](const auto& param) { return std::string(param.param.name); });

// The handshake's lost flights are repeated in real time although libcoap's clock runs fast.
TEST(UpdateEndToEnd, DtlsHandshakeAndTransferSurviveLoss) {
    const UpdateRig rig;
    rig.setDeviceKey("plant-7", DeviceKeyHex);
    // The fixed seed makes the 15 % loss pattern the same on every run, so a failure can be
    // reproduced.
    DevSim sim(
        {"--psk-identity", "plant-7", "--psk-key", DeviceKeyHex, "--loss", "0.15", "--seed", "5"});
    rig.writeJob(sim.address(), 0, true);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(sim.stop(), 0);
    expectMemoryHolds(sim, rig, 0);
}

TEST(UpdateEndToEnd, ByteExactThroughLossDuplicationAndReordering) {
    const UpdateRig rig;
    // Loss, duplication and reordering together must still give byte-exact regions, which
    // expectMemoryHolds compares with the source images.
    DevSim sim({"--loss", "0.2", "--duplicate", "0.1", "--reorder", "0.1", "--seed", "7"});
    rig.writeJob(sim.address(), 0, true);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(sim.stop(), 0);
    expectMemoryHolds(sim, rig, 0);
}

// A whole-region firmware and the configuration, each read back, at 20 % loss: the transfers
// that run after the first half minute of the updater's life are as sound as the first.
TEST(UpdateEndToEnd, LongLossyFirmwareThenConfiguration) {
    const UpdateRig rig;
    // 480 * 1024 bytes fills the firmware region completely, so the transfer lasts long enough to
    // reach the later part of the updater's run.
    QByteArray firmware(480 * 1024, 0);
    for (qsizetype i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 31 + i / 1021);
    writeBytes(rig.firmware(), firmware);
    DevSim sim({"--loss", "0.2", "--seed", "5"});
    rig.writeJob(sim.address(), 0, true);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(sim.stop(), 0);
    expectMemoryHolds(sim, rig, 0);
}

TEST(UpdateEndToEnd, RepeatedUpdateEntersTheBootLoaderAgain) {
    // The first update ends with "go to application"; the second finds the application running.
    const UpdateRig rig;
    DevSim sim;
    // Option 2 writes only the images; the first run must leave the device able to enter the boot
    // loader again on the second run.
    rig.writeJob(sim.address(), 2, true);
    ASSERT_EQ(rig.update().exitCode, 0);
    const ProgramRun again = rig.update();
    EXPECT_EQ(again.exitCode, 0) << describe(again);
}

TEST(UpdateEndToEnd, SecondBootPortIsTriedWhenTheFirstDoesNotAnswer) {
    const UpdateRig rig;
    // The job's boot port is 2008, as the BadJob cases show, so a simulator that answers only on
    // 2007 makes the updater succeed only if it tries its other boot port.
    DevSim sim({"--boot-port", "2007"});
    rig.writeJob(sim.address(), 2, false);
    const ProgramRun run = rig.update();
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(bytesOf(sim.memoryFile("00080000.bin")), bytesOf(rig.bank2()));
}

TEST(UpdateEndToEnd, SilentDeviceIsReportedUnreachableInBoundedTime) {
    const UpdateRig rig;
    DevSim sim({"--silent"});
    rig.writeJob(sim.address(), 0, true);
    // The updater must give up by itself with exit code 3 in under 30000 ms, well inside the 60000
    // passed to update().
    const ProgramRun run = rig.update(60000);
    EXPECT_EQ(run.exitCode, 3) << describe(run);
    EXPECT_LT(run.elapsedMs, 30000);
    EXPECT_TRUE(run.err.contains("device not reachable")) << describe(run);
    EXPECT_TRUE(sim.memoryFiles().isEmpty());
}

TEST(UpdateEndToEnd, RefusedWriteLeavesTheRegionUnchanged) {
    const UpdateRig rig;
    DevSim sim({"--refuse-writes"});
    // Region contents written before the update; the refused write must leave these 2048 bytes as
    // they are and create no other file.
    writeBytes(sim.memoryFile("00007000.bin"), QByteArray(2048, 'x'));
    rig.writeJob(sim.address(), 2, true);
    const ProgramRun run = rig.update();
    EXPECT_EQ(run.exitCode, 4) << describe(run);
    // The error must name the operation number, the "write" step and the CoAP response code 4.03
    // that the simulator refused it with.
    EXPECT_TRUE(run.err.contains("operation 1")) << describe(run);
    EXPECT_TRUE(run.err.contains("\"write\"")) << describe(run);
    EXPECT_TRUE(run.err.contains("4.03")) << describe(run);
    EXPECT_EQ(bytesOf(sim.memoryFile("00007000.bin")), QByteArray(2048, 'x'));
    EXPECT_EQ(sim.memoryFiles(), QStringList{"00007000.bin"});
}

TEST(UpdateEndToEnd, ReadBackMismatchNamesTheOffset) {
    const UpdateRig rig;
    // The simulator alters the data it reads back at offset 1234, so the written firmware (option
    // 1) fails verification with exit code 5 and the message names that offset.
    DevSim sim({"--corrupt-read-at", "1234"});
    rig.writeJob(sim.address(), 1, true);
    const ProgramRun run = rig.update();
    EXPECT_EQ(run.exitCode, 5) << describe(run);
    EXPECT_TRUE(run.err.contains("read-back mismatch at offset 1234")) << describe(run);
}

// A good job with one text replaced, and what the message must name.
struct BadJobCase {
    const char* name;
    const char* from;
    const char* to;
    const char* named;
};

class BadJob : public testing::TestWithParam<BadJobCase> {};

TEST_P(BadJob, NothingIsSent) {
    const UpdateRig rig;
    DevSim sim;
    rig.writeJob(sim.address(), 0, true);
    QByteArray job = bytesOf(rig.jobFile());
    // The job holds the simulator's real address, so the placeholder ADDRESS in a case's text is
    // replaced by it before the search.
    const QByteArray from = QByteArray(GetParam().from).replace("ADDRESS", sim.address().toUtf8());
    // Without this check a case whose text is not in the job would change nothing and pass for the
    // wrong reason.
    ASSERT_TRUE(job.contains(from)) << job.toStdString();
    job.replace(from, GetParam().to);
    writeBytes(rig.jobFile(), job);
    // A firmware larger than its region needs a firmware file of that size.
    if (QByteArray(GetParam().to).contains("big.sim"))
        writeBytes(QFileInfo(rig.firmware()).path() + "/big.sim", QByteArray(0x78001, 0));

    const ProgramRun run = rig.update();
    // Every bad job must fail with exit code 2 and name the faulty element or file; no datagram
    // may reach the simulator, so the job is checked before anything is sent.
    EXPECT_EQ(run.exitCode, 2) << describe(run);
    EXPECT_TRUE(run.err.contains(GetParam().named)) << describe(run);
    EXPECT_EQ(sim.datagramsReceived(), 0);
    EXPECT_TRUE(sim.memoryFiles().isEmpty());
}

// An empty replacement text deletes the element or closing tag, which gives the missing-element
// and not-well-formed cases.
INSTANTIATE_TEST_SUITE_P(
    , BadJob,
    testing::Values(
        BadJobCase{"MissingElement", "<Boot_Port>2008</Boot_Port>", "", "Boot_Port is missing"},
        BadJobCase{"AddressWithLetters", "<IP_Address_Dev>ADDRESS<", "<IP_Address_Dev>127.0.0.x<",
                   "IP_Address_Dev"},
        BadJobCase{"StartAddressOutOfRange", "<Ope_Start_Address>0x80000<",
                   "<Ope_Start_Address>0x90000<", "Ope_Start_Address"},
        BadJobCase{"MissingFile", "SimV3U58.sim", "Missing.sim", "Missing.sim"},
        BadJobCase{"FileTooLargeForItsRegion", "SimV3U58.sim", "big.sim", "big.sim"},
        BadJobCase{"NotWellFormed", "</Operations>", "", "not well-formed"},
        // The parser would cut the name short at the reference, to the firmware's.
        BadJobCase{"ReferenceToNul", "SimV3U58.sim", "SimV3U58.sim&#0;.evil", "not well-formed"},
        BadJobCase{"PortOutOfRange", "<Application_Port>10000<", "<Application_Port>70000<",
                   "Application_Port"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DeviceSimulator, RefusesNonLoopbackAddresses) {
    // The wildcard and non-loopback addresses must all be refused with exit code 2 and a message
    // that mentions loopback.
    for (const char* address : {"10.1.2.3", "0.0.0.0", "192.168.2.205"}) {
        const ProgramRun run =
            runProgram(QStringLiteral(VADUVIZU_DEVSIM),
                       {"--bind", address, "--memory-dir", TempDir().path()}, 20000);
        EXPECT_EQ(run.exitCode, 2) << address;
        EXPECT_TRUE(run.err.contains("loopback")) << run.err.toStdString();
    }
}

TEST(DeviceSimulator, AnswersTheStockClient) {
    // findExecutable returns an empty string when the client is not on the search path, and the
    // test is then skipped rather than failed.
    const QString client = QStandardPaths::findExecutable(QStringLiteral("coap-client-notls"));
    if (client.isEmpty())
        GTEST_SKIP() << "coap-client-notls (libcoap3-bin) is not installed";
    // The simulator starts with its application running, so the boot port lists its resources but
    // refuses data writes with 4.03 and writes no memory file.
    DevSim sim({"--start-in-application"});
    const QString boot = "coap://" + sim.address() + ":2008/";
    const ProgramRun listing = runProgram(client, {"-m", "get", boot + ".well-known/core"}, 20000);
    EXPECT_TRUE(listing.out.contains("</mem/1/00008000>")) << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains("</state>"));
    // Data requests are refused while the application runs.
    TempDir data;
    const ProgramRun write = runProgram(
        client, {"-m", "put", "-f", data.write("f", "abc"), boot + "mem/2/00007000"}, 20000);
    EXPECT_TRUE((write.out + write.err).contains("4.03")) << describe(write);
    EXPECT_TRUE(sim.memoryFiles().isEmpty());
}

} // namespace
} // namespace vaduvizu::test
