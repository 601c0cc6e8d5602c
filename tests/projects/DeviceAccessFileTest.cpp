// The project's device key file and the command that sets and clears it.

#include "projects/DeviceAccessFile.h"
#include "common/FileError.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vaduvizu::test {
namespace {

// A well-formed key in hex, used for every successful write. The refusal test checks that its text
// is never shown.
constexpr char Key[] = "00112233445566778899AABBCCDDEEFF";

// The permission bits of path.
unsigned modeOf(const QString& path) {
    // status is zeroed, so a failed stat is reported by the EXPECT and yields mode 0. The mask
    // keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    struct stat status {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

TEST(DeviceAccessFile, IsCreatedForTheOwnerAloneAndKeepsTheModeItWasGiven) {
    TempDir project;
    const QString path = deviceAccessFilePath(project.path());
    // Before any write, a missing file reads as nullopt, not as an error.
    EXPECT_EQ(readDeviceAccess(project.path()), std::nullopt);

    writeDeviceAccess(project.path(), {"plant-7", QByteArray::fromHex(Key)});
    // A newly created file must be readable and writable by its owner only.
    EXPECT_EQ(modeOf(path), 0600u);
    const auto read = readDeviceAccess(project.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->identity, "plant-7");
    EXPECT_EQ(read->key, QByteArray::fromHex(Key));

    // Its owner widened it for a group on purpose: a new key leaves that as it is.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    writeDeviceAccess(project.path(), {"plant-8", QByteArray::fromHex("0102")});
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(readDeviceAccess(project.path())->identity, "plant-8");

    // clearDeviceAccess returns true when it removed a file and false when there was none, as the
    // second call shows.
    EXPECT_TRUE(clearDeviceAccess(project.path()));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(clearDeviceAccess(project.path()));
}

TEST(DeviceAccessFile, AFileWithoutAValidKeyIsAnErrorThatNeverShowsTheKey) {
    TempDir project;
    // The four files are invalid: one has no key, one has an odd number of hex digits, one has
    // non-hex characters and one has an empty identity. Each shares the digits "0011223", so any
    // echo of the key in the error message is caught.
    const char* const files[] = {
        "<DeviceAccess><Identity>plant-7</Identity></DeviceAccess>",
        "<DeviceAccess><Identity>plant-7</Identity><Key>0011223</Key></DeviceAccess>",
        "<DeviceAccess><Identity>plant-7</Identity><Key>00112233XY</Key></DeviceAccess>",
        "<DeviceAccess><Identity></Identity><Key>00112233</Key></DeviceAccess>",
    };
    for (const char* text : files) {
        // Overwrites the same file on each iteration, so every case is read on its own.
        project.write(DeviceAccessFileName, text);
        try {
            readDeviceAccess(project.path());
            ADD_FAILURE() << text;
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains(DeviceAccessFileName)) << text;
            EXPECT_FALSE(error.message().contains("0011223")) << error.message().toStdString();
        }
    }
}

TEST(CliDeviceKey, SetsAndClearsTheProjectsKey) {
    TempDir project;
    // The command must exit 0, keep the key out of its output, create the file with mode 0600 and
    // store the key as raw bytes.
    const CliResult set =
        runCli({"device-key", project.path(), "--identity", "plant-7", "--key", Key});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_FALSE(set.out.contains(Key)) << "the key is never shown";
    EXPECT_EQ(modeOf(deviceAccessFilePath(project.path())), 0600u);
    EXPECT_EQ(readDeviceAccess(project.path())->key, QByteArray::fromHex(Key));

    // --clear removes the file and also exits 0.
    const CliResult cleared = runCli({"device-key", project.path(), "--clear"});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(deviceAccessFilePath(project.path())));
}

TEST(CliDeviceKey, RefusesBadArgumentsWithoutWritingOrShowingTheKey) {
    TempDir project;
    const QString dir = project.path();
    // Each of these is refused with exit code 2 and writes no file. They cover: a missing key or
    // identity, a key of odd length or non-hex, a key of 130 digits, an identity of 129
    // characters, an empty identity, a repeated identity, a missing project folder, and --clear
    // combined with --key.
    const QStringList refused[] = {
        {"device-key", dir, "--identity", "plant-7"},
        {"device-key", dir, "--key", Key},
        {"device-key", dir, "--identity", "plant-7", "--key", "ABC"},
        {"device-key", dir, "--identity", "plant-7", "--key", "secret-key"},
        {"device-key", dir, "--identity", "plant-7", "--key", QString(130, u'A')},
        {"device-key", dir, "--identity", QString(129, u'i'), "--key", Key},
        {"device-key", dir, "--identity", "", "--key", Key},
        {"device-key", dir, "--identity", "a", "--identity", "b", "--key", Key},
        {"device-key", project.file("none"), "--identity", "plant-7", "--key", Key},
        {"device-key", dir, "--clear", "--key", Key},
    };
    for (const QStringList& args : refused) {
        const CliResult result = runCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        // "secret-key" is the only refused key that is not hex; the error output must not repeat
        // it either.
        EXPECT_FALSE(result.err.contains("secret-key")) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(deviceAccessFilePath(dir))) << args.join(' ').toStdString();
    }
}

} // namespace
} // namespace vaduvizu::test
