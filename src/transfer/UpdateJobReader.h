#pragma once

#include "common/Ipv4Address.h"
#include "device/DeviceKey.h"
#include "device/UpdateProtocol.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vaduvizu {

// One write operation of an update job, checked; its file is read when the operation runs.
struct JobOperation {
    int number = 0;   // 1 for the first Operation element
    QString fileName; // as the job names it
    qint64 size = 0;  // the file's size when the job was checked
    const protocol::Region* region = nullptr;
    Ipv4Address deviceAddress{0}; // the job's own unless the operation names one
    std::uint16_t bootPort = 0;
    std::uint16_t bootPortSecondary = 0;
    bool protectionEnabled = false;
    bool goToBootBefore = false;
    bool eraseMemory = false;
    bool readBack = false;
    bool writeCss = false;
    std::uint32_t cssAddress = 0;
    std::uint8_t cssCommand = 0;
    bool writeInternalData = false;
    std::uint32_t internalDataAddress = 0;
    std::uint8_t internalDataCommand = 0;
    std::vector<std::uint8_t> internalData;
    bool goToAppAfter = false;
};

// A whole update job, checked.
struct UpdateJobPlan {
    QString title;
    Ipv4Address deviceAddress{0};
    std::uint16_t applicationPort = 0;
    std::uint16_t bootPort = 0;
    std::uint16_t bootPortSecondary = 0;
    std::uint32_t protectionAddress = 0;
    std::vector<std::uint32_t> protections;
    std::vector<JobOperation> operations;
    // With a pre-shared key the updater speaks DTLS to the device, else plain CoAP.
    std::optional<DeviceKey> deviceKey;
};

// The plan, or one message naming the element or file at fault.
struct UpdateJobReading {
    std::optional<UpdateJobPlan> plan;
    QString error;
};

// Reads the update job file at path and checks all of it before anything is sent: the file is
// well-formed, every element the updater needs is there, addresses, ports and hexadecimal
// values are in range, each operation targets a region of its bank type, and every file
// exists, is a regular file, is not empty and fits its region; a pre-shared key, when the job
// names one, has both its identity and its key, each valid. No file's bytes are read here.
UpdateJobReading readUpdateJob(const QString& path);

// The same for a job already in memory; file names are taken as they stand.
UpdateJobReading readUpdateJobText(const QByteArray& xml);

// The bytes of an operation's file, read when the operation runs, or why the file can no
// longer be written (it went missing, became empty, no regular file or larger than its
// region since the job was checked); then data is empty.
struct OperationFile {
    QByteArray data;
    QString error;
};
OperationFile readOperationFile(const JobOperation& op);

} // namespace vaduvizu
