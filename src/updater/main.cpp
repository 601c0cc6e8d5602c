// Ethernet_Update: writes what Ethernet_Update.xml names into the device over CoAP
// (docs/update-protocol.md), in a progress window or, for scripts, on the console.

#include "device/UpdateJobFormat.h"
#include "updater/UpdateJobReader.h"
#include "updater/UpdateRunner.h"
#include "updater/UpdateWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char Usage[] =
    "Usage: Ethernet_Update [--console] [JOB_FILE]\n"
    "Writes the firmware and configuration that the update job names into the device.\n"
    "JOB_FILE defaults to Ethernet_Update.xml in the program's own folder.\n"
    "  --console  report on standard output instead of in a window (also without a display)\n"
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
    "With DTLS_PSK_Identity and DTLS_PSK_Key in the job it speaks DTLS with that pre-shared key\n"
    "on the job's ports, else plain CoAP. The key is never shown.\n";

// Prints the runner's reports as lines.
class ConsoleObserver : public vaduvizu::UpdateObserver {
public:
    explicit ConsoleObserver(QTextStream& out) : m_out(out) {}
    void stepStarted(int operation, const QString& step) override {
        m_out << "Operation " << operation << ": " << step << Qt::endl;
    }
    void progress(int operation, std::size_t done, std::size_t total) override {
        if (done > 0)
            m_out << "Operation " << operation << ": " << done << " / " << total << " bytes"
                  << Qt::endl;
    }
    void operationFinished(int operation, bool ok, const QString& result) override {
        if (ok)
            m_out << "Operation " << operation << ": " << result << Qt::endl;
    }

private:
    QTextStream& m_out;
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
        const vaduvizu::UpdateJobReading reading = vaduvizu::readUpdateJob(jobPath(jobArgument));
        if (!reading.plan) {
            err << "Ethernet_Update: bad job, nothing sent: " << reading.error << Qt::endl;
            return vaduvizu::UpdaterBadJob;
        }
        describe(out, *reading.plan);
        ConsoleObserver observer(out);
        const vaduvizu::UpdateOutcome outcome = vaduvizu::runUpdate(*reading.plan, observer);
        (outcome.exit == vaduvizu::UpdaterOk ? out : err) << outcome.message << Qt::endl;
        return outcome.exit;
    }

    QApplication app(argc, argv);
    const vaduvizu::UpdateJobReading reading = vaduvizu::readUpdateJob(jobPath(jobArgument));
    vaduvizu::updater::UpdateWindow window(reading.plan ? &*reading.plan : nullptr, reading.error);
    window.show();
    window.start();
    app.exec();
    return window.exitCode();
}
