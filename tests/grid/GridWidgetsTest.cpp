/*
 * Tests the Qt side of the grids. GridTableModel shows a GridTable through a reference, without
 * copying it. GridView reports clicks, keys, header double clicks and header hints to hook
 * functions in table coordinates. The GridViewCommands functions act on the view. The table's row
 * 0 becomes the header, so model row r is table row r + 1, while gridIndex and the view helpers
 * take table coordinates. The fixture shows the view and waits until it is exposed, because the
 * simulated mouse and key events need a mapped window.
 */
#include "grid/GridTable.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "grid/GridViewCommands.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vaduvizu;

namespace {

// A grid of 3 record rows: column 1 a check box, 2 and 3 text (3 hidden), 4 text.
GridTable smallTable() {
    // Four rows give a header row and three record rows. Column 4 is visible and left empty in
    // every record, ready for typing.
    GridTable table(4, 5);
    table.setCheckBoxColumn(1, true);
    table.setColumnHidden(3, true);
    // These row 0 texts become the model's horizontal header data.
    const QStringList headers = {"N", "On", "Start", "Hidden", "Name"};
    for (int column = 0; column < 5; ++column)
        table.setCell(0, column, headers[column]);
    for (int row = 1; row < 4; ++row) {
        table.setCell(row, 0, QString::number(row - 1));
        table.setCell(row, 1, "Y");
        table.setCell(row, 2, QStringLiteral("s%1").arg(row));
        table.setCell(row, 3, QStringLiteral("h%1").arg(row));
    }
    return table;
}

// Types text as a user does: the first key opens the cell's editor, which takes the rest.
void typeInto(QWidget& view, const QString& text) {
    for (const QChar c : text) {
        // Each key goes to the widget that has focus. After the first key opens the cell's editor,
        // that widget is the editor, not the view.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QTest::keyClick(target, c.toLatin1());
    }
}

// The view is shown in the constructor, so every test starts with a visible, exposed view.
class GridWidgets : public testing::Test {
protected:
    GridWidgets() {
        // The view takes the model by pointer and picks up its rows, columns and hidden columns
        // from it.
        view.setGridModel(&model);
        view.resize(500, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // visualRect gives the cell's place in the viewport, which is where QTest must send the mouse
    // events.
    QPoint cellCenter(int row, int column) {
        return view.visualRect(model.gridIndex(row, column)).center();
    }

    // The members are built in this order: table before the model that refers to it, and the model
    // before the view that shows it. They are destroyed in reverse order.
    GridTable table = smallTable();
    GridTableModel model{table};
    GridView view;
};

// The model holds 3 rows for a 4-row table because row 0 serves as its header data.
TEST_F(GridWidgets, ModelShowsTheTableWithoutCopyingIt) {
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Start");
    EXPECT_EQ(model.data(model.gridIndex(2, 0)).toString(), "1");
    EXPECT_EQ(model.data(model.gridIndex(2, 2)).toString(), "s2");
    // A check box cell answers CheckStateRole, with "Y" giving Checked, and gives no display text.
    EXPECT_EQ(model.data(model.gridIndex(1, 1), Qt::CheckStateRole), Qt::Checked);
    EXPECT_FALSE(model.data(model.gridIndex(1, 1)).isValid()) << "a check box shows no text";

    // This changes the table directly, yet the model reads the new text. It keeps no copy of the
    // cells.
    table.setCell(3, 4, "typed elsewhere");
    EXPECT_EQ(model.data(model.gridIndex(3, 4)).toString(), "typed elsewhere");
    EXPECT_TRUE(view.isColumnHidden(3));
    EXPECT_FALSE(view.isColumnHidden(4));
}

struct EditCase {
    const char* name;
    int row;
    int column;
    QVariant value;
    int role;
    bool accepted;
    QString cellAfter;
};

class GridModelEdit : public testing::TestWithParam<EditCase> {};

TEST_P(GridModelEdit, WritesIntoTheTableCell) {
    const EditCase& c = GetParam();
    GridTable table = smallTable();
    GridTableModel model(table);
    // Each case edits a fresh table, so one case's edit cannot leak into another.
    EXPECT_EQ(model.setData(model.gridIndex(c.row, c.column), c.value, c.role), c.accepted);
    EXPECT_EQ(table.cell(c.row, c.column), c.cellAfter);
}

// Text is stored untrimmed, and a hidden cell can be edited like any other. A check box is set
// through CheckStateRole, which writes "N" or "Y". An EditRole write to a check box is refused,
// and the number column refuses every write, so its cell keeps "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, GridModelEdit,
    testing::Values(
        EditCase{"TextCell", 2, 2, QString(" 12 "), Qt::EditRole, true, " 12 "},
        EditCase{"HiddenCell", 1, 3, QString("x"), Qt::EditRole, true, "x"},
        EditCase{"UntickGivesN", 1, 1, Qt::Unchecked, Qt::CheckStateRole, true, "N"},
        EditCase{"TickGivesY", 1, 1, Qt::Checked, Qt::CheckStateRole, true, "Y"},
        EditCase{"CheckBoxTakesNoText", 1, 1, QString("maybe"), Qt::EditRole, false, "Y"},
        EditCase{"NumberColumnIsReadOnly", 2, 0, QString("9"), Qt::EditRole, false, "1"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(GridWidgets, OnlyFieldCellsAreEditable) {
    EXPECT_FALSE(model.flags(model.gridIndex(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.gridIndex(1, 1)) & Qt::ItemIsUserCheckable);
    // The check box column can be ticked but not edited as text. That keeps its value one of the
    // two texts setData writes.
    EXPECT_FALSE(model.flags(model.gridIndex(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.gridIndex(1, 2)) & Qt::ItemIsEditable);
}

TEST_F(GridWidgets, ChangesBehindTheModelReachTheView) {
    // The spies record the two ways the model tells the view about changes made behind it: changed
    // cells and a reset.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The table is not changed here; cellsChanged only announces one cell, which gives exactly one
    // dataChanged signal.
    model.cellsChanged(2, 3);
    EXPECT_EQ(changed.count(), 1);

    // The changes made inside the lambda are announced as one model reset. The view then takes
    // over the new hidden columns: 3 shown, 4 hidden.
    model.replaceTable([this] {
        table.setRowCount(6);
        table.setColumnHidden(3, false);
        table.setColumnHidden(4, true);
    });
    EXPECT_EQ(reset.count(), 1);
    // Six table rows give five model rows.
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(view.isColumnHidden(3));
    EXPECT_TRUE(view.isColumnHidden(4));
}

TEST_F(GridWidgets, TypingEditsTheFocusedCell) {
    // Column 4 is visible and editable, so typing opens an editor on row 2.
    view.setCurrentGridCell(2, 4);
    typeInto(view, "abc");
    // Tab closes the editor, and only then is "abc" written into the table cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(table.cell(2, 4), "abc");
}

TEST_F(GridWidgets, ClickCellReportsTableCoordinates) {
    QList<QPair<int, int>> clicks;
    view.clickCell = [&clicks](int row, int column) { clicks.append({row, column}); };
    // The click on the number column is reported too, in table coordinates: row 3, not model row
    // 2.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(3, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(1, 2));
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{3, 0}, {1, 2}}));
}

TEST_F(GridWidgets, SelectGridRowSelectsTheWholeRowAndMakesItCurrent) {
    view.setCurrentGridCell(1, 2);
    // Selecting row 3 replaces the earlier selection of cell (1, 2) and moves the current cell to
    // row 3.
    view.selectGridRow(3);
    EXPECT_EQ(view.currentGridRow(), 3);
    // Model row 2 is table row 3.
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));
    EXPECT_FALSE(view.selectionModel()->isSelected(model.gridIndex(1, 2)));
}

struct JumpCase {
    const char* name;
    bool enabled;
    int key;
    int row, column;     // focus before
    int toRow, toColumn; // focus after
    // consumed tells whether the command set the key to 0, so that nothing else handles it.
    bool consumed;
};

// The fixture is reused here, so each case runs against a shown view with the three-row table.
class GridEnterJump : public GridWidgets, public testing::WithParamInterface<JumpCase> {};

TEST_P(GridEnterJump, MovesToTheNextVisibleField) {
    const JumpCase& c = GetParam();
    view.setCurrentGridCell(c.row, c.column);
    int key = c.key;
    Jump_Next_Grid_Field(view, key, c.enabled);
    // A consumed key is reset to 0. Any other key is left unchanged.
    EXPECT_EQ(key == 0, c.consumed);
    EXPECT_EQ(view.currentGridRow(), c.toRow);
    EXPECT_EQ(view.currentGridColumn(), c.toColumn);
}

// Column 3 is hidden, so Enter on column 2 moves to 4. Column 4 is the last one, so it leads to
// column 1 of the next row, and row 3 wraps to row 1. The number column keeps the focus but still
// takes the key. With the option off, or with Tab, nothing moves and the key is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridEnterJump,
    testing::Values(JumpCase{"NextColumn", true, Qt::Key_Return, 1, 1, 1, 2, true},
                    JumpCase{"SkipsTheHiddenColumn", true, Qt::Key_Enter, 1, 2, 1, 4, true},
                    JumpCase{"LastColumnToNextRow", true, Qt::Key_Return, 1, 4, 2, 1, true},
                    JumpCase{"LastRowToRowOne", true, Qt::Key_Return, 3, 4, 1, 1, true},
                    JumpCase{"NumberColumnStays", true, Qt::Key_Return, 2, 0, 2, 0, true},
                    JumpCase{"OptionOff", false, Qt::Key_Return, 1, 1, 1, 1, false},
                    JumpCase{"OtherKey", true, Qt::Key_Tab, 1, 1, 1, 1, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The hook sees the key first and may take it; typing Enter while a cell is being edited
// keeps the typed text and still moves on.
TEST_F(GridWidgets, EnterThroughTheKeyPressHook) {
    // The hook gets the key by reference. Once Jump_Next_Grid_Field sets it to 0, the view does
    // not go on to handle it.
    view.keyPress = [this](int& key) { Jump_Next_Grid_Field(view, key, true); };
    view.setCurrentGridCell(2, 2);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.currentGridColumn(), 4);

    typeInto(view, "typed");
    // Typing opened a line editor, so the second Return goes to that editor and not to the view.
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // processEvents lets the pending commit and focus move finish before the cell and the current
    // position are checked.
    QApplication::processEvents();
    EXPECT_EQ(table.cell(2, 4), "typed");
    EXPECT_EQ(view.currentGridRow(), 3);
    EXPECT_EQ(view.currentGridColumn(), 1);
}

struct AutoSizeCase {
    const char* name;
    bool enabled;
    int row;
    bool fitted;
};

class GridAutoSize : public GridWidgets, public testing::WithParamInterface<AutoSizeCase> {};

TEST_P(GridAutoSize, FitsAHeaderDoubleClickedColumnWhenOn) {
    const AutoSizeCase& c = GetParam();
    // This is the longest text in column 4, and the width the fitted column is expected to take.
    table.setCell(2, 4, "a rather long name of a rule");
    view.setColumnWidth(4, 20);
    // Row 0 stands for a double click on the header. A record row never fits the column, even with
    // the option on.
    Auto_Size_Grid_Column(view, c.row, 4, c.enabled);
    const int fitted = view.fontMetrics().horizontalAdvance("a rather long name of a rule");
    EXPECT_EQ(view.columnWidth(4), c.fitted ? fitted : 20);
}

// Only a header double click with the option on changes the width from 20 to the text's advance.
INSTANTIATE_TEST_SUITE_P(Cases, GridAutoSize,
                         testing::Values(AutoSizeCase{"HeaderOn", true, 0, true},
                                         AutoSizeCase{"HeaderOff", false, 0, false},
                                         AutoSizeCase{"RecordCellOn", true, 2, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// A double click on the header, on a section or its divider, reaches DblClickCell only.
TEST_F(GridWidgets, HeaderDoubleClicksGoToTheHook) {
    QList<QPair<int, int>> clicks;
    view.dblClickCell = [&clicks](int row, int column) { clicks.append({row, column}); };
    QHeaderView* header = view.horizontalHeader();
    // Column 2 is narrowed so that its divider is at a known place.
    view.setColumnWidth(2, 20);
    const int sectionMiddle = header->sectionViewportPosition(4) + header->sectionSize(4) / 2;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(sectionMiddle, 5));
    // This is the last pixel of section 2, where the header would treat a double click as one on
    // the divider.
    const int divider = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(divider, 5));
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{0, 4}, {0, 2}}));
    // The divider double click is reported as column 2 of the header row. The view itself leaves
    // the width at 20.
    EXPECT_EQ(view.columnWidth(2), 20) << "no auto-size of its own on the divider";
}

// Hints are asked by the column's place among all columns; a hidden column shifts nothing.
TEST_F(GridWidgets, HeaderHintByColumnPlace) {
    // The hook answers only header cells after the number column. Column 0 and record rows get an
    // empty hint.
    view.gridHint = [](int row, int column) {
        return row == 0 && column > 0 ? QStringLiteral("hint %1").arg(column) : QString();
    };
    QHeaderView* header = view.horizontalHeader();
    const auto middle = [header](int column) {
        return header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    };
    EXPECT_EQ(view.headerHintAt(middle(4)), "hint 4");
    EXPECT_EQ(view.headerHintAt(middle(2)), "hint 2");
    // Column 3 is hidden between 2 and 4, yet column 4's section still gets "hint 4": the hint
    // follows the column's own number.
    EXPECT_EQ(view.headerHintAt(middle(0)), "");
}

} // namespace
