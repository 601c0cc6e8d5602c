/*
 * Reads one language file and prints each lint finding as "path:line: message", with exit codes
 * that tell findings and read errors apart.
 */
#include "cli/Commands.h"
#include "common/FileError.h"
#include "texts/LanguageFileFormat.h"
#include "texts/LanguageLint.h"

namespace vaduvizu::cli {

namespace {

int runLintLanguage(const QStringList& args, Io& io) {
    // An argument starting with "-" is refused, so a mistyped option is not opened as a file.
    if (args.size() != 1 || args.first().isEmpty() || args.first().startsWith(u'-'))
        throw UsageError{QStringLiteral("expects exactly one language file")};
    const QString& path = args.first();
    QByteArray bytes;
    try {
        bytes = readLanguageFileBytes(path);
    } catch (const FileError& error) {
        io.err << error.message() << "\n";
        return ExitError;
    }
    // Each finding is printed as it is found, none kept.
    bool found = false;
    // found records whether the callback ran at least once; the exit code rests on it alone.
    forEachLintFinding(bytes, [&](const LintFinding& finding) {
        io.out << path << ":" << finding.line << ": " << finding.message << "\n";
        found = true;
    });
    return found ? ExitFindings : ExitOk;
}

} // namespace

// The help text lists the cases the lint reports and the line prefixes it treats as comments.
extern const Command LintLanguageCommand{
    "lint-language", "FILE",
    "list, with line numbers, each line of a language file that the configurator ignores\n"
    "      (and why) or reads differently from how it looks: STR12=Hilfe sets entry 1, a later\n"
    "      line for the same entry, text after a closing \"\u00B6\", UTF-8 lines in a file that\n"
    "      is read as Windows-1252. Blank lines and lines starting with \";\", \"#\", \"//\",\n"
    "      \"/#/\" or \"[\" are taken as comments and not listed. Exits 0 when there is nothing\n"
    "      to report, 1 otherwise, 2 when the file cannot be read",
    runLintLanguage};

} // namespace vaduvizu::cli
