// A user's own LANGUAGE folder beside the language files shipped with the programs: every
// language of both is offered, and a file of the user's wins over a shipped one of its name.

#include "common/AppState.h"
#include "support/TempDir.h"
#include "texts/LanguageFile.h"
#include "texts/LanguageList.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// Two folders under one temporary dir: data/LANGUAGE as the user's and share/LANGUAGE as the
// shipped one. The shipped folder holds English and Deutsch files, a Deutsch flag and DefaultFlag.
// The user's holds a lower-case deutsch.lng and Klingon with its flag, covering both names that
// differ only by case and user-only languages.
class OwnAndShippedLanguages : public testing::Test {
protected:
    OwnAndShippedLanguages() {
        state.languageFolder = dir.file("data/LANGUAGE");
        state.shippedLanguageFolder = dir.file("share/LANGUAGE");
        dir.write("share/LANGUAGE/English.lng", "STR12 = Help\n");
        dir.write("share/LANGUAGE/Deutsch.lng", "STR12 = Hilfe\n");
        dir.write("share/LANGUAGE/Deutsch.bmp", "BM");
        dir.write("share/LANGUAGE/DefaultFlag.bmp", "BM");
        dir.write("data/LANGUAGE/deutsch.lng", "STR12 = Hilfe (eigene)\n");
        dir.write("data/LANGUAGE/Klingon.lng", "STR12 = QaH\n");
        dir.write("data/LANGUAGE/Klingon.bmp", "BM");
    }

    TempDir dir;
    AppState state;
    TextTable table;
};

// The user's deutsch.lng and the shipped Deutsch.lng are both kept, since their case differs,
// while English.lng, present in both folders, appears once; the second call names the user's
// folder again with a trailing slash.
TEST_F(OwnAndShippedLanguages, BothFoldersAreOfferedEachNameOnce) {
    dir.write("data/LANGUAGE/English.lng", "STR12 = My help\n");
    EXPECT_EQ(Create_Lang_List(state.languageFolder, state.shippedLanguageFolder),
              (QStringList{"deutsch.lng", "Deutsch.lng", "English.lng", "Klingon.lng"}))
        << "the user's first where names differ only by case";
    EXPECT_EQ(Create_Lang_List(state.languageFolder, state.languageFolder + "/"),
              (QStringList{"deutsch.lng", "English.lng", "Klingon.lng"}))
        << "one folder named twice is listed once";
}

// One table is loaded three times: the shipped English while the user has none, the user's English
// once written, and Klingon, which exists only in the user's folder and stays as currentLanguage.
TEST_F(OwnAndShippedLanguages, TheUsersFileWinsOverTheShippedOne) {
    state.currentLanguage = "English";
    Load_Texts(table, state);
    EXPECT_EQ(table[12], "Help") << "shipped, the user has none of that name";

    dir.write("data/LANGUAGE/English.lng", "STR12 = My help\n");
    Load_Texts(table, state);
    EXPECT_EQ(table[12], "My help");
    EXPECT_EQ(languageFilePath(state.languageFolder, state.shippedLanguageFolder, "English"),
              state.languageFolder + "/English.lng");

    state.currentLanguage = "Klingon";
    Load_Texts(table, state);
    EXPECT_EQ(table[12], "QaH");
    EXPECT_EQ(state.currentLanguage, "Klingon");
}

// An unknown language loads the shipped English and rewrites currentLanguage, and languageFilePath
// finds no file for it.
TEST_F(OwnAndShippedLanguages, AMissingLanguageFallsBackToTheShippedEnglish) {
    state.currentLanguage = "Vulcan";
    Load_Texts(table, state);
    EXPECT_EQ(state.currentLanguage, "English");
    EXPECT_EQ(table[12], "Help");
    EXPECT_EQ(languageFilePath(state.languageFolder, state.shippedLanguageFolder, "Vulcan"),
              QString());
}

// The expected lookup order is the user's flag of the language's name, then the shipped flag of
// that name, then the user's DefaultFlag.bmp, then the shipped one. For example, Deutsch keeps the
// shipped Deutsch.bmp even after a user default flag appears.
TEST_F(OwnAndShippedLanguages, FlagsComeFromTheUserFirstThenFromTheShippedFolder) {
    const QString own = state.languageFolder;
    const QString shipped = state.shippedLanguageFolder;
    EXPECT_EQ(flagPicturePath(own, "Klingon", shipped), own + "/Klingon.bmp");
    EXPECT_EQ(flagPicturePath(own, "Deutsch", shipped), shipped + "/Deutsch.bmp");
    EXPECT_EQ(flagPicturePath(own, "Vulcan", shipped), shipped + "/DefaultFlag.bmp");
    dir.write("data/LANGUAGE/DefaultFlag.bmp", "BM");
    EXPECT_EQ(flagPicturePath(own, "Vulcan", shipped), own + "/DefaultFlag.bmp");
    EXPECT_EQ(flagPicturePath(own, "Deutsch", shipped), shipped + "/Deutsch.bmp")
        << "a flag of the language's own name, even shipped, goes before any default flag";
    dir.write("data/LANGUAGE/Deutsch.bmp", "BM");
    EXPECT_EQ(flagPicturePath(own, "Deutsch", shipped), own + "/Deutsch.bmp");
}

} // namespace
} // namespace vaduvizu::test
