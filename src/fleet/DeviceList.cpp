#include "fleet/DeviceList.h"

#include "common/FileError.h"
#include "common/RegularFile.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringList>

namespace vaduvizu::fleet {

namespace {

// One record of the file: the line it starts on and its fields as written (not yet trimmed).
struct Record {
    int line = 0;
    QStringList fields;
};

// The separator the header line uses: the one of comma and semicolon it holds more often
// outside quotes; a comma when it holds neither (a list of one column).
QChar separatorOf(const QString& text) {
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? u';' : u',';
}

// Splits text into records. A quote opens a quoted field only at the start of a field (after
// blanks at most); inside it two quotes stand for one and anything else is taken as it is, line
// breaks included. After the closing quote only blanks, the separator or the end of the line may
// follow.
std::vector<Record> splitRecords(const QString& text, QChar separator,
                                 std::vector<ListError>& errors) {
    std::vector<Record> records;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    int line = 1;
    // A line break is "\r\n", "\n" or "\r"; returns the position after it.
    const auto skipLineBreak = [&](qsizetype at) {
        if (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            return at + 2;
        return at + 1;
    };
    while (pos < size) {
        Record record;
        record.line = line;
        QString field;
        bool fieldQuoted = false; // the field was quoted and its closing quote is behind
        bool bad = false;
        bool ended = false;
        while (!ended) {
            if (pos >= size) {
                ended = true;
                break;
            }
            const QChar c = text[pos];
            if (c == u'"' && field.trimmed().isEmpty() && !fieldQuoted) {
                // A quoted field: up to the closing quote. Blanks before it are dropped.
                field.clear();
                const int startLine = line;
                ++pos;
                bool closed = false;
                while (pos < size) {
                    const QChar q = text[pos];
                    if (q == u'"') {
                        if (pos + 1 < size && text[pos + 1] == u'"') {
                            field += u'"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        closed = true;
                        break;
                    }
                    if (q == u'\r' || q == u'\n') {
                        const qsizetype next = skipLineBreak(pos);
                        field += text.mid(pos, next - pos);
                        pos = next;
                        ++line;
                        continue;
                    }
                    field += q;
                    ++pos;
                }
                if (!closed) {
                    errors.push_back(
                        {startLine, QString(), QStringLiteral("a quoted field is never closed")});
                    return records;
                }
                fieldQuoted = true;
                continue;
            }
            if (c == separator) {
                record.fields << field;
                field.clear();
                fieldQuoted = false;
                ++pos;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                pos = skipLineBreak(pos);
                ++line;
                ended = true;
                break;
            }
            if (fieldQuoted && (c == u' ' || c == u'\t')) {
                ++pos; // blanks after the closing quote
                continue;
            }
            if (fieldQuoted && !bad) {
                errors.push_back(
                    {line, QString(), QStringLiteral("text follows the closing quote of a field")});
                bad = true;
            }
            field += c;
            ++pos;
        }
        record.fields << field;
        if (!bad)
            records.push_back(std::move(record));
    }
    return records;
}

bool isEmptyRecord(const Record& record) {
    for (const QString& field : record.fields)
        if (!field.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

QString listErrorText(const ListError& error) {
    QString text;
    if (error.line > 0)
        text += QStringLiteral("line %1: ").arg(error.line);
    if (!error.field.isEmpty())
        text += error.field + QStringLiteral(": ");
    return text + error.message;
}

DeviceList parseDeviceList(const QByteArray& bytes) {
    DeviceList list;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        list.errors.push_back({0, QString(), QStringLiteral("the list is not UTF-8 text")});
        return list;
    }
    // The decoder keeps a byte-order mark as U+FEFF.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    std::vector<Record> records = splitRecords(text, separatorOf(text), list.errors);
    // Leading empty lines are no header.
    auto first = records.begin();
    while (first != records.end() && isEmptyRecord(*first))
        ++first;
    if (first == records.end()) {
        if (list.errors.empty())
            list.errors.push_back({0, QString(), QStringLiteral("the list has no header line")});
        return list;
    }

    // The header: every name known and given once.
    const Record& header = *first;
    std::vector<std::optional<DeviceColumn>> columns;
    std::array<bool, DeviceColumnCount> present{};
    bool headerBad = false;
    bool unknown = false;
    for (const QString& written : header.fields) {
        const QString name = written.trimmed().toLower();
        std::optional<DeviceColumn> column;
        for (std::size_t i = 0; i < DeviceColumnNames.size(); ++i)
            if (name == QLatin1String(DeviceColumnNames[i]))
                column = static_cast<DeviceColumn>(i);
        if (!column) {
            list.errors.push_back({header.line, written.trimmed(),
                                   name.isEmpty() ? QStringLiteral("a column has no name")
                                                  : QStringLiteral("unknown column")});
            unknown = unknown || !name.isEmpty();
            headerBad = true;
        } else if (present[static_cast<std::size_t>(*column)]) {
            list.errors.push_back({header.line, name, QStringLiteral("the column is named twice")});
            headerBad = true;
        } else {
            present[static_cast<std::size_t>(*column)] = true;
        }
        columns.push_back(column);
    }
    if (unknown) // the known names once, after every unknown one
        list.errors.push_back(
            {header.line, QString(),
             QStringLiteral("the columns are %1")
                 .arg(QStringList(DeviceColumnNames.begin(), DeviceColumnNames.end())
                          .join(QStringLiteral(", ")))});
    for (const DeviceColumn required : {DeviceColumn::Name, DeviceColumn::UpdateIp}) {
        if (!present[static_cast<std::size_t>(required)]) {
            list.errors.push_back({header.line, deviceColumnName(required),
                                   QStringLiteral("the header lacks this column")});
            headerBad = true;
        }
    }
    if (headerBad)
        return list;

    for (auto record = first + 1; record != records.end(); ++record) {
        if (isEmptyRecord(*record))
            continue;
        if (record->fields.size() != header.fields.size()) {
            list.errors.push_back({record->line, QString(),
                                   QStringLiteral("the row has %1 fields, the header %2")
                                       .arg(record->fields.size())
                                       .arg(header.fields.size())});
            continue;
        }
        DeviceRow row;
        row.line = record->line;
        for (qsizetype i = 0; i < record->fields.size(); ++i)
            row.values[static_cast<std::size_t>(*columns[static_cast<std::size_t>(i)])] =
                record->fields[i].trimmed();
        list.rows.push_back(std::move(row));
    }
    return list;
}

DeviceList readDeviceList(const QString& path) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxDeviceListBytes);
    if (!bytes)
        throw FileError(QStringLiteral("Cannot read \"%1\": it does not exist")
                            .arg(QDir::toNativeSeparators(path)));
    return parseDeviceList(*bytes);
}

} // namespace vaduvizu::fleet
