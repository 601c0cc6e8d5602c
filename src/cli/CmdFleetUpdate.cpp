/*
 * Runs the fleet update subcommand. It parses the options, checks the CoAP clock, reads
 * fleet-plan.json from the output folder, and passes the plan to runFleetUpdate together with a
 * console observer and the atomic stop flag. StopSignals routes SIGINT and SIGTERM to that flag
 * only while the run lasts, and puts back the previous handlers afterwards. Once the run ends, the
 * observer's summary line is removed and the report's records are counted into updated, skipped,
 * failed and not started, which also decide the exit code.
 */
#include "cli/Commands.h"

#include "common/FileError.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetUpdate.h"
#include "transfer/CoapClock.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <unistd.h>

namespace vaduvizu::cli {

namespace {

// Ctrl+C or a termination signal: the first stops starting new devices, the second aborts the
// devices in flight after the block under way.
std::atomic<fleet::FleetStop> stopAsked{fleet::FleetStop::None};
// The flag is written from a signal handler, where only lock-free atomics may be used, so a type
// that is not lock-free is rejected at compile time.
static_assert(std::atomic<fleet::FleetStop>::is_always_lock_free);

extern "C" void askToStop(int) {
    // The first signal moves None to NoNewDevices; any later signal moves the flag to Abort and
    // keeps it there.
    stopAsked = stopAsked.load() == fleet::FleetStop::None ? fleet::FleetStop::NoNewDevices
                                                           : fleet::FleetStop::Abort;
}

// Installs askToStop for SIGINT and SIGTERM while it lives.
class StopSignals {
public:
    StopSignals() {
        // The flag is reset so that a stop from an earlier run in the same process does not carry
        // over.
        stopAsked = fleet::FleetStop::None;
        struct sigaction action {};
        action.sa_handler = askToStop;
        sigemptyset(&action.sa_mask);
        // The previous actions are saved in m_int and m_term, and the destructor puts them back.
        sigaction(SIGINT, &action, &m_int);
        sigaction(SIGTERM, &action, &m_term);
    }
    ~StopSignals() {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }
    // Copying is deleted because each copy would restore the saved handlers again in its
    // destructor.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
};

// One line per device as it ends; on a terminal also a summary line redrawn in place.
class ConsoleFleetObserver : public fleet::FleetObserver {
public:
    ConsoleFleetObserver(QTextStream& out, std::size_t devices, bool terminal)
        : m_out(out), m_devices(devices), m_terminal(terminal) {}

    void deviceStarted(std::size_t) override {
        ++m_inFlight;
        redraw();
    }
    void deviceProgress(std::size_t, std::size_t, std::size_t) override {}
    void deviceFinished(std::size_t, const fleet::DeviceRecord& record) override {
        // A skipped record leaves m_inFlight unchanged, so a skipped device must be reported
        // without a deviceStarted call.
        if (!record.skipped)
            --m_inFlight;
        ++m_done;
        // Only devices that were actually attempted and did not succeed count as failing; skipped
        // ones never do.
        if (!record.skipped && !fleet::outcomeSucceeded(record.outcome))
            ++m_failing;
        // The summary is erased first, so the device line starts at column 0 and the summary is
        // redrawn below it.
        clearSummary();
        m_out << record.name << " (" << record.address << "): ";
        if (record.skipped)
            m_out << "skipped, verified earlier with the same images";
        else
            m_out << fleet::outcomeName(record.outcome) << ", "
                  << QString::number(record.seconds, 'f', 1) << " s";
        if (!record.skipped && !fleet::outcomeSucceeded(record.outcome))
            m_out << ": " << record.message;
        m_out << "\n";
        redraw();
    }

    // Removes the summary line before the command's last lines.
    void finish() {
        clearSummary();
        m_out.flush();
    }

private:
    void clearSummary() {
        if (m_terminal)
            m_out << "\r\033[K";
    }
    void redraw() {
        if (m_terminal)
            m_out << "\r\033[K" << m_done << "/" << m_devices << " done, " << m_failing
                  << " failing, " << m_inFlight << " in flight";
        // The stream is flushed even off a terminal, so each device line appears as soon as the
        // device ends.
        m_out.flush();
    }

    QTextStream& m_out;
    std::size_t m_devices;
    bool m_terminal;
    std::size_t m_done = 0;
    std::size_t m_failing = 0;
    std::size_t m_inFlight = 0;
};

// Accepts only a whole decimal number within [min, max]; "abc" is refused, and "--parallel 0" is
// refused against min 1.
int integerValue(const QString& name, const QString& text, int min, int max) {
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < min || value > max)
        throw UsageError{QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"")
                             .arg(name)
                             .arg(min)
                             .arg(max)
                             .arg(text)};
    return value;
}

