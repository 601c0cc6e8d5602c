// Ethernet_Update: writes what Ethernet_Update.xml names into the device over CoAP
// (docs/update-protocol.md), in a progress window or, for scripts, on the console.

#include "device/UpdateJobFormat.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "transfer/DeviceLock.h"
#include "transfer/UpdateJobReader.h"
#include "transfer/UpdateRunner.h"
#include "updater/UpdateWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace {

constexpr char Usage[] =
    "Usage: Ethernet_Update [--console] [JOB_FILE]\n"
    "Writes the firmware and configuration that the update job names into the device.\n"
    "JOB_FILE defaults to Ethernet_Update.xml in the program's own folder.\n"
    "  --console  report on standard output instead of in a window (also without a display);\n"
    "             Ctrl+C stops the update after the block being sent\n"
    "One updater at a time writes a device: a second one for the same device address ends at\n"
    "once, naming the running one (its process id and job file).\n"
    "Exit codes:\n"
    "  0  every operation written and, where asked, verified\n"
    "  1  bad command line\n"
    "  2  bad job: nothing was sent\n"
    "  3  the device did not answer\n"
    "  4  the device refused a request or did not take the whole file\n"
    "  5  the read-back differed from the file or was incomplete\n"
    "  6  a file the job names changed and could no longer be written when its turn came\n"
    "  7  the pre-shared key: the device refused the job's key (DTLS handshake failed), the\n"
    "     device takes only DTLS and the job has no key, or the job has a key and the device\n"
    "     speaks only plain CoAP\n"
    "  8  stopped by the user; the result says what the device holds (a write cut short\n"
    "     leaves its region as it was, later operations are not started)\n"
    "  9  another updater is writing the same device: nothing was sent\n"
    "With DTLS_PSK_Identity and DTLS_PSK_Key in the job it speaks DTLS with that pre-shared key\n"
    "on the job's ports, else plain CoAP. The key is never shown.\n";

// Set by Ctrl+C or a termination signal in console mode: the update ends after the current block.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void requestStop(int) {
    stopRequested = true;
}

// Prints the runner's reports as lines.
class ConsoleObserver : public vaduvizu::UpdateObserver {
public:
    explicit ConsoleObserver(QTextStream& out) : m_out(out) {}
    void stepStarted(int operation, const QString& step) override {
        m_out << "Operation " << operation << ": " << step << Qt::endl;
    }
    // One line per tenth of the file written or verified, so that a long write shows it moves
    // without a line for every block.
    void progress(int operation, std::size_t written, std::size_t verified,
                  std::size_t total) override {
        const std::size_t step = std::max<std::size_t>(total / 10, 1);
        if (operation != m_operation) {
            m_operation = operation;
            m_written = m_verified = 0;
        }
        if (written != m_written && (written == total || written / step != m_written / step))
            m_out << "Operation " << operation << ": " << written << " / " << total
                  << " bytes written" << Qt::endl;
        if (verified != m_verified && (verified == total || verified / step != m_verified / step))
            m_out << "Operation " << operation << ": " << verified << " / " << total
                  << " bytes verified" << Qt::endl;
        m_written = written;
        m_verified = verified;
    }
    void operationFinished(int operation, bool ok, const QString& result) override {
        if (ok)
            m_out << "Operation " << operation << ": " << result << Qt::endl;
    }

private:
    QTextStream& m_out;
    int m_operation = 0;
    std::size_t m_written = 0;
    std::size_t m_verified = 0;
};

bool hasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    return (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
}

void describe(QTextStream& out, const vaduvizu::UpdateJobPlan& plan) {
    for (const vaduvizu::JobOperation& op : plan.operations)
        out << "Operation " << op.number << ": " << QDir::toNativeSeparators(op.fileName) << " ("
            << op.size << " bytes) to " << QString::fromStdString(op.deviceAddress.dotted())
            << ", bank " << op.region->bank << " at 0x"
            << QString::fromStdString(vaduvizu::protocol::hex8(op.region->start))
            << (op.readBack ? ", read back" : "") << Qt::endl;
}

// The job the command line names, else the one in the program's own folder.
QString jobPath(const char* jobArgument) {
    return jobArgument ? QString::fromLocal8Bit(jobArgument)
                       : vaduvizu::updateJobFilePath(QCoreApplication::applicationDirPath());
}

// Takes the lock of every device the plan writes; why not, naming the updater that holds one.
std::optional<QString> lockDevices(vaduvizu::DeviceLocks& locks,
                                   const vaduvizu::UpdateJobPlan& plan, const QString& jobFile) {
    std::set<std::uint32_t> addresses{plan.deviceAddress.value()};
    for (const vaduvizu::JobOperation& op : plan.operations)
        addresses.insert(op.deviceAddress.value());
    for (std::uint32_t address : addresses)
        if (std::optional<QString> refused = locks.acquire(vaduvizu::Ipv4Address(address),
                                                           QFileInfo(jobFile).absoluteFilePath()))
            return refused;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    bool console = false;
    const char* jobArgument = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return vaduvizu::UpdaterOk;
        }
        if (std::strcmp(argv[i], "--console") == 0) {
            console = true;
        } else if (argv[i][0] == '-' || jobArgument) {
            std::fprintf(stderr, "Ethernet_Update: unexpected argument \"%s\"\n\n%s", argv[i],
                         Usage);
            return vaduvizu::UpdaterUsage;
        } else {
            jobArgument = argv[i];
        }
    }
    console = console || !hasDisplay();

    if (console) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const QString job = jobPath(jobArgument);
        const vaduvizu::UpdateJobReading reading = vaduvizu::readUpdateJob(job);
        if (!reading.plan) {
            err << "Ethernet_Update: bad job, nothing sent: " << reading.error << Qt::endl;
            return vaduvizu::UpdaterBadJob;
        }
        vaduvizu::DeviceLocks locks;
        if (const std::optional<QString> busy = lockDevices(locks, *reading.plan, job)) {
            err << "Ethernet_Update: nothing sent: " << *busy << Qt::endl;
            return vaduvizu::UpdaterDeviceBusy;
        }
        describe(out, *reading.plan);
        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        ConsoleObserver observer(out);
        const vaduvizu::UpdateOutcome outcome =
            vaduvizu::runUpdate(*reading.plan, observer, stopRequested);
        (outcome.exit == vaduvizu::UpdaterOk ? out : err) << outcome.message << Qt::endl;
        return outcome.exit;
    }

    QApplication app(argc, argv);
    const QString job = jobPath(jobArgument);
    const vaduvizu::UpdateJobReading reading = vaduvizu::readUpdateJob(job);
    vaduvizu::DeviceLocks locks;
    const std::optional<QString> busy =
        reading.plan ? lockDevices(locks, *reading.plan, job) : std::nullopt;
    vaduvizu::QtMessageBoxes boxes;
    vaduvizu::SteadyClock clock;
    vaduvizu::updater::UpdateWindow window(
        reading.plan && !busy ? &*reading.plan : nullptr, busy ? *busy : reading.error, boxes,
        clock, busy ? vaduvizu::UpdaterDeviceBusy : vaduvizu::UpdaterBadJob);
    window.show();
    window.start();
    app.exec();
    return window.exitCode();
}
