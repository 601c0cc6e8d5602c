/*
 * Tests the row commands behind the editor grids. Deleting or inserting a record row shifts only
 * the field columns, while column 0 keeps its row numbers and the table keeps its size. Before an
 * insert, the code checks whether the last row holds typed text that would be lost. A row is
 * copied into a GridRowBuffer and pasted back, and each paste returns an outcome the editor turns
 * into a message. The last tests find the next field for Enter navigation. Each test builds its
 * own table, either smallTable or the full uplink and downlink tables that resetRulesTables fills,
 * so no test depends on another.
 */
#include "grid/GridRowCommands.h"
#include "rules/RulesEditorModel.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

using namespace vaduvizu;

namespace {

// A small editor table: 4 record rows; column 1 a check box, columns 2 and 3 text, column 3
// hidden (it must behave like any other field column).
GridTable smallTable() {
    // Row 0 is the header row and rows 1 to 4 are records. Column 0 is the number column the
    // commands never shift.
    GridTable table(5, 4);
    table.setCheckBoxColumn(1, true);
    table.setColumnHidden(3, true);
    for (int row = 1; row < 5; ++row) {
        // The number column shows row minus one, so record row 1 shows "0" and row 4 shows "3".
        table.setCell(row, 0, QString::number(row - 1));
        table.setCell(row, 1, "Y");
        table.setCell(row, 2, QStringLiteral("s%1").arg(row));
        table.setCell(row, 3, QStringLiteral("h%1").arg(row));
    }
    return table;
}

// Field texts of every record row, "|"-joined, rows separated by "/"; the number column too.
QString rowsOf(const GridTable& table) {
    // Row 0 is skipped. For the untouched smallTable this gives
    // "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|Y|s4|h4".
    QStringList rows;
    for (int row = 1; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.cell(row, column);
        rows << cells.join('|');
    }
    return rows.join('/');
}

// insert chooses Insert_Grid_Row over Delete_Grid_Row, and markEnabled is passed to the insert
// only. expected is in the rowsOf form.
struct MoveCase {
    const char* name;
    bool insert;
    int row;
    bool markEnabled;
    const char* expected;
};

class GridRowMove : public ::testing::TestWithParam<MoveCase> {};

// Every case keeps five rows, because neither command grows or shrinks the table; it only moves
// field texts.
TEST_P(GridRowMove, ShiftsFieldColumnsAndKeepsNumbers) {
    const MoveCase& c = GetParam();
    GridTable table = smallTable();
    if (c.insert)
        Insert_Grid_Row(c.row, table, c.markEnabled);
    else
        Delete_Grid_Row(c.row, table);
    EXPECT_EQ(rowsOf(table), c.expected);
    EXPECT_EQ(table.rowCount(), 5);
}

// In the first case, deleting row 2 moves s3 up to row 2 and s4 to row 3, and empties row 4's
// fields and check box while its number stays "3". Inserting at row 1 with the flag leaves "Y" in
// the new row's check box and drops s4. Without the flag even the check box stays empty. Row 0 and
// row 5 lie outside the record rows, so nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridRowMove,
    ::testing::Values(MoveCase{"DeleteMovesRowsUpAndEmptiesLastIncludingCheckBox", false, 2, false,
                               "0|Y|s1|h1/1|Y|s3|h3/2|Y|s4|h4/3|||"},
                      MoveCase{"DeleteFirstRow", false, 1, false,
                               "0|Y|s2|h2/1|Y|s3|h3/2|Y|s4|h4/3|||"},
                      MoveCase{"DeleteLastRowOnlyEmptiesIt", false, 4, false,
                               "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|||"},
                      MoveCase{"InsertAtFirstRowDropsLastRecord", true, 1, true,
                               "0|Y||/1|Y|s1|h1/2|Y|s2|h2/3|Y|s3|h3"},
                      MoveCase{"InsertWithoutFlagLeavesRowEmpty", true, 2, false,
                               "0|Y|s1|h1/1|||/2|Y|s2|h2/3|Y|s3|h3"},
                      MoveCase{"InsertAtLastRowOnlyEmptiesIt", true, 4, true,
                               "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|Y||"},
                      MoveCase{"DeleteOfHeaderRowChangesNothing", false, 0, false,
                               "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|Y|s4|h4"},
                      MoveCase{"InsertBeyondLastRowChangesNothing", true, 5, true,
                               "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|Y|s4|h4"}),
    [](const auto& test) { return std::string(test.param.name); });

// The full uplink table has record rows 1 to 256. After the delete, row 3 holds "4", row 255 holds
// "256", and row 256 is empty in every field column, the Enable check box included.
TEST(GridRowCommands, DeleteInAFullRulesTableMovesEveryRowBelowUp) {
    RulesEditorModel model;
    resetRulesTables(model);
    GridTable& table = model.uplink;
    for (int row = 1; row < table.rowCount(); ++row)
        table.setCell(row, UplinkColumn::StartByte, QString::number(row));
    Delete_Grid_Row(3, table);
    EXPECT_EQ(table.cell(3, UplinkColumn::StartByte), "4");
    EXPECT_EQ(table.cell(255, UplinkColumn::StartByte), "256");
    EXPECT_EQ(table.cell(256, UplinkColumn::StartByte), "");
    EXPECT_EQ(table.cell(256, UplinkColumn::Enable), "");
    // The numbers in column 0 stay 0 to 255 after the shift.
    for (int row = 1; row < table.rowCount(); ++row)
        ASSERT_EQ(table.cell(row, 0), QString::number(row - 1));
}

