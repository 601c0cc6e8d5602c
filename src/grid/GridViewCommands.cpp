/*
 * Implements the option-driven conveniences of a GridView. The Enter jump asks nextGridField on
 * the core table and then moves the view's current cell. The auto-size measures a column's texts
 * with the header's and the grid's fonts.
 */
#include "grid/GridViewCommands.h"

#include "grid/GridRowCommands.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"

#include <QHeaderView>

namespace vaduvizu {

void Jump_Next_Grid_Field(GridView& grid, int& key, bool enabled) {
    if (!enabled || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return;
    // The key is consumed before any further check, so Enter never reaches the table, even when
    // the focus stays where it is.
    key = 0;
    if (!grid.gridModel())
        return;
    const std::optional<GridCell> next = nextGridField(
        grid.gridModel()->table(), GridCell{grid.currentGridRow(), grid.currentGridColumn()});
    if (!next)
        return;
    if (grid.isEditing()) {
        // The cell's editor commits its text once the key is through; move after that.
        QMetaObject::invokeMethod(
            &grid, [&grid, cell = *next] { grid.setCurrentGridCell(cell.row, cell.column); },
            Qt::QueuedConnection);
    } else {
        grid.setCurrentGridCell(next->row, next->column);
    }
}

int gridColumnTextWidth(const GridView& grid, int column) {
    const GridTableModel* model = grid.gridModel();
    if (!model)
        return 0;
    const GridTable& table = model->table();
    // The header text is measured with the header's font and the record texts with the grid's,
    // since the two fonts may differ.
    int width = grid.horizontalHeader()->fontMetrics().horizontalAdvance(table.cell(0, column));
    const QFontMetrics metrics = grid.fontMetrics();
    for (int row = 1; row < table.rowCount(); ++row)
        width = std::max(width, metrics.horizontalAdvance(table.cell(row, column)));
    return width;
}

void Auto_Size_Grid_Column(GridView& grid, int row, int column, bool enabled) {
    if (!enabled || row != 0 || !grid.gridModel() || column < 0 ||
        column >= grid.gridModel()->columnCount())
        return;
    // The width is set without padding, so the widest text fills the column exactly.
    grid.setColumnWidth(column, gridColumnTextWidth(grid, column));
}

} // namespace vaduvizu
