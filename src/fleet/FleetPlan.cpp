/*
 * Writes a FleetPlan as JSON and reads one back, refusing anything that does not match it member
 * by member. parseFleetPlan checks the format name and the version before any other member, then
 * each device and each of its images. It throws a FileError built by notAPlan at the first
 * problem. readFleetPlan only reads the bytes, bounded by MaxPlanBytes, and hands them to
 * parseFleetPlan together with the path that every message names.
 */
#include "fleet/FleetPlan.h"

#include "common/FileError.h"
#include "common/Ipv4Address.h"
#include "common/RegularFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vaduvizu::fleet {

namespace {

// The most bytes readFleetPlan reads: 64 MiB.
inline constexpr qint64 MaxPlanBytes = 64 * 1024 * 1024;

// Every refusal names the file in the platform's own separators and gives the reason after a
// colon.
FileError notAPlan(const QString& path, const QString& reason) {
    return FileError(
        QStringLiteral("\"%1\" is no fleet plan: %2").arg(QDir::toNativeSeparators(path), reason));
}

// A missing member yields an undefined value, which is no string, so missing and wrongly typed
// members get the same message.
QString stringMember(const QJsonObject& object, const char* name, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString())
        throw notAPlan(path, QStringLiteral("\"%1\" is missing or no text").arg(name));
    return value.toString();
}

// Accepts only whole numbers from 0 to max. The default -1 makes a missing or non-numeric member
// fail the range test. 1.5 fails because it differs from its truncation, 1. Checking max before
// the cast keeps the conversion to qint64 in range.
qint64 integerMember(const QJsonObject& object, const char* name, const QString& path, qint64 max) {
    const QJsonValue value = object.value(QLatin1String(name));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > static_cast<double>(max) ||
        number != static_cast<double>(static_cast<qint64>(number)))
        throw notAPlan(
            path, QStringLiteral("\"%1\" is missing or no number from 0 to %2").arg(name).arg(max));
    return static_cast<qint64>(number);
}

