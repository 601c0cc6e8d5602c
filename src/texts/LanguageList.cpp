/*
 * Lists the *.lng language files found in the user's folder and in the shipped folder, pages their
 * names six at a time, and finds a language's file and flag picture. Listing and lookup share
 * searchedFolders, so the user's folder is always searched before the shipped one, and a folder
 * named twice is searched once. A user file with the same name as a shipped one is listed once and
 * hides the shipped one when it is looked up.
 */
#include "texts/LanguageList.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vaduvizu {

namespace {

// The shipped folder, unless it is the user's own one again.
QStringList searchedFolders(const QString& languageFolder, const QString& shippedLanguageFolder) {
    // The paths are compared after cleanPath, so "lang/" and "lang" count as the same folder.
    QStringList folders{languageFolder};
    if (!shippedLanguageFolder.isEmpty() &&
        QDir::cleanPath(shippedLanguageFolder) != QDir::cleanPath(languageFolder))
        folders << shippedLanguageFolder;
    return folders;
}

} // namespace

QStringList Create_Lang_List(const QString& languageFolder, const QString& shippedLanguageFolder) {
    QStringList names;
    for (const QString& folderPath : searchedFolders(languageFolder, shippedLanguageFolder)) {
        const QDir folder(folderPath);
        const QFileInfoList found =
            folder.entryInfoList({QStringLiteral("*.lng")},
                                 QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
        for (const QFileInfo& file : found) {
            // The owner's write permission is the read-only attribute; isWritable() would
            // say yes for root.
            if (!file.permissions().testFlag(QFileDevice::WriteOwner))
                continue;
            // The check is case-sensitive: "English.lng" in one folder and "english.lng" in the
            // other are both listed.
            if (!names.contains(file.fileName()))
                names << file.fileName();
        }
    }
    // stable_sort keeps names that differ only in case in the order they were found, user folder
    // first.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

int languagePageCount(qsizetype count) {
    // Rounds up: 0 files give 0 pages, 6 give 1, 7 give (7 + 5) / 6 = 2.
    return int((count + LanguageSlotsPerPage - 1) / LanguageSlotsPerPage);
}

QStringList languagesOnPage(const QStringList& languageFiles, int page) {
    QStringList names;
    // Page 1 starts at index 0. Page 0 gives first = -6, and the i >= 0 test ends the loop at once
    // with an empty list. A page past the end is empty too.
    const qsizetype first = qsizetype(page - 1) * LanguageSlotsPerPage;
    for (qsizetype i = first;
         i >= 0 && i < languageFiles.size() && i < first + LanguageSlotsPerPage; ++i)
        names << languageName(languageFiles.at(i));
    return names;
}

QString languageName(const QString& languageFile) {
    // Capped at the size, so a name of fewer than four characters gives an empty string instead of
    // a chop past its start.
    return languageFile.chopped(std::min<qsizetype>(4, languageFile.size()));
}

QString languageFilePath(const QString& languageFolder, const QString& shippedLanguageFolder,
                         const QString& language) {
    for (const QString& folder : searchedFolders(languageFolder, shippedLanguageFolder)) {
        const QString path = folder + u'/' + language + QLatin1String(".lng");
        // isFile skips a folder that has the file's name.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString flagPicturePath(const QString& languageFolder, const QString& language,
                        const QString& shippedLanguageFolder) {
    const QStringList folders = searchedFolders(languageFolder, shippedLanguageFolder);
    // The language's own picture is looked for in both folders before the default one, so a
    // shipped Deutsch.bmp wins over a DefaultFlag.bmp in the user's folder.
    for (const QString& name :
         {language + QStringLiteral(".bmp"), QStringLiteral("DefaultFlag.bmp")}) {
        for (const QString& folder : folders) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

} // namespace vaduvizu
