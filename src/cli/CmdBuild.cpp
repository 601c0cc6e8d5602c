/*
 * Implements the command-line build: it checks the folder, runs the update command answering the
 * defaults question itself, maps each outcome to an exit code and message, and on success reports
 * both image paths with their sizes.
 */
#include "cli/Commands.h"

#include "image/ImageCompiler.h"
#include "projects/ProjectStore.h"
#include "texts/TextTable.h"
#include "update/UpdateCommand.h"

#include <QDir>
#include <QFileInfo>

namespace vaduvizu::cli {

namespace {

// The update command without the update dialog: payload check, build, both image files.
int runBuild(const QStringList& args, Io& io) {
    // More or fewer arguments throw a UsageError instead of returning a code.
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects exactly one project folder")};
    const QString folder = args.first();
    // A missing folder ends with ExitError before anything is compiled.
    if (!QFileInfo(folder).isDir()) {
        io.err << "vaduvizu-cli build: the project folder \"" << QDir::toNativeSeparators(folder)
               << "\" does not exist\n";
        return ExitError;
    }
    image::ImageCompiler compiler;
    // No one to ask here: a project without a parameter file is built from the defaults.
    const UpdateDeviceResult result =
        runUpdateCommand(compiler, folder, WithoutParameterFile::BuildFromDefaults);
    // A failed payload check is a finding, exit 1; any other refusal is an error.
    switch (result.outcome) {
    case UpdateDeviceResult::Outcome::PayloadCheckFailed:
        io.err << defaultText(TextPayloadCheckFailed) << "\n";
        return ExitFindings;
    case UpdateDeviceResult::Outcome::ParametersNeverSet: // only when asking
    case UpdateDeviceResult::Outcome::Failed:
        io.err << "vaduvizu-cli build: " << result.message << "\n";
        return ExitError;
    case UpdateDeviceResult::Outcome::ImagesWritten:
        break;
    }
    // The printed paths come from the folder, while the sizes are those of the images still held
    // by compiler.
    const ProjectFiles files = projectFilesIn(folder);
    io.out << "Wrote " << QDir::toNativeSeparators(files.parameterImage) << " ("
           << compiler.parameterImage().size() << " bytes) and "
           << QDir::toNativeSeparators(files.rulesImage) << " (" << compiler.rulesImage().size()
           << " bytes)\n";
    return ExitOk;
}

} // namespace

// Registers the command with its name, argument and help text.
extern const Command BuildCommand{
    "build", "PROJECT_DIR",
    "check the payload, then compile the project into bin/bank1.bin and bin/bank2.bin", &runBuild};

} // namespace vaduvizu::cli
