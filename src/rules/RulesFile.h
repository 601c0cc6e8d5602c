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

// The attributes of a rule, in file order.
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
inline constexpr std::size_t RuleAttributeCount = 9;
inline constexpr std::array<const char*, RuleAttributeCount> RuleAttributeNames = {
    "Enable", "StartByte", "NumByte", "OnChange", "OnCMD", "OnTimer", "Time", "FPort", "Mnemonic",
};
static_assert(static_cast<std::size_t>(RuleAttribute::Mnemonic) + 1 == RuleAttributeCount);

constexpr const char* ruleAttributeName(RuleAttribute a) {
    return RuleAttributeNames[static_cast<std::size_t>(a)];
}

// The attributes each list's rules carry, in writing order.
inline constexpr std::array<RuleAttribute, 9> UplinkRuleAttributes = {
    RuleAttribute::Enable,   RuleAttribute::StartByte, RuleAttribute::NumByte,
    RuleAttribute::OnChange, RuleAttribute::OnCMD,     RuleAttribute::OnTimer,
    RuleAttribute::Time,     RuleAttribute::FPort,     RuleAttribute::Mnemonic,
};
inline constexpr std::array<RuleAttribute, 5> DownlinkRuleAttributes = {
    RuleAttribute::Enable, RuleAttribute::StartByte, RuleAttribute::NumByte,
    RuleAttribute::FPort,  RuleAttribute::Mnemonic,
};

// The attribute texts of one rule as the file holds them.
class RuleTexts {
public:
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

// Columns of the rules editor's tables. The field columns hold the rule's attributes in file
// order: attribute k of a rule lives in column k + 1.
namespace UplinkColumn {
enum : int {
    Number,
    Enable,
    StartByte,
    NumByte,
    OnChange,
    OnCMD,
    OnTimer,
    Time,
    FPort,
    Mnemonic,
    Count
};
}
namespace DownlinkColumn {
enum : int { Number, Enable, StartByte, NumByte, FPort, Mnemonic, Count };
}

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

} // namespace vaduvizu
