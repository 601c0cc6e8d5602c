/*
 * Tests for the project store. It creates a project folder holding only a bin folder and makes it
 * the active project, or refuses a bad name with a message number and leaves the disk and the
 * active project untouched. It also lists project folders, searches a list ignoring letter case,
 * preselects the active project in a list, and derives the project's file paths. ProjectsFixture
 * gives each test its own temporary application folder through setUpFolders. The tree helper takes
 * a snapshot of every entry, so a refused create can be shown to have changed nothing at all.
 */
#include "projects/ProjectStore.h"
#include "app/AppFolders.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <gtest/gtest.h>
#include <ostream>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// Every entry below folder, as paths relative to it, to see what an operation created.
QStringList tree(const QString& folder) {
    QStringList entries;
    // Hidden and system entries and every subfolder are included, so a stray file created anywhere
    // would show up in the snapshot.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // The iteration order depends on the file system, so the list is sorted before two snapshots
    // are compared.
    entries.sort();
    return entries;
}

class ProjectsFixture : public testing::Test {
protected:
    // The tests write under PROJECTS in the temporary folder and expect it to be
    // state.projectsFolder, as the check on the Existing folder further down relies on.
    ProjectsFixture() { setUpFolders(state, dir.path()); }
    TempDir dir;
    AppState state;
};

// ---- Creating a project ----

struct CreateCase {
    const char* name;
    QString projectName;
    // Every refused case expects 105, except an empty name (107) and the name of a folder that
    // already exists (106).
    int expected; // 0, or the message text
};
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

// Names are passed exactly as typed: KeptAsTyped expects the blanks kept in the folder name, Nul
// carries an embedded NUL character, and TooLong has 300 characters. Path separators, dot names,
// absolute paths and the name of an existing file are all refused with 105.
const CreateCase CreateCases[] = {
    {"Plain", "Plant 1", 0},
    {"KeptAsTyped", "  padded name  ", 0},
    {"NonAscii", "Anlage \u00dcberlauf \u65e5\u672c", 0},
    {"Empty", "", 107},
    {"FolderExists", "Existing", 106},
    {"NameOfAFile", "notes.txt", 105},
    {"Slash", "a/b", 105},
    {"SlashIntoExisting", "Existing/inner", 105},
    {"Backslash", "a\\b", 105},
    {"Parent", "..", 105},
    {"Self", ".", 105},
    {"EscapesUpward", "../escaped", 105},
    {"Absolute", "/tmp/escaped", 105},
    {"Nul", QString("cut") + QChar(0) + "off", 105},
    {"TooLong", QString(300, 'x'), 105},
};

class CreateProject : public ProjectsFixture, public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateProject, CreatesFolderWithBinOrReportsWhyNot) {
    const CreateCase& c = GetParam();
    // The Existing folder and notes.txt exist so that FolderExists and NameOfAFile collide with
    // them. Making Existing active lets a refusal be shown to keep it active.
    dir.write("PROJECTS/Existing/ParGen.xml", "<ParGen/>");
    dir.write("PROJECTS/notes.txt", "notes");
    setActiveProject(state, "Existing");
    // The snapshot is taken after the seeding, so only what createProject itself adds or removes
    // makes a difference.
    const QStringList before = tree(dir.path());

    EXPECT_EQ(createProject(state, c.projectName), c.expected);

    if (c.expected == 0) {
        // The expected folder is the projects folder plus the name as typed, so "  padded name  "
        // must keep its leading and trailing blanks.
        const QString folder = state.projectsFolder + "/" + c.projectName;
        EXPECT_EQ(state.activeProjectName, c.projectName);
        EXPECT_EQ(state.activeProjectFolder, folder);
        // A new project holds exactly one entry, bin, and no parameter or rules file yet.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"bin"});
        EXPECT_TRUE(QFileInfo(folder + "/bin").isDir());
        EXPECT_TRUE(listProjects(state.projectsFolder).contains(c.projectName));
    } else {
        // Nothing created or changed anywhere, and the previous project stays active.
        EXPECT_EQ(tree(dir.path()), before);
        EXPECT_EQ(TempDir::read(dir.file("PROJECTS/Existing/ParGen.xml")), "<ParGen/>");
        EXPECT_EQ(state.activeProjectName, "Existing");
        EXPECT_EQ(state.activeProjectFolder, state.projectsFolder + "/Existing");
    }
}

