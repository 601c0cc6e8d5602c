/*
 * Tests how a language file is read into a TextTable: which lines set which entry, and how line
 * endings, encodings, comments and the mark character are handled. It also tests how Load_Texts
 * picks the file of the current language. Most cases write bytes to a temporary Test.lng with
 * tableAfterFile and read them with Read_Lng_File into a fresh table. expectTable then compares
 * every entry against defaultText, so a stray change to any other entry also fails. Encoding cases
 * additionally call detectLanguageFileEncoding and decodeLanguageFile directly, and the limit
 * cases expect readLanguageFileBytes to throw FileError.
 */
#include "texts/LanguageFile.h"
#include "common/FileError.h"
#include "common/FileLimits.h"
#include "support/NotRegularFiles.h"
#include "support/TempDir.h"
#include "texts/LanguageFileFormat.h"
#include "texts/TextTable.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vaduvizu {
namespace {

using test::TempDir;

// One expected difference from the defaults; the default index of -1 matches no entry.
struct Change {
    int index = -1;
    QString text;
};

// Every entry holds its default except the listed changes.
void expectTable(const TextTable& table, const std::vector<Change>& changes) {
    // Walks all TextTable::Size entries; if changes list an index twice the later one wins, and
    // ASSERT stops at the first wrong entry, so one bad read gives one message.
    for (int i = 0; i < TextTable::Size; ++i) {
        QString expected = defaultText(i);
        for (const Change& change : changes)
            if (change.index == i)
                expected = change.text;
        ASSERT_EQ(table.text(i), expected) << "entry " << i;
    }
}

// Writes the bytes to Test.lng in dir and reads them into a newly built table, so everything the
// file does not set stays at its default.
TextTable tableAfterFile(const TempDir& dir, const QByteArray& bytes) {
    TextTable table;
    Read_Lng_File(table, dir.write(QStringLiteral("Test.lng"), bytes));
    return table;
}

// One line of a language file, alone in its file: which entry it sets, if any.
struct LineCase {
    const char* name;
    QString line;
    int index; // -1: the line changes nothing
    QString text;
};

// Prints only the case name, so gtest failure output names the case instead of dumping the line.
void PrintTo(const LineCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class LanguageLineTest : public testing::TestWithParam<LineCase> {};

// Each line is written alone with a CRLF ending, so the expected change is the only one in the
// table.
TEST_P(LanguageLineTest, SetsOnlyTheEntryItNames) {
    const LineCase& c = GetParam();
    TempDir dir;
    const TextTable table = tableAfterFile(dir, c.line.toUtf8() + "\r\n");
    expectTable(table,
                c.index < 0 ? std::vector<Change>{} : std::vector<Change>{{c.index, c.text}});
}

// The mark character: text between an opening and a closing mark keeps its blanks, and a mark
// after plain text ends the text there.
const QString Mark = QStringLiteral("\u00B6");

// Read as rules: a blank or tab must come before '=', otherwise the last character before it is
// dropped, so STR12=Hilfe sets entry 1; the index is decimal from 0 to 6299; STR must be upper
// case; blanks, tabs and control characters are trimmed, but a no-break space is not; /#/ starts a
// comment; a text empty after trimming is ignored unless marks were used; a text longer than
// MaxLanguageTextLength is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageLineTest,
    testing::Values(
        LineCase{"BlankBeforeEquals", "STR12 = Hilfe", 12, "Hilfe"},
        LineCase{"NoBlankBeforeEqualsDropsLastDigit", "STR12=Hilfe", 1, "Hilfe"},
        LineCase{"TabBeforeEquals", "STR12\t= Hilfe", 12, "Hilfe"},
        LineCase{"BlankAfterStr", "STR 12 = Hilfe", 12, "Hilfe"},
        LineCase{"LeadingZeros", "STR012 = Hilfe", 12, "Hilfe"},
        LineCase{"FirstEntry", "STR0 = X", 0, "X"}, LineCase{"LastEntry", "STR6299 = X", 6299, "X"},
        LineCase{"PastLastEntry", "STR6300 = X", -1, ""},
        LineCase{"NegativeIndex", "STR-1 = X", -1, ""},
        LineCase{"HugeIndex", "STR99999999999999999999 = X", -1, ""},
        LineCase{"IndexNotANumber", "STRx = X", -1, ""},
        LineCase{"IndexWithInnerBlank", "STR1 2 = X", -1, ""},
        LineCase{"NoIndexBeforeEquals", "STR=X", -1, ""},
        LineCase{"OnlyTheDroppedDigit", "STR1=X", -1, ""},
        LineCase{"NoEquals", "STR12 Hilfe", -1, ""},
        LineCase{"LowerCaseStr", "str12 = Hilfe", -1, ""},
        LineCase{"MixedCaseStr", "Str12 = Hilfe", -1, ""},
        LineCase{"CommentLine", "; STR12 = Hilfe", -1, ""},
        LineCase{"BlanksAndTabsAroundLine", " \t STR12 = Hilfe \t ", 12, "Hilfe"},
        LineCase{"ControlCharactersTrimmed", "\x01STR12 = \x7FHilfe\x1F", 12, "Hilfe"},
        LineCase{"NoBreakSpaceIsNoBlank", "STR12 = Hilfe\u00A0", 12, "Hilfe\u00A0"},
        LineCase{"EqualsInText", "STR12 = a = b", 12, "a = b"},
        LineCase{"EmptyText", "STR12 =", -1, ""}, LineCase{"BlankText", "STR12 =  \t ", -1, ""},
        LineCase{"CommentCutOff", "STR13 = Optionen /#/ Werkzeugleiste", 13, "Optionen"},
        LineCase{"OnlyComment", "STR9 = /#/ nur Kommentar", -1, ""},
        LineCase{"MarksKeepBlanks", "STR9 = " + Mark + "Keine Konfiguration " + Mark, 9,
                 "Keine Konfiguration "},
        LineCase{"LoneMarkGivesEmptyText", "STR9 = " + Mark, 9, ""},
        LineCase{"TwoMarksGiveEmptyText", "STR9 = " + Mark + Mark, 9, ""},
        LineCase{"LeadingMarkWithoutClosing", "STR9 = " + Mark + "  zwei", 9, "  zwei"},
        LineCase{"MarkInsideEndsText", "STR9 = abc" + Mark + "def", 9, "abc"},
        LineCase{"TextAfterClosingMarkDropped", "STR9 = " + Mark + "a " + Mark + " rest", 9, "a "},
        LineCase{"CommentBeforeMark", "STR9 = " + Mark + "a /#/ b" + Mark, 9, "a"},
        LineCase{"NonLatinText", "STR12 = Grüße € 日本", 12, "Grüße € 日本"},
        LineCase{"LongestText", "STR12 = " + QString(MaxLanguageTextLength, u'x'), 12,
                 QString(MaxLanguageTextLength, u'x')},
        LineCase{"TextTooLong", "STR12 = " + QString(MaxLanguageTextLength + 1, u'x'), -1, ""},
        LineCase{"TextTooLongBeforeComment",
                 "STR12 = " + QString(MaxLanguageTextLength + 1, u'x') + " /#/ note", -1, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Lines apply in file order, so a repeated entry ends with its last text, and an entry between the
// repeats is left as its own line set it.
TEST(LanguageFileTest, LaterLineForTheSameEntryWins) {
    TempDir dir;
    expectTable(tableAfterFile(dir, "STR12 = Erste\nSTR13 = Andere\nSTR12 = Zweite\n"),
                {{12, "Zweite"}, {13, "Andere"}});
}

// A section header, an entry with no text, a lower-case str and an out-of-range index are each
// skipped without ending the read; the last line has no line break and still applies.
TEST(LanguageFileTest, MalformedLinesDoNotStopTheRest) {
    TempDir dir;
    expectTable(tableAfterFile(dir, "[German]\nSTR12=\nstr13 = x\nSTR6300 = x\nSTR14 = Ende"),
                {{14, "Ende"}});
}

// A missing path and a folder both leave an entry set beforehand untouched, so Read_Lng_File does
// not reset the table on its own.
TEST(LanguageFileTest, UnreadableFileChangesNothing) {
    TempDir dir;
    TextTable table;
    table.set(12, QStringLiteral("kept"));
    Read_Lng_File(table, dir.file(QStringLiteral("missing.lng")));
    Read_Lng_File(table, dir.path()); // a folder
    expectTable(table, {{12, "kept"}});
}

struct LineEndingCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const LineEndingCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class LineEndingTest : public testing::TestWithParam<LineEndingCase> {};

// CR, LF and CRLF each end a line, an empty line between them is skipped, and the last line needs
// no break; no break character stays in a text, e.g. entry 12 is A rather than A followed by CR.
TEST_P(LineEndingTest, EachLineAppliesWithoutItsBreak) {
    TempDir dir;
    expectTable(tableAfterFile(dir, GetParam().bytes), {{12, "A"}, {13, "B"}, {14, "C"}});
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LineEndingTest,
    testing::Values(LineEndingCase{"CrLf", "STR12 = A\r\nSTR13 = B\r\nSTR14 = C\r\n"},
                    LineEndingCase{"Lf", "STR12 = A\nSTR13 = B\nSTR14 = C\n"},
                    LineEndingCase{"Cr", "STR12 = A\rSTR13 = B\rSTR14 = C\r"},
                    LineEndingCase{"Mixed", "STR12 = A\rSTR13 = B\r\n\r\nSTR14 = C"},
                    LineEndingCase{"NoFinalBreak", "STR12 = A\nSTR13 = B\nSTR14 = C"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Writes a leading byte-order mark, as the WriteBom flag asks of QStringEncoder; used for the
// UTF-16 cases.
QByteArray encoded(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    LanguageFileEncoding encoding;
};

void PrintTo(const EncodingCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

// The entry line comes first, so a byte-order mark must not stick to it.
const QString EncodedLines = QStringLiteral("STR12 = \u00B6Grüße €\u00B6\r\nSTR13 = Ende\r\n");

class LanguageEncodingTest : public testing::TestWithParam<EncodingCase> {};

// Each encoding is checked three ways: detection from the raw bytes, whole-file decoding to
// exactly EncodedLines with nothing left in front of STR12, and the entries the loader sets, where
// the marks add nothing, so entry 12 is Grüße €.
TEST_P(LanguageEncodingTest, ReadsTheTextsAsWritten) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(detectLanguageFileEncoding(c.bytes), c.encoding);
    const LanguageFileText decoded = decodeLanguageFile(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.text, EncodedLines);
    TempDir dir;
    expectTable(tableAfterFile(dir, c.bytes), {{12, "Grüße €"}, {13, "Ende"}});
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, LanguageEncodingTest,
    testing::Values(
        EncodingCase{"Utf8", EncodedLines.toUtf8(), LanguageFileEncoding::Utf8},
        EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF" + EncodedLines.toUtf8(),
                     LanguageFileEncoding::Utf8WithBom},
        EncodingCase{"Utf16LE", encoded(QStringConverter::Utf16LE, EncodedLines),
                     LanguageFileEncoding::Utf16LE},
        EncodingCase{"Utf16BE", encoded(QStringConverter::Utf16BE, EncodedLines),
                     LanguageFileEncoding::Utf16BE},
        // ü = 0xFC, ß = 0xDF, € = 0x80, ¶ = 0xB6; not valid UTF-8, so read as Windows-1252.
        EncodingCase{"Windows1252",
                     "STR12 = \xB6Gr\xFC\xDF"
                     "e \x80\xB6\r\nSTR13 = Ende\r\n",
                     LanguageFileEncoding::Windows1252}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A UTF-8 file with a byte-order mark that ends inside a character: the file decoded as a
// whole shows the broken character as the loader reads it, rather than losing it.
TEST(LanguageEncoding, WholeFileDecodingKeepsABrokenLastCharacter) {
    // The last two bytes begin a character that never finishes; each shows as one U+FFFD in both
    // the decoded text and entry 13.
    const QByteArray bytes = "\xEF\xBB\xBFSTR13 = Ende\xE2\x82";
    const QString broken = QStringLiteral("Ende\uFFFD\uFFFD");
    EXPECT_EQ(decodeLanguageFile(bytes).text, "STR13 = " + broken);
    TempDir dir;
    expectTable(tableAfterFile(dir, bytes), {{13, broken}});
}

TEST(LanguageFileTest, OneInvalidSequenceMakesTheWholeFileWindows1252) {
    TempDir dir;
    // Valid UTF-8 first: the decision covers the lines before the invalid byte too.
    expectTable(tableAfterFile(dir, "STR12 = \xC3\xA4\nSTR13 = \xE4\nSTR14 = Stra\xC3"),
                {{12, "Ã¤"}, {13, "ä"}, {14, "StraÃ"}});
}

// Holds the built-in table to the platform's Windows-1252 decoder over all 256 byte values, and
// skips where Qt offers none; the second check pins three known characters without needing that
// decoder.
TEST(LanguageFileTest, Windows1252TableMatchesTheSystemCodePage) {
    QStringDecoder system("windows-1252");
    if (!system.isValid())
        GTEST_SKIP() << "no Windows-1252 decoder on this platform";
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    EXPECT_EQ(windows1252ByTable(all), QString(system.decode(all)));
    EXPECT_EQ(windows1252ByTable("\xE4\x80\x9F"), QStringLiteral("ä€Ÿ"));
}

// Load_Texts against a language folder of its own.
class LoadTextsTest : public testing::Test {
protected:
    // Points the language folder at a LANGUAGE subfolder that does not exist until a file is
    // written there or mkpath creates it.
    LoadTextsTest() { state.languageFolder = dir.path() + QStringLiteral("/LANGUAGE"); }

    void writeLanguage(const QString& language, const QByteArray& lines) {
        dir.write(QStringLiteral("LANGUAGE/") + language + QStringLiteral(".lng"), lines);
    }

    TempDir dir;
    AppState state;
    TextTable table;
};

// Entry 500, set before loading, is back to its default afterwards: unlike Read_Lng_File alone,
// Load_Texts restores the defaults before applying the file.
TEST_F(LoadTextsTest, AppliesTheFileOfTheCurrentLanguage) {
    writeLanguage("Deutsch", "STR12 = Hilfe\n");
    writeLanguage("English", "STR12 = Help\n");
    state.currentLanguage = "Deutsch";
    table.set(500, "left over");
    Load_Texts(table, state);
    expectTable(table, {{12, "Hilfe"}});
    EXPECT_EQ(state.currentLanguage, "Deutsch");
}

// With no Deutsch.lng, Load_Texts reads English.lng and also rewrites currentLanguage to English,
// so the stored choice changes.
TEST_F(LoadTextsTest, MissingLanguageFileFallsBackToEnglish) {
    writeLanguage("English", "STR12 = Help\n");
    state.currentLanguage = "Deutsch";
    Load_Texts(table, state);
    expectTable(table, {{12, "Help"}});
    EXPECT_EQ(state.currentLanguage, "English");
}

// An absent folder and an empty one both give the defaults and English; the same fixture serves
// both passes, so the none pass has to run first, before mkpath creates the folder.
TEST_F(LoadTextsTest, NoLanguageFilesGiveTheDefaults) {
    for (const char* folderContent : {"none", "empty"}) {
        if (QString(folderContent) == "empty")
            QDir().mkpath(state.languageFolder);
        state.currentLanguage = "Deutsch";
        table.set(12, "left over");
        Load_Texts(table, state);
        expectTable(table, {});
        EXPECT_EQ(state.currentLanguage, "English") << folderContent;
    }
}

// Entry 500 from the first file is back to its default after switching, so nothing of the previous
// language leaks into the next.
TEST_F(LoadTextsTest, SwitchingLanguageRestoresEntriesTheNewFileDoesNotMention) {
    writeLanguage("Deutsch", "STR500 = Frequenzband\nSTR12 = Hilfe\n");
    writeLanguage("Italiano", "STR12 = Aiuto\n");
    state.currentLanguage = "Deutsch";
    Load_Texts(table, state);
    expectTable(table, {{500, "Frequenzband"}, {12, "Hilfe"}});
    state.currentLanguage = "Italiano";
    Load_Texts(table, state);
    expectTable(table, {{12, "Aiuto"}});
}

} // namespace
} // namespace vaduvizu

namespace vaduvizu {
namespace {

// A text too long for any caption is skipped; the lines around it still apply.
TEST(LanguageFileTest, TooLongTextIsSkippedLikeAnIgnoredLine) {
    TempDir dir;
    const QByteArray huge(MaxLanguageTextLength * 4, 'W');
    const TextTable table =
        tableAfterFile(dir, "STR11 = A\r\nSTR12 = " + huge + "\r\nSTR13 = B\r\n");
    expectTable(table, {{11, "A"}, {13, "B"}});
}

// The entries that are not regular files, plus a sparse file one byte over MaxLanguageFileSize,
// must each make readLanguageFileBytes throw a FileError naming the path. Each must also leave a
// fresh table at its defaults. A file of exactly the limit is still read in full.
TEST(LanguageFileTest, ReaderRefusesWhatIsNoRegularFileOrTooLarge) {
    TempDir dir;
    std::vector<test::NotRegularFile> entries = test::notRegularFiles(dir, "Deutsch.lng");
    entries.push_back({"too large", test::sparseFile(dir, "Large.lng", MaxLanguageFileSize + 1)});
    for (const test::NotRegularFile& entry : entries) {
        try {
            readLanguageFileBytes(entry.path);
            ADD_FAILURE() << entry.kind << " was read";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains(entry.path)) << entry.kind << ": " << error.what();
        }
        TextTable table;
        Read_Lng_File(table, entry.path);
        expectTable(table, {});
    }
    EXPECT_EQ(readLanguageFileBytes(test::sparseFile(dir, "Full.lng", MaxLanguageFileSize)).size(),
              MaxLanguageFileSize);
}

} // namespace
} // namespace vaduvizu
