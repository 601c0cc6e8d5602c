/*
 * Tests the folder set-up with temporary folders. setUpFolders derives and creates MASTER,
 * PROJECTS and LANGUAGE from a cleaned application path or from a FolderLayout.
 * resolveActiveProject accepts a remembered name only as a direct subfolder of PROJECTS.
 * chooseFolders picks a portable or a per-user data folder through an injectable writability
 * check. isWritableFolder is tried in a forked child against a real read-only bind mount.
 */
#include "app/AppFolders.h"
#include "common/Paths.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <ostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

class SetUpFolders : public testing::TestWithParam<const char*> {};

// However the executable's folder is spelled, the paths are clean and the folders exist.
TEST_P(SetUpFolders, CreatesTheThreeFoldersBelowTheApplicationFolder) {
    TempDir dir;
    // The cleaned temporary path is the expected form, so every spelling in the parameter list
    // must normalise to it.
    const QString app = QDir::cleanPath(dir.path());
    AppState state;
    setUpFolders(state, dir.path() + GetParam());

    EXPECT_EQ(state.applicationFolder, app);
    EXPECT_EQ(state.masterFolder, app + "/MASTER");
    EXPECT_EQ(state.projectsFolder, app + "/PROJECTS");
    EXPECT_EQ(state.languageFolder, app + "/LANGUAGE");
    for (const QString& folder : {state.masterFolder, state.projectsFolder, state.languageFolder})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"LANGUAGE", "MASTER", "PROJECTS"}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, SetUpFolders, testing::Values("", "/", "/./", "/x/.."));

TEST(SetUpFoldersExisting, KeepsWhatIsThereAndIgnoresAFolderThatCannotBeMade) {
    TempDir dir;
    dir.write("MASTER/firmware.bin", "fw");
    // A plain file named PROJECTS blocks that folder; setUpFolders must neither throw nor replace
    // it, and must still make LANGUAGE.
    dir.write("PROJECTS", "a file where the folder should be");
    AppState state;
    EXPECT_NO_THROW(setUpFolders(state, dir.path()));
    EXPECT_EQ(TempDir::read(dir.file("MASTER/firmware.bin")), "fw");
    EXPECT_TRUE(QFileInfo(dir.file("PROJECTS")).isFile());
    EXPECT_TRUE(QFileInfo(dir.file("LANGUAGE")).isDir());
}

TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(joinPath("/a/b", "c"), "/a/b/c");
    // Joining onto the root must not double the slash.
    EXPECT_EQ(joinPath("/", "c"), "/c");
}

struct ResolveCase {
    const char* name;
    QString activeName;
    bool expectActive;
};
// Gives gtest the case name instead of a byte dump when a parameterised case fails.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

// PROJECTS holds the folders "Plant" and "a/b" and the file "notes.txt".
const ResolveCase ResolveCases[] = {
    {"NoProject", "", false},         {"FolderExists", "Plant", true},
    {"FolderDeleted", "Gone", false}, {"NameOfAFile", "notes.txt", false},
    {"Parent", "..", false},          {"Self", ".", false},
    {"NestedPath", "a/b", false},     {"BackslashPath", "a\\b", false},
};

class ResolveActiveProject : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveActiveProject, ActiveOnlyWhenTheProjectFolderExists) {
    TempDir dir;
    AppState state;
    setUpFolders(state, dir.path());
    QDir().mkpath(state.projectsFolder + "/Plant");
    QDir().mkpath(state.projectsFolder + "/a/b");
    dir.write("PROJECTS/notes.txt", "");

    state.activeProjectName = GetParam().activeName;
    // A stale folder is set first, so the test sees it cleared whenever the name does not resolve.
    state.activeProjectFolder = "/stale";
    resolveActiveProject(state);

