/*
 * Checks how a CSV device list and a template project become a fleet of per-device projects. It
 * does this both through checkFleet directly and through the fleet prepare command run by runCli.
 * The Fleet fixture writes the template with writeTemplate, which must come before any check or
 * runCli call, since both read that folder. check parses the CSV and passes it, with a fresh
 * Project of the template and the output folder, to checkFleet, optionally with a custom random
 * source. The tests cover bad rows, rows that clash, generated keys, template problems and bad
 * arguments, and they inspect a full run's plan, files, images, registrations and permissions.
 */
#include "fleet/FleetPrepare.h"

#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegistrationFile.h"
#include "rules/Project.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace vaduvizu;
using namespace vaduvizu::fleet;
using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

// Written as LoRa_Activation_Method; with the ABP text the tests require each row to carry its own
// device address, while the OTAA text gets each device an application key and needs no address.
const char* const Abp = "Activation by Personalization [ABP]";
const char* const Otaa = "Over-the-Air Activation [OTAA]";

// A template project in EU868 with one uplink rule, and a place for the fleet beside it.
class Fleet : public testing::Test {
protected:
    // Builds ParGen.xml by joining the elements in order inside Par_Gen, then writes a
    // LoRaWAN_SetAccess.xml with one uplink row and an empty downlink.
    void writeTemplate(const char* activation) const {
        const QString folder = templateFolder();
        // Only an empty bin folder is made; the template holds no images.
        QDir().mkpath(folder + "/bin");
        QString xml = "<Par_Gen>";
        const std::vector<std::pair<QString, QString>> elements = {
            {"LoRa_RF_Band", "EU868"},
            {"LoRa_Activation_Method", activation},
            {"LoRa_JoinEUI", "70B3D57ED0000001"},
            {"LoRa_Device_Address", "26000000"},
            {"LoRa_Network_Session_Key", QString(32, u'1')},
            {"Modbus_TCP_Slave_IP1", "192"},
            {"Modbus_TCP_Slave_IP2", "168"},
            {"Modbus_TCP_Slave_IP3", "0"},
            {"Modbus_TCP_Slave_IP4", "5"},
            {"Modbus_TCP_Slave_Port", "502"},
        };
        for (const auto& [name, text] : elements)
            xml += "<" + name + ">" + text + "</" + name + ">";
        // The version comment sits after the closing root element, in both template files.
        xml += "</Par_Gen><!--SW_VERSION = 1.002-->";
        dir.write("template/ParGen.xml", xml.toUtf8());
        dir.write("template/LoRaWAN_SetAccess.xml",
                  "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row Enable=\"Y\" StartByte=\"0\" "
                  "NumByte=\"4\" OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"60\" FPort=\"2\" "
                  "Mnemonic=\"\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>"
                  "<!--SW_VERSION = 1.002-->");
    }

    QString templateFolder() const { return dir.file("template"); }
    QString output() const { return dir.file("fleet"); }
    // Every call writes the same devices.csv, so a later call replaces the earlier list, and it
    // returns the file's path for runCli.
    QString list(const QByteArray& csv) const { return dir.write("devices.csv", csv); }

    // A new Project is built from the folder on each call, so files written into the template
    // between two checks in one test are seen by the second.
    FleetCheck check(const QByteArray& csv, const RandomBytes& source = systemRandomBytes) const {
        return checkFleet(Project(templateFolder()), parseDeviceList(csv), output(), source);
    }

    // gtest builds a new fixture for each test, so each test starts from its own empty folder.
    TempDir dir;
};

// Joins the error texts one per line, so a failed assertion shows every error at once.
QString errorsText(const std::vector<ListError>& errors) {
    QStringList lines;
    for (const ListError& error : errors)
        lines << listErrorText(error);
    return lines.join(u'\n');
}

// A source that gives each 16 bytes twice before the next ones: every second key would repeat.
RandomBytes repeatingSource() {
    // The counter lives behind a shared_ptr so every copy of the returned function counts the same
    // draws.
    auto draws = std::make_shared<int>(0);
    return [draws](std::span<std::uint8_t> bytes) {
        // Draws 0 and 1 give n = 0, draws 2 and 3 give n = 1, and so on. Each value thus comes
        // twice in a row.
        const int n = (*draws)++ / 2;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(n + static_cast<int>(i));
        return true;
    };
}

