/*
 * Turns a FleetReport into its two files, indented JSON and CSV, and reads the JSON form back.
 * writeFleetReport hands both encodings to saveFilesTogether in one call, so the pair always comes
 * from the same report. parseFleetReport checks the format tag, then the version, then every
 * member of every device, and throws through notAReport at the first mismatch; a report it returns
 * has every DeviceRecord field set. The member helpers treat a missing member and a member of the
 * wrong JSON type as the same fault.
 */
#include "fleet/FleetReport.h"

#include "common/FileError.h"
#include "common/RegularFile.h"
#include "common/SafeSave.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace vaduvizu::fleet {

namespace {

// Limit passed to readRegularFile when loading report.json.
inline constexpr qint64 MaxReportBytes = 64 * 1024 * 1024;

// Every parse failure goes through here, so each message names the file in native separators and
// then the reason.
FileError notAReport(const QString& path, const QString& reason) {
    return FileError(QStringLiteral("\"%1\" is no fleet update report: %2")
                         .arg(QDir::toNativeSeparators(path), reason));
}

// A missing member yields an undefined QJsonValue, which fails isString just as a number or null
// does, so both cases share one message.
QString stringMember(const QJsonObject& object, const char* name, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString())
        throw notAReport(path, QStringLiteral("\"%1\" is missing or no text").arg(name));
    return value.toString();
}

double numberMember(const QJsonObject& object, const char* name, const QString& path, double max) {
    const QJsonValue value = object.value(QLatin1String(name));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || !(number >= 0) || number > max)
        throw notAReport(
            path, QStringLiteral("\"%1\" is missing or no number from 0 to %2").arg(name).arg(max));
    return number;
}

qint64 integerMember(const QJsonObject& object, const char* name, const QString& path, double max) {
    const double number = numberMember(object, name, path, max);
    if (number != static_cast<double>(static_cast<qint64>(number)))
        throw notAReport(path, QStringLiteral("\"%1\" is no whole number").arg(name));
    return static_cast<qint64>(number);
}

bool boolMember(const QJsonObject& object, const char* name, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isBool())
        throw notAReport(path, QStringLiteral("\"%1\" is missing or not true or false").arg(name));
    return value.toBool();
}

// A CSV field, quoted when it holds a separator, a quote or a line break. A semicolon counts
// as a separator too: a spreadsheet set to semicolons opens the file as well.
QString csvField(const QString& text) {
    // Fields without a separator, quote or line break are left bare. Otherwise inner quotes are
    // doubled and the whole field wrapped: a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u';') && !text.contains(u'"') &&
        !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// QString::number always uses a dot for the decimal point and fixed notation, so 1.5 becomes
// "1.500" on every machine.
QString secondsText(double seconds) {
    return QString::number(seconds, 'f', 3);
}

} // namespace

