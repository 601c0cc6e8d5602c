// A project folder received from someone else may hold links: every writer of a project file
// refuses a link that leads outside the project folder, names it, and writes nothing.
#include "common/FileError.h"
#include "image/ImageCompiler.h"
#include "image/TestProject.h"
#include "parameters/ParameterFile.h"
#include "rules/RulesFile.h"
#include "support/CliRun.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

using namespace vaduvizu;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;
using vaduvizu::test::TestProject;

namespace {

// Selects which writer a case runs: the parameter file, the rules file, both images through
// ImageCompiler, or the build command through runCli.
enum class Writer { Parameters, Rules, Images, CliBuild };

// name becomes the test's name; the entry at link is replaced by a symbolic link to target, which
// may not exist.
struct LinkCase {
    const char* name;
    const char* link;   // inside the project
    const char* target; // relative to the outside folder
    Writer writer;
};

// Every entry below folder with its content, to see that nothing changed.
std::map<QString, QByteArray> contents(const QString& folder) {
    std::map<QString, QByteArray> all;
    // Hidden and System take in hidden entries and, on Unix, dangling links. A link to a file is
    // read through to its target, while folders and dangling links map to "<entry>", so for those
    // only their presence is compared.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all[path] = QFileInfo(path).isFile() ? TempDir::read(path) : QByteArray("<entry>");
    }
    return all;
}

class ProjectLinks : public testing::TestWithParam<LinkCase> {
protected:
    ProjectLinks() {
        // These are outside files that a followed link would overwrite, plus old images in bin
        // whose bytes must survive a refused write.
        outside.write("victim.txt", "precious");
        outside.write("victims/bank1.bin", "precious 1");
        outside.write("victims/bank2.bin", "precious 2");
        project.writeFile("bin/bank1.bin", "old parameter image");
        project.writeFile("bin/bank2.bin", "old rules image");
    }

    // Runs the writer; the message it gives, or an empty one when it wrote.
    QString write(Writer writer) const {
        try {
            // A FileError from any writer ends it, and its message is returned.
            switch (writer) {
            case Writer::Parameters:
                writeParameterFile(project.file("ParGen.xml"), ParameterTexts{});
                break;
            case Writer::Rules:
                writeRulesFile(project.file("LoRaWAN_SetAccess.xml"), GridTable(), GridTable());
                break;
            case Writer::Images: {
                image::ImageCompiler compiler;
                compiler.Build_Images(project.folder());
                compiler.Write_Images();
                break;
            }
            case Writer::CliBuild: {
                const auto result = runCli({"build", project.folder()});
                // The tool must exit with 2 when it gives error text and with 0 when it gives
                // none.
                EXPECT_EQ(result.exitCode, result.err.isEmpty() ? 0 : 2);
                return result.err;
            }
            }
        } catch (const FileError& error) {
            return error.message();
        }
        return {};
    }

    TempDir outside;
    TestProject project;
};

} // namespace

TEST_P(ProjectLinks, LeadingOutsideAreRefusedAndNothingIsWritten) {
    const LinkCase& c = GetParam();
    const QString link = project.file(c.link);
    // The link path may hold a file or, for bin, a folder. QFile::remove leaves folders in place,
    // so a folder is removed recursively before the link takes its place.
    QFile::remove(link);
    if (QFileInfo(link).isDir())
        QDir(link).removeRecursively();
    // The target may not exist yet, as with new.xml, which gives a dangling link that a writer
    // could create a file through.
    ASSERT_TRUE(QFile::link(outside.file(c.target), link));
    const auto outsideBefore = contents(outside.path());
    const auto projectBefore = contents(project.folder());

    const QString message = write(c.writer);
    // The message must name the link with the platform's separators and say why it was refused.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(link))) << message.toStdString();
    EXPECT_TRUE(message.contains("outside the project folder")) << message.toStdString();
    // Both snapshots must match, so a refusal that still wrote, created or removed an entry on
    // either side fails.
    EXPECT_EQ(contents(outside.path()), outsideBefore);
    EXPECT_EQ(contents(project.folder()), projectBefore);
}

// The last argument turns each case's name field into the test name.
INSTANTIATE_TEST_SUITE_P(
    Writers, ProjectLinks,
    testing::Values(
        LinkCase{"ParameterFileToAFile", "ParGen.xml", "victim.txt", Writer::Parameters},
        LinkCase{"ParameterFileToNothing", "ParGen.xml", "new.xml", Writer::Parameters},
        LinkCase{"RulesFileToAFile", "LoRaWAN_SetAccess.xml", "victim.txt", Writer::Rules},
        LinkCase{"BinFolder", "bin", "victims", Writer::Images},
        LinkCase{"ParameterImage", "bin/bank1.bin", "victim.txt", Writer::Images},
        LinkCase{"RulesImageToNothing", "bin/bank2.bin", "new.bin", Writer::Images},
        LinkCase{"BinFolderThroughTheCli", "bin", "victims", Writer::CliBuild}),
    [](const testing::TestParamInfo<LinkCase>& param) { return param.param.name; });

TEST(ProjectLinksInside, AreFollowedToTheirTarget) {
    TestProject project;
    project.writeFile("kept/ParGen.xml", "old");
    // The relative target is resolved from the link's folder, so the link stays inside the project
    // and may be written through.
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/ParGen.xml"), project.file("ParGen.xml")));
    writeParameterFile(project.file("ParGen.xml"), ParameterTexts{});
    // The link itself stays a link, and the write replaces "old" in kept/ParGen.xml.
    EXPECT_TRUE(QFileInfo(project.file("ParGen.xml")).isSymLink());
    EXPECT_TRUE(TempDir::read(project.file("kept/ParGen.xml")).startsWith("<Par_Gen>"));
}
