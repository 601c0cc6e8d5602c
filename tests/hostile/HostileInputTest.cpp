// Hostile input for every reader and every command that reads a file: truncated, malformed,
// huge or strange files, and entries that are no files at all. Each input is placed where a
// reader expects a file; each command must end within its bounds with the expected exit code
// and a message naming the file, and must change nothing but the files it is there to write.

#include "app/SettingsFile.h"
#include "common/AppState.h"
#include "common/FileError.h"
#include "common/FileLimits.h"
#include "grid/GridTable.h"
#include "parameters/ParameterFile.h"
#include "rules/RulesFile.h"
#include "support/NotRegularFiles.h"
#include "support/TempDir.h"
#include "texts/LanguageFile.h"
#include "texts/LanguageFileFormat.h"
#include "texts/TextTable.h"
#include "transfer/UpdateJobReader.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>

namespace vaduvizu::test {
namespace {

// This is the data folder given to the test build. It holds projects/valid and hostile.
const QString Data = QStringLiteral(VADUVIZU_TEST_DATA);

// Where an input is placed.
enum class Role { Parameters, Rules, Language, ParameterImage, RulesImage, BinFolder };

// The exit codes of the commands that read the role's file: check, inspect and build for the
// project's files, texts and lint-language for a language file.
inline constexpr int Ok = 0, Findings = 1, Refused = 2;

// exits has three entries for project roles and two for the language role, matched by index to the
// commands list. When make is empty, the input is copied from tests/data/hostile.
struct Row {
    QString input; // file under tests/data/hostile, or a generated name
    Role role;
    std::vector<int> exits; // check, inspect, build; or texts, lint-language
    std::function<void(const QString& path)> make = {}; // places a generated input at path
};

// --- Generated inputs: too large to keep in the repository. ---

void writeBytes(const QString& path, const QByteArray& bytes) {
    // ASSERT in a void function only ends this function, and the failure is recorded for the test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// This reads one file of the valid project, the base for the generated inputs and the outside
// copies.
QByteArray validFile(const char* name) {
    return TempDir::read(Data + QStringLiteral("/projects/valid/") + QLatin1String(name));
}

// The content is made only when the row is placed, so large inputs exist only while their row
// runs.
std::function<void(const QString&)> bytes(std::function<QByteArray()> content) {
    return [content](const QString& path) { writeBytes(path, content()); };
}

// resize extends the empty file to size without writing its bytes here. The snapshot later skips
// hashing files over 1 MiB, so such a file is never read back.
std::function<void(const QString&)> sparse(qint64 size) {
    return [size](const QString& path) {
        writeBytes(path, {});
        ASSERT_TRUE(QFile::resize(path, size));
    };
}

// One of the entries of notRegularFiles, moved to path.
std::function<void(const QString&)> notRegular(int kind) {
    // The static folder keeps its entries for the whole test run. The growing counter gives every
    // call a fresh name, so entries from earlier rows never collide.
    return [kind](const QString& path) {
        static TempDir others;
        static int made = 0;
        const std::vector<NotRegularFile> entries =
            notRegularFiles(others, QString::number(++made));
        // notRegularFiles may return fewer entries, for example when no device node can be made. A
        // kind beyond the list fails here instead of indexing out of range.
        ASSERT_LT(kind, int(entries.size())) << "no device node can be made here";
        // Whatever sits at path, a file or an empty folder, is cleared first so that rename can
        // put the entry there.
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_EQ(::rename(QFile::encodeName(entries[kind].path).constData(),
                           QFile::encodeName(path).constData()),
                  0)
            << path.toStdString();
    };
}
// These are positions in the vector notRegularFiles returns, and notRegular relies on that order.
constexpr int Folder = 0, Fifo = 1, Device = 2, DanglingLink = 3;

// A link to a copy of the valid file, in a folder outside the project.
std::function<void(const QString&)> linkOut(const char* validName) {
    // The outside folder lives for the whole run. Each call rewrites the copy and replaces the
    // project file with a symbolic link to it.
    return [validName](const QString& path) {
        static TempDir outside;
        const QString target = outside.write(QLatin1String(validName), validFile(validName));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
    };
}

// A link in place of the bin folder to a folder outside the project that holds images.
void binLinkOut(const QString& path) {
    // The caller has already removed the project's bin folder, so the link can take its place. The
    // images are 2048 and 8192 bytes.
    static TempDir outside;
    outside.write(QStringLiteral("bin/bank1.bin"), QByteArray(2048, '1'));
    outside.write(QStringLiteral("bin/bank2.bin"), QByteArray(8192, '2'));
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("bin")), path));
}

