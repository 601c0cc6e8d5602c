// The fleet update against one vaduvizu-devsim simulating 64 devices on loopback: each device
// gets a 64 KiB firmware, its 2 KiB parameter image and its 8 KiB rules image with read-back.
// vaduvizu-cli fleet update --parallel 16 beside 64 runs of Ethernet_Update --console in a row
// on the same devices, in the same run: the times, their ratio (the goal is below 1/6) and the
// command's peak resident memory (the goal is below 100 MB).
#include "UpdateBenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vaduvizu::bench::benchFirmware;
using vaduvizu::bench::Finished;
using vaduvizu::bench::run;
using vaduvizu::bench::runMeasured;
using vaduvizu::bench::simulatedAddress;
using vaduvizu::bench::writeFile;

constexpr int Devices = 64;
constexpr int Parallel = 16;

// A fleet of 64 devices prepared from a small template, the firmware, and for each device an
// application folder with the job Step 4 writes for it.
class Fleet {
public:
    Fleet() {
        const QByteArray firmware = benchFirmware();
        writeFile(firmwareFile(), firmware);
        writeFile(file("template/ParGen.xml"),
                  "<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band><LoRa_Activation_Method>Activation "
                  "by Personalization [ABP]</LoRa_Activation_Method><LoRa_Device_Address>26000000"
                  "</LoRa_Device_Address></Par_Gen><!--SW_VERSION = 1.002-->");
        writeFile(file("template/LoRaWAN_SetAccess.xml"),
                  "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row Enable=\"Y\" StartByte=\"0\" "
                  "NumByte=\"4\" OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"60\" "
                  "FPort=\"2\" Mnemonic=\"\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/>"
                  "</LoRaWAN_Set_Access><!--SW_VERSION = 1.002-->");
        QDir().mkpath(file("template/bin"));
        QByteArray list = "name,update_ip,dev_eui,dev_addr\n";
        for (int i = 0; i < Devices; ++i)
            list += QStringLiteral("D%1,%2,0004A30B001C%3,26%4\n")
                        .arg(i + 1)
                        .arg(simulatedAddress(i))
                        .arg(i + 1, 4, 16, QLatin1Char('0'))
                        .arg(i + 1, 6, 16, QLatin1Char('0'))
                        .toUtf8();
        writeFile(file("devices.csv"), list);
        if (run(VADUVIZU_CLI,
                {"fleet", "prepare", file("template"), file("devices.csv"), output()}) != 0)
            throw std::runtime_error("cannot prepare the fleet");
        for (int i = 0; i < Devices; ++i) {
            const QString app = appFolder(i);
            writeFile(app + "/MASTER/SimV3U58.sim", firmware);
            if (run(VADUVIZU_CLI, {"job", "--app-folder", app, "--project",
                                   output() + QStringLiteral("/D%1").arg(i + 1), "--ip",
                                   simulatedAddress(i), "--option", "0", "--read-back", "1"}) != 0)
                throw std::runtime_error("cannot write a device's job");
        }
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString output() const { return file("fleet"); }
    QString firmwareFile() const { return file("firmware.sim"); }
    QString appFolder(int index) const { return file(QStringLiteral("app/D%1").arg(index + 1)); }

private:
    QTemporaryDir m_dir;
};

// One simulator for all 64 devices, serving them directly: a clean network needs no fault
// relay, whose forwarding would otherwise take as much of the two programs' time as the devices.
class Simulator {
public:
    Simulator() {
        m_process.start(VADUVIZU_DEVSIM, {"--direct", "--bind",
                                          simulatedAddress(0) + "-" + simulatedAddress(Devices - 1),
                                          "--memory-dir", m_memory.path()});
        QByteArray out;
        while (out.count("listening") < Devices && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        if (out.count("listening") < Devices)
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

// Each repetition: the fleet update of all 64 devices, then the 64 single updates in a row.
void BM_FleetOfSixtyFourBesideSingleUpdatesInARow(benchmark::State& state) {
    const Fleet fleet;
    const Simulator simulator;
    for (auto _ : state) {
        const Finished all =
            runMeasured(VADUVIZU_CLI,
                        {"fleet", "update", fleet.output(), "--parallel", QString::number(Parallel),
                         "--firmware", fleet.firmwareFile(), "--force"});
        if (all.peakKib < 0) {
            state.SkipWithError("the fleet update failed");
            break;
        }
        double singles = 0;
        for (int i = 0; i < Devices; ++i) {
            const Finished one = runMeasured(
                VADUVIZU_UPDATER, {"--console", fleet.appFolder(i) + "/Ethernet_Update.xml"});
            if (one.peakKib < 0) {
                state.SkipWithError("a single update failed");
                return;
            }
            singles += one.seconds;
        }
        state.SetIterationTime(all.seconds);
        state.counters["fleet_s"] = all.seconds;
        state.counters["singles_in_a_row_s"] = singles;
        state.counters["ratio_fleet_to_singles"] = all.seconds / singles;
        state.counters["cli_peak_MB"] = static_cast<double>(all.peakKib) / 1024;
    }
}
BENCHMARK(BM_FleetOfSixtyFourBesideSingleUpdatesInARow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