// The hex text is compared with the sha256 string stored in the fleet plan.
QByteArray sha256(const QString& path) {
    return QCryptographicHash::hash(TempDir::read(path), QCryptographicHash::Sha256).toHex();
}

// The objects of a JSON stream, one after the other.
std::vector<QJsonObject> streamObjects(const QByteArray& stream) {
    // Splits concatenated top-level objects by counting braces. It remembers where depth leaves
    // zero and parses the slice when depth returns to zero.
    std::vector<QJsonObject> objects;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        // The test reads depth before the increment, so only a brace opened at depth zero starts a
        // new object.
        if (stream[i] == '{' && depth++ == 0)
            start = i;
        if (stream[i] == '}' && --depth == 0) {
            const QJsonDocument document =
                QJsonDocument::fromJson(stream.mid(start, i + 1 - start));
            // A slice that fails to parse is recorded as a failure and still added as an empty
            // object, so counts stay comparable.
            EXPECT_TRUE(document.isObject());
            objects.push_back(document.object());
        }
    }
    return objects;
}

} // namespace

// Each kind of bad row, named by its line and column; the other rows are good.
TEST_F(Fleet, EveryBadRowIsListedWithItsLineAndColumn) {
    writeTemplate(Abp);
    struct Case {
        const char* what;
        QByteArray row;
        const char* field;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"an empty name", ",10.0.0.9,0004A30B001C0009,26000009", "name", "needs a name"},
        {"a name with a path", "a/b,10.0.0.9,0004A30B001C0009,26000009", "name",
         "cannot be a project folder"},
        {"the plan's name", "fleet-plan.json,10.0.0.9,0004A30B001C0009,26000009", "name",
         "cannot be a project folder"},
        {"a name too long for a folder",
         QByteArray(256, 'x') + ",10.0.0.9,0004A30B001C0009,26000009", "name",
         "cannot be a project folder"},
        {"no update address", "P9,,0004A30B001C0009,26000009", "update_ip", "needs the address"},
        {"a bad update address", "P9,10.0.0.300,0004A30B001C0009,26000009", "update_ip",
         "no IPv4 address"},
        {"a short DevEUI", "P9,10.0.0.9,0004A30B001C009,26000009", "dev_eui",
         "not 16 hexadecimal digits"},
        {"no DevEUI", "P9,10.0.0.9,,26000009", "dev_eui", "DevEUI"},
        {"an ABP device without address", "P9,10.0.0.9,0004A30B001C0009,", "dev_addr",
         "needs its own device address"},
        {"a device address with a letter beyond F", "P9,10.0.0.9,0004A30B001C0009,2600000G",
         "dev_addr", "not 8 hexadecimal digits"},
        {"a short key", "P9,10.0.0.9,0004A30B001C0009,26000009,ABCD", "nwk_s_key",
         "not 32 hexadecimal digits"},
        {"a bad Modbus mask", "P9,10.0.0.9,0004A30B001C0009,26000009,,255.255.0", "modbus_mask",
         "no IPv4 address"},
        {"port 10000", "P9,10.0.0.9,0004A30B001C0009,26000009,,,10000", "modbus_port",
         "different from 10000"},
        {"a port beyond 65535", "P9,10.0.0.9,0004A30B001C0009,26000009,,,65536", "modbus_port",
         "between 0 and 65535"},
        {"a bad device id", "P9,10.0.0.9,0004A30B001C0009,26000009,,,,Pump_9", "device_id", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray row = c.row;
        while (row.count(',') < 7)
            row += ',';
        const FleetCheck result =
            check("name,update_ip,dev_eui,dev_addr,nwk_s_key,modbus_mask,modbus_port,device_id\n"
                  "P1,10.0.0.1,0004A30B001C0001,26000001,,,,\n" +
                  row + "\nP3,10.0.0.3,0004A30B001C0003,26000003,,,,\n");
        // Only the bad row may fail, and its single fault must give exactly one error.
        ASSERT_EQ(result.errors.size(), 1u) << errorsText(result.errors).toStdString();
        EXPECT_EQ(result.errors[0].line, 3);
        EXPECT_EQ(result.errors[0].field, QString::fromLatin1(c.field));
        // For the device id case the expected text is empty, which any message contains, so only
        // the field is checked there.
        EXPECT_TRUE(result.errors[0].message.contains(QLatin1String(c.message)))
            << result.errors[0].message.toStdString();
        // One bad row refuses the whole list: no device is prepared, not even the good ones.
        EXPECT_TRUE(result.devices.empty());
    }
}

