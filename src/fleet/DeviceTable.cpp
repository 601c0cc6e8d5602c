/*
 * Turns spreadsheet clipboard text into rows of device cells, and writes a device table back out
 * as a comma-separated device list. parsePastedRows splits the text with splitClipboard and drops
 * lines that hold only blanks. headerOf then decides whether the first line names columns. Each
 * remaining cell gets its column either from that header or from its position after firstColumn.
 * deviceListCsv works on its own, quoting a field when needsQuotes asks for it and spelling the
 * header from DeviceColumnNames.
 */
#include "fleet/DeviceTable.h"

#include <QStringList>

namespace vaduvizu::fleet {

namespace {

// The cells of every line of a spreadsheet's clipboard text. A cell that starts with a quote
// runs to the closing quote, doubled quotes standing for one; text after the closing quote up to
// the tab or line break is kept as it is.
std::vector<QStringList> splitClipboard(const QString& text) {
    std::vector<QStringList> lines;
    QStringList cells;
    QString cell;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    // Tells whether the current line has any content yet, so a last line without a closing line
    // break is still kept, while text ending in a line break adds no empty line after it.
    bool lineOpen = false;
    while (pos < size) {
        const QChar c = text[pos];
        // A quote opens a quoted cell only at the very start of a cell; elsewhere it is plain
        // text, and for the input "a""b"x the cell becomes a"bx.
        if (c == u'"' && cell.isEmpty()) {
            ++pos;
            while (pos < size) {
                if (text[pos] == u'"') {
                    // A doubled quote stands for one quote and does not close the cell.
                    if (pos + 1 < size && text[pos + 1] == u'"') {
                        cell += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                cell += text[pos++];
            }
            lineOpen = true;
            continue;
        }
        if (c == u'\t') {
            cells << cell;
            cell.clear();
            lineOpen = true;
            ++pos;
            continue;
        }
        // Each line break ends both the cell and the line, and a CR LF pair counts as one break,
        // so Windows clipboard text gives no empty line between rows.
        if (c == u'\r' || c == u'\n') {
            cells << cell;
            lines.push_back(cells);
            cells.clear();
            cell.clear();
            lineOpen = false;
            pos += c == u'\r' && pos + 1 < size && text[pos + 1] == u'\n' ? 2 : 1;
            continue;
        }
        cell += c;
        lineOpen = true;
        ++pos;
    }
    if (lineOpen) {
        cells << cell;
        lines.push_back(cells);
    }
    return lines;
}

// A line of empty or blank cells, such as the single empty cell a lone line break gives, counts as
// blank.
bool isBlankLine(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

std::optional<DeviceColumn> columnNamed(const QString& written) {
    // Letter case and outer blanks are ignored, so " Update_IP " names UpdateIp.
    const QString name = written.trimmed().toLower();
    for (std::size_t i = 0; i < DeviceColumnNames.size(); ++i)
        if (name == QLatin1String(DeviceColumnNames[i]))
            return static_cast<DeviceColumn>(i);
    return std::nullopt;
}

// The columns a first line names, or nullopt when it is no header line.
std::optional<std::vector<std::optional<DeviceColumn>>> headerOf(const QStringList& cells) {
    // One entry per cell, nullopt for an empty cell or an unknown name, so a cell's index finds
    // its column directly.
    std::vector<std::optional<DeviceColumn>> columns;
    std::array<bool, DeviceColumnCount> named{};
    bool any = false;
    for (const QString& cell : cells) {
        if (cell.trimmed().isEmpty()) {
            columns.push_back(std::nullopt);
            continue;
        }
        const std::optional<DeviceColumn> column = columnNamed(cell);
        // A name given twice means the whole line is taken as data rather than as a header.
        if (column && named[static_cast<std::size_t>(*column)])
            return std::nullopt;
        if (column)
            named[static_cast<std::size_t>(*column)] = true;
        columns.push_back(column);
        any = any || column.has_value();
    }
    // A line with no known name at all, such as a first device's values, is no header.
    if (!any)
        return std::nullopt;
    return columns;
}

// A field holding a semicolon is quoted as well as the cases the header comment names.
bool needsQuotes(const QString& field) {
    return field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
           field.contains(u'\r') || field.contains(u';') || field != field.trimmed();
}

} // namespace

PastedRows parsePastedRows(const QString& text, DeviceColumn firstColumn) {
    PastedRows pasted;
    std::vector<QStringList> lines = splitClipboard(text);
    // Blank lines are dropped before the header test, so leading empty lines do not hide a header.
    std::erase_if(lines, isBlankLine);
    if (lines.empty())
        return pasted;
    std::vector<std::optional<DeviceColumn>> columns;
    std::size_t first = 0;
    // Only the first remaining line is tried as the header.
    if (auto header = headerOf(lines.front())) {
        columns = std::move(*header);
        pasted.headerTaken = true;
        first = 1;
    }
    for (std::size_t l = first; l < lines.size(); ++l) {
        std::vector<PastedRows::Cell> row;
        const QStringList& cells = lines[l];
        for (qsizetype i = 0; i < cells.size(); ++i) {
            std::optional<DeviceColumn> column;
            // With a header, a cell beyond the header's width has no column.
            if (pasted.headerTaken) {
                if (static_cast<std::size_t>(i) < columns.size())
                    column = columns[static_cast<std::size_t>(i)];
            } else if (const qsizetype at = static_cast<qsizetype>(firstColumn) + i;
                       at < DeviceColumnCount) {
                // Without a header, cell i goes to column firstColumn + i: with firstColumn
                // UpdateIp (1) and 13 cells, cells 0 to 11 fill UpdateIp to ModbusPort and the
                // last one finds no column.
                column = static_cast<DeviceColumn>(at);
            }
            const QString value = cells[i].trimmed();
            // Only non-empty cells without a column count as left out; empty ones are dropped
            // silently.
            if (!column && !value.isEmpty())
                ++pasted.cellsLeftOut;
            // Every cell is kept, with or without a column, so the row keeps its pasted width.
            row.push_back({column, value});
        }
        pasted.rows.push_back(std::move(row));
    }
    return pasted;
}

QByteArray deviceListCsv(const std::vector<DeviceValues>& rows) {
    QByteArray out;
    // Writes one line; it takes the header's QStringList and each row's DeviceValues alike, since
    // both hold QStrings.
    const auto line = [&out](const auto& fields) {
        bool firstField = true;
        for (const QString& field : fields) {
            if (!firstField)
                out += ',';
            firstField = false;
            // Inner quotes are doubled inside the surrounding quotes, so a"b is written as "a""b".
            if (needsQuotes(field))
                out += '"' + QString(field).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
            else
                out += field.toUtf8();
        }
        // Every line, the last one included, ends in CR LF.
        out += "\r\n";
    };
    // The header always names all 13 columns in DeviceColumn order, whatever the rows hold.
    QStringList header;
    for (const char* name : DeviceColumnNames)
        header << QString::fromLatin1(name);
    line(header);
    for (const DeviceValues& row : rows)
        line(row);
    return out;
}

} // namespace vaduvizu::fleet
