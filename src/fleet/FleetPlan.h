#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vaduvizu::fleet {

// The plan of a prepared fleet, "fleet-plan.json" in its output folder: what an update of
// every device needs. Paths are relative to the output folder, so the folder may move.
inline constexpr const char* FleetPlanFileName = "fleet-plan.json";
inline constexpr const char* FleetPlanFormat = "vaduvizu-fleet-plan";
inline constexpr int FleetPlanVersion = 1;

// One image to write: its file, the device address it goes to, its size and SHA-256.
struct PlanImage {
    QString file;          // "NAME/bin/bank1.bin"
    std::uint32_t address; // where the device keeps it
    qint64 size = 0;
    QString sha256; // 64 lower-case hexadecimal digits
    bool operator==(const PlanImage&) const = default;
};

struct PlanDevice {
    QString name;
    QString folder;        // the project folder, "NAME"
    QString updateAddress; // dotted IPv4 address
    int line = 0;          // the device list's line the device came from
    std::vector<PlanImage> images;
    bool operator==(const PlanDevice&) const = default;
};

struct FleetPlan {
    QString templateFolder; // the absolute path of the template, for people
    QString deviceList;     // the absolute path of the device list, for people
    std::vector<PlanDevice> devices;
    bool operator==(const FleetPlan&) const = default;
};

// The plan as the file holds it: JSON, one member per line, in the order above.
QByteArray fleetPlanBytes(const FleetPlan& plan);

// Reads the plan from bytes; throws FileError naming path when they are not such a plan (not
// JSON, another format or a later version, a member missing or of the wrong kind, an address
// that is no IPv4 address, a file outside the output folder, a hash that is not 64 hexadecimal
// digits).
FleetPlan parseFleetPlan(const QByteArray& bytes, const QString& path);

// Reads the plan file at path; throws FileError naming it when it cannot be read or is no plan.
FleetPlan readFleetPlan(const QString& path);

} // namespace vaduvizu::fleet
