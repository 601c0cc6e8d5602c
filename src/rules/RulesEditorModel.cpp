/*
 * The rules editor's state and steps. openRulesEditor reads the payload size, frame-port mode and
 * review settings from the parameter file and resets both tables to the row count that mode needs.
 * loadRulesIntoEditor then fills the tables from the rules file and records the rules that found
 * no row. Copy and paste go through the shared grid commands, guarded by one copy flag per page.
 * On OK, checkRules validates the enabled rows against fixed bounds and the payload size, and
 * rulesNotShownQuestion words the warning about rules that saving would drop.
 */
#include "rules/RulesEditorModel.h"

#include "common/DecimalNumber.h"
#include "parameters/ParameterFile.h"
#include "rules/Project.h"
#include "texts/TextTable.h"

#include <vector>

namespace vaduvizu {

namespace {

// The inclusive bounds of the OK check; the Num. Byte bound comes from the payload size instead.
constexpr int MaxStartByte = 1536;
constexpr int MinTime = 30;
constexpr int MaxTime = 86400;
constexpr int MinFPort = 1;
constexpr int MaxFPort = 223;

void resetTable(GridTable& table, int recordRows, int fportColumn, bool fportHidden) {
    // One row more than the record rows, for the header row.
    table.setRowCount(recordRows + 1);
    // In fixed-port mode FPort is hidden, and checkTable skips hidden columns.
    table.setColumnHidden(fportColumn, fportHidden);
    table.setCheckBoxColumn(1, true); // Enable in both tables
    for (int row = 1; row < table.rowCount(); ++row) {
        // Column 0 shows r - 1, so row 1 shows "0".
        table.setCell(row, 0, QString::number(row - 1));
        table.setCell(row, 1, QStringLiteral("Y"));
        for (int column = 2; column < table.columnCount(); ++column)
            table.setCell(row, column, QString());
    }
}

// A cell read for the checks: a text that is not a decimal integer counts as -1.
qint64 cellNumber(const GridTable& table, int row, int column) {
    // Every low bound below is 0 or more, so an empty or non-numeric cell fails its check.
    return decimalOr(table.cell(row, column), -1);
}

bool inRange(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

// One check of a row: the column, its inclusive bounds, and the text that names it.
struct RangeCheck {
    int column;
    qint64 low;
    qint64 high;
    int text;
    bool limitFollows; // the upper bound is appended to the message
};

std::optional<QString> checkTable(const GridTable& table, const std::vector<RangeCheck>& checks,
                                  int onTimerColumn, int timeColumn, const TextTable& texts) {
    const int rows = rulesToSave(table);
    for (int row = 1; row <= rows; ++row) {
        // Disabled rows are not checked at all.
        if (!editorEnable(table.cell(row, 1)))
            continue;
        for (const RangeCheck& check : checks) {
            // Time is checked only while the row's OnTimer cell, trimmed, is "Y". Downlink passes
            // -1 as the time column, which matches no check's column.
            if (check.column == timeColumn && table.cell(row, onTimerColumn).trimmed() != u"Y")
                continue;
            if (table.isColumnHidden(check.column))
                continue;
            if (inRange(cellNumber(table, row, check.column), check.low, check.high))
                continue;
            // For example, a Num. Byte failure in row 3 with a payload size of 51 gives text 1243
            // + "3" + text 1245 + "49".
            QString message = texts[TextErrorRow] + QString::number(row) + texts[check.text];
            if (check.limitFollows)
                message += QString::number(check.high);
            return message;
        }
    }
    return std::nullopt;
}

// The opening's first step on the parameter file's texts.
RulesEditorModel openedRulesEditor(const ParameterValues& values) {
    RulesEditorModel model;
    // These values are set before resetRulesTables, which reads FPortFixed.
    model.MaxPayloadSize = editorPayloadSize(values);
    model.FPortFixed = !editorVariableFramePort(values);
    model.review = reviewSettings(values);
    resetRulesTables(model);
    return model;
}

} // namespace

void resetRulesTables(RulesEditorModel& model) {
    const int recordRows = model.FPortFixed ? RulesEditorModel::RecordRowsWithFixedPort
                                            : RulesEditorModel::RecordRowsWithVariablePort;
    resetTable(model.uplink, recordRows, UplinkColumn::FPort, model.FPortFixed);
    // Only the uplink table has trigger check-box columns.
    for (int column : {UplinkColumn::OnChange, UplinkColumn::OnCMD, UplinkColumn::OnTimer})
        model.uplink.setCheckBoxColumn(column, true);
    resetTable(model.downlink, recordRows, DownlinkColumn::FPort, model.FPortFixed);
}

RulesEditorModel openRulesEditor(const Project& project) {
    return openedRulesEditor(project.parameters());
}

RulesEditorModel openRulesEditor(const QString& parameterFilePath) {
    return openedRulesEditor(readParameterFile(parameterFilePath));
}

void loadRulesIntoEditor(RulesEditorModel& model, const Project& project) {
    // Uses the texts the Project has cached, so the rules file is not read again. rulesFile keeps
    // the counts of rules that found no row.
    model.rulesFile =
        readRulesFile(project.rules(), project.files().rulesFile, model.uplink, model.downlink);
}

void loadRulesIntoEditor(RulesEditorModel& model, const QString& rulesFilePath) {
    model.rulesFile = readRulesFile(rulesFilePath, model.uplink, model.downlink);
}

GridTable& rulesTable(RulesEditorModel& model, RulesPage page) {
    return page == RulesPage::Uplink ? model.uplink : model.downlink;
}

void copyRulesRow(RulesEditorModel& model, RulesPage page, int row, GridRowBuffer& buffer) {
    Copy_Grid_Row(rulesTable(model, page), row, buffer);
    // Both flags are written, so exactly one of them is true after a copy.
    model.Do_Copy_Uplink = page == RulesPage::Uplink;
    model.Do_Copy_Downlink = page == RulesPage::Downlink;
}

PasteOutcome pasteRulesRow(RulesEditorModel& model, RulesPage page, int row,
                           const GridRowBuffer& buffer, bool overwrite) {
    // A row copied on the uplink page and pasted on the downlink page meets a false flag.
    const bool copied = page == RulesPage::Uplink ? model.Do_Copy_Uplink : model.Do_Copy_Downlink;
    return Paste_Grid_Row(rulesTable(model, page), row, copied, buffer, overwrite);
}

std::optional<QString> checkRules(const RulesEditorModel& model, const TextTable& texts) {
    // Computed in 64 bits. A payload size of 51 allows 0 to 49 bytes; a payload size of 0 gives
    // -2, so every enabled row checked fails Num. Byte.
    const qint64 numByteLimit = qint64{model.MaxPayloadSize} - 2;
    const std::vector<RangeCheck> uplinkChecks = {
        {UplinkColumn::StartByte, 0, MaxStartByte, TextUplinkStartByte, false},
        {UplinkColumn::NumByte, 0, numByteLimit, TextUplinkNumByte, true},
        {UplinkColumn::Time, MinTime, MaxTime, TextUplinkTime, false},
        {UplinkColumn::FPort, MinFPort, MaxFPort, TextUplinkFPort, false},
    };
    // An uplink failure is returned before any downlink row is checked.
    if (auto failure = checkTable(model.uplink, uplinkChecks, UplinkColumn::OnTimer,
                                  UplinkColumn::Time, texts))
        return failure;
    const std::vector<RangeCheck> downlinkChecks = {
        {DownlinkColumn::StartByte, 0, MaxStartByte, TextDownlinkStartByte, false},
        {DownlinkColumn::NumByte, 0, numByteLimit, TextDownlinkNumByte, true},
        {DownlinkColumn::FPort, MinFPort, MaxFPort, TextDownlinkFPort, false},
    };
    return checkTable(model.downlink, downlinkChecks, -1, -1, texts);
}

int rulesNotShown(const RulesEditorModel& model) {
    return model.rulesFile.uplinkRulesNotShown + model.rulesFile.downlinkRulesNotShown;
}

std::optional<QString> rulesNotShownQuestion(const RulesEditorModel& model,
                                             const TextTable& texts) {
    const int count = rulesNotShown(model);
    if (count == 0)
        return std::nullopt;
    QString question = texts[TextRulesNotShown];
    // Only the first "%d" is replaced; with 5 rules not shown it becomes "5".
    const qsizetype at = question.indexOf(QStringLiteral("%d"));
    // A translation without the mark still names the count, at its end.
    if (at < 0)
        return question + QLatin1Char(' ') + QString::number(count);
    return question.replace(at, 2, QString::number(count));
}

} // namespace vaduvizu
