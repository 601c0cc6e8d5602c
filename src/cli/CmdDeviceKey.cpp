/*
 * Parses the device-key command line and then either writes the project's device access file from
 * an identity and a hexadecimal key, or removes that file. Every argument is checked before the
 * project folder is looked at, so a usage error comes first. deviceKeyFrom turns the two texts
 * into a key or explains why it refuses. File errors from clearing or writing are reported and end
 * the command with ExitError.
 */
#include "cli/Commands.h"

#include "common/FileError.h"
#include "projects/DeviceAccessFile.h"

#include <QDir>
#include <QFileInfo>

namespace vaduvizu::cli {

namespace {

// Sets or clears the pre-shared key with which the project's updates speak DTLS to the device.
int runDeviceKey(const QStringList& args, Io& io) {
    if (args.isEmpty())
        throw UsageError{QStringLiteral("PROJECT_DIR is missing")};
    const QString project = args.first();
    const QStringList rest = args.mid(1);
    // --clear counts only when it is the sole argument after the folder; "--clear --identity x"
    // goes into the pair loop and is refused there as an unknown argument.
    const bool clear = rest == QStringList{QStringLiteral("--clear")};
    QString identity;
    QString key;
    if (!clear) {
        // Arguments are read in pairs of name and value, e.g. "--key 0A0B --identity dev1" sets
        // key at i=0 and identity at i=2.
        for (qsizetype i = 0; i < rest.size(); i += 2) {
            const QString& name = rest[i];
            QString* value = name == u"--identity" ? &identity : name == u"--key" ? &key : nullptr;
            if (!value)
                throw UsageError{QStringLiteral("unknown argument \"%1\"").arg(name)};
            if (i + 1 == rest.size())
                throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
            // A null QString marks an option not yet seen, so a second occurrence of a name is
            // refused.
            if (!value->isNull())
                throw UsageError{QStringLiteral("%1 is given twice").arg(name)};
            *value = rest[i + 1];
        }
        // Both options are required together; either one alone is a usage error.
        if (identity.isNull() || key.isNull())
            throw UsageError{QStringLiteral("give --identity ID and --key HEX, or --clear")};
    }
    if (!QFileInfo(project).isDir()) {
        io.err << "vaduvizu-cli device-key: the project folder \""
               << QDir::toNativeSeparators(project) << "\" does not exist\n";
        return ExitError;
    }
    // The path is worked out once, because both the clear message and the write message print it.
    const QString path = QDir::toNativeSeparators(deviceAccessFilePath(project));
    try {
        if (clear) {
            // The boolean from clearDeviceAccess picks the wording, so clearing a project without
            // a key file still exits with ExitOk.
            io.out << (clearDeviceAccess(project) ? "Removed " : "No device key in ") << path
                   << "\n";
            return ExitOk;
        }
        QString why;
        // When deviceKeyFrom returns nothing, why holds the reason, and nothing is written.
        const auto deviceKey = deviceKeyFrom(identity, key, why);
        if (!deviceKey) {
            io.err << "vaduvizu-cli device-key: " << why << "\n";
            return ExitError;
        }
        writeDeviceAccess(project, *deviceKey);
        io.out << "Wrote " << path << " (identity \"" << identity << "\", key of "
               << deviceKey->key.size() << " bytes)\n";
        return ExitOk;
    } catch (const FileError& error) {
        io.err << "vaduvizu-cli device-key: " << error.message() << "\n";
        return ExitError;
    }
}

} // namespace

// The entry names the command, gives its usage line and help text, and points at the handler.
extern const Command DeviceKeyCommand{
    "device-key", "PROJECT_DIR --identity ID --key HEX | PROJECT_DIR --clear",
    "set the pre-shared key with which the project's updates speak DTLS to the device\n"
    "      (PROJECT_DIR/DeviceAccess.xml, readable by its owner only; identity 1 to 128 bytes,\n"
    "      key 1 to 64 bytes in hexadecimal), or remove it so that updates speak plain CoAP",
    &runDeviceKey};

} // namespace vaduvizu::cli
