/*
 * Tests the rules file against the editor's tables. `resetRulesTables` gives empty tables,
 * `setRow` fills them and `writeRulesFile` writes them as XML. `readRulesFile` fills tables back
 * by rule position and reports counts in a `RulesFileReading`, while `readRulesFileTexts` gives
 * each attribute's raw text, or none where the attribute is missing. Broken files raise a
 * `FileError` and leave the tables as they were. `rulesToSave` and `rowsNotSaved` say where
 * writing stops and which typed rows it drops.
 */
#include "rules/RulesFile.h"
#include "common/FileError.h"
#include "rules/RulesEditorModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// Every test file gets this name, and every error message for a bad file must contain it.
const QString RulesFileName = QStringLiteral("LoRaWAN_SetAccess.xml");

// Field k goes to column k + 1, so column 0 is never touched; columns past the end of the list
// keep their texts.
void setRow(GridTable& table, int row, const QStringList& fields) {
    for (int k = 0; k < fields.size(); ++k)
        table.setCell(row, k + 1, fields[k]);
}

// Reads columns 1 to columnCount - 1, skipping column 0: nine texts for an uplink row (10 columns)
// and five for a downlink row (6 columns), matching what `setRow` fills.
QStringList rowFields(const GridTable& table, int row) {
    QStringList fields;
    for (int column = 1; column < table.columnCount(); ++column)
        fields << table.cell(row, column);
    return fields;
}

// Empty editor tables as the opening leaves them (port fixed: FPort hidden, 256 rows).
class RulesFileTest : public ::testing::Test {
protected:
    TempDir dir;
    RulesEditorModel model;
    // Members are built in the order they are declared, so `dir` already exists when its `file`
    // gives this path.
    QString path = dir.file(RulesFileName);

    void SetUp() override { resetRulesTables(model); }

    // Returns the bytes as `std::string`, so a failed `EXPECT_EQ` prints the whole file text.
    std::string written() {
        writeRulesFile(path, model.uplink, model.downlink);
        return TempDir::read(path).toStdString();
    }
};

TEST_F(RulesFileTest, EmptyTablesGiveRootWithTwoEmptyListsThenTheComment) {
    // Row 1 has an empty start byte, so the list ends there and row 2 is not written: both lists
    // come out as empty elements, and the version comment follows the root.
    model.uplink.setCell(2, UplinkColumn::StartByte, "5"); // below the empty first row
    EXPECT_EQ(written(), "<LoRaWAN_Set_Access><LoRaWAN_Uplink/><LoRaWAN_Downlink/>"
                         "</LoRaWAN_Set_Access><!--SW_VERSION = 1.002-->");
}

// Texts are written without checks. The quote, the ampersand and '<' are escaped, but '>' is not,
// and the uplink's nine attributes always appear in the same order.
TEST_F(RulesFileTest, EveryAttributeInOrderWithTextsAsTyped) {
    // Disabled with nonsense, check boxes never touched, hidden FPort from an earlier file.
    setRow(model.uplink, 1, {"N", "abc", " 4", "", "", "", "", "9", "a \"b\" & <c>"});
    // Downlink rules carry five attributes, with no OnChange, OnCMD, OnTimer or Time.
    setRow(model.downlink, 1, {"Y", "0", "2", "", ""});
    EXPECT_EQ(written(),
              "<LoRaWAN_Set_Access><LoRaWAN_Uplink>"
              "<row Enable=\"N\" StartByte=\"abc\" NumByte=\" 4\" OnChange=\"\" OnCMD=\"\" "
              "OnTimer=\"\" Time=\"\" FPort=\"9\" Mnemonic=\"a &quot;b&quot; &amp; &lt;c>\"/>"
              "</LoRaWAN_Uplink><LoRaWAN_Downlink>"
              "<row Enable=\"Y\" StartByte=\"0\" NumByte=\"2\" FPort=\"\" Mnemonic=\"\"/>"
              "</LoRaWAN_Downlink></LoRaWAN_Set_Access><!--SW_VERSION = 1.002-->");
}

