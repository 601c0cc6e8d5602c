/*
 * Runs the fleet command: prepare creates one project folder per device row from a template, and
 * update is handed to runFleetUpdateCommand. Prepare checks things in order: the template folder
 * exists, the output folder is acceptable, the list is read, and checkFleet looks at every row
 * against the template. Only a fully clean check leads to writeFleet, which reports each device
 * through a callback. A FileError while writing leaves an incomplete fleet, and the message says
 * so; earlier FileErrors only name the error.
 */
#include "cli/Commands.h"

#include "common/FileError.h"
#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetPrepare.h"
#include "rules/Project.h"

#include <QDir>
#include <QFileInfo>

namespace vaduvizu::cli {

namespace {

// One project per device of the list, made from the template; every row is checked before
// anything is written.
int runPrepare(const QStringList& args, Io& io) {
    // Exactly three positional arguments are accepted, with no options.
    if (args.size() != 3)
        throw UsageError{QStringLiteral("prepare expects TEMPLATE_DIR DEVICES.csv OUTPUT_DIR")};
    const QString& templateFolder = args[0];
    const QString& listPath = args[1];
    const QString& outputFolder = args[2];
    const QString command = QStringLiteral("vaduvizu-cli fleet prepare: ");
    if (!QFileInfo(templateFolder).isDir()) {
        io.err << command << "the template \"" << QDir::toNativeSeparators(templateFolder)
               << "\" is no project folder\n";
        return ExitError;
    }
    // The output folder is refused before the list is read, so nothing is parsed for a destination
    // that cannot be used.
    if (const auto refusal = fleet::outputFolderRefusal(outputFolder)) {
        io.err << command << *refusal << "\n";
        return ExitError;
    }
    try {
        const fleet::DeviceList list = fleet::readDeviceList(listPath);
        const Project templateProject(templateFolder);
        // checkFleet gathers every problem, not just the first, and also returns the devices to
        // write when there are none.
        const fleet::FleetCheck check = fleet::checkFleet(templateProject, list, outputFolder);
        if (!check.errors.empty()) {
            // A problem of the list names the file; one of the template names its folder.
            const QString file = QDir::toNativeSeparators(listPath);
            for (const fleet::ListError& error : check.errors) {
                io.err << command;
                // A problem with a line number is prefixed with "file:", and one with neither line
                // nor field with "file: "; a problem with a field but no line gets no file name,
                // and listErrorText alone says what is wrong.
                if (error.line > 0)
                    io.err << file << ':';
                else if (error.field.isEmpty())
                    io.err << file << ": ";
                io.err << fleet::listErrorText(error) << "\n";
            }
            io.err << command << "the list was refused (" << check.errors.size()
                   << (check.errors.size() == 1 ? " problem" : " problems")
                   << "); nothing was written\n";
            return ExitFindings;
        }
        // A list can pass the check and still hold no rows; that is treated as a finding, not as
        // success.
        if (check.devices.empty()) {
            io.err << command << QDir::toNativeSeparators(listPath) << " lists no device\n";
            return ExitFindings;
        }
        std::size_t done = 0;
        // Called once per device after it is written; it counts from 1, so the third of ten prints
        // "Prepared 3/10", and it flushes so progress shows during a long run.
        const auto written = [&](const fleet::PlanDevice& device) {
            io.out << "Prepared " << ++done << "/" << check.devices.size() << ": " << device.name
                   << " (update address " << device.updateAddress << ")\n";
            io.out.flush();
        };
        fleet::FleetPlan plan;
        // This inner catch is separate because a failure here leaves some folders written and no
        // plan file, so the folder must be removed before the same list is prepared again.
        try {
            plan = fleet::writeFleet(check, templateProject, outputFolder, listPath, written);
        } catch (const FileError& error) {
            io.err << command << error.message() << "\n"
                   << command << "the fleet in \"" << QDir::toNativeSeparators(outputFolder)
                   << "\" is incomplete and has no " << fleet::FleetPlanFileName
                   << ": remove the folder before preparing the list again\n";
            return ExitError;
        }
        io.out << "Wrote " << plan.devices.size() << " project folders, "
               << fleet::TtsRegistrationFileName << ", " << fleet::ChirpStackRegistrationFileName
               << " and " << fleet::FleetPlanFileName << " to "
               << QDir::toNativeSeparators(outputFolder) << "\n";
        return ExitOk;
    } catch (const FileError& error) {
        io.err << command << error.message() << "\n";
        return ExitError;
    }
}

// Dispatches on the subcommand; args.mid(1) drops its name, so each handler sees only its own
// arguments.
int runFleet(const QStringList& args, Io& io) {
    if (args.isEmpty())
        throw UsageError{QStringLiteral("expects a subcommand: prepare or update")};
    if (args.first() == QLatin1String("prepare"))
        return runPrepare(args.mid(1), io);
    if (args.first() == QLatin1String("update"))
        return runFleetUpdateCommand(args.mid(1), io);
    throw UsageError{QStringLiteral("unknown subcommand \"%1\"").arg(args.first())};
}

} // namespace

extern const Command FleetCommand{
    "fleet",
    "prepare TEMPLATE_DIR DEVICES.csv OUTPUT_DIR\n"
    "  fleet update OUTPUT_DIR [--parallel N] [--option 0|1|2] [--read-back 0|1]\n"
    "        [--firmware FILE] [--force]",
    "prepare: one project per row of a device list (CSV: name, update_ip and optional dev_eui,\n"
    "      device_id, dev_addr, app_key, nwk_s_key, app_s_key, join_eui, modbus_ip, modbus_mask,\n"
    "      modbus_gateway, modbus_port) from a template project into OUTPUT_DIR, which must be\n"
    "      new or empty: ParGen.xml with the row's values and new keys where a key is left\n"
    "      empty, the template's rules, Registration.xml, both images; then\n"
    "      registration-tts.json, registration-chirpstack.json and fleet-plan.json; a list with\n"
    "      any bad row, or two rows sharing a name, update address, DevEUI, device id, device\n"
    "      address or key, is refused with every problem listed (exit 1) and nothing is written;\n"
    "      update: writes every device of OUTPUT_DIR's fleet-plan.json as the updater does,\n"
    "      N at a time (default 8, at most 64): option 2 (configuration, the default without\n"
    "      --firmware), 0 (firmware and configuration, the default with it) or 1 (firmware);\n"
    "      read-back 1 by default; one line per device as it ends, with its outcome (verified,\n"
    "      written, did not answer, refused, read-back differed, bad job, key refused,\n"
    "      stopped, busy, not started), then report.csv and report.json in OUTPUT_DIR (device,\n"
    "      address, outcome, exit code, bytes written, SHA-256 of each image, seconds,\n"
    "      attempts); a device verified by the previous run with the same images is skipped\n"
    "      unless --force; Ctrl+C stops starting new devices and writes the report, a second\n"
    "      Ctrl+C aborts the devices in flight; exit 0 when every device is verified, written\n"
    "      or skipped, 1 when any failed or was not started, 2 for a bad plan, bad arguments or\n"
    "      a report that cannot be written",
    &runFleet};

} // namespace vaduvizu::cli
