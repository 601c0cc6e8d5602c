#pragma once

#include "fleet/FleetUpdate.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vaduvizu::fleet {

inline constexpr const char* FleetReportFormat = "vaduvizu-fleet-report";
inline constexpr int FleetReportVersion = 1;

// The report as report.json holds it: one member per line, devices in plan order.
QByteArray fleetReportJson(const FleetReport& report);
// The report as report.csv holds it: a header line, then one line per device (device, address,
// outcome, exit_code, bytes_written, images as "file=sha256" joined by "; ", seconds, attempts,
// skipped, message), fields quoted where they need it.
QByteArray fleetReportCsv(const FleetReport& report);

// Reads a report from bytes; throws FileError naming path when they are no such report.
FleetReport parseFleetReport(const QByteArray& bytes, const QString& path);

// The previous run's report.json in outputFolder, or nullopt when there is none. Throws
// FileError naming it when it cannot be read or is damaged.
std::optional<FleetReport> readPreviousReport(const QString& outputFolder);

// Writes report.csv and report.json into outputFolder together. Throws FileError when they
// cannot be written.
void writeFleetReport(const QString& outputFolder, const FleetReport& report);

} // namespace vaduvizu::fleet
