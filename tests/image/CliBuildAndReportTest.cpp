/*
 * Runs the command-line tool as a child process over projects made by TestProject, and checks its
 * exit code, its two output streams and the files it leaves. The CliBuild fixture writes a fixed
 * parameter set and one uplink and one downlink rule. `build` turns these into two bank images,
 * and `inspect` decodes them either from the folder or from two explicit image paths. The tests
 * fix how exit codes split: 0 on success, 1 when content is judged wrong (a failed payload check
 * or a malformed image, reported on stdout for inspect), and 2 when an input cannot be read or the
 * arguments are wrong, naming the culprit on stderr. On Unix a parameterised suite puts a folder,
 * FIFO, dangling link or device node in place of each project file.
 */
#include "image/TestProject.h"
#include "support/CliRun.h"
#include "support/NotRegularFiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;
using vaduvizu::test::TestProject;

namespace {

// gtest builds a new fixture for each test, so each test gets its own empty project folder.
class CliBuild : public testing::Test {
protected:
    // Writes the shared project; a test calls it before running `build`, and may write different
    // rules afterwards.
    void writeProject() const {
        project.writeParameters({{"LoRa_RF_Band", "EU868"},
                                 {"LoRa_Payload_Size", "51"},
                                 {"LoRa_Device_Address", "26011BDA"},
                                 {"Modbus_TCP_Slave_Port", "502"}});
        // The first test expects `inspect` to print the uplink row as start byte 10, 4 bytes, on
        // change and on timer with 60 s, and the downlink row as start byte 100, 2 bytes, both on
        // frame port 2. Changing these arguments means changing those expected lines.
        project.writeRules(TestProject::uplinkRow("Y", 10, 4, "Y", "N", "Y", "60"),
                           TestProject::downlinkRow("Y", 100, 2));
    }

    TestProject project;
};

} // namespace

TEST_F(CliBuild, WritesBothImagesAndInspectDecodesThem) {
    writeProject();
    // Nothing in the bin folder is cleared beforehand; the size checks rely on the fresh fixture
    // folder.
    const CliResult build = runCli({"build", project.folder()});
    EXPECT_EQ(build.exitCode, 0) << build.err.toStdString();
    // The images have fixed sizes of 2048 and 8192 bytes; the malformed-image tests below depend
    // on them ("2047 bytes", "8193 bytes", "instead of 8192").
    EXPECT_EQ(QFileInfo(project.bin("bank1.bin")).size(), 2048);
    EXPECT_EQ(QFileInfo(project.bin("bank2.bin")).size(), 8192);

    // Both forms of `inspect`, the project folder and the two image paths, must print the same
    // decoded text.
    for (const QStringList& args :
         {QStringList{"inspect", project.folder()},
          QStringList{"inspect", project.bin("bank1.bin"), project.bin("bank2.bin")}}) {
        const CliResult inspect = runCli(args);
        EXPECT_EQ(inspect.exitCode, 0) << inspect.out.toStdString();
        // Only the "0x" prefix of the checksum is checked, since its value depends on every byte
        // of the parameter image.
        for (const char* expected :
             {"Band: EU868 (code 5)", "Port: 502", "Default gateway: none",
              "Device address: 26011BDA", "Uplink table at 0x80400: 1 rule(s)",
              "1: start byte 10, 4 byte(s), on change, on timer, time 60 s, frame port 2",
              "Downlink table at 0x81000: 1 rule(s)", "1: start byte 100, 2 byte(s), frame port 2",
              "Checksum: 0x"})
            EXPECT_TRUE(inspect.out.contains(expected)) << expected << "\n"
                                                        << inspect.out.toStdString();
    }
}

