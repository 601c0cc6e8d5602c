#pragma once

#include "grid/GridTable.h"

#include <QAbstractTableModel>
#include <functional>

namespace vaduvizu {

// Shows a core GridTable in a Qt view without copying its cells: model row m is table row m + 1
// (table row 0, the header row, gives the horizontal header texts) and model column c is table
// column c, hidden columns included. Column 0, the row-number column, is read-only; check-box
// columns show a check box whose ticking writes "Y" or "N" into the cell; every other cell is
// edited as text.
//
// Code that changes the table behind the model's back tells it with cellsChanged or
// replaceTable, so that the views follow.
class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(GridTable& table, QObject* parent = nullptr);

    GridTable& table() { return *m_table; }
    const GridTable& table() const { return *m_table; }

    // Table row of a model index and back.
    static int gridRow(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex gridIndex(int row, int column) const { return index(row - 1, column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Table rows first .. last changed their cells (the header row 0 included).
    void cellsChanged(int first, int last);
    // The table changes its shape or every cell: change runs between the model's reset signals.
    void replaceTable(const std::function<void()>& change);

private:
    GridTable* m_table;
};

} // namespace vaduvizu
