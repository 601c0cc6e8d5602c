#pragma once

#include "fleet/DeviceList.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vaduvizu::fleet {

// The values of one row of a device table, indexed by DeviceColumn.
using DeviceValues = std::array<QString, DeviceColumnCount>;

// Rows pasted from a spreadsheet: cells separated by tabs, rows by line breaks, a cell that holds
// either in double quotes (as spreadsheets put them on the clipboard).
struct PastedRows {
    // Each pasted row: the column of each of its cells (nullopt when the cell has no column of
    // its own: beyond the last column, or under an unknown header name) and the cell's text,
    // trimmed of blanks.
    struct Cell {
        std::optional<DeviceColumn> column;
        QString text;
    };
    std::vector<std::vector<Cell>> rows;
    // The first line named the columns and was taken as the header.
    bool headerTaken = false;
    // Cells that found no column (more cells than columns, or a header name that is none).
    int cellsLeftOut = 0;
};

// Reads clipboard text. When its first line names device columns (at least one cell a column
// name, letter case ignored, none named twice) it is the header, and the cells of the other
// lines go to the columns it names, those under another name left out; otherwise the cells of a
// line fill the columns in order from firstColumn on. Empty lines are skipped.
PastedRows parsePastedRows(const QString& text, DeviceColumn firstColumn = DeviceColumn::Name);

// The table as a device list file: the header line of every column, then one line per row,
// comma-separated, a field quoted when it holds a comma, a quote, a line break or outer blanks.
// parseDeviceList reads it back as it was.
QByteArray deviceListCsv(const std::vector<DeviceValues>& rows);

} // namespace vaduvizu::fleet
