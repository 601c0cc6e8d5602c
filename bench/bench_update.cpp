// A whole update with Ethernet_Update against vaduvizu-devsim on loopback: job "Firmware +
// Configuration" with read-back, a 64 KiB firmware, the 2 KiB and 8 KiB images; process start
// included. Without loss, with 10 % loss each way, over DTLS with a pre-shared key beside the
// plain one (the ratio is DTLS over plain), and against the stock coap-client-notls writing and
// reading back the same three files (the ratio is ours over the stock client's).
// The updater's peak memory on a job of one and of many operations of a 480 KiB firmware.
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the benchmark files");
}

int run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000))
        throw std::runtime_error("a program did not finish");
    return process.exitCode();
}

// The application folder with the firmware, a built project and the job.
class Rig {
public:
    explicit Rig(const QString& address, const QString& keyHex = {}) : m_address(address) {
        QByteArray firmware(64 * 1024, 0);
        for (qsizetype i = 0; i < firmware.size(); ++i)
            firmware[i] = static_cast<char>(i * 7 + i / 251);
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

private:
    QTemporaryDir m_memory;
    QProcess m_process;
};

void updateOnce(benchmark::State& state, const Rig& rig) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (run(VADUVIZU_UPDATER, {"--console", rig.file("Ethernet_Update.xml")}) != 0)
            state.SkipWithError("the update failed");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_UpdateWithoutLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.1"));
    const Simulator simulator(rig.address(), {});
    updateOnce(state, rig);
}
BENCHMARK(BM_UpdateWithoutLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

// The same update over DTLS with a pre-shared key: the handshake to each port and the
// encryption of every block.
constexpr char BenchKeyHex[] = "00112233445566778899AABBCCDDEEFF";

void BM_UpdateOverDtlsWithoutLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.5"), BenchKeyHex);
    const Simulator simulator(rig.address(), {"--psk-identity", "bench", "--psk-key", BenchKeyHex});
    updateOnce(state, rig);
}
BENCHMARK(BM_UpdateOverDtlsWithoutLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

void BM_UpdateWithTenPercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.2"));
    const Simulator simulator(rig.address(), {"--loss", "0.1", "--seed", "3"});
    updateOnce(state, rig);
}
BENCHMARK(BM_UpdateWithTenPercentLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_UpdateOverDtlsWithTenPercentLoss(benchmark::State& state) {
    const Rig rig(QStringLiteral("127.0.81.6"), BenchKeyHex);
    const Simulator simulator(rig.address(), {"--psk-identity", "bench", "--psk-key", BenchKeyHex,
                                              "--loss", "0.1", "--seed", "3"});
    updateOnce(state, rig);
}
BENCHMARK(BM_UpdateOverDtlsWithTenPercentLoss)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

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
    const std::string program = VADUVIZU_UPDATER;
    const std::string console = "--console";
    const std::string path = QFile::encodeName(job).toStdString();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(console.c_str()),
                    const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