TEST_F(RulesFileTest, RoundTripKeepsEveryCellTextExactly) {
    // Blanks at both ends, a tab, a newline and non-ASCII text must all come back unchanged.
    const QStringList uplinkRows[] = {
        {"Y", "0", "49", "Y", "N", "Y", "30", "1", "  blanks both sides  "},
        {"N", " 12 ", "x", "N", "Y", "N", "", "", "tab\there\nnew line"},
        {"Y", "1536", "0", "", "", "", "86400", "223", "Grüße € 温度 'q' \"d\" <&>"},
    };
    const QStringList downlinkRows[] = {
        {"Y", "7", "1", "5", ""},
        {"N", "\t8", "", "", " "},
    };
    for (int k = 0; k < 3; ++k)
        setRow(model.uplink, k + 1, uplinkRows[k]);
    for (int k = 0; k < 2; ++k)
        setRow(model.downlink, k + 1, downlinkRows[k]);
    writeRulesFile(path, model.uplink, model.downlink);

    // A freshly reset model, so any cell the file does not fill shows the defaults.
    RulesEditorModel back;
    resetRulesTables(back);
    const RulesFileReading reading = readRulesFile(path, back.uplink, back.downlink);
    EXPECT_TRUE(reading.found);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rowFields(back.uplink, k + 1), uplinkRows[k]) << "uplink row " << k + 1;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(rowFields(back.downlink, k + 1), downlinkRows[k]) << "downlink row " << k + 1;
    // Row 4 was never written, because row 4 of the saved table has an empty start byte; reading
    // leaves it equal to the saved model's row 4.
    EXPECT_EQ(rowFields(back.uplink, 4), rowFields(model.uplink, 4));
    // Saving what was read gives the same file.
    const QByteArray first = TempDir::read(path);
    writeRulesFile(path, back.uplink, back.downlink);
    EXPECT_EQ(TempDir::read(path), first);
}

// `saved` is the count `rulesToSave` must give, and `notSaved` is the list of rows `rowsNotSaved`
// must give.
struct NotSavedCase {
    const char* name;
    // Each pair is a row number and its texts from column 1 on.
    std::vector<std::pair<int, QStringList>> rows; // uplink rows to fill
    int saved;
    QList<int> notSaved;
};

class RowsNotSaved : public ::testing::TestWithParam<NotSavedCase> {};

