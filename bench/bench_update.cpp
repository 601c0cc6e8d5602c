// A whole update with Ethernet_Update against vaduvizu-devsim on loopback: job "Firmware +
// Configuration" with read-back, a 64 KiB firmware, the 2 KiB and 8 KiB images; process start
// included. Without loss, with 10 % loss each way, over DTLS with a pre-shared key beside the
// plain one (the ratio is DTLS over plain), and against the stock coap-client-notls writing and
// reading back the same three files (the ratio is ours over the stock client's).
// With VADUVIZU_BASELINE_UPDATER naming another build of Ethernet_Update (say one of main),
// the update without loss and with 10 % loss also run with that one, side by side.
// The same update over a 150 ms round trip with 5 % loss, as a ratio to the round trips the
// transfer needs; 500 updates in a row at 10 % loss against one simulator, with the memory of
// both programs at the start and at the end; a job of 1000 operations against one simulator.
// The updater's peak memory on a job of one and of many operations of a 480 KiB firmware.
#include "UpdateBenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <string>

#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using vaduvizu::bench::benchFirmware;
using vaduvizu::bench::run;
using vaduvizu::bench::runMeasured;
using vaduvizu::bench::writeFile;

// The application folder with the firmware, a built project and the job.
class Rig {
public:
    explicit Rig(const QString& address, const QString& keyHex = {}) : m_address(address) {
        const QByteArray firmware = benchFirmware();
        writeFile(file("MASTER/SimV3U58.sim"), firmware);
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"}) {
            QFile source(QStringLiteral(VADUVIZU_TEST_DATA "/projects/valid/") + name);
            if (!source.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the test project");
            writeFile(file(QStringLiteral("project/") + name), source.readAll());
        }
        QDir().mkpath(file("project/bin"));
        if (!keyHex.isEmpty() && run(VADUVIZU_CLI, {"device-key", file("project"), "--identity",
                                                    "bench", "--key", keyHex}) != 0)
            throw std::runtime_error("cannot set the project's device key");
        if (run(VADUVIZU_CLI, {"build", file("project")}) != 0 ||
            run(VADUVIZU_CLI, {"job", "--app-folder", m_dir.path(), "--project", file("project"),
                               "--ip", address, "--option", "0", "--read-back", "1"}) != 0)
            throw std::runtime_error("cannot build the project or write the job");
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QString m_address;
};

// A simulator running for one benchmark.
class Simulator {
public:
    Simulator(const QString& address, const QStringList& extra) {
        m_process.start(VADUVIZU_DEVSIM,
                        QStringList{"--bind", address, "--memory-dir", m_memory.path()} + extra);
        QByteArray out;
        while (!out.contains("listening") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        if (!out.contains("listening"))
            throw std::runtime_error("the simulator did not start");
    }
    ~Simulator() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    // The simulator's resident memory now, in KiB (VmRSS), or -1.
    long residentKib() const {
        std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

private:
    QTemporaryDir m_memory;
    QProcess m_process;
};

// The updater to measure: this build's, or the baseline named by VADUVIZU_BASELINE_UPDATER.
QString updaterProgram(bool baseline) {
    const char* other = std::getenv("VADUVIZU_BASELINE_UPDATER");
    return baseline && other ? QString::fromLocal8Bit(other) : QStringLiteral(VADUVIZU_UPDATER);
}

void updateOnce(benchmark::State& state, const Rig& rig, const QString& updater) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (run(updater, {"--console", rig.file("Ethernet_Update.xml")}) != 0)
            state.SkipWithError("the update failed");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

// Argument 0 runs this build's updater, 1 the baseline.
void BM_UpdateWithoutLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.1"));
    const Simulator simulator(rig.address(), {});
    updateOnce(state, rig, updaterProgram(state.range(0) == 1));
}

void BM_UpdateWithTenPercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.2"));
    const Simulator simulator(rig.address(), {"--loss", "0.1", "--seed", "3"});
    updateOnce(state, rig, updaterProgram(state.range(0) == 1));
}

// The same update over DTLS with a pre-shared key: the handshake to each port and the
// encryption of every block.
constexpr char BenchKeyHex[] = "00112233445566778899AABBCCDDEEFF";

void BM_UpdateOverDtlsWithoutLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.5"), BenchKeyHex);
    const Simulator simulator(rig.address(), {"--psk-identity", "bench", "--psk-key", BenchKeyHex});
    updateOnce(state, rig, QStringLiteral(VADUVIZU_UPDATER));
}
BENCHMARK(BM_UpdateOverDtlsWithoutLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

void BM_UpdateOverDtlsWithTenPercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.9"), BenchKeyHex);
    const Simulator simulator(rig.address(), {"--psk-identity", "bench", "--psk-key", BenchKeyHex,
                                              "--loss", "0.1", "--seed", "3"});
    updateOnce(state, rig, QStringLiteral(VADUVIZU_UPDATER));
}
BENCHMARK(BM_UpdateOverDtlsWithTenPercentLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Round trips the update needs without loss: per operation the state request, one request per
// block written and per block read back, and its one further request (CSS word, internal-data
// word, start of the application).
constexpr int ExchangesOfTheUpdate = (1 + 64 + 64 + 1) + (1 + 2 + 2 + 1) + (1 + 8 + 8 + 1);

void BM_UpdateOver150msRoundTripWithFivePercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.6"));
    const Simulator simulator(rig.address(), {"--delay-ms", "75", "--loss", "0.05"});
    double ratio = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (run(VADUVIZU_UPDATER, {"--console", rig.file("Ethernet_Update.xml")}) != 0)
            state.SkipWithError("the update failed");
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ratio = std::max(ratio, seconds / (ExchangesOfTheUpdate * 0.150));
    }
    // The slowest run over the sum of the round trips: the goal is at most 3.
    state.counters["ratio_to_round_trips"] = ratio;
}
BENCHMARK(BM_UpdateOver150msRoundTripWithFivePercentLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// 500 updates in a row against one simulator at 10 % loss: none may fail, and neither program's
// memory may grow from the first updates to the last.
void BM_SoakFiveHundredUpdatesAtTenPercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.7"));
    const Simulator simulator(rig.address(), {"--loss", "0.1", "--seed", "11"});
    const QString job = rig.file("Ethernet_Update.xml");
    constexpr int Updates = 500;
    int failures = 0;
    // After the first update, the 250th and the last.
    long updaterPeak[3] = {}, simulatorResident[3] = {};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= Updates; ++i) {
            const long peak = runMeasured(VADUVIZU_UPDATER, {"--console", job}).peakKib;
            if (peak < 0)
                ++failures;
            const int at = i == 1 ? 0 : i == Updates / 2 ? 1 : i == Updates ? 2 : -1;
            if (at >= 0) {
                updaterPeak[at] = peak;
                simulatorResident[at] = simulator.residentKib();
            }
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    if (failures > 0)
        state.SkipWithError("an update failed");
    state.counters["failures"] = failures;
    for (int at = 0; at < 3; ++at) {
        const std::string when = at == 0 ? "first" : at == 1 ? "250th" : "last";
        state.counters["updater_peak_kib_" + when] = static_cast<double>(updaterPeak[at]);
        state.counters["simulator_rss_kib_" + when] = static_cast<double>(simulatorResident[at]);
    }
}
BENCHMARK(BM_SoakFiveHundredUpdatesAtTenPercentLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The stock client writes and reads back the same three files: six processes.
void BM_StockClientWithoutLoss(benchmark::State& state) {
    const QString client = QStandardPaths::findExecutable(QStringLiteral("coap-client-notls"));
    if (client.isEmpty()) {
        state.SkipWithError("coap-client-notls (libcoap3-bin) is not installed");
        return;
    }
    const Rig rig(QStringLiteral("127.0.81.3"));
    const Simulator simulator(rig.address(), {});
    const QString boot = "coap://" + rig.address() + ":2008/";
    const struct {
        QString file;
        QString path;
    } files[] = {{rig.file("MASTER/SimV3U58.sim"), "mem/1/00008000"},
                 {rig.file("project/bin/bank1.bin"), "mem/2/00007000"},
                 {rig.file("project/bin/bank2.bin"), "mem/2/00080000"}};
    const QString back = rig.file("back.bin");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const auto& f : files) {
            run(client, {"-m", "put", "-f", f.file, boot + f.path});
            run(client, {"-m", "get", "-o", back,
                         boot + f.path + "?len=" + QString::number(QFileInfo(f.file).size())});
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_StockClientWithoutLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

// Runs the updater on job and returns its peak resident set in KiB, or -1 when it failed.
long updaterPeakKib(const QString& job) {
    return runMeasured(VADUVIZU_UPDATER, {"--console", job}).peakKib;
}

// A job of 1000 operations, each writing the 64 KiB firmware and reading it back, against one
// simulator without loss: every operation must succeed, the last as the first, however long the
// job runs (argument 0 this build's updater, 1 the baseline).
void BM_JobOfAThousandOperations(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.8"));
    QFile written(rig.file("Ethernet_Update.xml"));
    if (!written.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the job");
    QByteArray job = written.readAll();
    const qsizetype first = job.indexOf("<Operation>");
    const qsizetype to = job.indexOf("</Operation>", first) + qsizetype(sizeof "</Operation>") - 1;
    const QByteArray firmwareOperation = job.mid(first, to - first);
    QByteArray operations;
    for (int i = 0; i < 1000; ++i)
        operations += firmwareOperation;
    job.replace(first, job.indexOf("</Operations>") - first, operations);
    const QString path = rig.file("thousand.xml");
    writeFile(path, job);
    const Simulator simulator(rig.address(), {});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(updaterProgram(state.range(0) == 1), {"--console", path});
        if (!process.waitForFinished(600000))
            throw std::runtime_error("the updater did not finish");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const QByteArray out = process.readAllStandardOutput();
        // One line "Operation N: written and verified" per operation done.
        const auto verified = out.count(": written and verified\n");
        state.counters["operations_verified"] = static_cast<double>(verified);
        if (process.exitCode() != 0)
            state.SkipWithError(("failed after " + std::to_string(verified) + " operations: " +
                                 process.readAllStandardError().trimmed().toStdString())
                                    .c_str());
    }
}

// A job of state.range(0) operations, each writing the same 480 KiB firmware: the updater
// reads each file when its operation runs, so its peak memory does not grow with the job.
void BM_PeakMemoryOfAJobOfManyOperations(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.4"));
    QByteArray firmware(480 * 1024, 0);
    for (qsizetype i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 13 + i / 509);
    writeFile(rig.file("MASTER/SimV3U58.sim"), firmware);
    QFile written(rig.file("Ethernet_Update.xml"));
    if (!written.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the job");
    QByteArray job = written.readAll();
    const qsizetype from = job.indexOf("<Operation>");
    const qsizetype to = job.indexOf("</Operation>") + qsizetype(sizeof "</Operation>") - 1;
    const QByteArray firmwareOperation =
        job.mid(from, to - from).replace("<Ope_Read_Back>1<", "<Ope_Read_Back>0<");
    QByteArray operations;
    for (int64_t i = 0; i < state.range(0); ++i)
        operations += firmwareOperation;
    job.replace(from, job.indexOf("</Operations>") - from, operations);
    const QString path = rig.file("many.xml");
    writeFile(path, job);
    const Simulator simulator(rig.address(), {});
    long peak = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        peak = updaterPeakKib(path);
        if (peak < 0)
            state.SkipWithError("the update failed");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_PeakMemoryOfAJobOfManyOperations)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // This build's updater (0) and, when a baseline is named, the baseline (1), side by side.
    const bool baseline = std::getenv("VADUVIZU_BASELINE_UPDATER") != nullptr;
    for (auto* benchmark :
         {benchmark::RegisterBenchmark("BM_UpdateWithoutLoss", BM_UpdateWithoutLoss)
              ->Repetitions(21),
          benchmark::RegisterBenchmark("BM_UpdateWithTenPercentLoss", BM_UpdateWithTenPercentLoss)
              ->Repetitions(9),
          benchmark::RegisterBenchmark("BM_JobOfAThousandOperations", BM_JobOfAThousandOperations)
              ->Repetitions(1)}) {
        benchmark->Arg(0);
        if (baseline)
            benchmark->Arg(1);
        benchmark->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