// This makes 100000 open and 100000 close tags, about 700000 bytes, to test how deeply a reader
// nests.
QByteArray deepNesting() {
    constexpr int Depth = 100000;
    return "<Par_Gen>" + QByteArray("<a>").repeated(Depth) + QByteArray("</a>").repeated(Depth) +
           "</Par_Gen>";
}

// If the element text is not found, replace leaves the valid file unchanged.
QByteArray tenMegabyteText() {
    QByteArray xml = validFile("ParGen.xml");
    return xml.replace("<LoRa_Device_Address>26011BDA<",
                       "<LoRa_Device_Address>" + QByteArray(10'000'000, 'D') + '<');
}

// This makes 100000 uplink rules and an empty downlink list, which the table below expects check
// and build to refuse.
QByteArray manyRules() {
    QByteArray xml = "<LoRaWAN_Set_Access><LoRaWAN_Uplink>";
    const QByteArray rule = R"(<row Enable="Y" StartByte="10" NumByte="4" OnChange="Y" OnCMD="N" )"
                            R"(OnTimer="N" Time="60" FPort="2" Mnemonic="m"/>)";
    xml += rule.repeated(100000);
    return xml + "</LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>";
}

// A single entry with a 10000000-character text, followed by one ordinary entry.
QByteArray tenMegabyteLanguageText() {
    return "STR1=" + QByteArray(10'000'000, 'x') + "\nSTR2=Step 1\n";
}

// Lines are added until the text reaches 10000000 bytes. The index repeats every 7000 lines, so i
// = 7000 writes STR0 again.
QByteArray tenMegabyteLanguageLines() {
    QByteArray lines;
    for (int i = 0; lines.size() < 10'000'000; ++i)
        lines += "STR" + QByteArray::number(i % 7000) + "=Text " + QByteArray::number(i) + '\n';
    return lines;
}

// --- The table. ---

