/*
 * Edits the record rows of a GridTable as whole rows: delete shifts the rows below up, insert
 * shifts them down, and copy and paste move field texts through a shared GridRowBuffer. The
 * helpers below work only on columns 1 .. C - 1, so column 0 never changes. Paste reports its
 * result as a PasteOutcome, which pasteOutcomeText turns into a text number for the editor.
 * isGridRowInUse decides whether a paste needs the overwrite question and whether an insert would
 * drop a record. nextGridField computes where Enter moves the focus when the field-jump option is
 * on.
 */
#include "grid/GridRowCommands.h"

namespace vaduvizu {

namespace {

// Row 0 is the header, so a record row needs row >= 1; a table with a single row has no record
// rows at all.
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
    const int last = table.rowCount() - 1;
    // The walk goes top-down so each row is read before it is overwritten. With rows 1..4 and row
    // 2, rows 3 and 4 move to 2 and 3, then row 4 is emptied.
    for (int i = row; i < last; ++i)
        copyFields(table, i + 1, i);
    emptyFields(table, last);
}

void Insert_Grid_Row(int row, GridTable& table, bool markEnabled) {
    if (!isRecordRow(table, row))
        return;
    // The walk goes bottom-up from the second-last row so no row is read after it has been
    // overwritten. The old fields of the last row are replaced by the row above it.
    for (int i = table.rowCount() - 2; i >= row; --i)
        copyFields(table, i, i + 1);
    emptyFields(table, row);
    if (markEnabled)
        table.setCell(row, 1, QStringLiteral("Y"));
}

void Copy_Grid_Row(const GridTable& table, int row, GridRowBuffer& Grid_Row_Buffer) {
    Grid_Row_Buffer.fields.clear();
    for (int column = 1; column < table.columnCount(); ++column)
        Grid_Row_Buffer.fields.append(table.cell(row, column));
}

PasteOutcome Paste_Grid_Row(GridTable& table, int row, bool copied,
                            const GridRowBuffer& Grid_Row_Buffer, bool overwrite) {
    if (!isRecordRow(table, row))
        return PasteOutcome::NotARecordRow;
    if (!copied)
        return PasteOutcome::NoCopy;
    // The buffer holds one text per field column, so a table of 6 columns needs exactly 5 texts.
    if (Grid_Row_Buffer.fields.size() != table.columnCount() - 1)
        return PasteOutcome::WrongWidth;
    if (isGridRowInUse(table, row) && !overwrite)
        return PasteOutcome::NeedsOverwriteQuestion;
    for (int column = 1; column < table.columnCount(); ++column)
        table.setCell(row, column, Grid_Row_Buffer.fields[column - 1]);
    return PasteOutcome::Pasted;
}

std::optional<int> pasteOutcomeText(PasteOutcome outcome) {
    switch (outcome) {
    case PasteOutcome::NoCopy:
        return TextPasteNoCopy;
    case PasteOutcome::WrongWidth:
        return TextPasteWrongWidth;
    case PasteOutcome::NeedsOverwriteQuestion:
        return TextPasteOverwrite;
    case PasteOutcome::Pasted:
    case PasteOutcome::NotARecordRow:
        break;
    }
    return std::nullopt;
}

bool isGridRowInUse(const GridTable& table, int row) {
    if (!isRecordRow(table, row))
        return false;
    for (int column = 1; column < table.columnCount(); ++column) {
        // Check-box cells are skipped, so a row holding only "Y" or "N" counts as free.
        if (!table.isCheckBoxColumn(column) && !table.cell(row, column).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool insertLosesLastRow(const GridTable& table) {
    return isGridRowInUse(table, table.rowCount() - 1);
}

std::optional<GridCell> nextGridField(const GridTable& table, GridCell focus) {
    if (!isRecordRow(table, focus.row) || focus.column < 1 || focus.column >= table.columnCount())
        return std::nullopt;
    for (int column = focus.column + 1; column < table.columnCount(); ++column) {
        if (!table.isColumnHidden(column))
            return GridCell{focus.row, column};
    }
    // Past the last record row, the focus wraps back to row 1.
    const int nextRow = focus.row + 1 < table.rowCount() ? focus.row + 1 : 1;
    return GridCell{nextRow, 1};
}

} // namespace vaduvizu
