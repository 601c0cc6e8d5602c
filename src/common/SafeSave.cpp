#include "common/SafeSave.h"

#include "common/FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    const QString targetName = target.fileName();
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (isTemporaryNameOf(name, targetName))
            QFile::remove(folder.filePath(name));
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

void saveFile(const QString& path, const std::function<void(QIODevice&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(describe(path, QStringLiteral("write"), file.errorString()));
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

void saveFile(const QString& path, const QByteArray& bytes) {
    saveFile(path, [&](QIODevice& device) { writeAll(device, bytes, path); });
}

} // namespace vaduvizu
