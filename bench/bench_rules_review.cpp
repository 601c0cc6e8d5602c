// The rules review of 256 uplink and 256 downlink rules, and the rules editor's review page
// refreshing after one typed cell.
//
// BM_ReviewVsCheck: reviewRules on 256 + 256 enabled rules in EU868 with adaptive data rate on
// (so the slowest data rate is reviewed too) and a variable frame port; alternately, in the same
// run, reading the editor's tables into those rules (reviewRulesOf) and the editor's own check
// (checkRules) of the same tables. Goal: review median < 1 ms. Counters: review_us, read_us,
// check_us (medians) and review_vs_check.
//
// BM_ReviewPageRefreshVsGridEdit: the rules editor open on 223 + 223 rules (variable frame port)
// on its review page; the byte count of a timer rule typed into the uplink table (so the totals
// and the texts of the findings that name them change) until the page has painted its picture
// again, and alternately the same typing on the uplink page until the grid has painted.
// The findings list lays its items out in batches, so items far down the list may be laid out
// after this first paint, between later events. Goal: refresh median < 16 ms. Counters:
// refresh_ms, grid_ms and their ratio.
#include "Measuring.h"
#include "QuietSeams.h"
#include "WindowsBenchmarkMain.h"
#include "grid/GridTableModel.h"
#include "parameters/ParGenForm.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"
#include "rules/RulesEditorModel.h"
#include "rules/RulesFile.h"
#include "rules/RulesReview.h"
#include "rules/RulesReviewPage.h"
#include "rules/TFLoRa_Set_Access.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace vaduvizu;
using bench::median;
using bench::NoNetwork;
using bench::NoUrls;
using bench::PaintCounter;
using bench::SilentBoxes;

double secondsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
}

// Every record row of both tables filled with an enabled rule: timers of varied periods and
// ports, runs of the data area that partly overlap.
void fillTables(RulesEditorModel& model) {
    for (int row = 1; row < model.uplink.rowCount(); ++row) {
        const QStringList uplink = {"Y",
                                    QString::number(row * 6 % 1537),
                                    QString::number(row % 40 + 1),
                                    row % 3 ? "Y" : "N",
                                    "N",
                                    row % 2 ? "Y" : "N",
                                    QString::number(300 + row * 60),
                                    QString::number(row % 223 + 1),
                                    QStringLiteral("Uplink rule %1").arg(row)};
        for (int k = 0; k < uplink.size(); ++k)
            model.uplink.setCell(row, k + 1, uplink[k]);
        const QStringList downlink = {"Y", QString::number(row * 5), "6",
                                      QString::number(row % 200 + 1),
                                      QStringLiteral("Downlink rule %1").arg(row)};
        for (int k = 0; k < downlink.size(); ++k)
            model.downlink.setCell(row, k + 1, downlink[k]);
    }
}

ReviewSettings reviewedSettings() {
    ReviewSettings settings;
    settings.bandCode = 5; // EU868
    settings.dataRate = 5;
    settings.adaptiveDataRate = true;
    settings.variableFramePort = true;
    return settings;
}

void BM_ReviewVsCheck(benchmark::State& state) {
    RulesEditorModel model; // 256 record rows each
    model.MaxPayloadSize = 222;
    model.FPortFixed = false;
    model.uplink.setColumnHidden(UplinkColumn::FPort, false);
    model.downlink.setColumnHidden(DownlinkColumn::FPort, false);
    fillTables(model);
    const TextTable texts;
    const ReviewSettings settings = reviewedSettings();
    const ReviewRules rules = reviewRulesOf(model.uplink, model.downlink, true);
    if (rules.uplink.size() != 256 || rules.downlink.size() != 256 || checkRules(model, texts)) {
        state.SkipWithError("the tables do not hold 256 + 256 valid rules");
        return;
    }
    std::vector<double> review, read, check;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RulesReview reviewed = reviewRules(settings, rules);
        const double seconds = secondsSince(timer);
        benchmark::DoNotOptimize(reviewed);
        review.push_back(seconds);
        state.SetIterationTime(seconds);

        timer.restart();
        ReviewRules fromTables = reviewRulesOf(model.uplink, model.downlink, true);
        read.push_back(secondsSince(timer));
        benchmark::DoNotOptimize(fromTables);

        timer.restart();
        std::optional<QString> failure = checkRules(model, texts);
        check.push_back(secondsSince(timer));
        benchmark::DoNotOptimize(failure);
    }
    state.counters["review_us"] = median(review) * 1e6;
    state.counters["read_us"] = median(read) * 1e6;
    state.counters["check_us"] = median(check) * 1e6;
    state.counters["review_vs_check"] = median(review) / median(check);
}
BENCHMARK(BM_ReviewVsCheck)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(201);

