/*
 * Updates every device of a prepared fleet plan and fills one DeviceRecord per device, in plan
 * order. runFleetUpdate checks the options and that the report folder is writable, then reads the
 * previous report. Devices verified before with the same address and images are copied as skipped;
 * the rest form a pending list. Up to options.parallel worker threads drain that list through a
 * shared atomic counter. For each device a worker builds its job as update-job XML, re-hashes the
 * image files against the plan, locks every device address the job touches, and runs the engine.
 * Run holds what the threads share: observer calls are serialized by its mutex, and its abort flag
 * is raised by the main thread when an abort is requested.
 */
#include "fleet/FleetUpdate.h"

#include "common/FileError.h"
#include "common/RegularFile.h"
#include "common/WriteTarget.h"
#include "common/XmlFile.h"
#include "fleet/FleetReport.h"
#include "projects/DeviceAccessFile.h"
#include "transfer/DeviceLock.h"
#include "transfer/UpdateJobReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace vaduvizu::fleet {

namespace {

// The largest firmware or image file whose SHA-256 is taken: far above any region's size.
inline constexpr qint64 MaxImageBytes = 64 * 1024 * 1024;

// Pairs each outcome with the text stored in report files.
struct OutcomeText {
    DeviceOutcome outcome;
    const char* name;
};

// The only mapping in either direction, used by outcomeName and outcomeNamed. These strings are
// what report.json holds and what parseFleetReport accepts, so renaming one makes existing reports
// that use the old text be refused.
constexpr std::array<OutcomeText, 10> OutcomeNames{{
    {DeviceOutcome::Verified, "verified"},
    {DeviceOutcome::Written, "written"},
    {DeviceOutcome::NotAnswered, "did not answer"},
    {DeviceOutcome::Refused, "refused"},
    {DeviceOutcome::ReadBackDiffered, "read-back differed"},
    {DeviceOutcome::BadJob, "bad job"},
    {DeviceOutcome::KeyRefused, "key refused"},
    {DeviceOutcome::Stopped, "stopped"},
    {DeviceOutcome::Busy, "busy"},
    {DeviceOutcome::NotStarted, "not started"},
}};

// The SHA-256 of the file at path, or nullopt when it cannot be read.
std::optional<QString> fileSha256(const QString& path) {
    // A FileError becomes nullopt, and nullopt never equals a stored hash, so callers treat an
    // unreadable file as a changed one.
    try {
        const std::optional<QByteArray> bytes = readRegularFile(path, MaxImageBytes);
        if (!bytes)
            return std::nullopt;
        // toHex gives lowercase hex, and callers compare it to the plan's hashes as plain text.
        return QString::fromLatin1(
            QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// Paths are matched as strings after making them absolute and cleaned, so "a/./b.bin" and
// "a/b.bin" are equal. Symbolic links are not resolved.
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What a run shares with its worker threads.
struct Run {
    QString outputFolder;
    // plan, options and observer are references, so a Run must not outlive the arguments of
    // runFleetUpdate.
    const FleetPlan& plan;
    const FleetUpdateOptions& options;
    std::optional<ImageHash> firmware; // with options 0 and 1
    FleetObserver& observer;
    std::mutex observerMutex; // the observer hears from one thread at a time
    // Raised only by the main thread's watch loop; runUpdate receives it for every device.
    std::atomic<bool> abort{false};
};

// The images a device gets, in the order written, with the plan's hashes and the firmware's.
std::vector<ImageHash> imagesOf(const Run& run, const PlanDevice& device) {
    // Firmware comes first, then the plan images unless only firmware is written. The order
    // matters: runFleetUpdate compares this vector with the previous report's, element by element,
    // to decide a skip.
    std::vector<ImageHash> images;
    if (run.firmware)
        images.push_back(*run.firmware);
    if (run.options.option != UpdateOption::Firmware)
        for (const PlanImage& image : device.images)
            images.push_back({image.file, image.sha256});
    return images;
}

// Tells the observer of one device's progress over all its operations, and counts the bytes the
// device acknowledged.
class DeviceProgress : public UpdateObserver {
public:
    // Each operation counts its size once for writing and once more when it is read back. Example:
    // two 1000-byte operations, one with read-back, give a total of 3000.
    DeviceProgress(Run& run, std::size_t index, const UpdateJobPlan& plan)
        : m_run(run), m_index(index) {
        for (const JobOperation& op : plan.operations)
            m_total += static_cast<std::size_t>(op.size) * (op.readBack ? 2 : 1);
    }
    void stepStarted(int, const QString&) override {}
    // The engine's counters restart with each operation. On a change of operation, the finished
    // one's written and verified bytes move into m_finishedDone and its written bytes into
    // m_acknowledged. std::max keeps counters from going backwards. Example: operation 0 at 1000
    // written and 1000 verified, then operation 1 at 200 written, gives done 2200.
    void progress(int operation, std::size_t written, std::size_t verified, std::size_t) override {
        if (operation != m_operation) {
            m_finishedDone += m_written + m_verified;
            m_acknowledged += m_written;
            m_operation = operation;
            m_written = m_verified = 0;
        }
        m_written = std::max(m_written, written);
        m_verified = std::max(m_verified, verified);
        const std::size_t done = m_finishedDone + m_written + m_verified;
        // The observer lock is taken only when the sum has changed.
        if (done == m_reported)
            return;
        m_reported = done;
        const std::lock_guard lock(m_run.observerMutex);
        m_run.observer.deviceProgress(m_index, done, m_total);
    }
    void operationFinished(int, bool, const QString&) override {}

    // Counts only written bytes, from finished operations plus the current one; read-back bytes
    // are left out.
    qint64 bytesAcknowledged() const { return static_cast<qint64>(m_acknowledged + m_written); }

private:
    Run& m_run;
    std::size_t m_index;
    std::size_t m_total = 0;
    int m_operation = 0;
    std::size_t m_written = 0;
    std::size_t m_verified = 0;
    std::size_t m_finishedDone = 0;
    std::size_t m_acknowledged = 0;
    std::size_t m_reported = 0;
};

// Ends a device's record with nothing sent.
void refuse(DeviceRecord& record, DeviceOutcome outcome, UpdaterExit exit, const QString& why) {
    record.outcome = outcome;
    record.exitCode = exit;
    record.message = why;
}

// The device's job, as Step 4 would write it for its project folder, checked by the engine.
UpdateJobReading deviceJob(const Run& run, const PlanDevice& device) {
    // Builds the job, serializes it with fillUpdateJob and reads it back with readUpdateJobText,
    // so the job meets the same checks as a job file read from disk.
    UpdateJob job;
    job.projectFolder = QDir(run.outputFolder).absoluteFilePath(device.folder);
    job.masterFolder = job.projectFolder; // unused: the firmware is always named
    job.firmwareFile = run.options.firmwareFile;
    job.deviceAddress = device.updateAddress;
    job.option = run.options.option;
    job.readBack = run.options.readBack;
    // If reading the device key throws, the catch in updateDevice records the device as a bad job.
    job.deviceKey = readDeviceAccess(job.projectFolder);
    pugi::xml_document doc;
    fillUpdateJob(doc, job);
    return readUpdateJobText(xmlBytes(doc));
}

// Why the job's files are not the plan's images (or the firmware checked at the start), or
// nullopt. Every image file is read and hashed again here, just before the device's turn.
std::optional<QString> imageFault(const Run& run, const PlanDevice& device,
                                  const UpdateJobPlan& job) {
    // Operations that name the run's firmware are checked against the hash taken when the run
    // began. Every other file must resolve to one of the device's plan images and still carry that
    // image's hash.
    for (const JobOperation& op : job.operations) {
        const QString file = cleanAbsolute(op.fileName);
        if (run.firmware && file == cleanAbsolute(run.options.firmwareFile)) {
            if (fileSha256(file) != run.firmware->sha256)
                return QStringLiteral("the firmware file \"%1\" changed since the run began")
                    .arg(QDir::toNativeSeparators(file));
            continue;
        }
        // Plan image names are relative to outputFolder and resolved the same way as the job's
        // files; if several match, the last one found wins.
        const PlanImage* planned = nullptr;
        for (const PlanImage& image : device.images)
            if (cleanAbsolute(QDir(run.outputFolder).filePath(image.file)) == file)
                planned = &image;
        // A job file outside the plan stops the device before anything is sent.
        if (!planned)
            return QStringLiteral("the plan names no image \"%1\"")
                .arg(QDir::toNativeSeparators(file));
        if (fileSha256(file) != planned->sha256)
            return QStringLiteral("the image \"%1\" is not the one prepared (its SHA-256 differs "
                                  "from the plan's): prepare the fleet again")
                .arg(QDir::toNativeSeparators(planned->file));
    }
    return std::nullopt;
}

// Updates one device: job, image check, lock, the engine.
void updateDevice(Run& run, std::size_t index, DeviceRecord& record) {
    // Elapsed time covers the whole attempt, refusals included.
    const PlanDevice& device = run.plan.devices[index];
    const auto started = std::chrono::steady_clock::now();
    try {
        const UpdateJobReading reading = deviceJob(run, device);
        if (!reading.plan) {
            refuse(record, DeviceOutcome::BadJob, UpdaterBadJob,
                   QStringLiteral("bad job, nothing sent: ") + reading.error);
        } else if (const std::optional<QString> fault = imageFault(run, device, *reading.plan)) {
            refuse(record, DeviceOutcome::BadJob, UpdaterBadJob,
                   QStringLiteral("bad job, nothing sent: ") + *fault);
        } else {
            // locks stays alive through runUpdate below.
            DeviceLocks locks;
            // std::set removes duplicates and orders the addresses, so the job's own address and
            // each operation's address are each locked once, in ascending order.
            std::set<std::uint32_t> addresses{reading.plan->deviceAddress.value()};
            for (const JobOperation& op : reading.plan->operations)
                addresses.insert(op.deviceAddress.value());
            // The plan file's absolute path names this fleet as the holder of each lock.
            const QString holder =
                QDir(run.outputFolder).absoluteFilePath(QLatin1String(FleetPlanFileName));
            std::optional<QString> busy;
            // Stops at the first address that is busy; later addresses are not tried, and busy
            // holds the reason.
            for (std::uint32_t address : addresses)
                if (!busy)
                    busy = locks.acquire(Ipv4Address(address), holder);
            if (busy) {
                refuse(record, DeviceOutcome::Busy, UpdaterDeviceBusy,
                       QStringLiteral("nothing sent: ") + *busy);
            } else {
                DeviceProgress progress(run, index, *reading.plan);
                // run.abort is shared by every device, so a single abort reaches every engine
                // under way.
                const UpdateOutcome outcome = runUpdate(*reading.plan, progress, run.abort);
                // UpdaterOk counts as Verified only when the run asked for read-back.
                record.outcome = outcomeOfExit(outcome.exit, run.options.readBack);
                record.exitCode = outcome.exit;
                record.message = outcome.message;
                record.bytesWritten = progress.bytesAcknowledged();
            }
        }
    } catch (const std::exception& error) {
        // A project file that cannot be read (its device key) or any other failure of this
        // device alone ends it; the other devices go on.
        refuse(record, DeviceOutcome::BadJob, UpdaterBadJob,
               QStringLiteral("bad job, nothing sent: ") + QString::fromUtf8(error.what()));
    }
    // Runs on every path, including the exception path, so every attempted device has a duration.
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Checks before anything is sent that the report can be written into the output folder.
void requireWritableReport(const QString& outputFolder) {
    // Runs before any device is contacted, so an unwritable folder fails the run with nothing
    // sent.
    const QFileInfo folder(outputFolder);
    if (!folder.isDir() || !folder.isWritable())
        throw FileError(QStringLiteral("Cannot write the report into \"%1\": the folder is not "
                                       "writable")
                            .arg(QDir::toNativeSeparators(outputFolder)));
    for (const char* name : {ReportCsvFileName, ReportJsonFileName}) {
        const QString path = QDir(outputFolder).filePath(QLatin1String(name));
        // exists is false for a dangling symbolic link, so isSymLink is checked too.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            requireReplaceableFile(path);
    }
}

} // namespace

// An outcome missing from the table gives an empty string.
QString outcomeName(DeviceOutcome outcome) {
    for (const OutcomeText& entry : OutcomeNames)
        if (entry.outcome == outcome)
            return QLatin1String(entry.name);
    return {};
}

// An exact, case-sensitive match against the table's texts.
std::optional<DeviceOutcome> outcomeNamed(const QString& name) {
    for (const OutcomeText& entry : OutcomeNames)
        if (name == QLatin1String(entry.name))
            return entry.outcome;
    return std::nullopt;
}

bool outcomeSucceeded(DeviceOutcome outcome) {
    return outcome == DeviceOutcome::Verified || outcome == DeviceOutcome::Written;
}

// Usage, BadJob and FileChanged exits all become BadJob, as does any exit value not listed.
DeviceOutcome outcomeOfExit(UpdaterExit exit, bool readBack) {
    switch (exit) {
    case UpdaterOk:
        return readBack ? DeviceOutcome::Verified : DeviceOutcome::Written;
    case UpdaterUnreachable:
        return DeviceOutcome::NotAnswered;
    case UpdaterRefused:
        return DeviceOutcome::Refused;
    case UpdaterVerifyFailed:
        return DeviceOutcome::ReadBackDiffered;
    case UpdaterKeyFailed:
        return DeviceOutcome::KeyRefused;
    case UpdaterStopped:
        return DeviceOutcome::Stopped;
    case UpdaterDeviceBusy:
        return DeviceOutcome::Busy;
    case UpdaterUsage:
    case UpdaterBadJob:
    case UpdaterFileChanged:
        break;
    }
    return DeviceOutcome::BadJob;
}

// parallel must lie in 1..MaxParallelDevices. Configuration alone must not name a firmware. Any
// other option must name a non-empty, readable firmware file. Example: --option 2 with --firmware
// is refused.
std::optional<QString> fleetOptionsRefusal(const FleetUpdateOptions& options) {
    if (options.parallel < 1 || options.parallel > MaxParallelDevices)
        return QStringLiteral("--parallel must be from 1 to %1, not %2")
            .arg(MaxParallelDevices)
            .arg(options.parallel);
    if (options.option == UpdateOption::Configuration) {
        if (!options.firmwareFile.isEmpty())
            return QStringLiteral("--firmware needs --option 0 or 1: option 2 writes the "
                                  "configuration alone");
        return std::nullopt;
    }
    if (options.firmwareFile.isEmpty())
        return QStringLiteral("--option %1 writes the firmware: name its file with --firmware")
            .arg(static_cast<int>(options.option));
    const QFileInfo firmware(options.firmwareFile);
    if (!firmware.isFile() || !firmware.isReadable())
        return QStringLiteral("the firmware \"%1\" is no readable file")
            .arg(QDir::toNativeSeparators(options.firmwareFile));
    if (firmware.size() == 0)
        return QStringLiteral("the firmware \"%1\" is empty")
            .arg(QDir::toNativeSeparators(options.firmwareFile));
    return std::nullopt;
}

FleetReport runFleetUpdate(const QString& outputFolder, const FleetPlan& plan,
                           const FleetUpdateOptions& options, FleetObserver& observer,
                           const std::atomic<FleetStop>& stop) {
    // A bad option ends the run before the folder or any device is touched.
    if (const std::optional<QString> refusal = fleetOptionsRefusal(options))
        throw FileError(*refusal);
    requireWritableReport(outputFolder);
    std::optional<FleetReport> previous;
    // A damaged previous report stops the run unless force is set; with force, the run goes on as
    // if there were no previous report.
    try {
        previous = readPreviousReport(outputFolder);
    } catch (const FileError&) {
        if (!options.force)
            throw;
    }
    // Keyed by name; QHash::insert replaces, so the last record of a repeated name wins. The
    // pointers point into previous, which lives until the function returns.
    QHash<QString, const DeviceRecord*> earlier;
    if (previous)
        for (const DeviceRecord& record : previous->devices)
            earlier.insert(record.name, &record);

    Run run{outputFolder, plan, options, std::nullopt, observer, {}, {}};
    // The firmware is hashed once, before any device, under its cleaned absolute path so
    // imageFault can recognize it in each job.
    if (options.option != UpdateOption::Configuration) {
        const QString firmware = cleanAbsolute(options.firmwareFile);
        const std::optional<QString> hash = fileSha256(firmware);
        if (!hash)
            throw FileError(QStringLiteral("Cannot read the firmware \"%1\"")
                                .arg(QDir::toNativeSeparators(firmware)));
        run.firmware = ImageHash{firmware, *hash};
    }

    // Every device's record, filled by the one thread that updates it.
    FleetReport report;
    // Sized up front so each worker writes only its own slot; records need no lock, and nothing
    // reallocates under the threads.
    report.devices.resize(plan.devices.size());
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < plan.devices.size(); ++i) {
        const PlanDevice& device = plan.devices[i];
        DeviceRecord& record = report.devices[i];
        record.name = device.name;
        record.address = device.updateAddress;
        record.images = imagesOf(run, device);
        const DeviceRecord* before = earlier.value(device.name, nullptr);
        // The attempt count carries over only when the update address is unchanged.
        if (before && before->address == device.updateAddress)
            record.attempts = before->attempts;
        // A skip needs no force, a Verified outcome before, the same address and the same image
        // hashes in the same order. The observer is told at once; no worker thread exists yet.
        if (!options.force && before && before->outcome == DeviceOutcome::Verified &&
            before->address == device.updateAddress && before->images == record.images) {
            record = *before;
            record.skipped = true;
            const std::lock_guard lock(run.observerMutex);
            observer.deviceFinished(i, record);
        } else {
            // Pending devices start with this message, and a worker clears it when it takes the
            // device, so devices never reached keep it.
            record.message = QStringLiteral("not started: the run was stopped before its turn");
            pending.push_back(i);
        }
    }

    // Each slot of pending is handed out exactly once across all workers.
    std::atomic<std::size_t> next{0};
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::size_t workersDone = 0;
    // No pending device means no thread, and the watch loop below ends at once.
    const std::size_t workerCount =
        std::min(pending.size(), static_cast<std::size_t>(options.parallel));
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (std::size_t w = 0; w < workerCount; ++w)
        workers.emplace_back([&] {
            // Stop is checked before each device, so a stop ends the taking of new devices while
            // the devices under way run on.
            while (stop.load() == FleetStop::None) {
                const std::size_t slot = next++;
                if (slot >= pending.size())
                    break;
                const std::size_t index = pending[slot];
                DeviceRecord& record = report.devices[index];
                {
                    const std::lock_guard lock(run.observerMutex);
                    observer.deviceStarted(index);
                }
                // Incremented before the update, so this try counts even if it fails.
                ++record.attempts;
                record.message.clear();
                updateDevice(run, index, record);
                const std::lock_guard lock(run.observerMutex);
                observer.deviceFinished(index, record);
            }
            // Tells the main thread that this worker has left its loop.
            const std::lock_guard lock(doneMutex);
            ++workersDone;
            doneSignal.notify_all();
        });
    {
        // Watches for an abort while the workers run: the engine ends after the block under way.
        std::unique_lock lock(doneMutex);
        // Polls every 20 ms; only FleetStop::Abort raises run.abort, so other stop values let
        // devices under way finish.
        while (workersDone < workerCount) {
            if (stop.load() == FleetStop::Abort)
                run.abort = true;
            doneSignal.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    for (std::thread& worker : workers)
        worker.join();

    // stopped is set whenever any stop was asked for, even if no device was left.
    report.stopped = stop.load() != FleetStop::None;
    // Reached for stopped runs too, so the report always covers every device of the plan.
    writeFleetReport(outputFolder, report);
    return report;
}

} // namespace vaduvizu::fleet
