/*
 * Tests parseDeviceList, which turns CSV bytes into rows keyed by DeviceColumn with their starting
 * line, plus errors that carry a line, a field and a message. Also tests the fleet plan file:
 * parseFleetPlan must return exactly what fleetPlanBytes wrote, and it must throw FileError on any
 * altered or malformed input.
 */
#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"

#include "common/FileError.h"

#include <gtest/gtest.h>

using namespace vaduvizu::fleet;

namespace {

// Reads one column of a row through its index operator.
QString value(const DeviceRow& row, DeviceColumn column) {
    return row[column];
}

// what labels the SCOPED_TRACE output; bytes is the CSV file content.
struct Variant {
    const char* what;
    QByteArray bytes;
};

} // namespace

// The same two devices as spreadsheets write them: every variant gives the same rows, each
// named by the line it starts on.
TEST(DeviceList, ReadsCommaSemicolonBomQuotesAndLineBreaksAlike) {
    // The UTF-8 byte order mark, which the second variant puts before its header.
    const QByteArray bom = "\xEF\xBB\xBF";
    // The third variant quotes some names, pads fields with blanks, and has an empty line and a
    // line of empty fields, which must yield no rows. Its last row has no line break.
    const std::vector<Variant> variants = {
        {"comma", "name,update_ip,dev_eui\nPump 1,10.0.0.1,0004A30B001C0001\n"
                  "Pump 2,10.0.0.2,0004A30B001C0002\n"},
        {"semicolon, CRLF, byte-order mark",
         bom + "Name;Update_IP;DEV_EUI\r\nPump 1;10.0.0.1;0004A30B001C0001\r\n"
               "Pump 2;10.0.0.2;0004A30B001C0002\r\n"},
        {"quoted, blank edges, empty lines",
         "\"name\",\"update_ip\" , dev_eui\n\"Pump 1\", 10.0.0.1 ,\"0004A30B001C0001\"\n\n,,\n"
         "Pump 2,10.0.0.2,0004A30B001C0002"},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.what);
        const DeviceList list = parseDeviceList(variant.bytes);
        // gtest evaluates the streamed message only when the check fails, so errors.front() is
        // reached only when errors is not empty.
        EXPECT_TRUE(list.errors.empty()) << listErrorText(list.errors.front()).toStdString();
        ASSERT_EQ(list.rows.size(), 2u);
        EXPECT_EQ(value(list.rows[0], DeviceColumn::Name), "Pump 1");
        EXPECT_EQ(value(list.rows[0], DeviceColumn::UpdateIp), "10.0.0.1");
        EXPECT_EQ(value(list.rows[1], DeviceColumn::DevEui), "0004A30B001C0002");
        // No variant has an app key column, so that column reads as empty.
        EXPECT_EQ(value(list.rows[1], DeviceColumn::AppKey), "");
        EXPECT_EQ(list.rows[0].line, 2);
    }
}

TEST(DeviceList, QuotedFieldsKeepSeparatorsQuotesAndLineBreaksAndLinesCountAsWritten) {
    const DeviceList list = parseDeviceList("name;update_ip\n"
                                            "\"Hall; \"\"west\"\"\nrow 2\";10.0.0.1\n"
                                            "Hall 3;10.0.0.3\n");
    ASSERT_TRUE(list.errors.empty());
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(value(list.rows[0], DeviceColumn::Name), "Hall; \"west\"\nrow 2");
    EXPECT_EQ(list.rows[0].line, 2);
    EXPECT_EQ(list.rows[1].line, 4); // the quoted line break counts
}

TEST(DeviceList, RefusesWhatItCannotReadNamingLineAndField) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;
        const char* field;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a mistyped column", "name,update_ip,app_kye\n", 1, "app_kye", "unknown column"},
        {"a column twice", "name,update_ip,NAME\n", 1, "name", "named twice"},
        {"no update address", "name,dev_eui\n", 1, "update_ip", "lacks this column"},
        {"a column without name", "name,update_ip,\n", 1, "", "has no name"},
        {"too many fields", "name,update_ip\nA,10.0.0.1\nB,10.0.0.2,x\n", 3, "", "3 fields"},
        {"too few fields", "name;update_ip;dev_eui\nA;10.0.0.1\n", 2, "", "2 fields"},
        {"a quote never closed", "name,update_ip\nA,10.0.0.1\n\"B,10.0.0.2\n", 3, "",
         "never closed"},
        {"text after a closing quote", "name,update_ip\n\"A\"x,10.0.0.1\n", 2, "",
         "follows the closing quote"},
        {"not UTF-8", "name,update_ip\n\xFF\xFE,10.0.0.1\n", 0, "", "not UTF-8"},
        {"empty", "", 0, "", "no header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceList list = parseDeviceList(c.bytes);
        ASSERT_FALSE(list.errors.empty());
        EXPECT_EQ(list.errors.front().line, c.line);
        EXPECT_EQ(list.errors.front().field, QString::fromLatin1(c.field));
        EXPECT_TRUE(list.errors.front().message.contains(QLatin1String(c.message)))
            << list.errors.front().message.toStdString();
    }
}

// One device with two files is written and then parsed back, and the result must compare equal.
TEST(FleetPlanFile, ReadsWhatItWritesAndRefusesAnythingElse) {
    FleetPlan plan;
    plan.templateFolder = "/plant/template";
    plan.deviceList = "/plant/devices.csv";
    plan.devices.push_back({"Pump 1",
                            "Pump 1",
                            "10.0.0.1",
                            2,
                            {{"Pump 1/bin/bank1.bin", 0x7000, 2048, QString(64, u'a')},
                             {"Pump 1/bin/bank2.bin", 0x80000, 8192, QString(64, u'b')}}});
    const QByteArray bytes = fleetPlanBytes(plan);
    EXPECT_EQ(parseFleetPlan(bytes, "plan"), plan);

    // Works on a copy, and QByteArray::replace rewrites every occurrence, so "aaaaaaaa" turns the
    // whole 64-character string into z's.
    const auto changed = [&](const char* from, const char* to) {
        QByteArray copy = bytes;
        return copy.replace(from, to);
    };
    // The bad inputs are: an unfinished JSON text, an array, another format name, version 2, an
    // address octet of 256, a file path leaving its folder with "..", an absolute folder, non-hex
    // characters in place of the a's, and a negative size.
    for (const QByteArray& bad :
         {QByteArray("{"), QByteArray("[]"), changed("vaduvizu-fleet-plan", "other"),
          changed("\"version\": 1", "\"version\": 2"), changed("10.0.0.1", "10.0.0.256"),
          changed("Pump 1/bin/bank1.bin", "../bank1.bin"),
          changed("\"folder\": \"Pump 1\"", "\"folder\": \"/etc\""),
          changed("aaaaaaaa", "zzzzzzzz"), changed("\"size\": 2048", "\"size\": -1")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(parseFleetPlan(bad, "plan"), vaduvizu::FileError);
    }
}