// Project rows: check, inspect, build. Language rows: texts, lint-language.
std::vector<Row> rows() {
    // One byte over the limit, so these rows test the first size that must be refused.
    const qint64 overXml = MaxXmlFileSize + 1;
    return {
        // Any project XML file, as the parameter file and as the rules file.
        {"xml-truncated.xml", Role::Parameters, {Refused, Ok, Refused}},
        {"xml-truncated.xml", Role::Rules, {Refused, Ok, Refused}},
        {"xml-empty.xml", Role::Parameters, {Refused, Ok, Refused}},
        {"xml-empty.xml", Role::Rules, {Refused, Ok, Refused}},
        {"xml-blank.xml", Role::Parameters, {Refused, Ok, Refused}},
        {"xml-wrong-root.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"xml-wrong-root.xml", Role::Rules, {Refused, Ok, Refused}},
        {"xml-two-roots.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"xml-unclosed-comment.xml", Role::Rules, {Refused, Ok, Refused}},
        {"xml-nul-byte.xml", Role::Parameters, {Refused, Ok, Refused}},
        {"xml-binary.xml", Role::Rules, {Refused, Ok, Refused}},
        {"xml-utf16-odd-length.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"xml-entity-expansion.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"xml-external-entity.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"xml-deep-nesting", Role::Parameters, {Findings, Ok, Findings}, bytes(deepNesting)},
        {"xml-deep-nesting", Role::Rules, {Refused, Ok, Refused}, bytes(deepNesting)},
        {"xml-over-the-limit", Role::Parameters, {Refused, Ok, Refused}, sparse(overXml)},
        {"xml-over-the-limit", Role::Rules, {Refused, Ok, Refused}, sparse(overXml)},
        {"folder", Role::Parameters, {Refused, Ok, Refused}, notRegular(Folder)},
        {"fifo", Role::Parameters, {Refused, Ok, Refused}, notRegular(Fifo)},
        {"device", Role::Parameters, {Refused, Ok, Refused}, notRegular(Device)},
        {"dangling-link", Role::Parameters, {Refused, Ok, Refused}, notRegular(DanglingLink)},
        {"folder", Role::Rules, {Refused, Ok, Refused}, notRegular(Folder)},
        {"fifo", Role::Rules, {Refused, Ok, Refused}, notRegular(Fifo)},
        {"dangling-link", Role::Rules, {Refused, Ok, Refused}, notRegular(DanglingLink)},
        {"link-out-of-the-project", Role::Parameters, {Ok, Ok, Ok}, linkOut("ParGen.xml")},
        {"link-out-of-the-project", Role::Rules, {Ok, Ok, Ok}, linkOut("LoRaWAN_SetAccess.xml")},
        // The parameter file.
        {"pargen-declaration-before-root.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"pargen-comment-before-root.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"pargen-doctype-before-root.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"pargen-utf8-bom.xml", Role::Parameters, {Ok, Ok, Ok}},
        {"pargen-invalid-utf8.xml", Role::Parameters, {Findings, Ok, Ok}},
        {"pargen-text-10mb", Role::Parameters, {Refused, Ok, Refused}, bytes(tenMegabyteText)},
        {"pargen-port-beyond-64-bits.xml", Role::Parameters, {Findings, Ok, Ok}},
        {"pargen-port-minus-zero.xml", Role::Parameters, {Ok, Ok, Ok}},
        {"pargen-port-plus-five.xml", Role::Parameters, {Ok, Ok, Ok}},
        {"pargen-port-hex.xml", Role::Parameters, {Findings, Ok, Ok}},
        {"pargen-address-beyond-64-bits.xml", Role::Parameters, {Findings, Ok, Ok}},
        {"pargen-payload-beyond-64-bits.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"pargen-payload-minus-zero.xml", Role::Parameters, {Findings, Ok, Findings}},
        {"pargen-key-1000-digits.xml", Role::Parameters, {Refused, Ok, Refused}},
        {"pargen-control-characters.xml", Role::Parameters, {Findings, Ok, Ok}},
        // The rules file.
        {"rules-no-lists.xml", Role::Rules, {Refused, Ok, Refused}},
        {"rules-100000-rules", Role::Rules, {Refused, Ok, Refused}, bytes(manyRules)},
        {"rules-start-byte-beyond-64-bits.xml", Role::Rules, {Findings, Ok, Ok}},
        {"rules-minus-zero.xml", Role::Rules, {Ok, Ok, Ok}},
        {"rules-plus-five.xml", Role::Rules, {Ok, Ok, Ok}},
        {"rules-hex.xml", Role::Rules, {Ok, Ok, Ok}},
        {"rules-fport-beyond-64-bits.xml", Role::Rules, {Ok, Ok, Ok}},
        {"rules-invalid-utf8.xml", Role::Rules, {Ok, Ok, Ok}},
        // The images.
        {"bank-one-byte.bin", Role::ParameterImage, {Ok, Findings, Ok}},
        {"bank-ones.bin", Role::RulesImage, {Ok, Findings, Ok}},
        {"bank-sparse-1gib", Role::RulesImage, {Ok, Findings, Ok}, sparse(qint64(1) << 30)},
        {"folder", Role::ParameterImage, {Ok, Refused, Refused}, notRegular(Folder)},
        {"fifo", Role::RulesImage, {Ok, Refused, Refused}, notRegular(Fifo)},
        {"device", Role::ParameterImage, {Ok, Refused, Refused}, notRegular(Device)},
        {"dangling-link", Role::RulesImage, {Ok, Refused, Refused}, notRegular(DanglingLink)},
        {"link-out-of-the-project", Role::BinFolder, {Ok, Findings, Refused}, binLinkOut},
        // Language files.
        {"lang-empty.lng", Role::Language, {Ok, Ok}},
        {"lang-nul-bytes.lng", Role::Language, {Ok, Findings}},
        {"lang-invalid-utf8.lng", Role::Language, {Ok, Ok}},
        {"lang-utf16-odd-length.lng", Role::Language, {Ok, Ok}},
        {"lang-utf16-be.lng", Role::Language, {Ok, Ok}},
        {"lang-index-beyond-64-bits.lng", Role::Language, {Ok, Findings}},
        {"lang-odd-numbers.lng", Role::Language, {Ok, Findings}},
        {"lang-markup.lng", Role::Language, {Ok, Ok}},
        {"lang-text-10mb", Role::Language, {Ok, Findings}, bytes(tenMegabyteLanguageText)},
        {"lang-lines-10mb", Role::Language, {Ok, Findings}, bytes(tenMegabyteLanguageLines)},
        {"lang-over-the-limit",
         Role::Language,
         {Refused, Refused},
         sparse(MaxLanguageFileSize + 1)},
        {"folder", Role::Language, {Refused, Refused}, notRegular(Folder)},
        {"fifo", Role::Language, {Refused, Refused}, notRegular(Fifo)},
        {"device", Role::Language, {Refused, Refused}, notRegular(Device)},
        {"dangling-link", Role::Language, {Refused, Refused}, notRegular(DanglingLink)},
    };
}

// These paths are relative to the project folder, except for the language file, which the test
// places beside the project.
QString roleName(Role role) {
    switch (role) {
    case Role::Parameters:
        return QStringLiteral("ParGen.xml");
    case Role::Rules:
        return QStringLiteral("LoRaWAN_SetAccess.xml");
    case Role::Language:
        return QStringLiteral("Hostile.lng");
    case Role::ParameterImage:
        return QStringLiteral("bin/bank1.bin");
    case Role::RulesImage:
        return QStringLiteral("bin/bank2.bin");
    case Role::BinFolder:
        return QStringLiteral("bin");
    }
    return {};
}

// --- Runs under bounds, and what changed. ---

struct BoundedRun {
    // finished stays false when the run hit the time bound. The other fields then keep their
    // defaults.
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Each command gets 30 seconds.
constexpr int TimeBoundMs = 30000;
// 2 to the 30th bytes, one gibibyte of address space.
constexpr rlim_t MemoryBound = rlim_t(1) << 30;

// Runs the command-line tool with at most TimeBoundMs and a gigabyte of memory. Under
// AddressSanitizer, whose shadow memory takes terabytes of address space, the bound is its
// own resident-memory limit instead.
BoundedRun runBounded(const QStringList& args) {
    // The environment is copied from this process, so the tool sees the same settings, plus the
    // memory option.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
    // The limit is appended to any existing sanitizer options, with a colon between them.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") +
                           QStringLiteral("hard_rss_limit_mb=1024"));
#else
    // The modifier runs in the child before the tool starts, so only the tool gets the
    // address-space limit.
    process.setChildProcessModifier([] {
        const rlimit memory{MemoryBound, MemoryBound};
        ::setrlimit(RLIMIT_AS, &memory);
    });
#endif
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VADUVIZU_CLI), args);
    BoundedRun run;
    // A timeout leaves run.finished false. The caller then stops with the time-bound message.
    run.finished = process.waitForFinished(TimeBoundMs);
    // The process is killed and given 5 more seconds to end, so that no child outlives the row.
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // A run ended by a signal counts as crashed, whatever exitCode reports.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Every entry below root: its type, and for a file its size and a hash of its bytes (larger
// files by size and modification time, so that a sparse gigabyte is not read).
std::map<QString, QByteArray> snapshot(const QString& root) {
    // Hidden and system entries are included, so any file a command creates is seen.
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes a link itself, not its target, so a dangling link is recorded too. An
        // entry that cannot be read is skipped.
        struct stat entry {};
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
            continue;
        // The mode and size come first, so a change of type or length shows even when nothing else
        // is recorded.
        QByteArray state =
            QByteArray::number(entry.st_mode) + ' ' + QByteArray::number(qint64(entry.st_size));
        if (S_ISLNK(entry.st_mode)) {
            state += ' ' + QFile::encodeName(QFileInfo(path).symLinkTarget());
        } else if (S_ISREG(entry.st_mode) && entry.st_size <= 1024 * 1024) {
            state +=
                ' ' +
                QCryptographicHash::hash(TempDir::read(path), QCryptographicHash::Sha256).toHex();
        } else if (S_ISREG(entry.st_mode)) {
            // Larger files are compared by modification time, down to nanoseconds.
            state += ' ' + QByteArray::number(qint64(entry.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qint64(entry.st_mtim.tv_nsec));
        }
        // The key is relative to root, so two snapshots of the same folder can be compared entry
        // by entry.
        entries[path.mid(root.size() + 1)] = state;
    }
    return entries;
}

// Paths that vanished or changed state are listed first, then new ones. Each path appears at most
// once.
QStringList changes(const std::map<QString, QByteArray>& before,
                    const std::map<QString, QByteArray>& after) {
    QStringList changed;
    for (const auto& [path, state] : before)
        if (!after.count(path) || after.at(path) != state)
            changed << path;
    for (const auto& [path, state] : after)
        if (!before.count(path))
            changed << path;
    return changed;
}

// --- The readers in this process. ---

// Calls read; a refusal must name the file.
void expectNamedRefusalOrSuccess(const char* reader, const QString& path,
                                 const std::function<void()>& read) {
    // Only FileError is caught. Any other exception escapes and fails the test.
    try {
        read();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(path)))
            << reader << ": " << error.message().toStdString();
    }
}

// Parameter and rules inputs are given to every XML reader, so each reader also meets the other
// role's files.
void readInProcess(Role role, const QString& path) {
    switch (role) {
    case Role::Parameters:
    case Role::Rules: {
        expectNamedRefusalOrSuccess("parameter file", path, [&] { readParameterFile(path); });
        expectNamedRefusalOrSuccess("rules file", path, [&] { readRulesFileTexts(path); });
        // 257 rows give the header row plus the 256 record rows of a rules table.
        GridTable uplink(257, UplinkColumn::Count), downlink(257, DownlinkColumn::Count);
        expectNamedRefusalOrSuccess("rules editor", path,
                                    [&] { readRulesFile(path, uplink, downlink); });
        // The settings reader falls back to its defaults; the job reader refuses with a message.
        AppState state;
        // No result is checked here. The call must only return.
        readSettings(state, path);
        // No input in this table is expected to form an update plan, and the error must name the
        // file.
        const UpdateJobReading job = readUpdateJob(path);
        EXPECT_FALSE(job.plan);
        EXPECT_TRUE(job.error.contains(QDir::toNativeSeparators(path))) << job.error.toStdString();
        break;
    }
    case Role::Language: {
        expectNamedRefusalOrSuccess("language file", path, [&] { readLanguageFile(path); });
        // The reader's result is not checked. It must only finish without failing.
        TextTable table;
        Read_Lng_File(table, path);
        break;
    }
    case Role::ParameterImage:
    case Role::RulesImage:
    case Role::BinFolder:
        break; // read by inspect only
    }
}

// --- The test. ---

class HostileInput : public testing::Test {
protected:
    // The valid project with its images built, copied for each row.
    static void SetUpTestSuite() {
        // The valid project is built once for the whole suite. Each row then copies its sources
        // and images instead of building again.
        s_built = new TempDir;
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            s_built->write(QStringLiteral("project/") + name, validFile(name));
        QDir().mkpath(s_built->file("project/bin"));
        // If this build fails, the suite stops, because every row starts from its images.
        const BoundedRun built = runBounded({"build", s_built->file("project")});
        ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete s_built;
        s_built = nullptr;
    }

    // All four files are copied, the images included, so inspect and build see a complete project.
    static QString placeProject(const TempDir& dir) {
        for (const QString name :
             {"ParGen.xml", "LoRaWAN_SetAccess.xml", "bin/bank1.bin", "bin/bank2.bin"})
            dir.write("project/" + name, TempDir::read(s_built->file("project/" + name)));
        return dir.file(QStringLiteral("project"));
    }

    // This is owned by the suite, created in SetUpTestSuite and deleted in TearDownTestSuite.
    static TempDir* s_built;
};
TempDir* HostileInput::s_built = nullptr;

// Each row gets a new folder with the project, so no input can affect a later row.
TEST_F(HostileInput, EveryReaderAndCommandEndsWithTheExpectedOutcome) {
    for (const Row& row : rows()) {
        const TempDir dir;
        const QString project = placeProject(dir);
        // A language file lies outside the project folder. Every other role's entry lies inside
        // it.
        const QString target = row.role == Role::Language ? dir.file(roleName(row.role))
                                                          : project + u'/' + roleName(row.role);
        // The bin folder must be gone before binLinkOut puts its link at that path.
        if (row.role == Role::BinFolder) {
            ASSERT_TRUE(QDir(target).removeRecursively());
        }
        if (row.make) {
            row.make(target);
        } else {
            // The valid file is removed first, because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(Data + QStringLiteral("/hostile/") + row.input, target))
                << row.input.toStdString();
        }
        const std::string what =
            row.input.toStdString() + " as " + roleName(row.role).toStdString();

        // The second list holds the paths a command may change. Only build may rewrite the two
        // images.
        std::vector<std::pair<QStringList, QStringList>> commands; // arguments, may change
        if (row.role == Role::Language) {
            commands = {{{"texts", "--language-file", target, "--json"}, {}},
                        {{"lint-language", target}, {}}};
        } else {
            commands = {{{"check", project}, {}},
                        {{"inspect", project}, {}},
                        {{"build", project}, {"project/bin/bank1.bin", "project/bin/bank2.bin"}}};
        }
        // A row whose exit list does not fit its commands stops the test here, before any index
        // goes out of range.
        ASSERT_EQ(row.exits.size(), commands.size()) << what;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto& [args, mayChange] = commands[i];
            // The snapshot covers the whole folder, including a language file beside the project.
            const auto before = snapshot(dir.path());
            const BoundedRun run = runBounded(args);
            const std::string command = what + ", " + args.first().toStdString();
            // A timeout or crash ends the test at once, since nothing after it could be checked.
            ASSERT_TRUE(run.finished) << command << ": no end within the time bound";
            ASSERT_FALSE(run.crashed) << command << ": crashed";
            EXPECT_EQ(run.exitCode, row.exits[i]) << command << ": " << run.err.toStdString();
            // A refusal names the file at fault.
            if (run.exitCode == Refused) {
                // Only the file name is checked, as the error may print the path in another form.
                EXPECT_TRUE(run.err.contains(QFileInfo(target).fileName()))
                    << command << ": " << run.err.toStdString();
            }
            // A parameter file that gives no values: the defaults apply, and their payload size
            // is not set up, which check reports and build refuses.
            if (row.role == Role::Parameters && row.exits == std::vector{Findings, Ok, Findings} &&
                i != 1) {
                // The second command, inspect, exits Ok and is not checked here.
                EXPECT_TRUE(run.out.contains("Max Payload Size not Set Up") ||
                            run.err.contains("Max Payload Size"))
                    << command << ": " << run.err.toStdString();
            }
            QStringList changed = changes(before, snapshot(dir.path()));
            // Images may differ only after a build that succeeded. Any change after a refusal or
            // after findings counts as a change.
            if (run.exitCode == Ok)
                for (const QString& path : mayChange)
                    changed.removeAll(path);
            EXPECT_TRUE(changed.isEmpty())
                << command << " changed " << changed.join(", ").toStdString();
        }
        // This runs after the commands, on the same file, so the in-process readers see exactly
        // what the tool saw.
        readInProcess(row.role, target);
    }
}

} // namespace
} // namespace vaduvizu::test
