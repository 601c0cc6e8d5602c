#pragma once

#include <QTableView>
#include <functional>

namespace vaduvizu {

class GridTableModel;

// A table editor's grid on a GridTableModel, addressed in the table's own coordinates: row 0
// is the header row, column 0 the row-number column, columns counted among all, hidden or not.
// The window sets the hooks to its handlers; an empty hook does nothing.
//
// Columns are resized by dragging the header, cells selected in ranges, edited by typing or
// double click. A double click on a header's divider does nothing of its own: like a double
// click on a header cell it goes to dblClickCell, so the auto-size option governs both.
//
// Keyboard: Tab and Shift+Tab move from cell to cell, as a table does; Ctrl+Tab and
// Ctrl+Shift+Tab leave the grid for the window's next and previous control (committing a cell
// being edited), and Ctrl+PageDown and Ctrl+PageUp pass to the window, which switches pages
// with them.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void setGridModel(GridTableModel* model);
    GridTableModel* gridModel() const { return m_model; }

    // KeyPress: the key pressed (a Qt::Key); setting it to 0 consumes it.
    std::function<void(int& key)> keyPress;
    // ClickCell: a click on a record cell.
    std::function<void(int row, int column)> clickCell;
    // DblClickCell: a double click on a cell; row 0 for the header.
    std::function<void(int row, int column)> dblClickCell;
    // GridHint: the hint over a cell (row 0 for the header); empty for none.
    std::function<QString(int row, int column)> gridHint;

    // Row and column of the focused cell; 0 for either when there is none.
    int currentGridRow() const;
    int currentGridColumn() const;
    // Moves the focus to a cell and selects it alone.
    void setCurrentGridCell(int row, int column);
    // Selects a whole row and makes it the current row.
    void selectGridRow(int row);

    // The hint GridHint gives over the header at x (viewport coordinates of the header).
    QString headerHintAt(int x) const;

    // A cell's editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // Hides the columns the table marks hidden and shows the others.
    void syncHiddenColumns();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The column a header double click at x is meant for, the divider counted to the section
    // on its left; -1 beyond the last section.
    int headerColumnAt(int x) const;
    // Ctrl+Tab and Ctrl+Shift+Tab, in the grid or in a cell's editor: leaves the grid.
    bool leavesGrid(const QKeyEvent& event);

    GridTableModel* m_model = nullptr;
};

} // namespace vaduvizu