TEST_F(CliBuild, FailedPayloadCheckPrintsTheMessageAndWritesNothing) {
    writeProject();
    // A 50-byte uplink rule checked against the payload size 51 set by writeProject fails the
    // check. This gives exit 1, exactly one error line on stderr, and neither image created.
    project.writeRules(TestProject::uplinkRow("Y", 0, 50, "Y", "N", "N", "30"));
    const CliResult result = runCli({"build", project.folder()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "Error in configuration, Num. Byte not conformed with Max Payload Size\n");
    EXPECT_FALSE(QFileInfo::exists(project.bin("bank1.bin")));
    EXPECT_FALSE(QFileInfo::exists(project.bin("bank2.bin")));
}

// Each case breaks one input: an unclosed root element names the file, a rules file without an
// uplink table names `LoRaWAN_Uplink`, and a 17-digit JoinEUI names that field.
TEST_F(CliBuild, ProblemsExitWithTwoNamingTheFile) {
    struct Case {
        const char* file;
        const char* content;
        const char* named;
    };
    const Case cases[] = {
        {"ParGen.xml", "<Par_Gen>", "ParGen.xml"},
        {"LoRaWAN_SetAccess.xml", "<LoRaWAN_Set_Access/>", "LoRaWAN_Uplink"},
        {"ParGen.xml", "<Par_Gen><LoRa_JoinEUI>01020304050607080</LoRa_JoinEUI></Par_Gen>",
         "LoRa_JoinEUI"},
    };
    for (const Case& c : cases) {
        // A separate project per case, so a file written for one case cannot affect the next.
        TestProject other;
        other.writeFile(c.file, c.content);
        const CliResult result = runCli({"build", other.folder()});
        EXPECT_EQ(result.exitCode, 2) << c.named;
        EXPECT_TRUE(result.err.contains(c.named)) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(other.bin("bank1.bin")));
    }
    TestProject noBin;
    // Without a bin folder, build exits 2 and names it rather than writing anywhere else.
    QDir(noBin.file("bin")).removeRecursively();
    const CliResult result = runCli({"build", noBin.folder()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("bin")) << result.err.toStdString();
    // A folder path that does not exist and a missing folder argument are both usage-level
    // failures with exit 2.
    EXPECT_EQ(runCli({"build", noBin.file("missing")}).exitCode, 2);
    EXPECT_EQ(runCli({"build"}).exitCode, 2);
}

TEST_F(CliBuild, InspectReportsMalformedImages) {
    writeProject();
    // Starts from images that build produced, so each case below differs from a valid pair by one
    // change.
    ASSERT_EQ(runCli({"build", project.folder()}).exitCode, 0);
    const QByteArray parameterImage = TempDir::read(project.bin("bank1.bin"));
    const QByteArray rulesImage = TempDir::read(project.bin("bank2.bin"));
    struct Case {
        const char* name;
        QByteArray parameterImage;
        QByteArray rulesImage;
        const char* problem;
    };
    QByteArray badChecksum = parameterImage;
    // The case list expects this single changed byte to be reported as a checksum problem.
    badChecksum[0x28] = 10;
    QByteArray badAddress = rulesImage;
    badAddress[0x48] = 0x10;
    QByteArray badCount = rulesImage;
    badCount[0x51] = 0x02; // 513 uplink entries
    QByteArray strayEntry = rulesImage;
    strayEntry[0x400 + 12 + 3] = 1; // an entry after the one in use
    // Each case pairs one damaged image with one intact image. `rulesImage + '\0'` appends one
    // byte, so the size is 8193.
    const Case cases[] = {
        {"checksum", badChecksum, rulesImage, "checksum"},
        {"short parameter image", parameterImage.left(2047), rulesImage, "2047 bytes"},
        {"long rules image", parameterImage, rulesImage + '\0', "8193 bytes"},
        {"table address", parameterImage, badAddress, "Uplink table address"},
        {"count", parameterImage, badCount, "Uplink count 513"},
        {"stray entry", parameterImage, strayEntry, "after its 1 entries in use"},
    };
    for (const Case& c : cases) {
        // A fresh directory per case, written through TempDir, so inspect reads only this pair.
        TempDir dir;
        const CliResult result = runCli({"inspect", dir.write("bank1.bin", c.parameterImage),
                                         dir.write("bank2.bin", c.rulesImage)});
        // Malformed content gives exit 1 and a report on stdout, not the exit 2 used for
        // unreadable paths.
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_TRUE(result.out.contains(c.problem)) << c.name << "\n" << result.out.toStdString();
    }
    // A path that does not exist is an unreadable input: exit 2.
    EXPECT_EQ(runCli({"inspect", project.file("nothing")}).exitCode, 2);
}

// An image file is read only when it has the image's size: a FIFO, a device or a folder is
// refused with its name, without blocking; a file of another size is judged by its size.
TEST_F(CliBuild, InspectReadsRegularImageFilesOfTheirSizesOnly) {
    writeProject();
    ASSERT_EQ(runCli({"build", project.folder()}).exitCode, 0);
    const QString parameterImage = project.bin("bank1.bin");
    const QString rulesImage = project.bin("bank2.bin");
    TempDir dir;
    // Each non-regular entry is tried in both positions, as the parameter image and as the rules
    // image, beside the valid other image.
    for (const vaduvizu::test::NotRegularFile& entry :
         vaduvizu::test::notRegularFiles(dir, "bank.bin"))
        for (const QStringList& args : {QStringList{"inspect", entry.path, rulesImage},
                                        QStringList{"inspect", parameterImage, entry.path}}) {
            const CliResult result = runCli(args);
            EXPECT_EQ(result.exitCode, 2) << entry.kind;
            EXPECT_TRUE(result.err.contains(entry.path))
                << entry.kind << ": " << result.err.toStdString();
        }
    // A sparse file of 1 << 26 = 67108864 bytes takes no real disk space. It is refused by its
    // size with exit 1, and the message carries both sizes.
    const QString huge = vaduvizu::test::sparseFile(dir, "huge.bin", qint64(1) << 26);
    const CliResult result = runCli({"inspect", parameterImage, huge});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.contains("The rules image holds 67108864 bytes instead of 8192."))
        << result.out.toStdString();
}

