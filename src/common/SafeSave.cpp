#include "common/SafeSave.h"

#include "common/FileError.h"
#include "common/WriteTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vaduvizu {

namespace {

QString describe(const QString& path, const QString& what, const QString& reason) {
    return QStringLiteral("Cannot %1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason);
}

// The name a save's temporary file gets beside the target: the target's name, ".", six
// random ASCII letters of both cases. A name of six letters of one case only ("backup") may
// well be a person's copy and is left alone.
bool isTemporaryNameOf(const QString& name, const QString& targetName) {
    constexpr qsizetype RandomPart = 6;
    if (name.size() != targetName.size() + 1 + RandomPart || !name.startsWith(targetName) ||
        name[targetName.size()] != u'.')
        return false;
    bool lower = false;
    bool upper = false;
    for (const QChar c : QStringView(name).last(RandomPart)) {
        lower = lower || (c >= u'a' && c <= u'z');
        upper = upper || (c >= u'A' && c <= u'Z');
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return false;
    }
    return lower && upper;
}

// A save killed before its rename leaves its temporary file behind; the next successful save
// of the same file removes such leftovers. Regular files only, never a link; a leftover that
// cannot be removed stays.
// The folder's names are compared first and only a match is looked at as a file: a crowded
// folder (the system's temporary folder) is read once, not one file at a time.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString targetName = target.fileName();
    std::error_code error;
    std::filesystem::directory_iterator entries(QFile::encodeName(folder.path()).toStdString(),
                                                error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const QString name = QFile::decodeName(entries->path().filename().c_str());
        if (!isTemporaryNameOf(name, targetName))
            continue;
        const QFileInfo leftover(folder.filePath(name));
        if (leftover.isFile() && !leftover.isSymLink())
            QFile::remove(leftover.filePath());
    }
}

// Gives the temporary file of a save the mode, owner and group of the file it replaces, or for
// a new file the mode access asks for. Only root may give a file to another owner; a change
// the system refuses leaves the temporary file's own.
void takeAccessOf(QFileDevice& temporary, const QString& path, FileAccess access) {
#ifdef Q_OS_UNIX
    const int fd = temporary.handle();
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0) {
        // Not root: the group alone, where the owner belongs to it; else the process's own.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        }
        ::fchmod(fd, existing.st_mode & 07777);
    } else if (access == FileAccess::OwnerOnly) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    }
#else
    if (!QFileInfo::exists(path) && access == FileAccess::OwnerOnly)
        temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

} // namespace

void writeAll(QIODevice& device, const QByteArray& bytes, const QString& path) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw FileError(describe(path, QStringLiteral("write"), device.errorString()));
        done += n;
    }
}

void saveFile(const QString& path, const std::function<void(QIODevice&)>& write,
              FileAccess access) {
    requireReplaceableFile(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(describe(path, QStringLiteral("write"), file.errorString()));
    takeAccessOf(file, path, access);
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // Small files stay in the write buffer until here. commit() would flush it too, but it
    // ignores a failed flush and puts a truncated file in place of the previous one.
    if (!file.flush()) {
        file.cancelWriting();
        // The file engine knows no reason for a short write ("Unknown error").
        throw FileError(describe(path, QStringLiteral("write"),
                                 QStringLiteral("not every byte could be written; the disk may "
                                                "be full")));
    }
    if (!file.commit())
        throw FileError(describe(path, QStringLiteral("save"), file.errorString()));
    removeStaleTemporaries(path);
}

void saveFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    saveFile(
        path, [&](QIODevice& device) { writeAll(device, bytes, path); }, access);
}

namespace {

// The permissions a new file gets, as QSaveFile gives them: those of the file it replaces,
// otherwise read and write for the owner and read for everyone, less the process's umask.
QFileDevice::Permissions permissionsFor(const QString& path) {
    const QFileInfo existing(path);
    if (existing.exists())
        return existing.permissions();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (mask & S_IRGRP)
        permissions &= ~QFileDevice::ReadGroup;
    if (mask & S_IROTH)
        permissions &= ~QFileDevice::ReadOther;
#endif
    return permissions;
}

QString quotedList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& path : paths)
        quoted << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
    return quoted.join(QStringLiteral(", "));
}