// column and text choose the one cell typed into the last row, and inUse is the answer expected
// from both checks.
struct InUseCase {
    const char* name;
    int column;
    const char* text;
    bool inUse;
};

class LastRowInUse : public ::testing::TestWithParam<InUseCase> {};

// The editor asks before inserting when the last row's record would be dropped.
TEST_P(LastRowInUse, DependsOnTextCellsOnly) {
    // The four-row table makes row 3 its last record row. Both functions must agree on it.
    const InUseCase& c = GetParam();
    GridTable table(4, 4);
    table.setCheckBoxColumn(1, true);
    table.setColumnHidden(3, true);
    table.setCell(3, 0, "2"); // the row number never counts
    table.setCell(3, c.column, c.text);
    // insertLosesLastRow asks the same question as isGridRowInUse, put to the last record row.
    EXPECT_EQ(insertLosesLastRow(table), c.inUse);
    EXPECT_EQ(isGridRowInUse(table, 3), c.inUse);
}

// A check box value and a whitespace-only text do not count as use. Any other text does, even in a
// hidden column.
INSTANTIATE_TEST_SUITE_P(Cases, LastRowInUse,
                         ::testing::Values(InUseCase{"Empty", 2, "", false},
                                           InUseCase{"OnlyCheckBox", 1, "Y", false},
                                           InUseCase{"OnlyBlanks", 2, " \t ", false},
                                           InUseCase{"TextTyped", 2, "0", true},
                                           InUseCase{"HiddenColumnTyped", 3, "7", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// After resetRulesTables, row 256 holds only its number and check box values, so an insert can go
// ahead without asking. One typed mnemonic changes that.
TEST(GridRowCommands, InsertIntoFullRulesTableIsFlaggedBeforeTheLastRecordIsLost) {
    RulesEditorModel model;
    resetRulesTables(model);
    EXPECT_FALSE(insertLosesLastRow(model.downlink)); // numbers and "Y" only
    model.downlink.setCell(256, DownlinkColumn::Mnemonic, "last");
    EXPECT_TRUE(insertLosesLastRow(model.downlink));
}

// The text the editor shows for an outcome, or "" when it shows none.
QString shownText(PasteOutcome outcome) {
    // pasteOutcomeText gives an index into the text table, or nullopt when the outcome shows no
    // message. A default TextTable supplies the texts.
    const TextTable texts;
    const std::optional<int> text = pasteOutcomeText(outcome);
    return text ? texts[*text] : QString();
}

// buffer starts empty for each test. The table is smallTable with row 4 turned into a free row by
// SetUp.
class GridPaste : public ::testing::Test {
protected:
    GridRowBuffer buffer;
    GridTable table = smallTable();

    void SetUp() override {
        // The check box stays set to "N", which shows that a check box value alone does not make a
        // row used.
        table.setCell(4, 1, "N");
        table.setCell(4, 2, "");
        table.setCell(4, 3, ""); // row 4: only a check box value, so free
    }
};

TEST_F(GridPaste, CopyThenPasteIntoFreeRowCarriesHiddenColumnWithoutAsking) {
    // The copy takes the field columns 1 to 3 and leaves out the number column.
    Copy_Grid_Row(table, 2, buffer);
    EXPECT_EQ(buffer.fields, QStringList({"Y", "s2", "h2"}));
    // The third argument says the buffer's copy is valid for this table. It is true here, and row
    // 4 is free, so the paste needs no question.
    EXPECT_EQ(Paste_Grid_Row(table, 4, true, buffer), PasteOutcome::Pasted);
    EXPECT_EQ(shownText(PasteOutcome::Pasted), "");
    EXPECT_EQ(rowsOf(table), "0|Y|s1|h1/1|Y|s2|h2/2|Y|s3|h3/3|Y|s2|h2");
    // The buffer stays for a further paste.
    EXPECT_EQ(buffer.fields, QStringList({"Y", "s2", "h2"}));
}

TEST_F(GridPaste, RowInUseIsOverwrittenOnlyAfterTheQuestion) {
    Copy_Grid_Row(table, 1, buffer);
    // Row 3 still holds s3 and h3, so the first call only asks and leaves the cells as they are.
    const PasteOutcome asked = Paste_Grid_Row(table, 3, true, buffer);
    EXPECT_EQ(asked, PasteOutcome::NeedsOverwriteQuestion);
    EXPECT_EQ(shownText(asked), "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(table.cell(3, 2), "s3");
    // The fifth argument answers the question with yes, and the same call now overwrites row 3.
    EXPECT_EQ(Paste_Grid_Row(table, 3, true, buffer, true), PasteOutcome::Pasted);
    EXPECT_EQ(table.cell(3, 2), "s1");
}

TEST_F(GridPaste, RefusedPastesNameTheirErrorAndChangeNothing) {
    const QString before = rowsOf(table);

    // A row copied elsewhere (another editor or an earlier opening) does not count, even with
    // the overwrite answered.
    Copy_Grid_Row(table, 1, buffer);
    const PasteOutcome noCopy = Paste_Grid_Row(table, 4, false, buffer, true);

    // A row of a table of another width.
    Copy_Grid_Row(GridTable(3, 6), 1, buffer);
    // The buffer now holds five field texts from a six-column table, which cannot match the three
    // field columns here.
    const PasteOutcome wrongWidth = Paste_Grid_Row(table, 4, true, buffer, true);

    EXPECT_EQ(rowsOf(table), before);
    EXPECT_EQ(noCopy, PasteOutcome::NoCopy);
    EXPECT_EQ(shownText(noCopy), "Error!!! Copy a valid row before Paste it");
    EXPECT_EQ(wrongWidth, PasteOutcome::WrongWidth);
    EXPECT_EQ(shownText(wrongWidth),
              "Error in the Copy values!!! Copy a valid row before Paste it");
    // The buffer still holds the wrong-width copy, yet the outcome names the header row. The row
    // is checked before the width.
    EXPECT_EQ(Paste_Grid_Row(table, 0, true, buffer), PasteOutcome::NotARecordRow);
}

} // namespace

namespace {

// A copied row can be pasted only into the table it came from, and only within one opening.
TEST(RulesRowCopy, PastesOnlyIntoTheTableCopiedFrom) {
    // copyRulesRow records which page the row came from, so pasteRulesRow can refuse other pages.
    GridRowBuffer buffer;
    RulesEditorModel model;
    resetRulesTables(model);
    model.uplink.setCell(1, UplinkColumn::StartByte, "8");
    // The hidden FPort value travels with the copy, as the check after the paste shows.
    model.uplink.setCell(1, UplinkColumn::FPort, "5"); // hidden while the port is fixed

    copyRulesRow(model, RulesPage::Uplink, 1, buffer);
    // The buffer holds an uplink row, so the downlink page refuses it and leaves row 2 as it was.
    EXPECT_EQ(pasteRulesRow(model, RulesPage::Downlink, 2, buffer), PasteOutcome::NoCopy);
    EXPECT_EQ(pasteRulesRow(model, RulesPage::Uplink, 2, buffer), PasteOutcome::Pasted);
    EXPECT_EQ(model.uplink.cell(2, UplinkColumn::StartByte), "8");
    EXPECT_EQ(model.uplink.cell(2, UplinkColumn::FPort), "5");

    // A new copy replaces the buffer's source, so from now on only the downlink page accepts it.
    copyRulesRow(model, RulesPage::Downlink, 1, buffer);
    EXPECT_EQ(pasteRulesRow(model, RulesPage::Uplink, 3, buffer), PasteOutcome::NoCopy);

    // The buffer outlives the editor; the next opening needs a new copy.
    RulesEditorModel reopened = openRulesEditor("");
    // reopened is a new editor model. The buffer still names the downlink page, yet its copy is
    // refused there, because it came from the earlier model.
    loadRulesIntoEditor(reopened, "");
    EXPECT_EQ(pasteRulesRow(reopened, RulesPage::Downlink, 1, buffer), PasteOutcome::NoCopy);
}

} // namespace

namespace {

// focus is the current cell in table coordinates. next is the cell expected after Enter.
struct JumpCase {
    const char* name;
    GridCell focus;
    // nullopt means the focus is not on a field, so there is nowhere to move.
    std::optional<GridCell> next;
};

class NextGridField : public ::testing::TestWithParam<JumpCase> {};

// Uplink table with the port fixed: 256 record rows, column 8 hidden.
TEST_P(NextGridField, MovesRightThenToTheNextRow) {
    // Each case builds a fresh uplink table, so the layout checked is the one resetRulesTables
    // sets up.
    RulesEditorModel model;
    resetRulesTables(model);
    EXPECT_EQ(nextGridField(model.uplink, GetParam().focus), GetParam().next);
}

// Column 9 is the last column. From there Enter goes to column 1 of the next row, and from row 256
// it wraps to row 1. Column 8 is skipped because it is hidden. The header row and the number
// column give no next field.
INSTANTIATE_TEST_SUITE_P(Cases, NextGridField,
                         ::testing::Values(JumpCase{"Right", {3, 2}, GridCell{3, 3}},
                                           JumpCase{"OverTheHiddenColumn", {3, 7}, GridCell{3, 9}},
                                           JumpCase{"LastColumnToNextRow", {3, 9}, GridCell{4, 1}},
                                           JumpCase{"LastRowToFirstRow", {256, 9}, GridCell{1, 1}},
                                           JumpCase{"HeaderRowStays", {0, 2}, std::nullopt},
                                           JumpCase{"NumberColumnStays", {5, 0}, std::nullopt}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
