// vaduvizu-devsim simulating many devices in one process, against one process per device:
// 16 updaters at once, each writing "Firmware + Configuration" (a 64 KiB firmware, the 2 KiB and
// 8 KiB images) with read-back into a device of its own, process starts of the updaters
// included. Argument 1: one simulator of 16 devices (--bind A-B); argument 0: 16 simulators of
// one device each. BM_OneUpdaterAlone writes one device of the same simulators, for the time
// one device takes when it has the simulator to itself. The counter simulator_peak_kib sums the
// simulators' peak resident memory (VmHWM).
#include "UpdateBenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vaduvizu::bench::benchFirmware;
using vaduvizu::bench::run;
using vaduvizu::bench::simulatedAddress;
using vaduvizu::bench::writeFile;

constexpr int Devices = 16;

// A project built once and an application folder with the firmware and a job per device.
class Rigs {
public:
    Rigs() {
        const QByteArray firmware = benchFirmware();
        const QString project = m_dir.filePath("project");
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"}) {
            QFile source(QStringLiteral(VADUVIZU_TEST_DATA "/projects/valid/") + name);
            if (!source.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the test project");
            writeFile(project + "/" + name, source.readAll());
        }
        QDir().mkpath(project + "/bin");
        if (run(VADUVIZU_CLI, {"build", project}) != 0)
            throw std::runtime_error("cannot build the project");
        for (int device = 0; device < Devices; ++device) {
            writeFile(appFolder(device) + "/MASTER/SimV3U58.sim", firmware);
            if (run(VADUVIZU_CLI,
                    {"job", "--app-folder", appFolder(device), "--project", project, "--ip",
                     simulatedAddress(device), "--option", "0", "--read-back", "1"}) != 0)
                throw std::runtime_error("cannot write a job");
        }
    }
    QString appFolder(int device) const { return m_dir.filePath(QString("app%1").arg(device)); }
    QString job(int device) const { return appFolder(device) + "/Ethernet_Update.xml"; }

private:
    QTemporaryDir m_dir;
};

// The simulators of one run: one for all devices, or one per device.
class Simulators {
public:
    explicit Simulators(bool oneForAll) {
        if (oneForAll)
            start({"--bind", simulatedAddress(0) + "-" + simulatedAddress(Devices - 1),
                   "--memory-dir", m_memory.path()},
                  Devices);
        else
            for (int device = 0; device < Devices; ++device)
                start({"--bind", simulatedAddress(device), "--memory-dir",
                       m_memory.filePath(simulatedAddress(device))},
                      1);
    }
    ~Simulators() {
        for (const auto& process : m_processes) {
            process->terminate();
            process->waitForFinished(10000);
        }
    }
    // The simulators' peak resident memory so far, summed, in KiB.
    long peakKib() const {
        long sum = 0;
        for (const auto& process : m_processes) {
            std::ifstream status("/proc/" + std::to_string(process->processId()) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmHWM:", 0) == 0)
                    sum += std::stol(line.substr(6));
        }
        return sum;
    }

private:
    void start(const QStringList& args, int devices) {
        auto process = std::make_unique<QProcess>();
        process->start(VADUVIZU_DEVSIM, args);
        QByteArray out;
        while (out.count("listening on") < devices && process->waitForReadyRead(10000))
            out += process->readAllStandardOutput();
        if (out.count("listening on") < devices)
            throw std::runtime_error("the simulator did not start");
        m_processes.push_back(std::move(process));
    }

    QTemporaryDir m_memory;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Runs the updaters of the first count devices at once; false when one failed.
bool updateAtOnce(const Rigs& rigs, int count) {
    std::vector<std::unique_ptr<QProcess>> updaters;
    for (int device = 0; device < count; ++device) {
        updaters.push_back(std::make_unique<QProcess>());
        updaters.back()->start(VADUVIZU_UPDATER, {"--console", rigs.job(device)});
    }
    bool ok = true;
    for (const auto& updater : updaters)
        ok = updater->waitForFinished(300000) && updater->exitCode() == 0 && ok;
    return ok;
}

void measure(benchmark::State& state, int updaters) {
    const Rigs rigs;
    long peak = 0;
    for (auto _ : state) {
        const Simulators simulators(state.range(0) == 1);
        QElapsedTimer timer;
        timer.start();
        if (!updateAtOnce(rigs, updaters))
            state.SkipWithError("an update failed");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        peak = simulators.peakKib();
    }
    state.counters["simulator_peak_kib"] = static_cast<double>(peak);
}

void BM_SixteenUpdatersAtOnce(benchmark::State& state) {
    measure(state, Devices);
}
BENCHMARK(BM_SixteenUpdatersAtOnce)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_OneUpdaterAlone(benchmark::State& state) {
    measure(state, 1);
}
BENCHMARK(BM_OneUpdaterAlone)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