// The options of the command line after OUTPUT_DIR; option defaults to 0 with --firmware and
// to 2 without.
fleet::FleetUpdateOptions parseOptions(const QStringList& args) {
    fleet::FleetUpdateOptions options;
    std::optional<int> option;
    QStringList seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args[i];
        // seen holds only option names, because values are stepped over by ++i, so a repeated
        // --force is refused as well.
        if (seen.contains(name))
            throw UsageError{QStringLiteral("%1 is given twice").arg(name)};
        seen << name;
        if (name == u"--force") {
            options.force = true;
            continue;
        }
        if (name != u"--parallel" && name != u"--option" && name != u"--read-back" &&
            name != u"--firmware")
            throw UsageError{QStringLiteral("unknown argument \"%1\"").arg(name)};
        if (++i == args.size())
            throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
        const QString& value = args[i];
        if (name == u"--parallel")
            options.parallel = integerValue(name, value, 1, fleet::MaxParallelDevices);
        else if (name == u"--option")
            option = integerValue(name, value, 0, 2);
        else if (name == u"--read-back")
            options.readBack = integerValue(name, value, 0, 1) == 1;
        else
            options.firmwareFile = value;
    }
    // An explicit --option always wins; without one, "--firmware f.bin" gives
    // FirmwareAndConfiguration and no firmware gives Configuration.
    options.option = static_cast<UpdateOption>(option.value_or(
        options.firmwareFile.isEmpty() ? static_cast<int>(UpdateOption::Configuration)
                                       : static_cast<int>(UpdateOption::FirmwareAndConfiguration)));
    // The parsed options are checked as a whole; a refusal is reported as a usage error.
    if (const std::optional<QString> refusal = fleet::fleetOptionsRefusal(options))
        throw UsageError{*refusal};
    return options;
}

} // namespace

// Updates every device of a prepared fleet and writes the report.
int runFleetUpdateCommand(const QStringList& args, Io& io) {
    // OUTPUT_DIR must come first, so an argument starting with "-" in that place is refused rather
    // than read as a folder.
    if (args.isEmpty() || args.first().startsWith(u'-'))
        throw UsageError{QStringLiteral("update expects OUTPUT_DIR first")};
    const QString outputFolder = args.first();
    const fleet::FleetUpdateOptions options = parseOptions(args.mid(1));
    const QString command = QStringLiteral("vaduvizu-cli fleet update: ");
    // This check runs before the plan is read, so a run never starts without the fast CoAP clock.
    if (!coapClockInUse()) {
        io.err << command << "the fast CoAP clock is not in use: this build is broken\n";
        return ExitError;
    }
    try {
        const fleet::FleetPlan plan = fleet::readFleetPlan(
            QDir(outputFolder).filePath(QLatin1String(fleet::FleetPlanFileName)));
        if (plan.devices.empty()) {
            io.err << command << "the plan lists no device\n";
            return ExitError;
        }
        // The handlers are installed only inside this block and are restored on a normal return
        // and on a FileError alike.
        const StopSignals stopSignals;
        // The summary is redrawn only when stdout is a terminal; piped output gets plain device
        // lines.
        ConsoleFleetObserver observer(io.out, plan.devices.size(), isatty(STDOUT_FILENO) == 1);
        io.out << "Updating " << plan.devices.size() << " devices, " << options.parallel
               << " at a time; Ctrl+C stops starting new devices, a second Ctrl+C aborts\n";
        io.out.flush();
        const fleet::FleetReport report =
            fleet::runFleetUpdate(outputFolder, plan, options, observer, stopAsked);
        // The summary line has to go before the totals are printed, or the totals would be written
        // over it.
        observer.finish();
        std::size_t succeeded = 0;
        std::size_t skipped = 0;
        std::size_t notStarted = 0;
        for (const fleet::DeviceRecord& record : report.devices) {
            skipped += record.skipped ? 1 : 0;
            succeeded += !record.skipped && fleet::outcomeSucceeded(record.outcome) ? 1 : 0;
            notStarted += record.outcome == fleet::DeviceOutcome::NotStarted ? 1 : 0;
        }
        // failed includes the devices that were not started: with 10 devices, 6 updated, 2 skipped
        // and 2 not started, failed is 2, the line shows "0 failed, 2 not started", and the exit
        // is ExitFindings.
        const std::size_t failed = report.devices.size() - succeeded - skipped;
        io.out << (report.stopped ? "Stopped: " : "Done: ") << succeeded << " updated, " << skipped
               << " skipped, " << failed - notStarted << " failed, " << notStarted
               << " not started; report in "
               << QDir::toNativeSeparators(
                      QDir(outputFolder).filePath(QLatin1String(fleet::ReportCsvFileName)))
               << " and " << fleet::ReportJsonFileName << "\n";
        return failed == 0 ? ExitOk : ExitFindings;
    } catch (const FileError& error) {
        // Pending progress on stdout is flushed first, so the error message follows the lines
        // already shown.
        io.out.flush();
        io.err << command << error.message() << "\n";
        return ExitError;
    }
}

} // namespace vaduvizu::cli
