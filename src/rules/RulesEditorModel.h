#pragma once

#include "grid/GridRowCommands.h"
#include "grid/GridTable.h"
#include "rules/RulesFile.h"
#include "rules/RulesReview.h"

#include <QString>
#include <optional>

namespace vaduvizu {

class Project;
class TextTable;

// Texts of the rules editor's opening and check.
inline constexpr int TextPayloadSizeNotSet = 1242; // "Warning!! Max Payload Size not Set Up..."
inline constexpr int TextErrorRow = 1243;          // "Error row "
inline constexpr int TextUplinkStartByte = 1244;
inline constexpr int TextUplinkNumByte = 1245; // the limit follows
inline constexpr int TextUplinkTime = 1246;
inline constexpr int TextDownlinkStartByte = 1247;
inline constexpr int TextDownlinkNumByte = 1248; // the limit follows
inline constexpr int TextUplinkFPort = 1254;
inline constexpr int TextDownlinkFPort = 1255;
// "The file holds %d rules beyond the last row of the tables: ... Do you want to save anyway?"
inline constexpr int TextRulesNotShown = 1258;

// What the rules editor holds while it is open: its two tables (header row 0, record rows
// 1 .. R - 1, column 0 the row number) and the values read from the parameter file.
struct RulesEditorModel {
    static constexpr int RecordRowsWithFixedPort = 256;
    static constexpr int RecordRowsWithVariablePort = 223;

    GridTable uplink{RecordRowsWithFixedPort + 1, UplinkColumn::Count};
    GridTable downlink{RecordRowsWithFixedPort + 1, DownlinkColumn::Count};
    int MaxPayloadSize = 0; // payload size of the parameter file, 0 when not set
    bool FPortFixed = true; // false while the parameter file's frame port is "VARIABLE"
    bool Do_Copy_Uplink = false;
    bool Do_Copy_Downlink = false;
    RulesFileReading rulesFile; // what the opening found in the rules file
    ReviewSettings review;      // the parameter file as the review reads it

    // The editor warns with text 1242 before it fills its tables.
    bool payloadSizeNotSet() const { return MaxPayloadSize == 0; }
};

// Gives both tables the row count and FPort visibility of the frame-port mode and resets every
// record row: its number r - 1, "Y" in Enable and nothing else, hidden cells included.
void resetRulesTables(RulesEditorModel& model);

// Opens the rules editor on a project in two steps. First the parameter file is read (the
// payload size and frame port by editorPayloadSize and editorVariableFramePort) and the tables
// reset; the editor then shows text 1242 when payloadSizeNotSet() (the opening goes on) and
// fills the tables from the rules file with loadRulesIntoEditor. Each throws FileError when its
// file cannot be read or parsed. Given the project, each reads its file only if no reader of
// the project has read it yet.
RulesEditorModel openRulesEditor(const Project& project);
void loadRulesIntoEditor(RulesEditorModel& model, const Project& project);
// The same, reading the file at the path.
RulesEditorModel openRulesEditor(const QString& parameterFilePath);
void loadRulesIntoEditor(RulesEditorModel& model, const QString& rulesFilePath);

// The editor's two pages, each with its table.
enum class RulesPage { Uplink, Downlink };
GridTable& rulesTable(RulesEditorModel& model, RulesPage page);

// Copy Row on a page: fills the buffer from the row and lets only this page's table take the
// paste (the other page's copy flag is cleared).
void copyRulesRow(RulesEditorModel& model, RulesPage page, int row, GridRowBuffer& buffer);

// Paste Row on a page, passing that page's copy flag to Paste_Grid_Row.
PasteOutcome pasteRulesRow(RulesEditorModel& model, RulesPage page, int row,
                           const GridRowBuffer& buffer, bool overwrite = false);

// The rules editor's input check on OK (its Controllo_dati): checks the enabled rows of both
// tables before the first empty start byte, uplink first.
// Returns the message of the first failing check ("Error row " + r + the check's text, the
// Num. Byte limit last), or nullopt when all pass.
std::optional<QString> checkRules(const RulesEditorModel& model, const TextTable& texts);

// The rules of the rules file that found no row of the tables when the editor opened (more
// rules than rows, as after the frame port became variable): saving drops them.
int rulesNotShown(const RulesEditorModel& model);
// The question OK asks before dropping them: text 1258 with their count in place of its "%d";
// nullopt when every rule of the file is shown.
std::optional<QString> rulesNotShownQuestion(const RulesEditorModel& model, const TextTable& texts);

} // namespace vaduvizu