TEST_F(Fleet, TwoRowsSharingANameAddressIdentifierOrKeyAreRefused) {
    writeTemplate(Abp);
    const QByteArray key = "000102030405060708090A0B0C0D0E0F";
    struct Case {
        const char* what;
        QByteArray second;
        const char* field;
    };
    // Each second row clashes with the first after normalising: name letter case, a leading zero
    // in an address octet, and DevEUI letter case all count as the same value.
    const std::vector<Case> cases = {
        {"name in other letter case", "pump 1,10.0.0.2,0004A30B001C0002,26000002,,", "name"},
        {"update address written with a leading zero", "P2,10.0.0.01,0004A30B001C0002,26000002,,",
         "update_ip"},
        {"DevEUI in lower case", "P2,10.0.0.2,0004a30b001c0001,26000002,,", "dev_eui"},
        {"device address", "P2,10.0.0.2,0004A30B001C0002,26000001,,", "dev_addr"},
        {"key", "P2,10.0.0.2,0004A30B001C0002,26000002," + key + ",", "app_s_key"},
        {"device id", "P2,10.0.0.2,0004A30B001C0002,26000002,,pump-1", "device_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FleetCheck result = check("name,update_ip,dev_eui,dev_addr,app_s_key,device_id\n"
                                        "Pump 1,10.0.0.1,0004A30B001C0001,26000001," +
                                        key + ",pump-1\n" + c.second + "\n");
        ASSERT_EQ(result.errors.size(), 1u) << errorsText(result.errors).toStdString();
        EXPECT_EQ(result.errors[0].line, 3);
        EXPECT_EQ(result.errors[0].field, QString::fromLatin1(c.field));
        EXPECT_TRUE(result.errors[0].message.contains(QLatin1String("line 2")));
    }
}

TEST_F(Fleet, AGeneratedKeyNeverRepeatsAKeyOfTheList) {
    writeTemplate(Abp);
    QByteArray csv = "name,update_ip,dev_eui,dev_addr,nwk_s_key\n";
    // The first key the source gives is already in the list.
    csv += "P0,10.0.0.100,0004A30B001C0100,26000100,000102030405060708090A0B0C0D0E0F\n";
    // Rows P1 to P20 carry no key. For i = 7 the DevEUI is 0004A30B001C0007 and the address is
    // 26000007.
    for (int i = 1; i <= 20; ++i)
        csv += QStringLiteral("P%1,10.0.0.%1,0004A30B001C%2,2600%2,\n")
                   .arg(i)
                   .arg(i, 4, 10, QChar(u'0'))
                   .toUtf8();
    const FleetCheck result = check(csv, repeatingSource());
    ASSERT_TRUE(result.errors.empty()) << errorsText(result.errors).toStdString();
    QSet<QString> keys;
    for (const PreparedDevice& device : result.devices)
        for (const ParameterElement e : {ParameterElement::LoRa_Network_Session_Key,
                                         ParameterElement::LoRa_Application_Session_Key,
                                         ParameterElement::LoRa_Application_Key})
            keys.insert(parameterText(device.parameters, e));
    // 21 devices with three keys each give 63 distinct texts, even though the source repeats every
    // draw once and its first draw is taken.
    EXPECT_EQ(keys.size(), 3 * 21);

    // A source that gives nothing new fails the list instead of repeating a key.
    const RandomBytes stuck = [](std::span<std::uint8_t> bytes) {
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{7});
        return true;
    };
    const FleetCheck refused = check(csv, stuck);
    ASSERT_FALSE(refused.errors.empty());
    EXPECT_TRUE(refused.errors[0].message.contains(QLatin1String("no new key")));
    // Running out of new keys refuses the whole list, not just the row.
    EXPECT_TRUE(refused.devices.empty());
}

