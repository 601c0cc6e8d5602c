/*
 * Loads the text table. Defaults are filled first, then the chosen language file is read as bytes
 * and decoded line by line. Each line that applies overwrites one entry, and later lines win over
 * earlier ones.
 */
#include "texts/LanguageFile.h"

#include "common/FileError.h"
#include "texts/LanguageFileFormat.h"
#include "texts/LanguageList.h"

#include <QFileInfo>

namespace vaduvizu {

void applyLanguageFile(TextTable& table, QByteArrayView bytes) {
    forEachLanguageLine(bytes, [&table](QStringView line, int) {
        const LanguageLine reading = readLanguageLine(line);
        if (reading.applies())
            table.set(reading.index, reading.text);
    });
}

void Read_Lng_File(TextTable& table, const QString& path) {
    QByteArray bytes;
    try {
        bytes = readLanguageFileBytes(path);
    } catch (const FileError&) {
        return; // an unreadable language file changes nothing
    }
    applyLanguageFile(table, bytes);
}

void Load_Texts(TextTable& table, AppState& state) {
    // Defaults come first, so entries that the file leaves out, or sets only by ignored lines,
    // still hold a text.
    table.fillDefaults();
    const QString ownFile =
        languageFilePath(state.languageFolder, state.shippedLanguageFolder, state.currentLanguage);
    if (!ownFile.isEmpty()) {
        Read_Lng_File(table, ownFile);
        return;
    }
    // The fallback is stored in state, so the current language is English afterwards even when no
    // English file is found either.
    state.currentLanguage = QStringLiteral("English");
    const QString englishFile =
        languageFilePath(state.languageFolder, state.shippedLanguageFolder, state.currentLanguage);
    if (!englishFile.isEmpty())
        Read_Lng_File(table, englishFile);
}

} // namespace vaduvizu
