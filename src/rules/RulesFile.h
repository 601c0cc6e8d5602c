#pragma once

#include "grid/GridTable.h"

#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace vaduvizu {

// The names of the rules file. No other place spells them.
inline constexpr char RulesRootName[] = "LoRaWAN_Set_Access";
inline constexpr char RuleElementName[] = "row";
inline constexpr char RulesFileComment[] = "SW_VERSION = 1.002";

// The two lists of rules below the root.
enum class RuleList { Uplink, Downlink };
inline constexpr std::array<const char*, 2> RuleListNames = {"LoRaWAN_Uplink", "LoRaWAN_Downlink"};

constexpr const char* ruleListName(RuleList list) {
    return RuleListNames[static_cast<std::size_t>(list)];
}

// The fields of a rule, in file order; RuleFields describes each of them.
enum class RuleAttribute {
    Enable,
    StartByte,
    NumByte,
    OnChange,
    OnCMD,
    OnTimer,
    Time,
    FPort,
    Mnemonic,
};

// One field of a rule: the attribute that holds it in the file, the lists whose rules carry
// it, and what the rules editor shows for a rule that lacks it.
struct RuleField {
    RuleAttribute attribute;
    const char* name; // the attribute's name in the file; no other place spells it
    bool uplink;      // uplink rules carry it
    bool downlink;    // downlink rules carry it
    const char* editorTextWhenMissing;
};

// The one table of a rule's fields, in file order. The attribute names, each list's
// attributes in writing order and the columns of the editor's tables all follow from it.
inline constexpr std::array<RuleField, 9> RuleFields = {{
    {RuleAttribute::Enable, "Enable", true, true, "Y"},
    {RuleAttribute::StartByte, "StartByte", true, true, ""},
    {RuleAttribute::NumByte, "NumByte", true, true, ""},
    {RuleAttribute::OnChange, "OnChange", true, false, "N"},
    {RuleAttribute::OnCMD, "OnCMD", true, false, "N"},
    {RuleAttribute::OnTimer, "OnTimer", true, false, "N"},
    {RuleAttribute::Time, "Time", true, false, ""},
    {RuleAttribute::FPort, "FPort", true, true, ""},
    {RuleAttribute::Mnemonic, "Mnemonic", true, true, ""},
}};
inline constexpr std::size_t RuleAttributeCount = RuleFields.size();

constexpr const RuleField& ruleField(RuleAttribute a) {
    return RuleFields[static_cast<std::size_t>(a)];
}

constexpr bool ruleFieldsInAttributeOrder() {
    for (std::size_t i = 0; i < RuleFields.size(); ++i)
        if (static_cast<std::size_t>(RuleFields[i].attribute) != i)
            return false;
    return true;
}
static_assert(ruleFieldsInAttributeOrder(), "each field stands at its attribute's position");

constexpr const char* ruleAttributeName(RuleAttribute a) {
    return ruleField(a).name;
}

constexpr bool listCarries(RuleList list, const RuleField& field) {
    return list == RuleList::Uplink ? field.uplink : field.downlink;
}

// How many attributes the rules of list carry.
constexpr std::size_t ruleAttributeCount(RuleList list) {
    std::size_t count = 0;
    for (const RuleField& field : RuleFields)
        count += listCarries(list, field) ? 1 : 0;
    return count;
}

// The attributes the rules of list carry, in writing order.
template <RuleList List>
constexpr std::array<RuleAttribute, ruleAttributeCount(List)> ruleAttributesOf() {
    std::array<RuleAttribute, ruleAttributeCount(List)> attributes{};
    std::size_t k = 0;
    for (const RuleField& field : RuleFields)
        if (listCarries(List, field))
            attributes[k++] = field.attribute;
    return attributes;
}
inline constexpr auto UplinkRuleAttributes = ruleAttributesOf<RuleList::Uplink>();
inline constexpr auto DownlinkRuleAttributes = ruleAttributesOf<RuleList::Downlink>();

constexpr std::span<const RuleAttribute> ruleAttributes(RuleList list) {
    if (list == RuleList::Uplink)
        return UplinkRuleAttributes;
    return DownlinkRuleAttributes;
}

// The column of the editor's table of list that shows attribute a: after the row-number
// column, the list's attributes in writing order. -1 when the list's rules lack it.
constexpr int editorColumn(RuleList list, RuleAttribute a) {
    const std::span<const RuleAttribute> attributes = ruleAttributes(list);
    for (std::size_t k = 0; k < attributes.size(); ++k)
        if (attributes[k] == a)
            return static_cast<int>(k) + 1;
    return -1;
}

// The attribute texts of one rule as the file holds them.
class RuleTexts {
public:
    RuleTexts() = default;
    // A rule with the given texts in attribute order (nullptr: missing); the texts must
    // outlive it.
    explicit RuleTexts(const std::array<const char*, RuleAttributeCount>& values)
        : m_values(values) {}

