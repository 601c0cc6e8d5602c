/*
 * Builds the registration file that a network server imports, in one of the named export formats,
 * and sends it to stdout or to the --output file. The project's Registration.xml values can be
 * overridden one at a time from the command line, for this run only. exportDevice returns either
 * the bytes or a refusal. A refusal ends the command with ExitFindings and no output. A FileError
 * from reading the project or saving the file ends it with ExitError.
 */
#include "cli/Commands.h"

#include "common/FileError.h"
#include "common/SafeSave.h"
#include "image/NetworkServerExport.h"
#include "parameters/RegistrationFile.h"
#include "rules/Project.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <utility>

namespace vaduvizu::cli {

namespace {

// The options that set or override a value of the registration file for this export only.
constexpr std::array<std::pair<const char*, RegistrationElement>, 6> RegistrationOptions{{
    {"--dev-eui", RegistrationElement::DevEUI},
    {"--device-id", RegistrationElement::Device_ID},
    {"--name", RegistrationElement::Name},
    {"--mac-version", RegistrationElement::MAC_Version},
    {"--regional-parameters", RegistrationElement::Regional_Parameters},
    {"--frequency-plan", RegistrationElement::Frequency_Plan},
}};

// The registration file a network server imports, on stdout or into --output. A project whose
// keys or identifiers do not fit its activation method is refused with exit 1 and nothing is
// written.
int runExport(const QStringList& args, Io& io) {
    QString folder;
    QString formatName;
    QString output;
    Registration overrides;
    // Each argument that starts with "--" takes the next argument as its value, whatever that
    // value looks like; any other argument is the project folder, and only one is accepted.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!folder.isEmpty())
                throw UsageError{QStringLiteral("expects exactly one project folder")};
            folder = arg;
            continue;
        }
        // This is checked before ++i, so an option at the end of the line is reported by its own
        // name.
        if (i + 1 >= args.size())
            throw UsageError{QStringLiteral("%1 needs a value").arg(arg)};
        const QString value = args[++i];
        if (arg == QLatin1String("--format")) {
            formatName = value;
        } else if (arg == QLatin1String("--output")) {
            output = value;
        } else {
            // The loop does not stop at the first match, but each option name appears in the table
            // only once, so at most one element is set.
            bool known = false;
            for (const auto& [name, element] : RegistrationOptions) {
                if (arg == QLatin1String(name)) {
                    // A repeated option is not refused: the last value wins, as it does for
                    // --format and --output.
                    overrides[element] = value;
                    known = true;
                }
            }
            if (!known)
                throw UsageError{QStringLiteral("unknown option %1").arg(arg)};
        }
    }
    if (folder.isEmpty())
        throw UsageError{QStringLiteral("expects a project folder")};
    // Without --format, formatName stays empty and goes through the same lookup; any name that is
    // not known gets the usage error listing the valid names.
    const std::optional<image::ExportFormat> format = image::exportFormatNamed(formatName);
    if (!format)
        throw UsageError{QStringLiteral("--format takes one of %1")
                             .arg(image::exportFormatNames().join(QStringLiteral(", ")))};
    if (!QFileInfo(folder).isDir()) {
        io.err << "vaduvizu-cli export: \"" << QDir::toNativeSeparators(folder)
               << "\" is no project folder\n";
        return ExitError;
    }

    const Project project(folder);
    try {
        Registration registration = project.registration();
        // Only the slots that the options set replace the project's values, e.g. --name X changes
        // Name and keeps every other registration value.
        for (std::size_t i = 0; i < registration.values.size(); ++i)
            if (overrides.values[i])
                registration.values[i] = overrides.values[i];
        const image::ExportResult result = image::exportDevice(project, registration, *format);
        // A refused project writes nothing to stdout or to --output.
        if (result.refusal) {
            io.err << "vaduvizu-cli export: " << image::refusalMessage(*result.refusal, TextTable())
                   << "\n";
            return ExitFindings;
        }
        if (output.isEmpty()) {
            // The exported bytes are decoded as UTF-8 to go through the text stream.
            io.out << QString::fromUtf8(result.bytes);
            return ExitOk;
        }
        // The file holds keys: a new one is its owner's alone.
        saveFile(output, result.bytes, FileAccess::OwnerOnly);
        return ExitOk;
    } catch (const FileError& error) {
        // This covers errors from reading the project's registration and from saving the output
        // file.
        io.err << "vaduvizu-cli export: " << error.message() << "\n";
        return ExitError;
    }
}

} // namespace

extern const Command ExportCommand{
    "export",
    "PROJECT_DIR --format tts-json|tts-csv|chirpstack [--output FILE] [--dev-eui EUI]\n"
    "      [--device-id ID] [--name NAME] [--mac-version 1.0.3] [--regional-parameters 1.0.3-A]\n"
    "      [--frequency-plan PLAN]",
    "write the files a network server imports to register the device (The Things Stack's\n"
    "      end-device JSON or CSV, ChirpStack's REST request bodies), from the project and its\n"
    "      Registration.xml; the options override the registration values; a project whose keys\n"
    "      or identifiers are missing or malformed is refused (exit 1)",
    &runExport};

} // namespace vaduvizu::cli