    // The name is kept either way, so it is written back at close.
    EXPECT_EQ(state.activeProjectName, GetParam().activeName);
    // Only "Plant" resolves. "a/b" exists on disk yet is refused as nested, and ".", "..", the
    // file and the backslash name are refused as well.
    EXPECT_EQ(state.activeProjectFolder, GetParam().expectActive
                                             ? state.projectsFolder + "/" + GetParam().activeName
                                             : QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveActiveProject, testing::ValuesIn(ResolveCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(ResolveActiveProjectAgain, ProjectComesBackWhenItsFolderReappears) {
    TempDir dir;
    AppState state;
    setUpFolders(state, dir.path());
    state.activeProjectName = "Plant";
    // The first call finds no folder but keeps the name, so the call after mkdir activates the
    // project.
    resolveActiveProject(state);
    EXPECT_FALSE(state.hasActiveProject());
    QDir().mkdir(state.projectsFolder + "/Plant");
    resolveActiveProject(state);
    EXPECT_EQ(state.activeProjectFolder, state.projectsFolder + "/Plant");
}

// Injected into chooseFolders in place of a real check, so each case fixes the writability answer.
bool writableForTest(const QString&) {
    return true;
}
bool unwritableForTest(const QString&) {
    return false;
}

struct LayoutCase {
    const char* name;
    const char* shippedLanguages; // a LANGUAGE folder made before the choice, or nullptr
    bool programFolderWritable;
    bool dataInProgramFolder;
    const char* expectShipped; // relative to the temporary folder
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// The programs lie in <tmp>/usr/lib/vaduvizu, the per-user folder is <tmp>/home/data.
const LayoutCase LayoutCases[] = {
    {"PortableFolder", "usr/lib/vaduvizu/LANGUAGE", true, true, "usr/lib/vaduvizu/LANGUAGE"},
    {"ReadOnlyPortableFolder", "usr/lib/vaduvizu/LANGUAGE", false, false,
     "usr/lib/vaduvizu/LANGUAGE"},
    {"PackageForAUser", "usr/share/vaduvizu/LANGUAGE", false, false, "usr/share/vaduvizu/LANGUAGE"},
    // Not even root writes its projects into the system's program folder.
    {"PackageForRoot", "usr/share/vaduvizu/LANGUAGE", true, false, "usr/share/vaduvizu/LANGUAGE"},
    {"FirstStartInAnEmptyFolder", nullptr, true, true, "usr/lib/vaduvizu/LANGUAGE"},
    {"EmptyReadOnlyFolder", nullptr, false, false, "usr/lib/vaduvizu/LANGUAGE"},
};

class ChooseFolders : public testing::TestWithParam<LayoutCase> {};

TEST_P(ChooseFolders, DataStayBesideTheProgramsOnlyInAWritablePortableFolder) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    const QString root = QDir::cleanPath(dir.path());
    QDir().mkpath(root + "/usr/lib/vaduvizu");
    // Cases with nullptr have no LANGUAGE folder anywhere, yet shippedLanguageFolder is still
    // expected beside the programs.
    if (c.shippedLanguages)
        QDir().mkpath(root + "/" + c.shippedLanguages);

    const FolderLayout folders =
        chooseFolders(root + "/usr/lib/vaduvizu/", root + "/home/data",
                      c.programFolderWritable ? writableForTest : unwritableForTest);

    EXPECT_EQ(folders.programFolder, root + "/usr/lib/vaduvizu");
    // Per the table, the data folder stays beside the programs only when the check says writable
    // and no usr/share LANGUAGE folder exists; otherwise it is the per-user folder.
    EXPECT_EQ(folders.dataFolder,
              c.dataInProgramFolder ? root + "/usr/lib/vaduvizu" : root + "/home/data");
    // The table expects the usr/share LANGUAGE folder whenever it exists, and otherwise the one
    // beside the programs.
    EXPECT_EQ(folders.shippedLanguageFolder, root + "/" + c.expectShipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseFolders, testing::ValuesIn(LayoutCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(SetUpFoldersPerUser, MakesThePerUserFolderAndKeepsTheProgramsAndShippedLanguagesApart) {
    TempDir dir;
    FolderLayout folders;
    folders.programFolder = dir.file("programs");
    folders.dataFolder = dir.file("home/.local/share/vaduvizu");
    folders.shippedLanguageFolder = dir.file("share/LANGUAGE");
    AppState state;
    // With a FolderLayout, the data folder becomes the application folder and receives all three
    // folders, while the program folder is only recorded and never created.
    setUpFolders(state, folders);

    EXPECT_EQ(state.applicationFolder, folders.dataFolder);
    EXPECT_EQ(state.projectsFolder, folders.dataFolder + "/PROJECTS");
    EXPECT_EQ(state.languageFolder, folders.dataFolder + "/LANGUAGE");
    EXPECT_EQ(state.programFolder, folders.programFolder);
    EXPECT_EQ(state.shippedLanguageFolder, folders.shippedLanguageFolder);
    EXPECT_EQ(QDir(folders.dataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"LANGUAGE", "MASTER", "PROJECTS"}));
    EXPECT_FALSE(QFileInfo::exists(folders.programFolder)) << "nothing is made beside the programs";
}

// Tests run as root, whom permission bits do not stop: a read-only mount does. The check runs
// in a child process with a mount namespace of its own; skipped where none can be made.
TEST(IsWritableFolder, SaysNoForAReadOnlyMountEvenToRoot) {
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    EXPECT_TRUE(isWritableFolder(dir.path()));
    EXPECT_FALSE(isWritableFolder(dir.file("absent")));

    // The namespace and mounts live in a forked child, so they vanish with it and never touch the
    // test process or other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 0 read-only and seen so, 1 seen as writable, 77 no read-only mount possible here.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        // Mount propagation is made private first, so the bind mount and its read-only remount
        // stay in this namespace; the folder is then bound onto itself and remounted read-only.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                  nullptr) != 0)
            _exit(77);
        // Confirms that the mount really refuses writes with EROFS; if access succeeds or fails
        // for another reason, the case cannot be checked and is skipped.
        if (::access(folder.constData(), W_OK) == 0 || errno != EROFS)
            _exit(77);
        const bool writable = isWritableFolder(QString::fromLocal8Bit(folder));
        const FolderLayout folders =
            chooseFolders(QString::fromLocal8Bit(folder), QStringLiteral("/per-user"));
        _exit(writable || folders.dataFolder != QStringLiteral("/per-user") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no read-only mount can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only folder was taken as writable";
}

} // namespace
