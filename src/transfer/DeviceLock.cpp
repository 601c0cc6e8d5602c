/*
 * Each device address gets a lock file and a holder note in one folder. acquire takes an
 * exclusive, non-blocking flock on the lock file and then writes the note. When the lock is busy,
 * acquire instead builds the refusal message from the other holder's note. Each lock taken is kept
 * as a descriptor and note path until destruction, which removes every note and then closes its
 * descriptor, releasing the flock.
 */
#include "transfer/DeviceLock.h"

#include "common/FileError.h"
#include "common/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vaduvizu {

namespace {

// XDG_RUNTIME_DIR is used only when it is set and names a folder that exists; otherwise Qt's
// temporary folder is used.
QString runtimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

} // namespace

DeviceLocks::DeviceLocks(QString folder)
    : m_folder(folder.isEmpty() ? runtimeFolder() : std::move(folder)) {}

DeviceLocks::~DeviceLocks() {
    // Notes are removed before their descriptors are closed, because closing the descriptor is
    // what drops the flock.
    for (const Held& held : m_held) {
        QFile::remove(held.note); // while still locked: no later holder's note is removed
        ::close(held.fd);
    }
}

QString DeviceLocks::lockFile(Ipv4Address address) const {
    return QDir(m_folder).filePath(
        QStringLiteral("vaduvizu-update-%1.lock").arg(QString::fromStdString(address.dotted())));
}

QString DeviceLocks::holderNote(Ipv4Address address) const {
    return QDir(m_folder).filePath(
        QStringLiteral("vaduvizu-update-%1.holder").arg(QString::fromStdString(address.dotted())));
}

// The file is opened without following a symbolic link, and both open and flock are retried on
// EINTR. If open fails, acquire returns nothing with no lock held, so the update goes on
// unguarded.
std::optional<QString> DeviceLocks::acquire(Ipv4Address address, const QString& jobFile) {
    const QByteArray path = QFile::encodeName(lockFile(address));
    int fd = -1;
    do
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // The lock is busy, so this descriptor is closed and at most 64 KiB of the note is read. Its
    // first line is shown as the process and its second as the job; an empty line is left out.
    if (locked != 0) {
        ::close(fd);
        // The note may be missing for a moment, while its holder has just taken the lock.
        QString process = QStringLiteral("process unknown");
        QString job;
        QFile note(holderNote(address));
        if (note.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(note.read(64 * 1024)).split(u'\n');
            if (!lines.value(0).isEmpty())
                process = QStringLiteral("process ") + lines.value(0);
            if (!lines.value(1).isEmpty())
                job = QStringLiteral(", job ") + lines.value(1);
        }
        return QStringLiteral("another Ethernet_Update (%1%2) is writing the device %3")
            .arg(process, job, QString::fromStdString(address.dotted()));
    }
    // The note holds the process id and the native job path, one per line, which is the form the
    // busy branch reads back.
    const QString note = holderNote(address);
    try {
        saveFile(note, QString::number(::getpid()).toUtf8() + '\n' +
                           QDir::toNativeSeparators(jobFile).toUtf8() + '\n');
    } catch (const FileError&) {
        // Without the note a refused updater cannot name this one; the lock still holds.
    }
    // The descriptor is kept open so that the flock lasts until the destructor runs.
    m_held.push_back({fd, note});
    return std::nullopt;
}

} // namespace vaduvizu
