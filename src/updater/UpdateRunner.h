#pragma once

#include "updater/UpdateJobReader.h"

#include <QString>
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
    UpdaterKeyFailed = 7     // the device and the job disagree on the pre-shared key (DTLS)
};

// What the updater reports while it works; every call comes from the thread running it.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;
    // Operation number (1-based) begins a step ("write", "read back", ...).
    virtual void stepStarted(int operation, const QString& step) = 0;
    // Bytes of the operation written and read back so far, out of total.
    virtual void progress(int operation, std::size_t done, std::size_t total) = 0;
    // The operation ended; ok false only for the failed one, where result says why.
    virtual void operationFinished(int operation, bool ok, const QString& result) = 0;
};

struct UpdateOutcome {
    UpdaterExit exit = UpdaterOk;
    QString message; // the final result in words
};

// Performs the operations of plan in order with the device over CoAP and stops at the first
// failure, saying which operation, which step and why.
UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer);

} // namespace vaduvizu
