// Opening the rules editor window on a rules file of 256 uplink and 256 downlink rules with a
// variable frame port (223 rows shown per table): from the showing (FormShow) to the first
// paint of the uplink grid, on the offscreen platform. Goal: median < 50 ms.
//
// BM_RulesEditorWindowVsModel measures the window and, alternately in the same run, opening the
// editor's model alone (what bench_rules measures, without its check), and reports window_ms,
// model_ms (medians) and their ratio as counters.
// BM_PeakRssAfterRulesEditor starts the configurator in a child process, opens the rules editor
// once and reports the child's peak resident memory (peak_rss_MB).
#include "Measuring.h"
#include "QuietSeams.h"
#include "WindowsBenchmarkMain.h"
#include "app/Startup.h"
#include "app/TFVaduvizuFirmWare.h"
#include "parameters/ParGenForm.h"
#include "platform/Clock.h"
#include "platform/EchoClient.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramLauncher.h"
#include "platform/UrlOpener.h"
#include "rules/RulesEditorModel.h"
#include "rules/RulesFile.h"
#include "rules/TFLoRa_Set_Access.h"
#include "widgets/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace vaduvizu;
using bench::median;
using bench::NoNetwork;
using bench::NoUrls;
using bench::PaintCounter;
using bench::SilentBoxes;

constexpr char ChildMode[] = "--child-rules-editor";

// An application folder with one active project "Full": 256 + 256 rules, frame port variable.
struct FullProject {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("PROJECTS/Full"));
    QString parameterFilePath = folder + QStringLiteral("/ParGen.xml");
    QString rulesFilePath = folder + QStringLiteral("/LoRaWAN_SetAccess.xml");

    FullProject() {
        QDir().mkpath(folder + QStringLiteral("/bin"));
        saveParGenForm(defaultParGenForm(), parameterFilePath);
        RulesEditorModel model = openRulesEditor(parameterFilePath); // fixed port: 256 rows to fill
        for (int row = 1; row < model.uplink.rowCount(); ++row) {
            const QStringList uplink = {"Y",
                                        QString::number(row * 6 % 1537),
                                        "10",
                                        "Y",
                                        "N",
                                        "Y",
                                        "60",
                                        QString::number(row % 223 + 1),
                                        QStringLiteral("Uplink rule %1").arg(row)};
            for (int k = 0; k < uplink.size(); ++k)
                model.uplink.setCell(row, k + 1, uplink[k]);
            const QStringList downlink = {"Y", QString::number(row * 4), "4",
                                          QString::number(row % 223 + 1),
                                          QStringLiteral("Downlink rule %1").arg(row)};
            for (int k = 0; k < downlink.size(); ++k)
                model.downlink.setCell(row, k + 1, downlink[k]);
        }
        writeRulesFile(rulesFilePath, model.uplink, model.downlink);
        // Then the frame port becomes variable.
        QFile file(parameterFilePath);
        file.open(QIODevice::ReadOnly);
        QByteArray xml = file.readAll();
        file.close();
        xml.replace("<LoRa_FPort>Fixed</LoRa_FPort>", "<LoRa_FPort>VARIABLE</LoRa_FPort>");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(xml);
        QFile settings(dir.filePath(QStringLiteral("Vaduvizu.xml")));
        settings.open(QIODevice::WriteOnly);
        settings.write("<Conf_Settings><lastproj><projectname>Full</projectname></lastproj>"
                       "</Conf_Settings>");
    }
};

// Shows the dialog and returns the seconds until its uplink grid painted first.
double openOnce(TFLoRa_Set_Access& dialog) {
    auto* grid = dialog.findChild<QTableView*>(QStringLiteral("ACG_LoRa_Uplink"));
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    dialog.show();
    while (counter.paints == 0)
        QCoreApplication::processEvents();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    grid->viewport()->removeEventFilter(&counter);
    dialog.hide();
    QCoreApplication::processEvents();
    return seconds;
}

void BM_RulesEditorWindowVsModel(benchmark::State& state) {
    const FullProject project;
    SilentBoxes boxes;
    NoNetwork http;
    NoUrls urls;
    AppState appState;
    appState.activeProjectName = QStringLiteral("Full");
    appState.activeProjectFolder = project.folder;
    TextTable texts;
    GridRowBuffer buffer;
    AppContext context{appState, texts, boxes, http, urls, buffer, [] {}};
    TFLoRa_Set_Access dialog(context);
    openOnce(dialog); // the first showing creates the native window

    std::vector<double> window;
    std::vector<double> model;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RulesEditorModel opened = openRulesEditor(project.parameterFilePath);
        loadRulesIntoEditor(opened, project.rulesFilePath);
        model.push_back(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        benchmark::DoNotOptimize(opened);

        const double seconds = openOnce(dialog);
        window.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    if (boxes.shown != 0)
        state.SkipWithError("the rules editor showed a message box");
    const auto* grid = dialog.findChild<QTableView*>(QStringLiteral("ACG_LoRa_Uplink"));
    if (grid->model()->rowCount() != 223 ||
        grid->model()->index(222, 2).data().toString().isEmpty())
        state.SkipWithError("the rules editor did not open the full rules as expected");
    state.counters["window_ms"] = median(window) * 1e3;
    state.counters["model_ms"] = median(model) * 1e3;
    state.counters["ratio"] = median(window) / median(model);
}
BENCHMARK(BM_RulesEditorWindowVsModel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(51);

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Child mode: start the configurator on the folder, open the rules editor once (shown and
// painted), report "opened <peak resident kB>".
int runChild(int argc, char** argv, const QString& folder) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentBoxes boxes;
    NoNetwork http;
    NoUrls urls;
    // As the configurator has them; no update is run.
    LinuxEchoClient echo;
    SteadyClock clock;
    DetachedProgramLauncher programs(clock);
    Startup startup(folder, boxes, http, urls, {echo, clock, programs});
    startup.mainWindow().show();
    auto* dialog = startup.mainWindow().findChild<TFLoRa_Set_Access*>();
    if (!dialog)
        return 1;
    openOnce(*dialog);
    const auto* grid = dialog->findChild<QTableView*>(QStringLiteral("ACG_LoRa_Uplink"));
    if (boxes.shown != 0 || grid->model()->rowCount() != 223)
        return 1; // the project did not open as the active one
    std::printf("opened %ld\n", peakResidentKilobytes());
    std::fflush(stdout);
    return 0;
}

void BM_PeakRssAfterRulesEditor(benchmark::State& state) {
    const FullProject project;
    double peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(ChildMode), project.dir.path()});
        child.waitForFinished(60000);
        const QByteArray line = child.readAllStandardOutput().trimmed();
        if (!line.startsWith("opened ")) {
            state.SkipWithError("the child did not open the rules editor");
            return;
        }
        peak = std::max(peak, line.mid(7).toDouble() / 1024.0);
    }
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_PeakRssAfterRulesEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], ChildMode) == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    return vaduvizu::bench::runWindowsBenchmarks(argc, argv);
}
