// Opening the communication parameters dialog on a full parameter file (every element written,
// keys and addresses at their full length), from the show to the first paint on the offscreen
// platform, beside reading the same file into the dialog's form alone. Goal: the dialog's
// median under 20 ms.
//
// BM_OpenParGenDialog measures the window (FormShow, layout, first paint); BM_FirstOpenParGenDialog
// the first opening, which also builds the controls; BM_OpenParGenForm the file and the form
// without any window.
#include "WindowsBenchmarkMain.h"
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "parameters/ParGenForm.h"
#include "parameters/TFParGen.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace vaduvizu;

class NoNetwork : public HttpClient {
public:
    HttpAnswer get(const QString&) override { return {}; }
};

// A project whose parameter file holds a value in every element.
struct FullProject {
    QTemporaryDir dir;
    AppState state;

    FullProject() {
        state.activeProjectName = QStringLiteral("Full");
        state.activeProjectFolder = dir.filePath(QStringLiteral("Full"));
        QDir().mkpath(state.activeProjectFolder);
        ParGenForm form = defaultParGenForm();
        form.CB_LoRa_RF_Band.select(QStringLiteral("AU915"));
        bandChanged(form);
        form.CB_LoRa_DataRate.selected = 9;
        dataRateChanged(form);
        form.CB_LoRa_Network_Type.selected = 1;
        form.CB_LoRa_Adaptive_DataRate = true;
        form.CB_LoRa_Transmission_Type.selected = 1;
        form.E_LoRa_Device_Address = QStringLiteral("26011BDA");
        form.E_LoRa_JoinEUI = QStringLiteral("70B3D57ED0001234");
        form.E_LoRa_Network_Session_Key = QString(32, QLatin1Char('A'));
        form.E_LoRa_Application_Session_Key = QString(32, QLatin1Char('B'));
        form.E_LoRa_Application_Key = QString(32, QLatin1Char('C'));
        form.CB_LoRa_FPort.selected = 1;
        form.E_ModbusTCPSlave_IP = {"10", "20", "30", "40"};
        form.E_ModbusTCPSlave_GAT = {"10", "20", "30", "1"};
        form.CB_ModbusTCPSlave_En_GAT = true;
        form.E_ModbusTCPSlave_Port = QStringLiteral("1502");
        form.CB_ModbusTCPSlave_ReadInput = true;
        saveParGenForm(form, parameterFilePath());
    }
    QString parameterFilePath() const {
        return state.activeProjectFolder + QStringLiteral("/ParGen.xml");
    }
};

// What a window works with, around the full project.
struct WindowContext {
    FullProject project;
    TextTable texts;
    QtMessageBoxes boxes;
    NoNetwork http;
    QtUrlOpener urls;
    GridRowBuffer rowBuffer;
    AppContext context{project.state, texts, boxes, http, urls, rowBuffer, {}};
};

void BM_OpenParGenDialog(benchmark::State& state) {
    WindowContext window;
    AppContext& context = window.context;
    // Created once at start-up, like every window; each opening shows it again.
    TFParGen dialog(context);
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("E_ModbusTCPSlave_Port"));
    for (auto _ : state) {
        dialog.show();
        while (!(dialog.windowHandle() && dialog.windowHandle()->isExposed()))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!port || port->text() != QStringLiteral("1502"))
            state.SkipWithError("the full parameter file did not open as expected");
        dialog.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenParGenDialog)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The first opening in a run: the configurator builds the dialog's controls then, so this one
// includes them.
void BM_FirstOpenParGenDialog(benchmark::State& state) {
    WindowContext window;
    AppContext& context = window.context;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<TFParGen>(context, nullptr, Creation::WhenNeeded);
        state.ResumeTiming();
        dialog->show();
        while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.PauseTiming();
        const auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("E_ModbusTCPSlave_Port"));
        if (!port || port->text() != QStringLiteral("1502"))
            state.SkipWithError("the full parameter file did not open as expected");
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstOpenParGenDialog)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_OpenParGenForm(benchmark::State& state) {
    const FullProject project;
    for (auto _ : state) {
        const ParGenForm form = openParGenForm(project.parameterFilePath());
        if (form.E_ModbusTCPSlave_Port != QStringLiteral("1502"))
            state.SkipWithError("the full parameter file did not open as expected");
        benchmark::DoNotOptimize(form);
    }
}
BENCHMARK(BM_OpenParGenForm)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return vaduvizu::bench::runWindowsBenchmarks(argc, argv);
}