std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A second name for the regular file at path, beside it, in the temporary files' pattern;
// empty when there is no such file or the file system gives no second name.
std::filesystem::path secondName(const QString& path) {
    std::error_code error;
    const std::filesystem::path target = fsPath(path);
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(target, error)))
        return {};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = path + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(Letters[QRandomGenerator::global()->bounded(52)]);
        const std::filesystem::path candidate = fsPath(name);
        std::filesystem::create_hard_link(target, candidate, error);
        if (!error)
            return candidate;
        if (error != std::errc::file_exists)
            return {};
    }
    return {};
}

} // namespace

void saveFilesTogether(const std::vector<std::pair<QString, QByteArray>>& files,
                       FileAccess access) {
    QStringList targets;
    for (const auto& file : files)
        targets << file.first;
    const QString noneReplaced =
        QStringLiteral(" None of %1 was replaced.").arg(quotedList(targets));

    // Every file complete on disk before the first rename.
    std::vector<std::unique_ptr<QTemporaryFile>> temporaries;
    for (const auto& [path, bytes] : files) {
        try {
            requireReplaceableFile(path);
        } catch (const FileError& error) {
            throw FileError(error.message() + noneReplaced);
        }
        auto temporary = std::make_unique<QTemporaryFile>(path + QStringLiteral(".XXXXXX"));
        if (!temporary->open())
            throw FileError(describe(path, QStringLiteral("write"), temporary->errorString()) +
                            QLatin1Char('.') + noneReplaced);
        temporary->setPermissions(permissionsFor(path));
        takeAccessOf(*temporary, path, access);
        try {
            writeAll(*temporary, bytes, path);
        } catch (const FileError& error) {
            throw FileError(error.message() + QLatin1Char('.') + noneReplaced);
        }
        bool complete = temporary->flush();
#ifdef Q_OS_UNIX
        complete = complete && ::fsync(temporary->handle()) == 0;
#endif
        if (!complete)
            throw FileError(describe(path, QStringLiteral("write"),
                                     QStringLiteral("not every byte could be written; the disk "
                                                    "may be full.")) +
                            noneReplaced);
        temporaries.push_back(std::move(temporary));
    }

    // A rename that drops the last name of the old file frees its blocks while it runs,
    // which takes milliseconds; a second name for each old file keeps both renames quick,
    // so the moment between them stays as short as it can be. It also allows putting the
    // first file back when the second rename fails.
    std::vector<std::filesystem::path> from;
    std::vector<std::filesystem::path> to;
    std::vector<std::filesystem::path> kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
        from.push_back(fsPath(temporaries[i]->fileName()));
        to.push_back(fsPath(files[i].first));
        kept.push_back(secondName(files[i].first));
    }
    const auto dropSecondNames = [&] {
        for (const std::filesystem::path& name : kept) {
            std::error_code ignored;
            if (!name.empty())
                std::filesystem::remove(name, ignored);
        }
    };

    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(from[i], to[i], error);
        if (!error) {
            temporaries[i]->setAutoRemove(false); // renamed: nothing left to remove
            continue;
        }
        const QString failure = describe(files[i].first, QStringLiteral("replace"),
                                         QString::fromLocal8Bit(error.message())) +
                                QLatin1Char('.');
        // Put back the old files already replaced, where a second name keeps them.
        std::size_t restored = 0;
        for (; restored < i && !kept[restored].empty(); ++restored) {
            std::error_code undo;
            std::filesystem::rename(kept[restored], to[restored], undo);
            if (undo)
                break;
            kept[restored].clear();
        }
        dropSecondNames();
        if (restored == i)
            throw FileError(failure + noneReplaced);
        throw FileError(failure +
                        QStringLiteral(" %1 already replaced, %2 not: the files do not belong "
                                       "together.")
                            .arg(quotedList(targets.mid(0, static_cast<qsizetype>(i))),
                                 quotedList(targets.mid(static_cast<qsizetype>(i)))));
    }
    dropSecondNames();
    for (const QString& path : targets)
        removeStaleTemporaries(path);
}

} // namespace vaduvizu
