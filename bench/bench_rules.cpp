// Opening the rules editor on a full rules file (256 uplink and 256 downlink rules, every one
// enabled and valid, so the check walks every row) and running its check. Goal: median < 5 ms.
#include "parameters/ParGenForm.h"
#include "rules/RulesEditorModel.h"
#include "rules/RulesFile.h"
#include "texts/TextTable.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vaduvizu;

namespace {

// Built once per benchmark in a temporary folder; the two paths work because dir is declared, and
// so initialised, before them.
struct FullProject {
    QTemporaryDir dir;
    QString parameterFilePath = dir.filePath("ParGen.xml");
    QString rulesFilePath = dir.filePath("LoRaWAN_SetAccess.xml");

    FullProject() {
        saveParGenForm(defaultParGenForm(), parameterFilePath);
        RulesEditorModel model = openRulesEditor(parameterFilePath);
        loadRulesIntoEditor(model, rulesFilePath);
        // Rows come from the model as opened, so the file holds as many rows as the editor offers;
        // row 0 is left as opened.
        for (int row = 1; row < model.uplink.rowCount(); ++row) {
            // Start bytes step by 6 and stay below 1537: row 256 gives 1536, row 100 gives 600.
            const QStringList uplink = {
                "Y", QString::number(row * 6 % 1537),          "10", "Y", "N", "Y", "60",
                "2", QStringLiteral("Uplink rule %1").arg(row)};
            // Cells are written from column 1 on; column 0 keeps what the editor opened with.
            for (int k = 0; k < uplink.size(); ++k)
                model.uplink.setCell(row, k + 1, uplink[k]);
            const QStringList downlink = {"Y", QString::number(row * 4), "4", "3",
                                          QStringLiteral("Downlink rule %1").arg(row)};
            for (int k = 0; k < downlink.size(); ++k)
                model.downlink.setCell(row, k + 1, downlink[k]);
        }
        writeRulesFile(rulesFilePath, model.uplink, model.downlink);
    }
};

void BM_OpenRulesEditorAndCheck(benchmark::State& state) {
    const FullProject project;
    const TextTable texts;
    for (auto _ : state) {
        // Each iteration times the whole opening: parameters, rules file, then the check.
        RulesEditorModel model = openRulesEditor(project.parameterFilePath);
        loadRulesIntoEditor(model, project.rulesFilePath);
        const std::optional<QString> failure = checkRules(model, texts);
        // A failure message from the check, or an empty start byte in row 256, marks the run as
        // failed.
        if (failure || model.uplink.cell(256, UplinkColumn::StartByte).isEmpty())
            state.SkipWithError("the full rules file did not open as expected");
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(BM_OpenRulesEditorAndCheck)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