// Types text into a cell and returns the seconds until painted has painted again (a grid
// repaints only the rows it shows).
double typeUntilPainted(GridTableModel& model, int row, int column, const QString& text,
                        QWidget& painted) {
    PaintCounter counter;
    painted.installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    model.setData(model.gridIndex(row, column), text, Qt::EditRole);
    while (counter.paints == 0)
        QCoreApplication::processEvents();
    const double seconds = secondsSince(timer);
    painted.removeEventFilter(&counter);
    return seconds;
}

void BM_ReviewPageRefreshVsGridEdit(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Full"));
    QDir().mkpath(folder);
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_RF_Band.select(QStringLiteral("EU868"));
    bandChanged(form);
    form.CB_LoRa_DataRate.selected = 5;
    dataRateChanged(form);
    form.CB_LoRa_Adaptive_DataRate = true;
    form.CB_LoRa_FPort.select(QStringLiteral("Variable"));
    saveParGenForm(form, folder + QStringLiteral("/ParGen.xml"));
    RulesEditorModel rules = openRulesEditor(folder + QStringLiteral("/ParGen.xml"));
    fillTables(rules);
    writeRulesFile(folder + QStringLiteral("/LoRaWAN_SetAccess.xml"), rules.uplink, rules.downlink);

    SilentBoxes boxes;
    NoNetwork http;
    NoUrls urls;
    AppState appState;
    appState.activeProjectName = QStringLiteral("Full");
    appState.activeProjectFolder = folder;
    TextTable texts;
    GridRowBuffer buffer;
    AppContext context{appState, texts, boxes, http, urls, buffer, [] {}};
    TFLoRa_Set_Access dialog(context);
    dialog.show();
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("PC_LoRa"));
    auto* page = dialog.findChild<RulesReviewPage*>(QStringLiteral("TS_LoRa_Review"));
    auto* picture = dialog.findChild<QWidget*>(QStringLiteral("I_Data_Area"));
    auto* grid = dialog.findChild<QTableView*>(QStringLiteral("ACG_LoRa_Uplink"));
    auto& model = *static_cast<GridTableModel*>(grid->model());
    QCoreApplication::processEvents();

    std::vector<double> refresh, gridEdit;
    int k = 0;
    for (auto _ : state) {
        const QString bytes = QString::number(10 + k++ % 2); // always another text
        pages->setCurrentWidget(page);
        QCoreApplication::processEvents();
        const double seconds = typeUntilPainted(model, 1, UplinkColumn::NumByte, bytes, *picture);
        refresh.push_back(seconds);
        state.SetIterationTime(seconds);

        pages->setCurrentIndex(0);
        QCoreApplication::processEvents();
        gridEdit.push_back(
            typeUntilPainted(model, 3, UplinkColumn::NumByte, bytes, *grid->viewport()));
    }
    if (boxes.shown != 0 || page->review().figures.uplinks.size() != 223)
        state.SkipWithError("the rules editor did not open the full rules as expected");
    state.counters["refresh_ms"] = median(refresh) * 1e3;
    state.counters["grid_ms"] = median(gridEdit) * 1e3;
    state.counters["ratio"] = median(refresh) / median(gridEdit);
}
BENCHMARK(BM_ReviewPageRefreshVsGridEdit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(51);

} // namespace

int main(int argc, char** argv) {
    return vaduvizu::bench::runWindowsBenchmarks(argc, argv);
}
