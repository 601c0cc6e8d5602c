#include "common/WriteTarget.h"

#include "common/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace vaduvizu {

namespace fs = std::filesystem;

namespace {

// More links in a row than this are taken for a loop, as the system does.
constexpr int MostLinksInARow = 40;

fs::path toPath(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromPath(const fs::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What stands at path, for a message: nullptr for a regular file or nothing at all.
const char* notAFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error); // follows links
    if (error || !fs::exists(status) || fs::is_regular_file(status))
        return nullptr;
    if (fs::is_directory(status))
        return "a folder";
    if (fs::is_fifo(status))
        return "a FIFO";
    if (fs::is_block_file(status) || fs::is_character_file(status))
        return "a device";
    if (fs::is_socket(status))
        return "a socket";
    return "not a regular file";
}

// Where the name at path ends up when every link is followed; path's folder is canonical.
// Works for a link to nothing too (the name it would create). Empty for links that never end.
fs::path followLinks(fs::path path) {
    for (int hop = 0; hop <= MostLinksInARow; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        if (fs::exists(path, error))
            return fs::canonical(path, error);
        // A link to nothing: follow it by hand, one step at a time.
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return {};
        const fs::path next =
            (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
        const fs::path folder = fs::weakly_canonical(next.parent_path(), error);
        if (error)
            return {};
        path = next.has_filename() ? folder / next.filename() : folder;
    }
    return {};
}

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return p != path.end();
}

// Whether the regular file at path (after following links) lacks its owner's write
// permission: the mark a user sets to keep a file as it is. Only the permission bits count;
// whether this process could write the file anyway (as root can) does not.
bool isReadOnlyFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error); // follows links
    return !error && fs::is_regular_file(status) &&
           (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

} // namespace

void requireReplaceableFile(const QString& path) {
    const fs::path target = toPath(path);
    if (const char* what = notAFile(target))
        throw FileError(QStringLiteral("Cannot write \"%1\": it is %2, not a regular file. "
                                       "Nothing was written.")
                            .arg(native(path), QLatin1String(what)));
    if (isReadOnlyFile(target))
        throw FileError(QStringLiteral("Cannot write \"%1\": the file is read-only. Nothing was "
                                       "written.")
                            .arg(native(path)));
}

QString projectFileWriteTarget(const QString& projectFolder, const QString& path) {
    std::error_code error;
    const fs::path folder = fs::canonical(toPath(projectFolder), error);
    if (error || !fs::is_directory(folder))
        throw FileError(QStringLiteral("Cannot write \"%1\": the project folder \"%2\" does not "
                                       "exist.")
                            .arg(native(path), native(projectFolder)));
    const QString relative = QDir(QDir(projectFolder).absolutePath())
                                 .relativeFilePath(QFileInfo(path).absoluteFilePath());
    const fs::path steps = toPath(relative).lexically_normal();
    if (steps.empty() || *steps.begin() == "..")
        throw FileError(QStringLiteral("Cannot write \"%1\": it is not inside the project folder "
                                       "\"%2\".")
                            .arg(native(path), native(projectFolder)));

    fs::path resolved = folder;
    QString shown = projectFolder;
    for (const fs::path& step : steps) {
        shown = QDir(shown).filePath(fromPath(step));
        resolved = followLinks(resolved / step);
        if (resolved.empty())
            throw FileError(QStringLiteral("Cannot write \"%1\": \"%2\" is a link that never "
                                           "ends. Nothing was written.")
                                .arg(native(path), native(shown)));
        if (!isInside(resolved, folder))
            throw FileError(QStringLiteral("Cannot write \"%1\": \"%2\" is a link that leads "
                                           "outside the project folder, to \"%3\". Nothing was "
                                           "written.")
                                .arg(native(path), native(shown), native(fromPath(resolved))));
    }
    const QString target = fromPath(resolved);
    requireReplaceableFile(target);
    return target;
}

} // namespace vaduvizu