// Each case's name becomes the test name, which is why every name is made of letters only.
INSTANTIATE_TEST_SUITE_P(Names, CreateProject, testing::ValuesIn(CreateCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ProjectsFixture, CreateWithoutProjectsFolderIsRefused) {
    // Once the projects folder is removed, the create is refused with 105. It must neither
    // recreate the folder nor leave a project active.
    QDir(state.projectsFolder).removeRecursively();
    EXPECT_EQ(createProject(state, "Plant"), 105);
    EXPECT_FALSE(QFileInfo::exists(state.projectsFolder));
    EXPECT_FALSE(state.hasActiveProject());
}

// The second create returns 106 and must not touch the file written into the first project in the
// meantime.
TEST_F(ProjectsFixture, SecondCreateOfTheSameNameIsRefused) {
    ASSERT_EQ(createProject(state, "Plant"), 0);
    dir.write("PROJECTS/Plant/ParGen.xml", "data");
    EXPECT_EQ(createProject(state, "Plant"), 106);
    EXPECT_EQ(TempDir::read(dir.file("PROJECTS/Plant/ParGen.xml")), "data");
}

// ---- Listing, searching and preselecting ----

TEST_F(ProjectsFixture, ListsFoldersOnlyWithoutHiddenOnesInFileSystemOrder) {
    // Files, the hidden folder and the nested folder under Zeta are there to show that only
    // visible top-level folders are listed.
    for (const char* name : {"Zeta", "alpha", "Mid dle", "beta"})
        QDir().mkdir(state.projectsFolder + "/" + name);
    QDir().mkdir(state.projectsFolder + "/.hidden");
    dir.write("PROJECTS/file.xml", "");
    dir.write("PROJECTS/Zeta/inner/deep.xml", "");

    const QStringList listed = listProjects(state.projectsFolder);
    QStringList sorted = listed;
    sorted.sort();
    // QString sorts by code point, so upper-case names come first: "Mid dle", "Zeta", "alpha",
    // "beta".
    EXPECT_EQ(sorted, QStringList({"Mid dle", "Zeta", "alpha", "beta"}));

#ifdef Q_OS_UNIX
    // The order is the one the directory itself returns, not sorted.
    QStringList raw;
    // readdir gives the directory's own order. Filtering by the expected names drops ".", "..",
    // ".hidden" and file.xml. If opendir fails, raw stays empty and the comparison fails.
    if (DIR* d = opendir(QFile::encodeName(state.projectsFolder).constData())) {
        while (const dirent* entry = readdir(d)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (sorted.contains(name))
                raw << name;
        }
        closedir(d);
    }
    EXPECT_EQ(listed, raw);
#endif
}

TEST(ListProjects, MissingOrUnsetFolderGivesAnEmptyList) {
    TempDir dir;
    // The PROJECTS folder is never created here, so the first call sees a missing folder and the
    // second an unset one.
    EXPECT_TRUE(listProjects(dir.file("PROJECTS")).isEmpty());
    EXPECT_TRUE(listProjects(QString()).isEmpty());
}

struct SearchCase {
    QStringList names;
    QString name;
    int expected;
};

class SearchOpenConf : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchOpenConf, FindsTheFirstEntryIgnoringLetterCase) {
    EXPECT_EQ(Search_Open_Conf(GetParam().names, GetParam().name), GetParam().expected);
}

// Matching ignores letter case, also for non-ASCII letters such as Ä against ä, but it trims
// nothing. "Plant " and "Plan" give -1, and so do an empty name and an empty list. With {"x",
// "PLANT", "plant"} the first match wins, giving 1.
INSTANTIATE_TEST_SUITE_P(Cases, SearchOpenConf,
                         testing::Values(SearchCase{{"a", "Plant", "b"}, "Plant", 1},
                                         SearchCase{{"a", "Plant", "b"}, "pLANT", 1},
                                         SearchCase{{"x", "PLANT", "plant"}, "Plant", 1},
                                         SearchCase{{"\u00c4rger"}, "\u00e4RGER", 0},
                                         SearchCase{{"Plant"}, "Plan", -1},
                                         SearchCase{{"Plant"}, "Plant ", -1},
                                         SearchCase{{"Plant"}, "", -1},
                                         SearchCase{{}, "Plant", -1}));

struct PreselectCase {
    const char* name;
    QStringList names;
    QString active; // empty: no active project
    int expected;
};
void PrintTo(const PreselectCase& c, std::ostream* os) {
    *os << c.name;
}

// The active project is found ignoring letter case. When there is none or it is not listed, the
// first entry (0) is chosen. An empty list gives -1 either way.
const PreselectCase PreselectCases[] = {
    {"ActiveProject", {"a", "Plant", "b"}, "Plant", 1},
    {"ActiveInOtherLetterCase", {"a", "PLANT", "b"}, "plant", 1},
    {"NoActiveProject", {"a", "b"}, "", 0},
    {"ActiveNotListed", {"a", "b"}, "Gone", 0},
    {"EmptyList", {}, "Plant", -1},
    {"EmptyListNoProject", {}, "", -1},
};

class PreselectedProject : public testing::TestWithParam<PreselectCase> {};

TEST_P(PreselectedProject, SelectsTheActiveProjectElseTheFirst) {
    AppState state;
    // The path need not exist for these tests, because only the derived strings are compared.
    state.projectsFolder = "/app/PROJECTS";
    setActiveProject(state, GetParam().active);
    EXPECT_EQ(preselectedProject(GetParam().names, state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreselectedProject, testing::ValuesIn(PreselectCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- Active project and its files ----

TEST(ActiveProject, NameAndFolderChangeTogether) {
    AppState state;
    state.projectsFolder = "/app/PROJECTS";
    // The folder is the projects folder plus the name, and both project files sit directly in that
    // folder.
    setActiveProject(state, "Plant");
    EXPECT_EQ(state.activeProjectName, "Plant");
    EXPECT_EQ(state.activeProjectFolder, "/app/PROJECTS/Plant");
    const ProjectFiles files = projectFilePaths(state);
    EXPECT_EQ(files.parameterFile, "/app/PROJECTS/Plant/ParGen.xml");
    EXPECT_EQ(files.rulesFile, "/app/PROJECTS/Plant/LoRaWAN_SetAccess.xml");

    // An empty name clears the active project, and both file paths then come back empty.
    setActiveProject(state, "");
    EXPECT_TRUE(state.activeProjectName.isEmpty());
    EXPECT_FALSE(state.hasActiveProject());
    EXPECT_TRUE(projectFilePaths(state).parameterFile.isEmpty());
    EXPECT_TRUE(projectFilePaths(state).rulesFile.isEmpty());
}

} // namespace