TEST_F(Fleet, ARefusedListWritesNothingAndNamesEveryProblem) {
    writeTemplate(Abp);
    const CliResult result = runCli({"fleet", "prepare", templateFolder(),
                                     list("name;update_ip;dev_eui;dev_addr\n"
                                          "P1;10.0.0.1;0004A30B001C0001;26000001\n"
                                          "P2;10.0.0.1;0004A30B001C0002;\n"
                                          "p1;10.0.0.3;0004A30B001C0003;26000003\n"),
                                     output()});
    // A refused list exits with 1, apart from the 2 given for arguments that cannot work.
    EXPECT_EQ(result.exitCode, 1);
    for (const char* expected :
         {"devices.csv:line 3: update_ip: \"10.0.0.1\" is also on line 2",
          "devices.csv:line 3: dev_addr:", "devices.csv:line 4: name: \"p1\" is also on line 2",
          "nothing was written"})
        EXPECT_TRUE(result.err.contains(QLatin1String(expected))) << expected << "\n"
                                                                  << result.err.toStdString();
    // The output folder is not even created when the list is refused.
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(Fleet, PreparesEachDeviceAsTheDialogAndTheBuildWouldAndRegistersTheWholeList) {
    writeTemplate(Abp);
    const QString nwkKey = "2B7E151628AED2A6ABF7158809CF4F3C";
    // The list starts with a UTF-8 byte order mark, and its second name is quoted because it holds
    // a comma.
    const CliResult result = runCli(
        {"fleet", "prepare", templateFolder(),
         list("\xEF\xBB\xBF"
              "name,update_ip,dev_eui,dev_addr,nwk_s_key,modbus_ip,modbus_gateway,modbus_port\n"
              "Pump 1,127.0.1.1,0004A30B001C0001,26000001," +
              nwkKey.toUtf8() +
              ",10.1.0.11,10.1.0.1,1502\n"
              "\"Pump, 2\",127.0.1.2,0004A30B001C0002,26000002,,,,\n"
              "Pump 3,127.0.1.3,0004A30B001C0003,26000003,,,,\n"),
         output()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    const FleetPlan plan = readFleetPlan(output() + "/fleet-plan.json");
    ASSERT_EQ(plan.devices.size(), 3u);
    EXPECT_EQ(plan.devices[1].name, "Pump, 2");
    EXPECT_EQ(plan.devices[2].updateAddress, "127.0.1.3");

    // Pump 1 has its own values; the others keep the template's.
    const ParameterValues pump1 = readParameterFile(output() + "/Pump 1/ParGen.xml");
    EXPECT_EQ(pump1.text(ParameterElement::LoRa_Device_Address), "26000001");
    EXPECT_EQ(pump1.text(ParameterElement::LoRa_Network_Session_Key), nwkKey);
    EXPECT_EQ(pump1.text(ParameterElement::Modbus_TCP_Slave_IP4), "11");
    EXPECT_EQ(pump1.text(ParameterElement::Modbus_TCP_Slave_GAT3), "0");
    EXPECT_EQ(pump1.text(ParameterElement::Modbus_TCP_Slave_EN_GAT), "1");
    EXPECT_EQ(pump1.text(ParameterElement::Modbus_TCP_Slave_Port), "1502");
    EXPECT_EQ(pump1.text(ParameterElement::LoRa_RF_Band), "EU868");
    // LoRa_Payload_Size is not in the template's ParGen.xml, yet the prepared file holds it.
    EXPECT_EQ(pump1.text(ParameterElement::LoRa_Payload_Size), "51");
    const ParameterValues pump3 = readParameterFile(output() + "/Pump 3/ParGen.xml");
    // A row with empty Modbus fields keeps the template's address and gets no gateway.
    EXPECT_EQ(pump3.text(ParameterElement::Modbus_TCP_Slave_IP4), "5");
    EXPECT_EQ(pump3.text(ParameterElement::Modbus_TCP_Slave_EN_GAT), "0");
    EXPECT_EQ(pump3.text(ParameterElement::LoRa_JoinEUI), "70B3D57ED0000001");
    EXPECT_NE(pump3.text(ParameterElement::LoRa_Network_Session_Key), QString(32, u'1'));
    // The template's key of 32 '1' digits is replaced by a generated key of the same length.
    EXPECT_EQ(pump3.text(ParameterElement::LoRa_Network_Session_Key)->size(), 32);
    // The rules file is copied byte for byte.
    EXPECT_EQ(TempDir::read(output() + "/Pump 3/LoRaWAN_SetAccess.xml"),
              TempDir::read(templateFolder() + "/LoRaWAN_SetAccess.xml"));
    const Registration registration = readRegistrationFile(output() + "/Pump, 2/Registration.xml");
    EXPECT_EQ(registration[RegistrationElement::DevEUI], "0004A30B001C0002");
    EXPECT_EQ(registration[RegistrationElement::Name], "Pump, 2");

    // The plan's hashes are those of the images, and a build of each project gives them again.
    for (const PlanDevice& device : plan.devices) {
        SCOPED_TRACE(device.name.toStdString());
        // Each device has two images, in the order 0x7000 then 0x80000.
        ASSERT_EQ(device.images.size(), 2u);
        EXPECT_EQ(device.images[0].address, 0x7000u);
        EXPECT_EQ(device.images[1].address, 0x80000u);
        std::vector<QByteArray> prepared;
        for (const PlanImage& image : device.images) {
            const QString path = output() + "/" + image.file;
            EXPECT_EQ(sha256(path), image.sha256.toLatin1());
            EXPECT_EQ(QFileInfo(path).size(), image.size);
            prepared.push_back(TempDir::read(path));
        }
        // The build writes the images again in the device folder. Equal bytes afterwards show the
        // prepared images match what a build produces.
        const CliResult build = runCli({"build", output() + "/" + device.folder});
        ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
        EXPECT_EQ(TempDir::read(output() + "/" + device.images[0].file), prepared[0]);
        EXPECT_EQ(TempDir::read(output() + "/" + device.images[1].file), prepared[1]);
    }

    // Both registrations hold every device with its own session.
    const std::vector<QJsonObject> tts =
        streamObjects(TempDir::read(output() + "/registration-tts.json"));
    ASSERT_EQ(tts.size(), 3u);
    EXPECT_EQ(tts[0]["ids"].toObject()["dev_eui"].toString(), "0004A30B001C0001");
    // The row's nwk_s_key is written as the TTS f_nwk_s_int_key.
    EXPECT_EQ(tts[0]["session"].toObject()["keys"].toObject()["f_nwk_s_int_key"].toObject()["key"],
              nwkKey);
    EXPECT_EQ(tts[2]["session"].toObject()["dev_addr"].toString(), "26000003");
    const QJsonDocument chirpStack =
        QJsonDocument::fromJson(TempDir::read(output() + "/registration-chirpstack.json"));
    ASSERT_TRUE(chirpStack.isArray());
    ASSERT_EQ(chirpStack.array().size(), 3);
    EXPECT_EQ(chirpStack.array()[1]
                  .toObject()["device"]
                  .toObject()["device"]
                  .toObject()["devEui"]
                  .toString(),
              "0004A30B001C0002");
    // ChirpStack's nwkSEncKey for Pump 3 is the generated key in its ParGen.xml, so both
    // registrations agree with the projects.
    EXPECT_EQ(chirpStack.array()[2]
                  .toObject()["activation"]
                  .toObject()["deviceActivation"]
                  .toObject()["nwkSEncKey"]
                  .toString(),
              *pump3.text(ParameterElement::LoRa_Network_Session_Key));

    // Every file that holds keys is its owner's alone.
    for (const QString& file :
         {output() + "/Pump 1/ParGen.xml", output() + "/Pump 1/Registration.xml",
          output() + "/Pump 1/bin/bank1.bin", output() + "/registration-tts.json",
          output() + "/registration-chirpstack.json"})
        EXPECT_EQ(QFileInfo(file).permissions() &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions())
            << file.toStdString();

    // A second run into the same folder is refused: the keys of the first one stay.
    const QByteArray before = TempDir::read(output() + "/Pump 3/ParGen.xml");
    // Reuses the same list and output folder; a non-empty output exits with 2 before anything is
    // overwritten.
    const CliResult again =
        runCli({"fleet", "prepare", templateFolder(), dir.file("devices.csv"), output()});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains(QLatin1String("is not empty"))) << again.err.toStdString();
    EXPECT_EQ(TempDir::read(output() + "/Pump 3/ParGen.xml"), before);
}

TEST_F(Fleet, AnOverTheAirTemplateGetsAnApplicationKeyPerDeviceAndNeedsNoDeviceAddress) {
    writeTemplate(Otaa);
    const FleetCheck result = check("name,update_ip,dev_eui\n"
                                    "A,10.0.0.1,0004A30B001C0001\n"
                                    "B,10.0.0.2,0004A30B001C0002\n");
    ASSERT_TRUE(result.errors.empty()) << errorsText(result.errors).toStdString();
    ASSERT_EQ(result.devices.size(), 2u);
    const QString keyA =
        parameterText(result.devices[0].parameters, ParameterElement::LoRa_Application_Key);
    EXPECT_EQ(keyA.size(), 32);
    EXPECT_NE(keyA,
              parameterText(result.devices[1].parameters, ParameterElement::LoRa_Application_Key));
    // The prepared TTS entry carries that device's application key.
    EXPECT_TRUE(result.devices[0].ttsJson.contains(keyA.toLatin1()));

    // The template's DevEUI belongs to one device: a row without its own gets none.
    dir.write("template/Registration.xml",
              "<Registration><DevEUI>0004A30B001C0001</DevEUI></Registration>");
    // Without a dev_eui column the row would inherit the template's DevEUI, which is refused on
    // that field.
    const FleetCheck withoutDevEui = check("name,update_ip\nA,10.0.0.1\n");
    ASSERT_EQ(withoutDevEui.errors.size(), 1u) << errorsText(withoutDevEui.errors).toStdString();
    EXPECT_EQ(withoutDevEui.errors[0].field, "dev_eui");
}

TEST_F(Fleet, ATemplateProblemIsReportedOnceAndRefusesTheList) {
    writeTemplate(Abp);
    // Registration.xml of the template with an unknown MAC version: every device would inherit it.
    dir.write("template/Registration.xml",
              "<Registration><MAC_Version>9.9</MAC_Version></Registration>");
    const FleetCheck result = check("name,update_ip,dev_eui,dev_addr\n"
                                    "A,10.0.0.1,0004A30B001C0001,26000001\n"
                                    "B,10.0.0.2,0004A30B001C0002,26000002\n");
    ASSERT_EQ(result.errors.size(), 1u) << errorsText(result.errors).toStdString();
    EXPECT_EQ(result.errors[0].line, 0);
    EXPECT_EQ(result.errors[0].field, "template");
    EXPECT_TRUE(result.devices.empty());

    // With ParGen.xml gone, the template itself is refused before any row is looked at.
    QFile::remove(templateFolder() + "/ParGen.xml");
    const FleetCheck noParameters = check("name,update_ip\nA,10.0.0.1\n");
    ASSERT_EQ(noParameters.errors.size(), 1u);
    EXPECT_TRUE(noParameters.errors[0].message.contains(QLatin1String("has no ParGen.xml")));
}

TEST_F(Fleet, ArgumentsThatCannotWorkExitWithTwoAndWriteNothing) {
    writeTemplate(Abp);
    const QString good = list("name,update_ip,dev_eui,dev_addr\nA,10.0.0.1,0004A30B001C0001,"
                              "26000001\n");
    dir.write("not-empty/keep.txt", "earlier fleet");
    // One byte more than 1024 * 1024, and the test expects it to be refused as unreadable.
    const QString huge = dir.write("huge.csv", QByteArray(1024 * 1024 + 1, 'x'));
    struct Case {
        const char* what;
        QStringList args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no template",
         {"fleet", "prepare", dir.file("none"), good, output()},
         "no project folder"},
        {"no list",
         {"fleet", "prepare", templateFolder(), dir.file("none.csv"), output()},
         "does not exist"},
        {"a folder as list",
         {"fleet", "prepare", templateFolder(), templateFolder(), output()},
         "Cannot read"},
        {"a list over its limit",
         {"fleet", "prepare", templateFolder(), huge, output()},
         "Cannot read"},
        {"an output folder in use",
         {"fleet", "prepare", templateFolder(), good, dir.file("not-empty")},
         "is not empty"},
        {"an output that is a file",
         {"fleet", "prepare", templateFolder(), good, good},
         "is no folder"},
        {"too few arguments", {"fleet", "prepare", templateFolder(), good}, "expects"},
        {"an unknown subcommand", {"fleet", "prepair"}, "unknown subcommand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.err.toStdString();
        // Whatever the argument problem, the output folder is never created.
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
    // The refused run into the folder in use leaves its earlier content as the only entry.
    EXPECT_EQ(QDir(dir.file("not-empty")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"keep.txt"});
}