    // The text of the rule's first attribute of that name; nullopt when it has none.
    std::optional<std::string_view> text(RuleAttribute a) const {
        const char* value = m_values[static_cast<std::size_t>(a)];
        return value ? std::optional<std::string_view>(value) : std::nullopt;
    }

private:
    friend class RulesFileTexts;
    std::array<const char*, RuleAttributeCount> m_values{}; // nullptr: missing
};

// What a reader finds in the rules file: per list, its rules in file order with the raw texts
// of their attributes. Each reader applies its own defaults and decides what a missing list
// means. The texts live as long as this object.
class RulesFileTexts {
public:
    RulesFileTexts(RulesFileTexts&&) noexcept;
    RulesFileTexts& operator=(RulesFileTexts&&) noexcept;
    ~RulesFileTexts();

    // False when there was no rules file at all.
    bool fileFound() const { return m_fileFound; }
    // False when the document's first node, taken as the root, is not an element (something
    // such as a comment precedes the root); no list is then found.
    bool rootFound() const { return m_rootFound; }
    // Whether the root holds the list; without it rules(list) is empty.
    bool hasList(RuleList list) const { return m_hasList[static_cast<std::size_t>(list)]; }
    // Every child element of the list is one rule, whatever its name.
    const std::vector<RuleTexts>& rules(RuleList list) const {
        return m_rules[static_cast<std::size_t>(list)];
    }

private:
    RulesFileTexts();
    friend RulesFileTexts readRulesFileTexts(const QString& path);
    static void readRules(const pugi::xml_node& list, std::span<const RuleAttribute> order,
                          std::vector<RuleTexts>& rules);
    std::unique_ptr<pugi::xml_document> m_document; // holds the texts
    bool m_fileFound = false;
    bool m_rootFound = false;
    std::array<bool, 2> m_hasList{};
    std::array<std::vector<RuleTexts>, 2> m_rules;
};

// Reads the rules file at path. A missing file gives no rules (fileFound() false). Throws
// FileError naming the file when it cannot be read or is not well-formed XML.
RulesFileTexts readRulesFileTexts(const QString& path);

// Columns of the editor's table of List: the row number, then the fields its rules carry; a
// field they lack has -1.
template <RuleList List> struct EditorColumns {
    static constexpr int Number = 0;
    static constexpr int Enable = editorColumn(List, RuleAttribute::Enable);
    static constexpr int StartByte = editorColumn(List, RuleAttribute::StartByte);
    static constexpr int NumByte = editorColumn(List, RuleAttribute::NumByte);
    static constexpr int OnChange = editorColumn(List, RuleAttribute::OnChange);
    static constexpr int OnCMD = editorColumn(List, RuleAttribute::OnCMD);
    static constexpr int OnTimer = editorColumn(List, RuleAttribute::OnTimer);
    static constexpr int Time = editorColumn(List, RuleAttribute::Time);
    static constexpr int FPort = editorColumn(List, RuleAttribute::FPort);
    static constexpr int Mnemonic = editorColumn(List, RuleAttribute::Mnemonic);
    static constexpr int Count = 1 + static_cast<int>(ruleAttributes(List).size());
};
using UplinkColumn = EditorColumns<RuleList::Uplink>;
using DownlinkColumn = EditorColumns<RuleList::Downlink>;

// The text a cell of the rules editor gets from a rule: the attribute's text as it stands,
// or the field's editorTextWhenMissing.
QString editorText(const RuleTexts& rule, RuleAttribute a);

// Rows the writer takes from a table: rows 1 .. n, where row n + 1 is the first row whose
// start byte is empty after trimming blanks (or n is the last row).
int rulesToSave(const GridTable& table);

// Rows the writer leaves out although they hold typed text (a cell that is not a check box and
// holds more than blanks): the first row with an empty start byte and every row below it.
// The editor asks text 1257 before saving when there are any.
QList<int> rowsNotSaved(const GridTable& table);
inline constexpr int TextRowsNotSaved = 1257;

// Replaces the rules file at path with the rules of the two editor tables, every attribute
// written with its cell's text as it stands. Throws FileError when the file cannot be written,
// and, before writing anything, when path (a file of the project folder that holds it) is a
// link leading out of that folder or is no regular file.
void writeRulesFile(const QString& path, const GridTable& uplink, const GridTable& downlink);

// What reading a rules file into the editor's tables found.
struct RulesFileReading {
    bool found = false;          // the file exists
    int uplinkRulesNotShown = 0; // rules beyond the table's last row
    int downlinkRulesNotShown = 0;
};

// Fills the editor's tables from the rules file at path: rule k of a list into row k + 1,
// a missing attribute as "Y" for Enable, "N" for the uplink triggers and empty otherwise.
// No file leaves the tables as they are. Throws FileError naming the file when it is not
// well-formed XML or its root lacks one of the two lists; the tables are then unchanged.
RulesFileReading readRulesFile(const QString& path, GridTable& uplink, GridTable& downlink);
// The same from the texts already read from the rules file at path.
RulesFileReading readRulesFile(const RulesFileTexts& file, const QString& path, GridTable& uplink,
                               GridTable& downlink);

} // namespace vaduvizu