// A relative path that stays inside the output folder.
bool isInsideFolder(const QString& file) {
    // The test looks at the text alone: absolute paths, backslashes and empty, "." or ".."
    // segments are refused, so "NAME/bin/bank1.bin" passes while "../x", "a//b", "/x" and "a/" do
    // not.
    if (file.isEmpty() || QDir::isAbsolutePath(file) || file.contains(u'\\'))
        return false;
    for (const QString& part : file.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace

// Images are nested in their device and devices in the root, under exactly the member names
// parseFleetPlan asks for.
QByteArray fleetPlanBytes(const FleetPlan& plan) {
    QJsonArray devices;
    for (const PlanDevice& device : plan.devices) {
        // The address is widened to qint64 so that every value up to 0xFFFFFFFF goes into JSON as
        // the same whole number.
        QJsonArray images;
        for (const PlanImage& image : device.images)
            images.append(QJsonObject{{"file", image.file},
                                      {"address", static_cast<qint64>(image.address)},
                                      {"size", image.size},
                                      {"sha256", image.sha256}});
        devices.append(QJsonObject{{"name", device.name},
                                   {"folder", device.folder},
                                   {"update_ip", device.updateAddress},
                                   {"line", device.line},
                                   {"images", images}});
    }
    // format and version let parseFleetPlan refuse a file of another kind or another version
    // before reading anything else.
    const QJsonObject root{{"format", QLatin1String(FleetPlanFormat)},
                           {"version", FleetPlanVersion},
                           {"template", plan.templateFolder},
                           {"device_list", plan.deviceList},
                           {"devices", devices}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

FleetPlan parseFleetPlan(const QByteArray& bytes, const QString& path) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A syntax error is reported with Qt's reason and the byte offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        throw notAPlan(path,
                       QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw notAPlan(path, QStringLiteral("it holds no JSON object"));
    const QJsonObject root = document.object();
    // A missing or non-text format member reads as an empty string, so it is refused here as well.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(FleetPlanFormat))
        throw notAPlan(path, QStringLiteral("\"format\" is not \"%1\"").arg(FleetPlanFormat));
    // The version is checked first, so a file of another version is refused by its number rather
    // than by some member its layout lacks; the bound of 1000000 only keeps the number within
    // range.
    const qint64 version = integerMember(root, "version", path, 1000000);
    if (version != FleetPlanVersion)
        throw notAPlan(path, QStringLiteral("version %1 is not known to this program (it knows %2)")
                                 .arg(version)
                                 .arg(FleetPlanVersion));
    FleetPlan plan;
    plan.templateFolder = stringMember(root, "template", path);
    plan.deviceList = stringMember(root, "device_list", path);
    const QJsonValue devices = root.value(QLatin1String("devices"));
    if (!devices.isArray())
        throw notAPlan(path, QStringLiteral("\"devices\" is missing or no list"));
    // Only lower-case digits match, the form toHex writes; an upper-case hash is refused.
    static const QRegularExpression hashPattern(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QJsonValue& entry : devices.toArray()) {
        if (!entry.isObject())
            throw notAPlan(path, QStringLiteral("a device is no JSON object"));
        const QJsonObject object = entry.toObject();
        PlanDevice device;
        device.name = stringMember(object, "name", path);
        device.folder = stringMember(object, "folder", path);
        device.updateAddress = stringMember(object, "update_ip", path);
        // Lines are bounded by 2^30 so the value fits in an int.
        device.line = static_cast<int>(integerMember(object, "line", path, 1 << 30));
        if (!isInsideFolder(device.folder))
            throw notAPlan(path,
                           QStringLiteral("the folder of \"%1\" is not inside the plan's folder")
                               .arg(device.name));
        // The update address must parse as IPv4, but its text is kept as written.
        if (!Ipv4Address::fromText(device.updateAddress))
            throw notAPlan(
                path,
                QStringLiteral("the update address of \"%1\" is no IPv4 address").arg(device.name));
        const QJsonValue images = object.value(QLatin1String("images"));
        if (!images.isArray())
            throw notAPlan(path,
                           QStringLiteral("the images of \"%1\" are missing").arg(device.name));
        // An entry that is no object converts to an empty object and is then refused for lacking
        // its file member.
        for (const QJsonValue& imageEntry : images.toArray()) {
            const QJsonObject imageObject = imageEntry.toObject();
            PlanImage image;
            image.file = stringMember(imageObject, "file", path);
            // The bound of 0xFFFFFFFF ensures the cast to uint32 loses nothing.
            image.address =
                static_cast<std::uint32_t>(integerMember(imageObject, "address", path, 0xFFFFFFFF));
            // Sizes go up to 2^40 bytes, whole numbers that a JSON double still holds exactly.
            image.size = integerMember(imageObject, "size", path, qint64(1) << 40);
            image.sha256 = stringMember(imageObject, "sha256", path);
            if (!isInsideFolder(image.file))
                throw notAPlan(path,
                               QStringLiteral("the image \"%1\" is not inside the plan's folder")
                                   .arg(image.file));
            if (!hashPattern.match(image.sha256).hasMatch())
                throw notAPlan(path,
                               QStringLiteral("the SHA-256 of \"%1\" is not 64 hexadecimal digits")
                                   .arg(image.file));
            device.images.push_back(std::move(image));
        }
        plan.devices.push_back(std::move(device));
    }
    return plan;
}

FleetPlan readFleetPlan(const QString& path) {
    // A nullopt from readRegularFile is reported as a missing file; the bytes it does return are
    // checked only by parseFleetPlan.
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxPlanBytes);
    if (!bytes)
        throw FileError(QStringLiteral("Cannot read \"%1\": it does not exist")
                            .arg(QDir::toNativeSeparators(path)));
    return parseFleetPlan(*bytes, path);
}

} // namespace vaduvizu::fleet
