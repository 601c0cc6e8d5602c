// The readers of the fleet's files: the device list, fleet-plan.json and report.json (read again
// by the next run to resume). The input's first byte picks the reader ("0" the device list, "1"
// the plan, "2" the report; any byte by its remainder of division by 3), the rest is the file.
// Fed the whole input to all three readers instead, each run parsed the file as CSV and twice as
// JSON, and did 2 to 5 times fewer runs a second for the same coverage after a minute; a
// mutation of the first byte still hands a file of one reader to another.
//
// Beyond "no crash": a plan that parses is written by fleetPlanBytes and parses again to an
// equal plan, and holds what the reader promises; the same for a report with fleetReportJson,
// and fleetReportCsv writes it; a device list's rows and problems agree with each other and
// with the input, and a byte-order mark before the list changes nothing.

#include "common/FileError.h"
#include "common/Ipv4Address.h"
#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetReport.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vaduvizu;
using namespace vaduvizu::fleet;

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A relative path of non-empty parts, none "." or "..", without backslashes.
bool insideFolder(const QString& file) {
    if (file.isEmpty() || file.startsWith(u'/') || file.contains(u'\\'))
        return false;
    for (const QString& part : file.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

void checkPlan(const QByteArray& input) {
    static const QString path = QStringLiteral("fleet-plan.json");
    FleetPlan plan;
    try {
        plan = parseFleetPlan(input, path);
    } catch (const FileError&) {
        return; // no plan: the message names the file
    }
    static const QRegularExpression hash(QStringLiteral("^[0-9a-f]{64}$"));
    for (const PlanDevice& device : plan.devices) {
        if (!Ipv4Address::fromText(device.updateAddress))
            fault("a plan's update address is no IPv4 address");
        if (!insideFolder(device.folder))
            fault("a plan's project folder lies outside the output folder");
        for (const PlanImage& image : device.images) {
            if (!insideFolder(image.file))
                fault("a plan's image lies outside the output folder");
            if (!hash.match(image.sha256).hasMatch())
                fault("a plan's SHA-256 is not 64 lower-case hexadecimal digits");
        }
    }
    FleetPlan again;
    try {
        again = parseFleetPlan(fleetPlanBytes(plan), path);
    } catch (const FileError& error) {
        std::fprintf(stderr, "a written plan does not read again: %s\n", error.what());
        std::abort();
    }
    if (!(again == plan))
        fault("a written plan reads again as another plan");
}

void checkReport(const QByteArray& input) {
    static const QString path = QStringLiteral("report.json");
    FleetReport report;
    try {
        report = parseFleetReport(input, path);
    } catch (const FileError&) {
        return; // damaged: the next run says so
    }
    FleetReport again;
    try {
        again = parseFleetReport(fleetReportJson(report), path);
    } catch (const FileError& error) {
        std::fprintf(stderr, "a written report does not read again: %s\n", error.what());
        std::abort();
    }
    if (!(again == report))
        fault("a written report reads again as another report");
    const QByteArray csv = fleetReportCsv(report);
    if (!csv.startsWith("device,address,outcome,") || !csv.endsWith("\r\n"))
        fault("report.csv lacks its header or its last line break");
}

bool sameRows(const DeviceList& a, const DeviceList& b) {
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].line != b.rows[i].line || a.rows[i].values != b.rows[i].values)
            return false;
    return true;
}

void checkDeviceList(const QByteArray& input) {
    const DeviceList list = parseDeviceList(input);

    // Every line break the file may have counted: "\r\n" at most once, so this is an upper
    // bound of the lines.
    const int lines = int(input.count('\n') + input.count('\r')) + 1;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(input);
    const bool utf8 = !decoder.hasError();

    if (!utf8 && !list.rows.empty())
        fault("a list that is no UTF-8 text gave rows");
    int previous = 1; // the header's line at least
    for (const DeviceRow& row : list.rows) {
        if (row.line <= previous || row.line > lines)
            fault("a row's line is not after the header and the row before, within the file");
        previous = row.line;
        bool anyValue = false;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const QString& value = row.values[i];
            if (value != value.trimmed())
                fault("a row's value is not trimmed");
            anyValue = anyValue || !value.isEmpty();
            // A column the header lacks gives an empty value; one the text never names is
            // surely lacking.
            if (!value.isEmpty() &&
                !text.contains(QLatin1String(DeviceColumnNames[i]), Qt::CaseInsensitive))
                fault("a column the list lacks gave a value");
        }
        if (!anyValue)
            fault("a row without any value was kept");
        for (const ListError& error : list.errors)
            if (error.line == row.line)
                fault("a row is both kept and refused");
    }
    for (const ListError& error : list.errors) {
        if (error.line < 0 || error.line > lines)
            fault("a problem names a line outside the file");
        if (error.message.isEmpty())
            fault("a problem says nothing");
    }

    // The byte-order mark is optional: one more in front changes nothing.
    if (!input.startsWith("\xEF\xBB\xBF")) {
        const DeviceList marked = parseDeviceList("\xEF\xBB\xBF" + input);
        if (!sameRows(list, marked) || list.errors != marked.errors)
            fault("a byte-order mark changed the list");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkDeviceList(input);
        break;
    case 1:
        checkPlan(input);
        break;
    default:
        checkReport(input);
        break;
    }
    return 0;
}
