/*
 * Adapts a GridTable to Qt's item model by index arithmetic alone. Model row m reads table row m +
 * 1, and table row 0 feeds the horizontal header. Reads and writes go straight to the referenced
 * table, so the table must outlive the model. Check-box columns are exposed through CheckStateRole
 * and stored as "Y" or "N"; the other field cells go through EditRole as text. Changes made
 * directly to the table reach views only through cellsChanged or replaceTable.
 */
#include "grid/GridTableModel.h"

#include <QPalette>

namespace vaduvizu {

namespace {
const QString Ticked = QStringLiteral("Y");
const QString Unticked = QStringLiteral("N");
} // namespace

GridTableModel::GridTableModel(GridTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(&table) {}

int GridTableModel::rowCount(const QModelIndex& parent) const {
    // The model has one row fewer than the table because the header row is not a model row; the
    // clamp makes an empty table give 0.
    return parent.isValid() ? 0 : std::max(m_table->rowCount() - 1, 0);
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table->columnCount();
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const QString& text = m_table->cell(gridRow(index), index.column());
    const bool checkBox = index.column() > 0 && m_table->isCheckBoxColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A check-box cell shows only its box, not the "Y" or "N" text behind it.
        return checkBox ? QVariant() : QVariant(text);
    case Qt::EditRole:
        return text;
    case Qt::CheckStateRole:
        if (!checkBox)
            return {};
        // A never-touched, empty cell is unticked, just like "N".
        return text == Ticked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (index.column() == 0)
            return QVariant(Qt::AlignCenter);
        return {};
    case Qt::BackgroundRole:
        // The row-number column looks like the header it stands for.
        if (index.column() == 0)
            return QPalette().brush(QPalette::Button);
        return {};
    default:
        return {};
    }
}

bool GridTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() == 0)
        return false;
    QString text;
    if (m_table->isCheckBoxColumn(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        text = value.value<Qt::CheckState>() == Qt::Checked ? Ticked : Unticked;
    } else {
        if (role != Qt::EditRole)
            return false;
        text = value.toString();
    }
    m_table->setCell(gridRow(index), index.column(), text);
    // All the roles are announced because a single write changes the display, edit and check-state
    // values together.
    emit dataChanged(index, index, {role, Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        return flags;
    if (m_table->isCheckBoxColumn(index.column()))
        return flags | Qt::ItemIsUserCheckable;
    return flags | Qt::ItemIsEditable;
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_table->cell(0, section);
}

void GridTableModel::cellsChanged(int first, int last) {
    if (first <= 0) {
        // Row 0 has no model row. Its change belongs to the header, so it is reported separately
        // and the range then starts at row 1.
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        first = 1;
    }
    // This clamp matters because a last row beyond the table would build an invalid model index.
    last = std::min(last, m_table->rowCount() - 1);
    if (first > last || columnCount() == 0)
        return;
    emit dataChanged(gridIndex(first, 0), gridIndex(last, columnCount() - 1));
}

void GridTableModel::replaceTable(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

} // namespace vaduvizu
