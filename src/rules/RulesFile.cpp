/*
 * Reads and writes the rules file, an XML document whose root holds an uplink list and a downlink
 * list of rule elements, and moves rules between it and the editor's two grid tables. Reading has
 * two stages: readRulesFileTexts parses the file into a RulesFileTexts whose RuleTexts point into
 * the kept pugixml document, then readRulesFile checks the root and both lists before fillRules
 * copies texts into table rows. Writing runs the other way: appendRules builds each list from rows
 * 1 to rulesToSave, and the document is saved through the project folder's write target.
 */
#include "rules/RulesFile.h"

#include "common/FileError.h"
#include "common/SafeSave.h"
#include "common/WriteTarget.h"
#include "common/XmlFile.h"
#include "grid/GridRowCommands.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <pugixml.hpp>
#include <span>
#include <sstream>

namespace vaduvizu {

namespace {

// Start byte column of both tables.
constexpr int StartByteColumn = 2;
// rulesToSave and rowsNotSaved read StartByteColumn from either table, so both lists must show the
// start byte in the same column. With the present RuleFields, StartByte is the second attribute of
// both lists, giving column 2.
static_assert(UplinkColumn::StartByte == StartByteColumn &&
              DownlinkColumn::StartByte == StartByteColumn);

// The rule attribute called name, or nullopt for another name. The list's writing order is
// tried first, so a rule written here needs one comparison per attribute.
std::optional<std::size_t> knownAttribute(const char* name, std::span<const RuleAttribute> order,
                                          std::size_t& position) {
    // Example: for the uplink order Enable, StartByte, ..., reading Enable then StartByte moves
    // position from 0 to 1 to 2 with one strcmp each. A name out of order falls to the full scan,
    // which leaves position where it was, so the next name is again compared with the same
    // expected attribute.
    if (position < order.size()) {
        const auto expected = static_cast<std::size_t>(order[position]);
        if (std::strcmp(name, RuleFields[expected].name) == 0) {
            ++position;
            return expected;
        }
    }
    // The scan covers every field, not only the list's, so a downlink rule that holds a Time
    // attribute still keeps its text.
    for (std::size_t i = 0; i < RuleFields.size(); ++i)
        if (std::strcmp(name, RuleFields[i].name) == 0)
            return i;
    return std::nullopt;
}

// Every attribute the list carries is written, empty cells included, in writing order, so a reread
// rule takes the fast path of knownAttribute for each.
void appendRules(pugi::xml_node root, RuleList list, const GridTable& table) {
    pugi::xml_node rules = root.append_child(ruleListName(list));
    const int count = rulesToSave(table);
    for (int row = 1; row <= count; ++row) {
        pugi::xml_node rule = rules.append_child(RuleElementName);
        for (const RuleAttribute a : ruleAttributes(list))
            rule.append_attribute(ruleAttributeName(a))
                .set_value(table.cell(row, editorColumn(list, a)).toUtf8().constData());
    }
}

// Fills rows 1 .. of table from rules; returns how many rules found no row.
int fillRules(GridTable& table, const RulesFileTexts& file, RuleList list) {
    int row = 1;
    int notShown = 0;
    // Rules past the table's last row are counted in notShown rather than dropped silently; row 0
    // never takes a rule.
    for (const RuleTexts& rule : file.rules(list)) {
        if (row >= table.rowCount()) {
            ++notShown;
            continue;
        }
        for (const RuleAttribute a : ruleAttributes(list))
            table.setCell(row, editorColumn(list, a), editorText(rule, a));
        ++row;
    }
    return notShown;
}

QByteArray rawXmlBytes(const pugi::xml_document& doc) {
    // The rules file carries no indentation or line breaks of its own.
    std::ostringstream stream;
    // Without the declaration the root element is the document's first node, which
    // readRulesFileTexts requires for rootFound.
    doc.save(stream, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(stream.str());
}

} // namespace

int rulesToSave(const GridTable& table) {
    // Example: start bytes filled in rows 1 and 2, row 3 blank gives 2. When every row up to
    // rowCount() - 1 is filled, the loop stops at rowCount() and returns rowCount() - 1.
    int row = 1;
    while (row < table.rowCount() && !table.cell(row, StartByteColumn).trimmed().isEmpty())
        ++row;
    return row - 1;
}

QList<int> rowsNotSaved(const GridTable& table) {
    QList<int> rows;
    // Starts with the first row whose start byte is empty, since typed text there is also left
    // out.
    for (int row = rulesToSave(table) + 1; row < table.rowCount(); ++row) {
        if (isGridRowInUse(table, row))
            rows.append(row);
    }
    return rows;
}

QString editorText(const RuleTexts& rule, RuleAttribute a) {
    const std::optional<std::string_view> value = rule.text(a);
    // Only an absent attribute takes the fallback; a present but empty attribute gives an empty
    // string, so a file's Enable="" is not shown as "Y".
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()))
                 : QString::fromLatin1(ruleField(a).editorTextWhenMissing);
}

