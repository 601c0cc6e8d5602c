/*
 * Runs the command-line program through runCli and checks its exit code, standard output and
 * standard error for the texts and lint-language commands. With --json, texts is expected to print
 * a JSON array of TextTable::Size strings: the defaults, with any entries from a language file
 * laid over them. lint-language prints one finding per line, each prefixed by the file and line
 * number. Usage errors, including missing files, non-regular files and oversized files, must end
 * with exit code 2, a message on standard error and nothing on standard output.
 */
#include "common/FileLimits.h"
#include "support/CliRun.h"
#include "support/NotRegularFiles.h"
#include "support/TempDir.h"
#include "texts/TextTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vaduvizu {
namespace {

using test::CliResult;
using test::runCli;
using test::TempDir;

TEST(TextsCommandTest, PrintsTheDefaultsOverlaidByTheLanguageFile) {
    TempDir dir;
    // The content starts with a UTF-8 byte order mark and uses CR LF line ends. The key of the
    // first line and the value "Grüße" only match if both are stripped.
    const QString file =
        dir.write("Deutsch.lng", "\xEF\xBB\xBFSTR12 = Grüße\r\nSTR12=Eins\r\nSTR6299 = Ende\r\n");
    const CliResult result = runCli({"texts", "--language-file", file, "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray texts = document.array();
    // The array must hold every entry, and entry 6299 must lie inside it for the last overlay
    // check to hold.
    ASSERT_EQ(texts.size(), TextTable::Size);
    // Entry 12 keeps the first line's value. The second line, written without blanks around the
    // equals sign, is expected at entry 1 rather than 12.
    EXPECT_EQ(texts[12].toString(), "Grüße");
    EXPECT_EQ(texts[1].toString(), "Eins");
    EXPECT_EQ(texts[6299].toString(), "Ende");
    // Entry 13 is not in the file, so it must equal the built-in default.
    EXPECT_EQ(texts[13].toString(), defaultText(13));
}

TEST(TextsCommandTest, WithoutLanguageFilePrintsTheDefaults) {
    const CliResult result = runCli({"texts", "--json"});
    ASSERT_EQ(result.exitCode, 0);
    const QJsonArray texts = QJsonDocument::fromJson(result.out.toUtf8()).array();
    ASSERT_EQ(texts.size(), TextTable::Size);
    // Every entry is compared, not a sample, so any stray overlay shows up with its index.
    for (int i = 0; i < TextTable::Size; ++i)
        ASSERT_EQ(texts[i].toString(), defaultText(i)) << "entry " << i;
}

TEST(LintLanguageCommandTest, ListsFindingsWithTheirLineNumbers) {
    TempDir dir;
    // Only the third line, which has no blanks around the equals sign, is expected as a finding.
    // The comment line and the second line pass.
    const QString file = dir.write("Deutsch.lng", "; Deutsch\nSTR12 = Hilfe\nSTR13=Optionen\n");
    const CliResult result = runCli({"lint-language", file});
    // Findings make the command exit with 1, which is distinct from the usage error code 2.
    EXPECT_EQ(result.exitCode, 1);
    const QStringList lines = result.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 1) << result.out.toStdString();
    // Each finding starts with the path as given, a colon, the line number and a colon.
    EXPECT_TRUE(lines[0].startsWith(file + ":3: ")) << lines[0].toStdString();
}

// A bracketed header line such as "[Deutsch]" is accepted and produces no finding.
TEST(LintLanguageCommandTest, CleanFileExitsZeroQuietly) {
    TempDir dir;
    const CliResult result =
        runCli({"lint-language", dir.write("Deutsch.lng", "[Deutsch]\nSTR12 = Hilfe\n")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty());
}

// name becomes the generated test's name and its printed form, so each name must be unique and a
// valid identifier.
struct UsageCase {
    const char* name;
    QStringList arguments;
};

// Without this overload, gtest would print the struct as raw bytes in failure messages.
void PrintTo(const UsageCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class CliUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, ExitsTwoWithAMessageOnStandardError) {
    const CliResult result = runCli(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(result.err.isEmpty());
    EXPECT_TRUE(result.out.isEmpty());
}

// Each case is a wrong command line: a missing or unknown command or option, an option missing its
// value, or a file that does not exist. All must fail the same way.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, CliUsageTest,
    testing::Values(UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"translate"}},
                    UsageCase{"TextsWithoutJson", {"texts"}},
                    UsageCase{"TextsUnknownOption", {"texts", "--json", "--xml"}},
                    UsageCase{"TextsLanguageFileWithoutFile",
                              {"texts", "--json", "--language-file"}},
                    UsageCase{"TextsMissingLanguageFile",
                              {"texts", "--json", "--language-file", "/nonexistent/Deutsch.lng"}},
                    UsageCase{"LintWithoutFile", {"lint-language"}},
                    UsageCase{"LintTwoFiles", {"lint-language", "a.lng", "b.lng"}},
                    UsageCase{"LintMissingFile", {"lint-language", "/nonexistent/Deutsch.lng"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace vaduvizu

namespace vaduvizu {
namespace {

// Neither command blocks on a FIFO, reads a device or a file of any size; each names the file.
TEST(LanguageFileCommandsTest, RefuseWhatIsNoRegularFileOrTooLarge) {
    TempDir dir;
    // Each entry carries a kind, which is printed with failures, and a path. A sparse file one
    // byte over MaxLanguageFileSize is added as the oversize case.
    std::vector<test::NotRegularFile> entries = test::notRegularFiles(dir, "Deutsch.lng");
    entries.push_back({"too large", test::sparseFile(dir, "Large.lng", MaxLanguageFileSize + 1)});
    // Both commands are tried on every entry, so neither can skip the file checks.
    for (const test::NotRegularFile& entry : entries)
        for (const QStringList& args :
             {QStringList{"lint-language", entry.path},
              QStringList{"texts", "--language-file", entry.path, "--json"}}) {
            const CliResult result = runCli(args);
            EXPECT_EQ(result.exitCode, 2) << entry.kind << ": " << args.first().toStdString();
            EXPECT_TRUE(result.err.contains(entry.path))
                << entry.kind << ": " << result.err.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << entry.kind;
        }
}

} // namespace
} // namespace vaduvizu
