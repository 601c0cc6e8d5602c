/*
 * Entry point of the command-line tool. main sets up UTF-8 streams on stdout and stderr. run
 * passes the first argument to the matching Command from the Commands table, with the rest as its
 * arguments. checkOutputWritten then turns a failed write to stdout into ExitError. A UsageError
 * thrown by a command becomes its message plus the usage text on stderr. The usage lists commands
 * in the order of Commands.
 */
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QIODevice>

namespace vaduvizu::cli {

// Each command lives in its own file.
extern const Command TextsCommand;
extern const Command LintLanguageCommand;
extern const Command CheckCommand;
extern const Command BuildCommand;
extern const Command JobCommand;
extern const Command InspectCommand;
extern const Command ExportCommand;
extern const Command DeviceKeyCommand;
extern const Command ReviewCommand;
extern const Command FleetCommand;

// Listed by address: the commands are defined in other files.
static const Command* const Commands[] = {
    &TextsCommand,   &LintLanguageCommand, &CheckCommand,  &BuildCommand,     &JobCommand,
    &InspectCommand, &ReviewCommand,       &ExportCommand, &DeviceKeyCommand, &FleetCommand,
};

static void printUsage(QTextStream& stream) {
    stream << "Usage: vaduvizu-cli COMMAND [ARGUMENTS]\n       vaduvizu-cli --help\n\nCommands:\n";
    for (const Command* command : Commands)
        stream << "  " << command->name << (command->usage[0] ? " " : "") << command->usage
               << "\n      " << command->summary << "\n";
    stream.flush();
}

static int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    if (arguments.isEmpty()) {
        printUsage(err);
        return ExitError;
    }
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printUsage(out);
        return ExitOk;
    }
    // Commands are matched by exact name; the first match runs and no other is tried.
    for (const Command* command : Commands) {
        if (name != QLatin1String(command->name))
            continue;
        Io io{out, err};
        try {
            const int code = command->run(arguments.mid(1), io);
            out.flush();
            err.flush();
            return code;
        } catch (const UsageError& error) {
            // out is flushed before the error goes to err, so anything the command already wrote
            // comes first.
            out.flush();
            err << "vaduvizu-cli " << name << ": " << error.message << "\n\n";
            printUsage(err);
            return ExitError;
        }
    }
    err << "vaduvizu-cli: unknown command \"" << name << "\"\n\n";
    printUsage(err);
    return ExitError;
}

// Output that never reached its destination (a full disk, a closed pipe) fails the command,
// whatever it returned: a caller must not take a truncated output for a complete one.
static int checkOutputWritten(int code, const QString& name, QTextStream& out, QTextStream& err) {
    out.flush();
    if (out.status() == QTextStream::Ok)
        return code;
    // name is the first argument, empty when there was none; in that case the message starts with
    // vaduvizu-cli alone.
    err << "vaduvizu-cli" << (name.isEmpty() ? QString() : u' ' + name)
        << ": the output could not be written completely: " << out.device()->errorString() << "\n";
    err.flush();
    return ExitError;
}

} // namespace vaduvizu::cli

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    // mid(1) drops the program name, so run sees the command name first.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const int code = vaduvizu::cli::run(arguments, out, err);
    return vaduvizu::cli::checkOutputWritten(code, arguments.value(0), out, err);
}