RulesFileTexts::RulesFileTexts() = default;
RulesFileTexts::RulesFileTexts(RulesFileTexts&&) noexcept = default;
RulesFileTexts& RulesFileTexts::operator=(RulesFileTexts&&) noexcept = default;
RulesFileTexts::~RulesFileTexts() = default;

void RulesFileTexts::readRules(const pugi::xml_node& list, std::span<const RuleAttribute> order,
                               std::vector<RuleTexts>& rules) {
    // Comments and text nodes are skipped; any element counts as a rule, whatever its name.
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        RuleTexts& rule = rules.emplace_back();
        // Restarts for each rule, so every rule's attributes are matched against the writing order
        // from its first attribute.
        std::size_t position = 0;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const auto k = knownAttribute(a.name(), order, position);
            if (k && !rule.m_values[*k]) // the first attribute of a name counts
                rule.m_values[*k] = a.value();
        }
    }
}

RulesFileTexts readRulesFileTexts(const QString& path) {
    RulesFileTexts file;
    // Created before loading so the texts keep their address: moving the unique_ptr out with the
    // returned object does not move the document.
    file.m_document = std::make_unique<pugi::xml_document>();
    if (!loadXmlFile(*file.m_document, path))
        return file;
    file.m_fileFound = true;
    // The first node is the root whatever its name; the lists are found by name below it.
    const pugi::xml_node root = file.m_document->first_child();
    // A declaration or comment first makes root a non-element; root.child then finds nothing, so
    // both lists count as missing.
    file.m_rootFound = root.type() == pugi::node_element;
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink}) {
        const auto i = static_cast<std::size_t>(list);
        const pugi::xml_node node = root.child(ruleListName(list));
        file.m_hasList[i] = static_cast<bool>(node);
        // An absent list gives a null node, whose loop finds no children and leaves the rule
        // vector empty.
        RulesFileTexts::readRules(node, ruleAttributes(list), file.m_rules[i]);
    }
    return file;
}

void writeRulesFile(const QString& path, const GridTable& uplink, const GridTable& downlink) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(RulesRootName);
    // Appended after the root, so the root stays the document's first node.
    doc.append_child(pugi::node_comment).set_value(RulesFileComment);
    appendRules(root, RuleList::Uplink, uplink);
    appendRules(root, RuleList::Downlink, downlink);
    // The file's folder is the project folder: never write through a link out of it.
    saveFile(projectFileWriteTarget(QFileInfo(path).absolutePath(), path), rawXmlBytes(doc));
}

RulesFileReading readRulesFile(const QString& path, GridTable& uplink, GridTable& downlink) {
    return readRulesFile(readRulesFileTexts(path), path, uplink, downlink);
}

RulesFileReading readRulesFile(const RulesFileTexts& file, const QString& path, GridTable& uplink,
                               GridTable& downlink) {
    // A default RulesFileReading has found false and the tables stay untouched.
    if (!file.fileFound())
        return {};
    const QString name = QDir::toNativeSeparators(path);
    if (!file.rootFound())
        throw FileError(QStringLiteral("\"%1\" is not a rules file: it must begin with its "
                                       "root element, not with a declaration or comment")
                            .arg(name));
    // Both lists are checked before either table is filled, so a throw leaves both tables
    // unchanged.
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink}) {
        if (!file.hasList(list))
            throw FileError(QStringLiteral("\"%1\" is not a rules file: its root element "
                                           "holds no %2 list")
                                .arg(name, QLatin1String(ruleListName(list))));
    }
    RulesFileReading reading;
    reading.found = true;
    reading.uplinkRulesNotShown = fillRules(uplink, file, RuleList::Uplink);
    reading.downlinkRulesNotShown = fillRules(downlink, file, RuleList::Downlink);
    return reading;
}

} // namespace vaduvizu