// The writer stops at the first empty start byte; the editor asks before typed rows are lost.
TEST_P(RowsNotSaved, AreThoseWithTextFromTheFirstEmptyStartByteOn) {
    RulesEditorModel model;
    resetRulesTables(model);
    for (const auto& [row, fields] : GetParam().rows)
        setRow(model.uplink, row, fields);
    // Only whitespace counts as empty too: in BlankStartByteEndsTheList, row 2 holds "  " and the
    // count is 1. Rows below the gap with text are reported, but a row whose only values are in
    // the check-box columns is not.
    EXPECT_EQ(rulesToSave(model.uplink), GetParam().saved);
    EXPECT_EQ(rowsNotSaved(model.uplink), GetParam().notSaved);

    TempDir dir;
    writeRulesFile(dir.file(RulesFileName), model.uplink, model.downlink);
    RulesEditorModel back;
    resetRulesTables(back);
    readRulesFile(dir.file(RulesFileName), back.uplink, back.downlink);
    // The saved rows come back cell for cell.
    for (int row = 1; row <= GetParam().saved; ++row)
        EXPECT_EQ(rowFields(back.uplink, row), rowFields(model.uplink, row));
    // The row after the last saved one has an empty start byte after reading, so nothing past the
    // gap was written.
    EXPECT_EQ(back.uplink.cell(GetParam().saved + 1, UplinkColumn::StartByte), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowsNotSaved,
    ::testing::Values(
        NotSavedCase{"NothingTyped", {}, 0, {}},
        NotSavedCase{"RowsInARow", {{1, {"Y", "0"}}, {2, {"N", "1"}}}, 2, {}},
        NotSavedCase{"RowBelowAGapIsLost", {{1, {"Y", "0"}}, {3, {"Y", "8", "2"}}}, 1, {3}},
        NotSavedCase{"BlankStartByteEndsTheList",
                     {{1, {"Y", "0"}}, {2, {"Y", "  "}}, {3, {"Y", "4"}}},
                     1,
                     {3}},
        NotSavedCase{"RowWithEmptyStartByteButOtherTextIsLostToo",
                     {{1, {"Y", "0"}}, {2, {"Y", "", "4"}}},
                     1,
                     {2}},
        NotSavedCase{"CheckBoxesAloneAreNoRecord",
                     {{1, {"Y", "0"}}, {2, {"N", "", "", "Y", "Y", "Y"}}},
                     1,
                     {}},
        NotSavedCase{"LastRowTyped", {{256, {"Y", "", "", "", "", "", "", "", "m"}}}, 0, {256}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RulesFileTest, ReadingFillsRowsByPositionWithTheEditorsDefaults) {
    // Root and rule names are not checked, the lists are found by name in any order,
    // comments between rules are no rules.
    dir.write(RulesFileName,
              "<Other>\n"
              "  <LoRaWAN_Downlink><r StartByte=\"3\"/><!-- c --><r/></LoRaWAN_Downlink>\n"
              "  <LoRaWAN_Uplink><x NumByte=\"2\" Time=\"60\"/></LoRaWAN_Uplink>\n"
              "</Other>");
    // This text is gone after reading: a read row replaces every text column, giving a missing
    // attribute its default.
    model.uplink.setCell(1, UplinkColumn::Mnemonic, "typed before");
    const RulesFileReading reading = readRulesFile(path, model.uplink, model.downlink);
    EXPECT_TRUE(reading.found);
    // Attributes missing from a read uplink rule give "Y" for Enable, "N" for the three check
    // boxes and empty text elsewhere.
    EXPECT_EQ(rowFields(model.uplink, 1), QStringList({"Y", "", "2", "N", "N", "N", "60", "", ""}));
    // The file has one uplink rule, so row 2 keeps the reset defaults.
    EXPECT_EQ(rowFields(model.uplink, 2), QStringList({"Y", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(rowFields(model.downlink, 1), QStringList({"Y", "3", "", "", ""}));
    // The comment is skipped, so `<r/>` fills row 2.
    EXPECT_EQ(rowFields(model.downlink, 2), QStringList({"Y", "", "", "", ""}));
    EXPECT_EQ(model.uplink.cell(1, 0), "0");
}

// `readRulesFileTexts` reports a missing list through `hasList` and does not throw, unlike
// `readRulesFile`. An unknown attribute is ignored, and of a name given twice the first text, "N",
// is kept.
TEST_F(RulesFileTest, RawTextsTellMissingFromEmptyInAnyAttributeOrder) {
    // Attributes out of writing order, an unknown one between them and a name given twice.
    dir.write(RulesFileName, "<R><LoRaWAN_Uplink><row Mnemonic=\"m\" Other=\"x\" Time=\"\" "
                             "Enable=\"N\" FPort=\"7\" Enable=\"Y\"/></LoRaWAN_Uplink></R>");
    const RulesFileTexts file = readRulesFileTexts(path);
    EXPECT_TRUE(file.fileFound());
    EXPECT_TRUE(file.rootFound());
    EXPECT_FALSE(file.hasList(RuleList::Downlink));
    EXPECT_TRUE(file.rules(RuleList::Downlink).empty());
    ASSERT_EQ(file.rules(RuleList::Uplink).size(), 1u);
    const RuleTexts& rule = file.rules(RuleList::Uplink)[0];
    EXPECT_EQ(rule.text(RuleAttribute::Enable), "N");
    EXPECT_EQ(rule.text(RuleAttribute::Time), "");
    EXPECT_EQ(rule.text(RuleAttribute::FPort), "7");
    EXPECT_EQ(rule.text(RuleAttribute::Mnemonic), "m");
    // std::nullopt marks an attribute missing from the rule, while "" (Time above) marks one
    // present but empty.
    EXPECT_EQ(rule.text(RuleAttribute::StartByte), std::nullopt);
    EXPECT_EQ(rule.text(RuleAttribute::OnTimer), std::nullopt);
}

TEST(RuleFields, GiveEachListItsAttributesAndTheEditorItsColumnNumbers) {
    // Column k of a table shows attribute k of its list's writing order; the numbers are fixed.
    struct Case {
        RuleAttribute attribute;
        const char* name;
        int uplinkColumn;
        int downlinkColumn; // -1: downlink rules do not carry it
    };
    const Case cases[] = {
        {RuleAttribute::Enable, "Enable", 1, 1},     {RuleAttribute::StartByte, "StartByte", 2, 2},
        {RuleAttribute::NumByte, "NumByte", 3, 3},   {RuleAttribute::OnChange, "OnChange", 4, -1},
        {RuleAttribute::OnCMD, "OnCMD", 5, -1},      {RuleAttribute::OnTimer, "OnTimer", 6, -1},
        {RuleAttribute::Time, "Time", 7, -1},        {RuleAttribute::FPort, "FPort", 8, 4},
        {RuleAttribute::Mnemonic, "Mnemonic", 9, 5},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ruleAttributeName(c.attribute), c.name);
        EXPECT_EQ(editorColumn(RuleList::Uplink, c.attribute), c.uplinkColumn) << c.name;
        EXPECT_EQ(editorColumn(RuleList::Downlink, c.attribute), c.downlinkColumn) << c.name;
    }
    // Counts include column 0: 9 uplink attributes + 1 = 10 and 5 downlink attributes + 1 = 6.
    EXPECT_EQ(UplinkColumn::Count, 10);
    EXPECT_EQ(DownlinkColumn::Count, 6);
    EXPECT_EQ(UplinkColumn::Mnemonic, 9);
    EXPECT_EQ(DownlinkColumn::FPort, 4);
}

// A missing file is no error: `found` is false and no cell changes.
TEST_F(RulesFileTest, MissingFileLeavesTablesAsTheyAre) {
    model.uplink.setCell(1, UplinkColumn::StartByte, "5");
    EXPECT_FALSE(readRulesFile(path, model.uplink, model.downlink).found);
    EXPECT_EQ(model.uplink.cell(1, UplinkColumn::StartByte), "5");
}

TEST_F(RulesFileTest, RulesBeyondTheTableAreCounted) {
    QByteArray xml = "<LoRaWAN_Set_Access><LoRaWAN_Uplink>";
    for (int k = 0; k < 230; ++k)
        xml += "<row StartByte=\"" + QByteArray::number(k) + "\"/>";
    xml += "</LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>";
    dir.write(RulesFileName, xml);
    // Clearing `FPortFixed` only takes effect after a second reset, because `SetUp` already reset
    // the tables with the port fixed.
    model.FPortFixed = false;
    resetRulesTables(model);
    const RulesFileReading reading = readRulesFile(path, model.uplink, model.downlink);
    // 230 rules less the 7 not shown leaves 223 table rows. Row 223 holds rule k = 222, so its
    // start byte is "222".
    EXPECT_EQ(reading.uplinkRulesNotShown, 7);
    EXPECT_EQ(reading.downlinkRulesNotShown, 0);
    EXPECT_EQ(model.uplink.cell(223, UplinkColumn::StartByte), "222");
}

struct BadFileCase {
    const char* name;
    // A well-formed file can still be rejected: when a list is missing, or when a comment or
    // declaration comes before the root.
    const char* content;
    // Text the error message must contain, besides the file name.
    const char* says;
};

class BadRulesFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadRulesFile, IsReportedWithItsNameAndLeavesTablesAlone) {
    TempDir dir;
    const QString path = dir.write(RulesFileName, GetParam().content);
    RulesEditorModel model;
    resetRulesTables(model);
    model.uplink.setCell(1, UplinkColumn::StartByte, "kept");
    try {
        readRulesFile(path, model.uplink, model.downlink);
        // Reached only when no `FileError` was thrown.
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(RulesFileName)) << error.what();
        EXPECT_TRUE(error.message().contains(GetParam().says)) << error.what();
    }
    // The failed read changed no cell: the typed text and the default Enable of "Y" are both still
    // there.
    EXPECT_EQ(model.uplink.cell(1, UplinkColumn::StartByte), "kept");
    EXPECT_EQ(model.uplink.cell(1, UplinkColumn::Enable), "Y");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRulesFile,
    ::testing::Values(
        BadFileCase{"NotWellFormed", "<LoRaWAN_Set_Access><LoRaWAN_Uplink>", "not a valid XML"},
        BadFileCase{"Empty", "", "not a valid XML"},
        BadFileCase{"NoUplinkList", "<LoRaWAN_Set_Access><LoRaWAN_Downlink/></LoRaWAN_Set_Access>",
                    "LoRaWAN_Uplink"},
        BadFileCase{"NoDownlinkList",
                    "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row/></LoRaWAN_Uplink>"
                    "</LoRaWAN_Set_Access>",
                    "LoRaWAN_Downlink"},
        BadFileCase{"CommentBeforeRoot",
                    "<!-- x --><LoRaWAN_Set_Access><LoRaWAN_Uplink/><LoRaWAN_Downlink/>"
                    "</LoRaWAN_Set_Access>",
                    "root element"},
        BadFileCase{"DeclarationBeforeRoot",
                    "<?xml version=\"1.0\"?><LoRaWAN_Set_Access><LoRaWAN_Uplink/>"
                    "<LoRaWAN_Downlink/></LoRaWAN_Set_Access>",
                    "root element"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RulesFileTest, WriteFailureIsReportedAndNothingIsWritten) {
    // The subfolder is never created, so opening the file for writing fails.
    const QString missingFolder = dir.file("no such project/" + QString(RulesFileName));
    EXPECT_THROW(writeRulesFile(missingFolder, model.uplink, model.downlink), FileError);
    // The failed write leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

} // namespace
