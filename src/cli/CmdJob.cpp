#include "cli/Commands.h"

#include "common/FileError.h"
#include "projects/DeviceAccessFile.h"
#include "update/UpdateJobFile.h"

#include <QDir>

#include <algorithm>
#include <map>

namespace vaduvizu::cli {

namespace {

// Options given as "--name VALUE" pairs; every one of names is required, nothing else allowed.
std::map<QString, QString> namedValues(const QStringList& args, const QStringList& names) {
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString name = args[i];
        if (!names.contains(name))
            throw UsageError{QStringLiteral("unknown argument \"%1\"").arg(name)};
        if (i + 1 == args.size())
            throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
        if (!values.emplace(name, args[i + 1]).second)
            throw UsageError{QStringLiteral("%1 is given twice").arg(name)};
    }
    for (const QString& name : names)
        if (!values.contains(name))
            throw UsageError{QStringLiteral("%1 is missing").arg(name)};
    return values;
}

// A dotted IPv4 address of four decimal parts of one to three digits, each 0 to 255; leading
// zeros are allowed ("192.168.002.205"), blanks and other characters are not.
bool isDottedIpv4(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value <= 255;
    });
}

// Writes the update job file exactly as the update dialog does.
int runJob(const QStringList& args, Io& io) {
    const auto values =
        namedValues(args, {"--app-folder", "--project", "--ip", "--option", "--read-back"});
    const QString optionText = values.at("--option");
    const QString readBackText = values.at("--read-back");
    bool isNumber = false;
    const std::optional<UpdateOption> option = updateOptionAt(optionText.toInt(&isNumber));
    if (!isNumber || !option || optionText.size() != 1)
        throw UsageError{QStringLiteral("--option must be 0, 1 or 2")};
    if (readBackText != u"0" && readBackText != u"1")
        throw UsageError{QStringLiteral("--read-back must be 0 or 1")};
    // The address goes into the job file exactly as typed, so only an address is taken.
    if (!isDottedIpv4(values.at("--ip")))
        throw UsageError{
            QStringLiteral("--ip must be a dotted IPv4 address of four decimal parts 0 to 255")};

    UpdateJob job;
    job.applicationFolder = values.at("--app-folder");
    job.masterFolder = QDir(job.applicationFolder).filePath(QStringLiteral("MASTER"));
    job.projectFolder = values.at("--project");
    job.deviceAddress = values.at("--ip");
    job.option = *option;
    job.readBack = readBackText == u"1";
    try {
        job.deviceKey = readDeviceAccess(job.projectFolder);
        const QString path = writeUpdateJobFile(job);
        io.out << "Wrote " << QDir::toNativeSeparators(path) << "\n";
        return ExitOk;
    } catch (const FileError& error) {
        io.err << "vaduvizu-cli job: " << error.message() << "\n";
        return ExitError;
    }
}

} // namespace

extern const Command JobCommand{
    "job", "--app-folder DIR --project PROJECT_DIR --ip ADDRESS --option 0|1|2 --read-back 0|1",
    "write DIR/Ethernet_Update.xml as the update dialog does\n"
    "      (option 0 firmware + configuration, 1 firmware, 2 configuration; with the project's\n"
    "      device key, if it has one, a new file is readable by its owner only)",
    &runJob};

} // namespace vaduvizu::cli
