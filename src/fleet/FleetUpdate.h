#pragma once

#include "fleet/FleetPlan.h"
#include "transfer/UpdateRunner.h"
#include "update/UpdateJobFile.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

namespace vaduvizu::fleet {

// The report of a fleet update, beside the plan in the output folder.
inline constexpr const char* ReportCsvFileName = "report.csv";
inline constexpr const char* ReportJsonFileName = "report.json";

// How the update of one device ended.
enum class DeviceOutcome {
    Verified,         // every image written and read back equal
    Written,          // every image written, no read-back asked
    NotAnswered,      // the device did not answer
    Refused,          // the device refused a request or did not take a whole file
    ReadBackDiffered, // the read-back differed from the file or was incomplete
    BadJob,           // the job could not be made or run: nothing was sent, or a file changed
    KeyRefused,       // the device and the project disagree on the pre-shared key
    Stopped,          // aborted by the user after the block under way
    Busy,             // another updater is writing the device: nothing was sent
    NotStarted,       // the run was stopped before this device's turn
};

// "verified", "written", "did not answer", "refused", "read-back differed", "bad job",
// "key refused", "stopped", "busy", "not started".
QString outcomeName(DeviceOutcome outcome);
// The outcome of a name as outcomeName gives it, or nullopt.
std::optional<DeviceOutcome> outcomeNamed(const QString& name);
// True for verified and written.
bool outcomeSucceeded(DeviceOutcome outcome);

// The meaning of the updater's exit code for one device: 0 is verified (written when nothing
// was read back), 1, 2 and 6 are bad job, 3 did not answer, 4 refused, 5 read-back differed, 7
// key refused, 8 stopped, 9 busy.
DeviceOutcome outcomeOfExit(UpdaterExit exit, bool readBack);

struct FleetUpdateOptions {
    int parallel = 8;                                  // devices updated at once, 1 to 64
    UpdateOption option = UpdateOption::Configuration; // what each device gets
    bool readBack = true;                              // every image read back after its write
    QString firmwareFile;                              // needed by options 0 and 1
    bool force = false; // update verified devices again, and start afresh over a damaged report
};

inline constexpr int MaxParallelDevices = 64;

// Why the options cannot be used, or nullopt: parallel out of 1 to 64, a firmware file with
// option 2, or for options 0 and 1 none given, or one that is no readable, non-empty file.
std::optional<QString> fleetOptionsRefusal(const FleetUpdateOptions& options);

// One image written to a device: its file (relative to the output folder, the firmware file as
// given) and its SHA-256 (64 lower-case hexadecimal digits).
struct ImageHash {
    QString file;
    QString sha256;
    bool operator==(const ImageHash&) const = default;
};

struct DeviceRecord {
    QString name;
    QString address; // the update address, dotted
    DeviceOutcome outcome = DeviceOutcome::NotStarted;
    int exitCode = UpdaterStopped; // the updater's exit code; a device not started counts as 8
    QString message;               // the engine's result in words, or why nothing was sent
    qint64 bytesWritten = 0;       // bytes the device acknowledged
    std::vector<ImageHash> images; // in the order written: firmware, parameters, rules
    double seconds = 0;
    int attempts = 0;     // runs that tried the device, this one included
    bool skipped = false; // verified earlier with the same images: the earlier figures are kept
    bool operator==(const DeviceRecord&) const = default;
};

struct FleetReport {
    std::vector<DeviceRecord> devices; // in plan order
    bool stopped = false;              // the user stopped the run
    bool operator==(const FleetReport&) const = default;
};

// Told of the devices' updates. Calls come from the worker threads, one at a time (the run
// serialises them); a window marshals them to its own thread.
class FleetObserver {
public:
    virtual ~FleetObserver() = default;
    // Device index of the plan begins its update.
    virtual void deviceStarted(std::size_t index) = 0;
    // Bytes written and verified so far over the device's whole work (total counts each image
    // once for the write and once more for the read-back).
    virtual void deviceProgress(std::size_t index, std::size_t done, std::size_t total) = 0;
    // The device's update ended. A skipped device is told at once, without deviceStarted; a
    // device never started because the run was stopped is not told (it is in the report).
    virtual void deviceFinished(std::size_t index, const DeviceRecord& record) = 0;
};

// What the user asked for while the run goes on: NoNewDevices lets the devices in flight
// finish, Abort also stops those after the block under way.
enum class FleetStop { None, NoNewDevices, Abort };

// Updates the devices of plan (prepared in outputFolder), options.parallel at a time, each on
// a thread of its own with the updater's engine: for each device the job Step 4 would write for
// its project folder, after checking that its images still have the plan's SHA-256 and taking
// its device lock. A device verified by the previous run with the same images is skipped unless
// options.force. Writes report.csv and report.json into outputFolder before it returns.
// Throws FileError before anything is sent when the previous report.json is damaged (unless
// options.force), and when the report cannot be written.
FleetReport runFleetUpdate(const QString& outputFolder, const FleetPlan& plan,
                           const FleetUpdateOptions& options, FleetObserver& observer,
                           const std::atomic<FleetStop>& stop);

} // namespace vaduvizu::fleet
