/*
 * Opens and reads files only when they are regular files within a size limit. openRegularFile
 * classifies the path into a RegularFile status; when the status is Open, it hands back a QFile
 * and the file's size. readContent and readWhole then read exactly that many bytes.
 * readRegularFile combines both and throws FileError with the recorded reason. On Unix the type is
 * checked with lstat and stat before opening and with fstat after; elsewhere QFileInfo does the
 * checks and QFile opens by name.
 */
#include "common/RegularFile.h"

#include "common/FileError.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vaduvizu {

namespace {

RegularFile refused(const QString& reason) {
    RegularFile result;
    result.status = RegularFile::Status::Refused;
    result.reason = reason;
    return result;
}

QString tooLargeReason(qint64 size, qint64 limit) {
    return QStringLiteral("it holds %1 bytes, more than the %2 bytes such a file may hold")
        .arg(size)
        .arg(limit);
}

// Each reason is a clause that readRegularFile appends after "Cannot read FILE: ".
const QString FolderReason = QStringLiteral("it is a folder, not a file");
const QString NotRegularReason =
    QStringLiteral("it is not a regular file (a FIFO, a device or a socket)");
const QString DanglingLinkReason = QStringLiteral("it is a link to a file that does not exist");

#ifdef Q_OS_UNIX

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of this type is not read, or an empty string for a regular file.
QString typeReason(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    return S_ISDIR(mode) ? FolderReason : NotRegularReason;
}

#endif

} // namespace

RegularFile openRegularFile(const QString& path, qint64 limit) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    // lstat does not follow links. A missing name (ENOENT or ENOTDIR) therefore returns the
    // default Missing status, while a link to nothing still has an entry here.
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return refused(systemReason(errno));
    }
    // The type is judged before opening: opening a FIFO or a device can block or act.
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        // stat follows the link, so ENOENT or ENOTDIR for a name that is itself a link means its
        // target is gone.
        if (S_ISLNK(entry.st_mode) && (errno == ENOENT || errno == ENOTDIR))
            return refused(DanglingLinkReason);
        return refused(systemReason(errno));
    }
    if (const QString reason = typeReason(target.st_mode); !reason.isEmpty())
        return refused(reason);
    // O_NONBLOCK keeps the open from waiting should the name now be a FIFO. O_CLOEXEC keeps the
    // descriptor out of started processes.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(systemReason(errno));
    // Judged again on what was opened, in case the name was replaced in between.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return refused(systemReason(error));
    }
    if (const QString reason = typeReason(opened.st_mode); !reason.isEmpty()) {
        ::close(fd);
        return refused(reason);
    }
    RegularFile result;
    result.size = static_cast<qint64>(opened.st_size);
    // The size checked belongs to the opened file, so the limit applies to what is actually read
    // rather than to what the name pointed to earlier.
    if (result.size > limit) {
        ::close(fd);
        result.status = RegularFile::Status::TooLarge;
        result.reason = tooLargeReason(result.size, limit);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.file = std::make_unique<QFile>();
    if (!result.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(result.file->errorString());
    }
    result.status = RegularFile::Status::Open;
    return result;
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink())
            return refused(DanglingLinkReason);
        return {};
    }
    if (info.isDir())
        return refused(FolderReason);
    if (!info.isFile())
        return refused(NotRegularReason);
    RegularFile result;
    result.size = info.size();
    if (result.size > limit) {
        result.status = RegularFile::Status::TooLarge;
        result.reason = tooLargeReason(result.size, limit);
        return result;
    }
    result.file = std::make_unique<QFile>(path);
    if (!result.file->open(QIODevice::ReadOnly))
        return refused(result.file->errorString());
    result.status = RegularFile::Status::Open;
    return result;
#endif
}

bool readContent(RegularFile& opened, char* buffer) {
    qint64 done = 0;
    // read may return fewer bytes than asked, so the loop continues until size bytes are in. A
    // return of 0 before that means the file shrank after it was measured.
    while (done < opened.size) {
        const qint64 n = opened.file->read(buffer + done, opened.size - done);
        if (n <= 0) {
            opened.reason = n < 0 ? opened.file->errorString()
                                  : QStringLiteral("the file became shorter while it was read");
            return false;
        }
        done += n;
    }
    return true;
}

bool readWhole(RegularFile& opened, QByteArray& bytes) {
    // On failure the partly filled buffer is cleared, so bytes is never returned half read.
    bytes.resize(opened.size);
    if (readContent(opened, bytes.data()))
        return true;
    bytes.clear();
    return false;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
    RegularFile file = openRegularFile(path, limit);
    if (file.status == RegularFile::Status::Missing)
        return std::nullopt;
    QByteArray bytes;
    // TooLarge and Refused carry a reason from openRegularFile, and a failed read carries one from
    // readContent, so the message always has a reason after the colon.
    if (file.status != RegularFile::Status::Open || !readWhole(file, bytes))
        throw FileError(QStringLiteral("Cannot read \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), file.reason));
    return bytes;
}

} // namespace vaduvizu
