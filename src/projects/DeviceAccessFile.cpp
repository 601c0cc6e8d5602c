/*
 * Reads, writes and removes the project's key file with pugixml. Reading loads the file, takes
 * Identity and Key under the first element, trims them and has deviceKeyFrom check them. Writing
 * builds a fresh document and saves it owner-only through the project's write target.
 */
#include "projects/DeviceAccessFile.h"

#include "common/FileError.h"
#include "common/Paths.h"
#include "common/WriteTarget.h"
#include "common/XmlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

namespace vaduvizu {

namespace {

// The same comment as the project's other files.
constexpr char DeviceAccessComment[] = "SW_VERSION = 1.002";

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QString deviceAccessFilePath(const QString& projectFolder) {
    return joinPath(projectFolder, QLatin1String(DeviceAccessFileName));
}

std::optional<DeviceKey> readDeviceAccess(const QString& projectFolder) {
    const QString path = deviceAccessFilePath(projectFolder);
    pugi::xml_document doc;
    // A false from loadXmlFile yields nullopt, which callers take as no key file.
    if (!loadXmlFile(doc, path))
        return std::nullopt;
    const pugi::xml_node root = doc.first_child();
    const XmlValue identity = childText(root, DeviceAccessIdentityName);
    const XmlValue key = childText(root, DeviceAccessKeyName);
    if (!identity.found || !key.found)
        throw FileError(QStringLiteral("The device key file \"%1\" lacks its %2 or its %3")
                            .arg(shown(path), QLatin1String(DeviceAccessIdentityName),
                                 QLatin1String(DeviceAccessKeyName)));
    QString why;
    const auto deviceKey = deviceKeyFrom(identity.text.trimmed(), key.text.trimmed(), why);
    if (!deviceKey)
        throw FileError(
            QStringLiteral("The device key file \"%1\" is not valid: %2").arg(shown(path), why));
    return deviceKey;
}

void writeDeviceAccess(const QString& projectFolder, const DeviceKey& key) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(DeviceAccessRootName);
    // The comment follows the root element at document level, as in the header's sample.
    doc.append_child(pugi::node_comment).set_value(DeviceAccessComment);
    root.append_child(DeviceAccessIdentityName).text().set(key.identity.constData());
    // The key is stored as hex text from pskKeyHex, not as raw bytes.
    root.append_child(DeviceAccessKeyName).text().set(pskKeyHex(key.key).toLatin1().constData());
    const QString path = deviceAccessFilePath(projectFolder);
    // Never through a link out of the project folder.
    saveXmlFile(doc, projectFileWriteTarget(QFileInfo(path).absolutePath(), path),
                FileAccess::OwnerOnly);
}

bool clearDeviceAccess(const QString& projectFolder) {
    const QString path = deviceAccessFilePath(projectFolder);
    const QFileInfo file(path);
    // isSymLink catches a link whose target is missing, which exists() reports as absent, so such
    // a link is still checked and removed.
    if (!file.exists() && !file.isSymLink())
        return false;
    // Called before removing, so a file that may not be replaced stays and the call throws.
    requireReplaceableFile(path);
    QFile removed(path);
    if (!removed.remove())
        throw FileError(
            QStringLiteral("Cannot remove \"%1\": %2").arg(shown(path), removed.errorString()));
    return true;
}

} // namespace vaduvizu