// QJsonObject keeps its keys sorted, so each device's members come out in alphabetical order, not
// the order listed here. Devices keep the order of report.devices.
QByteArray fleetReportJson(const FleetReport& report) {
    QJsonArray devices;
    for (const DeviceRecord& record : report.devices) {
        QJsonArray images;
        for (const ImageHash& image : record.images)
            images.append(QJsonObject{{"file", image.file}, {"sha256", image.sha256}});
        devices.append(QJsonObject{{"name", record.name},
                                   {"address", record.address},
                                   {"outcome", outcomeName(record.outcome)},
                                   {"exit_code", record.exitCode},
                                   {"message", record.message},
                                   {"bytes_written", record.bytesWritten},
                                   {"images", images},
                                   {"seconds", record.seconds},
                                   {"attempts", record.attempts},
                                   {"skipped", record.skipped}});
    }
    // format and version are the first things parseFleetReport checks, so a change to either makes
    // older readers refuse the file.
    const QJsonObject root{{"format", QLatin1String(FleetReportFormat)},
                           {"version", FleetReportVersion},
                           {"stopped", report.stopped},
                           {"devices", devices}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Lines end in CRLF, and the header's column order must match the fields list below.
QByteArray fleetReportCsv(const FleetReport& report) {
    QString text = QStringLiteral("device,address,outcome,exit_code,bytes_written,images,seconds,"
                                  "attempts,skipped,message\r\n");
    for (const DeviceRecord& record : report.devices) {
        QStringList images;
        for (const ImageHash& image : record.images)
            images << image.file + u'=' + image.sha256;
        // Numeric fields go unquoted because they hold only digits, a sign or a dot. The images
        // list is joined with "; ", so it gets quoted whenever it holds two or more images.
        const QStringList fields{csvField(record.name),
                                 csvField(record.address),
                                 csvField(outcomeName(record.outcome)),
                                 QString::number(record.exitCode),
                                 QString::number(record.bytesWritten),
                                 csvField(images.join(QStringLiteral("; "))),
                                 secondsText(record.seconds),
                                 QString::number(record.attempts),
                                 record.skipped ? QStringLiteral("yes") : QStringLiteral("no"),
                                 csvField(record.message)};
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// A device with a missing or wrongly typed member rejects the whole report; no partial report is
// returned.
FleetReport parseFleetReport(const QByteArray& bytes, const QString& path) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw notAReport(
            path, QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw notAReport(path, QStringLiteral("it holds no JSON object"));
    const QJsonObject root = document.object();
    // toString gives an empty string for a missing member, so a missing "format" fails here too.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(FleetReportFormat))
        throw notAReport(path, QStringLiteral("\"format\" is not \"%1\"").arg(FleetReportFormat));
    // The version must equal FleetReportVersion exactly: a newer file is refused, not read in
    // part.
    const qint64 version = integerMember(root, "version", path, 1e6);
    if (version != FleetReportVersion)
        throw notAReport(path,
                         QStringLiteral("version %1 is not known to this program (it knows %2)")
                             .arg(version)
                             .arg(FleetReportVersion));
    FleetReport report;
    report.stopped = boolMember(root, "stopped", path);
    const QJsonValue devices = root.value(QLatin1String("devices"));
    if (!devices.isArray())
        throw notAReport(path, QStringLiteral("\"devices\" is missing or no list"));
    // Devices are read in list order, keeping the plan order the writer used.
    for (const QJsonValue& entry : devices.toArray()) {
        if (!entry.isObject())
            throw notAReport(path, QStringLiteral("a device is no JSON object"));
        const QJsonObject object = entry.toObject();
        DeviceRecord record;
        record.name = stringMember(object, "name", path);
        record.address = stringMember(object, "address", path);
        // The outcome text must be one of the names in FleetUpdate.cpp's OutcomeNames table;
        // anything else is refused.
        const std::optional<DeviceOutcome> outcome =
            outcomeNamed(stringMember(object, "outcome", path));
        if (!outcome)
            throw notAReport(path,
                             QStringLiteral("the outcome of \"%1\" is not known").arg(record.name));
        record.outcome = *outcome;
        // Bounded to 0..255 so the cast to int cannot overflow.
        record.exitCode = static_cast<int>(integerMember(object, "exit_code", path, 255));
        record.message = stringMember(object, "message", path);
        // 1e15 is well inside qint64, so the later cast is exact.
        record.bytesWritten = integerMember(object, "bytes_written", path, 1e15);
        record.seconds = numberMember(object, "seconds", path, 1e9);
        // 1e9 fits in int, so the cast is safe.
        record.attempts = static_cast<int>(integerMember(object, "attempts", path, 1e9));
        record.skipped = boolMember(object, "skipped", path);
        const QJsonValue images = object.value(QLatin1String("images"));
        if (!images.isArray())
            throw notAReport(path,
                             QStringLiteral("the images of \"%1\" are missing").arg(record.name));
        for (const QJsonValue& image : images.toArray()) {
            if (!image.isObject())
                throw notAReport(
                    path, QStringLiteral("an image of \"%1\" is no JSON object").arg(record.name));
            record.images.push_back({stringMember(image.toObject(), "file", path),
                                     stringMember(image.toObject(), "sha256", path)});
        }
        report.devices.push_back(std::move(record));
    }
    return report;
}

// Returns nullopt only when readRegularFile returns nothing. A file that exists but fails parsing
// throws a FileError naming it.
std::optional<FleetReport> readPreviousReport(const QString& outputFolder) {
    const QString path = QDir(outputFolder).filePath(QLatin1String(ReportJsonFileName));
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxReportBytes);
    if (!bytes)
        return std::nullopt;
    return parseFleetReport(*bytes, path);
}

// report.csv and report.json are saved through one saveFilesTogether call.
void writeFleetReport(const QString& outputFolder, const FleetReport& report) {
    const QDir folder(outputFolder);
    saveFilesTogether(
        {{folder.filePath(QLatin1String(ReportCsvFileName)), fleetReportCsv(report)},
         {folder.filePath(QLatin1String(ReportJsonFileName)), fleetReportJson(report)}});
}

} // namespace vaduvizu::fleet