#ifdef Q_OS_UNIX
// Something that is not a regular file in place of a project file is an error naming it, in
// check and in build, never the defaults: good images stay as they are.
namespace {

// The four non-regular kinds the parameterised suite puts at a project file's path.
enum class NotAFile { Folder, Fifo, LinkToNothing, DeviceNode };

struct NotAFileCase {
    const char* name;
    const char* file;
    NotAFile kind;
};

// Parameterised over NotAFileCase; the instantiation below supplies each file with each kind.
class CliNotAFile : public testing::TestWithParam<NotAFileCase> {};

} // namespace

TEST_P(CliNotAFile, IsAnErrorInCheckAndBuild) {
    const NotAFileCase& c = GetParam();
    TestProject project;
    // The images hold text that is not a valid image; the test only checks that they are byte for
    // byte unchanged afterwards.
    project.writeFile("bin/bank1.bin", "good parameter image");
    project.writeFile("bin/bank2.bin", "good rules image");
    const QString path = project.file(c.file);
    switch (c.kind) {
    case NotAFile::Folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case NotAFile::Fifo:
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case NotAFile::LinkToNothing:
        // `gone.xml` is never created, so the link points at nothing.
        ASSERT_TRUE(QFile::link(project.file("gone.xml"), path));
        break;
    case NotAFile::DeviceNode:
        // A node of our own, like the null device; never a link to a system node.
        if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here";
        break;
    }
    // Both commands must stop with exit 2, name the path in native separators, and print nothing
    // on stdout.
    for (const char* command : {"check", "build"}) {
        const CliResult result = runCli({command, project.folder()});
        EXPECT_EQ(result.exitCode, 2) << command << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QDir::toNativeSeparators(path)))
            << command << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << command << ": " << result.out.toStdString();
    }
    EXPECT_EQ(TempDir::read(project.bin("bank1.bin")), "good parameter image");
    EXPECT_EQ(TempDir::read(project.bin("bank2.bin")), "good rules image");
}

// The lambda turns each case's name into the test name suffix; names must be unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    ProjectFiles, CliNotAFile,
    testing::Values(NotAFileCase{"ParameterFolder", "ParGen.xml", NotAFile::Folder},
                    NotAFileCase{"ParameterFifo", "ParGen.xml", NotAFile::Fifo},
                    NotAFileCase{"ParameterLinkToNothing", "ParGen.xml", NotAFile::LinkToNothing},
                    NotAFileCase{"ParameterDevice", "ParGen.xml", NotAFile::DeviceNode},
                    NotAFileCase{"RulesFolder", "LoRaWAN_SetAccess.xml", NotAFile::Folder},
                    NotAFileCase{"RulesFifo", "LoRaWAN_SetAccess.xml", NotAFile::Fifo},
                    NotAFileCase{"RulesLinkToNothing", "LoRaWAN_SetAccess.xml",
                                 NotAFile::LinkToNothing},
                    NotAFileCase{"RulesDevice", "LoRaWAN_SetAccess.xml", NotAFile::DeviceNode}),
    [](const testing::TestParamInfo<NotAFileCase>& param) { return param.param.name; });
#endif
