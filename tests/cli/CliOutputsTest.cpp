#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

constexpr char FullDevice[] = "/dev/full";

// One folder for every command: an application folder with a project "Plant" that builds, a
// project "TooLong" whose check finds something, and a language file with findings.
class CliOutputs : public testing::Test {
protected:
    void SetUp() override {
        dir.write("PROJECTS/Plant/ParGen.xml",
                  "<Par_Gen><LoRa_Payload_Size>51</LoRa_Payload_Size></Par_Gen>");
        QDir().mkpath(project() + "/bin");
        dir.write("PROJECTS/TooLong/ParGen.xml",
                  "<Par_Gen><LoRa_Payload_Size>51</LoRa_Payload_Size></Par_Gen>");
        dir.write("PROJECTS/TooLong/LoRaWAN_SetAccess.xml",
                  "<LoRaWAN_Set_Access><LoRaWAN_Uplink><Rule Enable=\"Y\" StartByte=\"0\" "
                  "NumByte=\"50\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>");
        dir.write("Broken.lng", "STR12=Hilfe\r\n");
    }
    QString project() const { return dir.file("PROJECTS/Plant"); }

    // Each command with arguments that make it print something on standard output; build comes
    // before inspect, which reads what build wrote.
    std::vector<QStringList> commands() const {
        return {
            {"--help"},
            {"texts", "--json"},
            {"texts", "--language-file", dir.file("Broken.lng"), "--json"},
            {"lint-language", dir.file("Broken.lng")},
            {"check", dir.file("PROJECTS/TooLong")},
            {"build", project()},
            {"inspect", project()},
            {"job", "--app-folder", dir.path(), "--project", project(), "--ip", "10.0.0.7",
             "--option", "0", "--read-back", "1"},
        };
    }

    TempDir dir;
};

TEST_F(CliOutputs, EveryCommandFailsWhenItsOutputCannotBeWritten) {
    if (!QFileInfo(FullDevice).isWritable())
        GTEST_SKIP() << "no " << FullDevice << " here";
    for (const QStringList& args : commands()) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The command prints something and ends as usual when its output arrives.
        const CliResult written = runCli(args);
        ASSERT_FALSE(written.out.isEmpty());
        EXPECT_NE(written.exitCode, 2) << written.err.toStdString();

        const CliResult lost = runCli(args, FullDevice);
        EXPECT_EQ(lost.exitCode, 2);
        EXPECT_TRUE(lost.err.contains(QStringLiteral("vaduvizu-cli %1: the output could not be "
                                                     "written completely: ")
                                          .arg(args.first())))
            << lost.err.toStdString();
        EXPECT_TRUE(lost.err.contains(QLatin1String("No space left on device")))
            << lost.err.toStdString();
    }
}

// A file its user made read-only (the owner's write permission cleared) stays as it is, for
// whoever runs the command: tests run as root, whom the permission does not stop by itself.
struct ReadOnlyCase {
    const char* name;
    const char* file; // inside the application folder
    const char* command;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class CliReadOnlyOutput : public CliOutputs, public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(CliReadOnlyOutput, IsNotWrittenAndTheCommandSaysSo) {
    const ReadOnlyCase& c = GetParam();
    const QString path = dir.write(c.file, "kept by its user");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    QStringList args;
    for (const QStringList& command : commands())
        if (command.first() == QLatin1String(c.command))
            args = command;

    const CliResult result = runCli(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              QStringLiteral("vaduvizu-cli %1: Cannot write \"%2\": the file is "
                             "read-only. Nothing was written.\n")
                  .arg(c.command, QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath())));
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_EQ(TempDir::read(path), "kept by its user");
    EXPECT_FALSE(QFileInfo(path).permissions().testFlag(QFileDevice::WriteOwner));
    // Nor the other image of the pair: the two are written together or not at all.
    if (QLatin1String(c.command) == QLatin1String("build"))
        for (const char* image : {"bank1.bin", "bank2.bin"}) {
            const QFileInfo other(project() + "/bin/" + image);
            if (other != QFileInfo(path)) {
                EXPECT_FALSE(other.exists()) << image;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliReadOnlyOutput,
    testing::Values(ReadOnlyCase{"ParameterImage", "PROJECTS/Plant/bin/bank1.bin", "build"},
                    ReadOnlyCase{"RulesImage", "PROJECTS/Plant/bin/bank2.bin", "build"},
                    ReadOnlyCase{"UpdateJob", "Ethernet_Update.xml", "job"}),
    [](const testing::TestParamInfo<ReadOnlyCase>& test) { return std::string(test.param.name); });

} // namespace
