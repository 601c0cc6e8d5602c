/*
 * Row commands for a GridTable whose row 0 is the header and whose column 0 holds the row numbers.
 * Every command moves only columns 1 and up, so the row numbers stay with their positions. Delete
 * shifts later rows up and Insert shifts rows down, losing the last row. Copy and Paste share the
 * module-wide Grid_Row_Buffer; Paste checks the caller's copied flag and the buffer width, and
 * asks before overwriting a row in use. nextGridField gives the cell that follows the focus in
 * reading order.
 */
#include "rules/GridRowCommands.h"

#include "platform/MessageBoxes.h"
#include "texts/TextTable.h"

namespace vaduvizu {

// Columns 1 and up of the last copied row. It is shared by every table, which is why Paste checks
// its width.
QStringList Grid_Row_Buffer;

namespace {

// Record rows are 1 to rowCount() - 1; row 0 is the header.
bool isRecordRow(const GridTable& table, int row) {
    return row >= 1 && row < table.rowCount();
}

void copyFields(GridTable& table, int fromRow, int toRow) {
    for (int column = 1; column < table.columnCount(); ++column)
        table.setCell(toRow, column, table.cell(fromRow, column));
}

void emptyFields(GridTable& table, int row) {
    for (int column = 1; column < table.columnCount(); ++column)
        table.setCell(row, column, QString());
}

} // namespace

void Delete_Grid_Row(int row, GridTable& table) {
    if (!isRecordRow(table, row))
        return;
    // For example, with record rows 1 to 4, deleting row 2 copies row 3 to 2 and row 4 to 3, then
    // empties row 4.
    const int last = table.rowCount() - 1;
    for (int i = row; i < last; ++i)
        copyFields(table, i + 1, i);
    emptyFields(table, last);
}

void Insert_Grid_Row(int row, GridTable& table, bool markEnabled) {
    if (!isRecordRow(table, row))
        return;
    // The loop walks upward from the bottom so each row is copied before it is overwritten; the
    // last row's content is lost. For example, with rowCount 5, inserting at 2 copies row 3 to 4
    // and row 2 to 3, then empties row 2.
    for (int i = table.rowCount() - 2; i >= row; --i)
        copyFields(table, i, i + 1);
    emptyFields(table, row);
    if (markEnabled)
        table.setCell(row, 1, QStringLiteral("Y"));
}

void Copy_Grid_Row(const GridTable& table, int row) {
    // Replaced, not appended: a table of 6 columns leaves 5 entries.
    Grid_Row_Buffer.clear();
    for (int column = 1; column < table.columnCount(); ++column)
        Grid_Row_Buffer.append(table.cell(row, column));
}

bool Paste_Grid_Row(GridTable& table, int row, bool copied, const TextTable& texts,
                    MessageBoxes& boxes, QWidget* parent) {
    if (!isRecordRow(table, row))
        return false;
    if (!copied) {
        boxes.error(parent, texts[TextPasteNoCopy]);
        return false;
    }
    // A row copied from a table of another width is refused.
    if (Grid_Row_Buffer.size() != table.columnCount() - 1) {
        boxes.error(parent, texts[TextPasteWrongWidth]);
        return false;
    }
    // Only a row with content prompts the question; an unused row is overwritten without asking.
    if (isGridRowInUse(table, row) && !boxes.confirm(parent, texts[TextPasteOverwrite]))
        return false;
    for (int column = 1; column < table.columnCount(); ++column)
        table.setCell(row, column, Grid_Row_Buffer[column - 1]);
    return true;
}

bool isGridRowInUse(const GridTable& table, int row) {
    if (!isRecordRow(table, row))
        return false;
    for (int column = 1; column < table.columnCount(); ++column) {
        // Check-box columns do not count, so a row with only Enable set to "Y" is unused;
        // blank-only text counts as empty.
        if (!table.isCheckBoxColumn(column) && !table.cell(row, column).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool insertLosesLastRow(const GridTable& table) {
    // The last row is the one an insert would push out.
    return isGridRowInUse(table, table.rowCount() - 1);
}

std::optional<GridCell> nextGridField(const GridTable& table, GridCell focus) {
    // No next cell for a header row, an out-of-range row or column 0.
    if (!isRecordRow(table, focus.row) || focus.column < 1 || focus.column >= table.columnCount())
        return std::nullopt;
    for (int column = focus.column + 1; column < table.columnCount(); ++column) {
        if (!table.isColumnHidden(column))
            return GridCell{focus.row, column};
    }
    // With no visible column to the right, the next cell is column 1 of the next row, wrapping to
    // row 1 after the last. For example, with rowCount 5 and the focus in the last visible column
    // of row 4, the next cell is row 1, column 1. Column 1 is returned without a check for hidden
    // columns.
    const int nextRow = focus.row + 1 < table.rowCount() ? focus.row + 1 : 1;
    return GridCell{nextRow, 1};
}

} // namespace vaduvizu
