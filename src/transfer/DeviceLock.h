#pragma once

#include "common/Ipv4Address.h"

#include <QString>
#include <optional>
#include <vector>

namespace vaduvizu {

// Keeps a second updater away from a device that one is already writing. Per device address a
// lock file in the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder) is locked with
// flock() for as long as this object lives, and a note beside it names the holder (process id
// and job file) for the message of the updater that is refused. The system drops the lock with
// its process, so the lock of an updater that crashed never blocks; a note left behind by one is
// replaced by the next holder's.
class DeviceLocks {
public:
    // folder: where the lock files lie; empty for the runtime folder.
    explicit DeviceLocks(QString folder = {});
    ~DeviceLocks();
    DeviceLocks(const DeviceLocks&) = delete;
    DeviceLocks& operator=(const DeviceLocks&) = delete;

    // Takes the lock of address for this process, which runs jobFile. Returns nothing when it
    // is taken (or cannot be checked: a lock file that cannot be opened blocks no update), else
    // why not, naming the updater that holds it: "another Ethernet_Update (process 123, job
    // /x/Ethernet_Update.xml) is writing the device 127.0.0.1".
    std::optional<QString> acquire(Ipv4Address address, const QString& jobFile);

    QString lockFile(Ipv4Address address) const;
    QString holderNote(Ipv4Address address) const;

private:
    struct Held {
        int fd;
        QString note;
    };
    QString m_folder;
    std::vector<Held> m_held;
};

} // namespace vaduvizu
