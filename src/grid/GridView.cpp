/*
 * Wraps a QTableView so the window deals in table coordinates and std::function hooks instead of
 * model indexes. Clicks, double clicks, key presses and tooltips are translated into a table row
 * and column and passed to clickCell, dblClickCell, keyPress and gridHint. Keys are handled in a
 * fixed order: page-switch keys go up to the window, then Ctrl+Tab leaves the grid, then the
 * keyPress hook may consume the key before the table handles it. The view filters events on the
 * header viewport and on every cell editor it opens, so header tooltips, header double clicks and
 * Ctrl+Tab inside an editor all reach eventFilter. Hidden columns follow the table's flags
 * whenever a model is set or reset.
 */
#include "grid/GridView.h"

#include "grid/GridTableModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

namespace vaduvizu {

GridView::GridView(QWidget* parent) : QTableView(parent) {
    verticalHeader()->hide(); // column 0 numbers the rows
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one line of text plus 6 pixels; with word wrap off, no row needs more.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // A column fitted to a short text may be narrower than the style's default minimum.
    header->setMinimumSectionSize(4);
    // The header's viewport, not the header itself, receives its tooltip and mouse events, so the
    // filter goes there.
    header->viewport()->installEventFilter(this);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (clickCell && index.isValid())
            clickCell(GridTableModel::gridRow(index), index.column());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (dblClickCell && index.isValid())
            dblClickCell(GridTableModel::gridRow(index), index.column());
    });
}

void GridView::setGridModel(GridTableModel* model) {
    // All connections from the previous model to this view are dropped, so a replaced model's
    // reset no longer resyncs the columns.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &GridView::syncHiddenColumns);
    syncHiddenColumns();
}

int GridView::currentGridRow() const {
    const QModelIndex index = currentIndex();
    // Row 0 stands for no current cell, because the header is never a model row.
    return index.isValid() ? GridTableModel::gridRow(index) : 0;
}

int GridView::currentGridColumn() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() : 0;
}

void GridView::setCurrentGridCell(int row, int column) {
    if (!m_model)
        return;
    const QModelIndex index = m_model->gridIndex(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void GridView::selectGridRow(int row) {
    if (!m_model)
        return;
    const QModelIndex index = m_model->gridIndex(row, 0);
    // Rows widens the selection to the whole row; column 0 only serves as the anchor.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

QString GridView::headerHintAt(int x) const {
    const int column = horizontalHeader()->logicalIndexAt(x);
    // logicalIndexAt gives -1 beyond the last section, and then there is no hint.
    if (column < 0 || !gridHint)
        return {};
    return gridHint(0, column);
}

int GridView::headerColumnAt(int x) const {
    const QHeaderView* header = horizontalHeader();
    const int column = header->logicalIndexAt(x);
    if (column < 0)
        return column;
    // Near a section's left edge the pointer is on the divider of the section before it.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    // Example: with a grip margin of 4 and a section starting at 100, x = 102 counts as the
    // divider of the section to its left.
    if (x - header->sectionViewportPosition(column) < margin) {
        // Hidden sections have no divider, so the search goes left in visual order to the first
        // shown section. At the leftmost section the loop finds nothing and the section itself is
        // returned.
        for (int visual = header->visualIndex(column) - 1; visual >= 0; --visual) {
            const int before = header->logicalIndex(visual);
            if (!header->isSectionHidden(before))
                return before;
        }
    }
    return column;
}

void GridView::syncHiddenColumns() {
    if (!m_model)
        return;
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnHidden(column, m_model->table().isColumnHidden(column));
}

namespace {

// Ctrl+PageDown and Ctrl+PageUp switch the window's pages; the grid does not page with them.
bool isPageSwitchKey(const QKeyEvent& event) {
    return (event.key() == Qt::Key_PageDown || event.key() == Qt::Key_PageUp) &&
           event.modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

bool GridView::leavesGrid(const QKeyEvent& event) {
    if ((event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab) ||
        !event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    // Ctrl+Shift+Tab may arrive as Backtab or as Tab with Shift held, so both mean previous.
    const bool next = event.key() == Qt::Key_Tab && !event.modifiers().testFlag(Qt::ShiftModifier);
    if (isEditing()) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            // Commits before closing the editor, so typed text is kept when the focus leaves.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // Focus is put back on the view first, so the focus-chain step starts from the grid even when
    // the key came from a cell's editor.
    setFocus(Qt::OtherFocusReason);
    // The window's focus chain, not the table's own move to the next cell.
    QWidget::focusNextPrevChild(next);
    return true;
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (isPageSwitchKey(*event)) {
        // An ignored key event propagates to the parent widget, where the window switches pages.
        event->ignore();
        return;
    }
    if (leavesGrid(*event)) {
        event->accept();
        return;
    }
    if (keyPress) {
        int key = event->key();
        // The hook can set key to 0 to swallow the event. Any other value it writes is discarded,
        // and the original event goes on to the table.
        keyPress(key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// A cell's editor would take Ctrl+Tab as Tab, to the next cell: the grid sees its keys first.
bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Filtering each new editor is what lets eventFilter see Ctrl+Tab before the editor does.
    if (QWidget* editor = indexWidget(index))
        editor->installEventFilter(this);
    return true;
}

// Hints come from GridHint alone, for the header and for the cells.
bool GridView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString hint = index.isValid() && gridHint
                             ? gridHint(GridTableModel::gridRow(index), index.column())
                             : QString();
    // Hiding on an empty hint clears a tooltip still showing from another cell.
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), hint, viewport());
    // Returning true keeps the base class from showing a tooltip of its own.
    return true;
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = headerHintAt(help->pos().x());
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, horizontalHeader());
        return true;
    }
    // A double click on a section or on its divider reaches DblClickCell alone: the divider's
    // own auto-size would bypass the option.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const int column =
            headerColumnAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        if (column >= 0 && dblClickCell)
            dblClickCell(0, column);
        // The event is swallowed even without a hook, so the divider never auto-sizes by itself.
        return true;
    }
    // Key presses on the header viewport are excluded; those from cell editors go to leavesGrid.
    if (event->type() == QEvent::KeyPress && watched != horizontalHeader()->viewport() &&
        leavesGrid(*static_cast<QKeyEvent*>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

} // namespace vaduvizu
