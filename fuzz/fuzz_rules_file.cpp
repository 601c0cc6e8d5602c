// The rules-file reader through the rules editor's opening and its input check, then a save
// and a second reading: the tables must come back unchanged. The input is the parameter file,
// a line "@@@@", then the rules file.

#include "FuzzFiles.h"

#include "common/FileError.h"
#include "rules/RulesEditorModel.h"
#include "rules/RulesFile.h"
#include "texts/TextTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vaduvizu;

namespace {

bool sameTable(const GridTable& a, const GridTable& b) {
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount())
        return false;
    for (int row = 0; row < a.rowCount(); ++row)
        for (int column = 0; column < a.columnCount(); ++column)
            if (a.cell(row, column) != b.cell(row, column)) {
                std::fprintf(stderr, "cell %d,%d: [%s] became [%s]\n", row, column,
                             qPrintable(a.cell(row, column)), qPrintable(b.cell(row, column)));
                return false;
            }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TextTable texts;
    static const QString parameterFile = fuzz::scratchFolder() + QStringLiteral("/ParGen.xml");
    static const QString rules = fuzz::scratchFolder() + QStringLiteral("/LoRaWAN_SetAccess.xml");
    static const QString saved = fuzz::scratchFolder() + QStringLiteral("/Saved.xml");
    const auto [parameterFileBytes, rulesFileBytes] = fuzz::splitInput(data, size);
    fuzz::writeInput(parameterFile, parameterFileBytes);
    fuzz::writeInput(rules, rulesFileBytes);

    RulesEditorModel model;
    try {
        model = openRulesEditor(parameterFile);
        loadRulesIntoEditor(model, rules);
    } catch (const FileError&) {
        return 0; // the editor shows the message
    }
    (void)checkRules(model, texts);

    // Only the rows before the first empty start byte are saved: compare those.
    GridTable uplink = model.uplink;
    GridTable downlink = model.downlink;
    uplink.setRowCount(rulesToSave(uplink) + 1);
    downlink.setRowCount(rulesToSave(downlink) + 1);
    try {
        writeRulesFile(saved, uplink, downlink);
    } catch (const FileError&) {
        return 0; // a text the file format cannot hold is refused, not written
    }
    RulesEditorModel again = openRulesEditor(parameterFile);
    try {
        loadRulesIntoEditor(again, saved);
    } catch (const FileError& error) {
        std::fprintf(stderr, "saved rules do not open again: %s\n", error.what());
        std::abort();
    }
    again.uplink.setRowCount(uplink.rowCount());
    again.downlink.setRowCount(downlink.rowCount());
    if (!sameTable(uplink, again.uplink) || !sameTable(downlink, again.downlink))
        std::abort();
    return 0;
}
