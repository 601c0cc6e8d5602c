#include "cli/Commands.h"

#include "common/FileError.h"
#include "image/ImageCompiler.h"
#include "parameters/ParGenCheck.h"
#include "parameters/ParGenForm.h"
#include "rules/Project.h"
#include "rules/RulesEditorModel.h"
#include "texts/TextTable.h"
#include "update/UpdateCommand.h"

#include <QDir>
#include <QFileInfo>

namespace vaduvizu::cli {

namespace {

// Judges a project as the communication parameters dialog and then the rules editor would on
// OK: the first failing check's message on stdout, exactly as its message box shows it. Then
// what the build would refuse: its payload check (exit 1, its message on stdout) and a
// refused compilation (exit 2, the build's message on stderr); nothing is written.
int runCheck(const QStringList& args, Io& io) {
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects one PROJECT_DIR")};
    const QString folder = args.first();
    if (!QFileInfo(folder).isDir()) {
        io.err << "vaduvizu-cli check: \"" << QDir::toNativeSeparators(folder)
               << "\" is no project folder\n";
        return ExitError;
    }
    // Each file is read once, when the first dialog or check needs it.
    const Project project(folder);
    const QString& rulesFilePath = project.files().rulesFile;
    const TextTable texts; // the English texts

    try {
        const ParGenForm form = parGenFormFrom(project.parameters());
        RulesEditorModel rules = openRulesEditor(project);
        if (rules.payloadSizeNotSet())
            io.err << texts[TextPayloadSizeNotSet] << "\n";
        loadRulesIntoEditor(rules, project);
        const auto notShown = [&](int count, const char* list) {
            if (count > 0)
                io.err << "vaduvizu-cli check: " << count << " " << list << " rules of \""
                       << QDir::toNativeSeparators(rulesFilePath)
                       << "\" lie beyond the editor's last row; they are not checked\n";
        };
        notShown(rules.rulesFile.uplinkRulesNotShown, "uplink");
        notShown(rules.rulesFile.downlinkRulesNotShown, "downlink");

        std::optional<QString> failure = checkParameterForm(form, texts);
        if (!failure)
            failure = checkRules(rules, texts);
        if (failure) {
            io.out << *failure << "\n";
            return ExitFindings;
        }
        // Then everything the build would refuse, so that a project check passes builds.
        if (!Check_Config_LoraWAN(project)) {
            io.out << defaultText(TextPayloadCheckFailed) << "\n";
            return ExitFindings;
        }
        image::ImageCompiler compiler;
        compiler.Build_Images(project); // a refusal is an ImageBuildError: exit 2 below
        return ExitOk;
    } catch (const FileError& error) {
        io.err << "vaduvizu-cli check: " << error.message() << "\n";
        return ExitError;
    }
}

} // namespace

extern const Command CheckCommand{
    "check", "PROJECT_DIR",
    "check the communication parameters and the LoRaWAN access rules of a project as their\n"
    "      dialogs do on OK; prints the first failing message (exit 1); then reports what the\n"
    "      build would refuse (its payload check: exit 1; a refused compilation: exit 2)",
    &runCheck};

} // namespace vaduvizu::cli
