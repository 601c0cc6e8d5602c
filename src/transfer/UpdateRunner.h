#pragma once

#include "transfer/UpdateJobReader.h"

#include <QString>
#include <atomic>
#include <cstddef>

namespace vaduvizu {

// Exit codes of the updater, one per kind of outcome.
enum UpdaterExit : int {
    UpdaterOk = 0,           // every operation written and, where asked, verified
    UpdaterUsage = 1,        // bad command line or an internal failure
    UpdaterBadJob = 2,       // the job was refused before anything was sent
    UpdaterUnreachable = 3,  // the device did not answer
    UpdaterRefused = 4,      // the device refused a request
    UpdaterVerifyFailed = 5, // the read-back differed from the file or was incomplete
    UpdaterFileChanged = 6,  // a file the job names was no longer fit to write when its turn came
    UpdaterKeyFailed = 7,    // the device and the job disagree on the pre-shared key (DTLS)
    UpdaterStopped = 8, // stopped by the user after a block; the result says what the device holds
    UpdaterDeviceBusy = 9 // another updater is writing the same device: nothing was sent
};

// What the updater reports while it works; every call comes from the thread running it.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;
    // Operation number (1-based) begins a step ("write", "read back", ...).
    virtual void stepStarted(int operation, const QString& step) = 0;
    // Bytes of the operation's file so far, block by block as they happen: written are those the
    // device acknowledged, verified those read back and found equal to the file; total is the
    // file's size. Each count only grows within an operation.
    virtual void progress(int operation, std::size_t written, std::size_t verified,
                          std::size_t total) = 0;
    // The operation ended; ok false only for the failed or stopped one, where result says why
    // and what the device holds of it.
    virtual void operationFinished(int operation, bool ok, const QString& result) = 0;
};

struct UpdateOutcome {
    UpdaterExit exit = UpdaterOk;
    QString message; // the final result in words
};

// Performs the operations of plan in order with the device over CoAP and stops at the first
// failure, saying which operation, which step and why.
UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer);

// The same; once stop becomes true (from any thread) the update ends after the block or request
// under way, with UpdaterStopped and a message saying what the device now holds. A write cut
// short leaves its region as it was: the device commits a region only once the whole file
// arrived.
UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer,
                        const std::atomic<bool>& stop);

} // namespace vaduvizu
