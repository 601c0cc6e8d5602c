/*
 * Drives the fleet window through its controls: the template and output folder it suggests,
 * pasting spreadsheet text into the device grid, refusing bad lists and non-empty output folders,
 * preparing a fleet whose files must match what the fleet prepare command writes, saving and
 * loading lists, and updating simulated devices while Stop and closing ask first. FleetWindowTest
 * writes a small project into a temporary folder and makes it active. WindowSeams supplies
 * recorded message boxes, their scripted answers and opened URLs. Tests paste rows, set E_Output
 * and press Prepare before any update.
 */
#include "fleet/DeviceList.h"
#include "fleet/FleetPlan.h"
#include "fleet/TFFleet.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/UpdateRig.h"
#include "support/WindowSeams.h"
#include "widgets/Accessibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

namespace vaduvizu::test {
namespace {

using fleet::DeviceColumn;

// A template project (ABP in EU868, one uplink rule) as the active project, and the plant
// window on it.
class FleetWindowTest : public testing::Test, protected WindowSeams {
public:
    // Members, the window among them, are built before this body; it then fills the application
    // state and writes the project's ParGen.xml and LoRaWAN_SetAccess.xml, and only afterwards
    // shows the window.
    FleetWindowTest() {
        state.applicationFolder = dir.path();
        state.projectsFolder = dir.file("PROJECTS");
        state.activeProjectName = QStringLiteral("Boiler");
        state.activeProjectFolder = dir.file("PROJECTS/Boiler");
        QDir().mkpath(state.activeProjectFolder + "/bin");
        dir.write("PROJECTS/Boiler/ParGen.xml",
                  "<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band><LoRa_Activation_Method>Activation "
                  "by Personalization [ABP]</LoRa_Activation_Method><LoRa_JoinEUI>"
                  "70B3D57ED0000001</LoRa_JoinEUI><LoRa_Device_Address>26000000"
                  "</LoRa_Device_Address><Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1>"
                  "<Modbus_TCP_Slave_IP2>168</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>0"
                  "</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4>"
                  "<Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port></Par_Gen>"
                  "<!--SW_VERSION = 1.002-->");
        dir.write("PROJECTS/Boiler/LoRaWAN_SetAccess.xml",
                  "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row Enable=\"Y\" StartByte=\"0\" "
                  "NumByte=\"4\" OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"60\" FPort=\"2\" "
                  "Mnemonic=\"\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>"
                  "<!--SW_VERSION = 1.002-->");
        // Every save or load dialog answers with chosenPath, read at the moment of the call, so a
        // test sets it just before pressing the button.
        window.setPathChooser(
            [this](QWidget*, TFFleet::PathKind, const QString&) { return chosenPath; });
        window.show();
        // Lets the events queued by show() run before a test touches the window.
        QApplication::processEvents();
    }

    template <typename Widget> Widget* control(const char* name) {
        return namedControl<Widget>(window, name);
    }
    void click(const char* button) {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    GridView* grid() { return control<GridView>("SG_Devices"); }
    QString cell(int row, int column) { return grid()->gridModel()->table().cell(row, column); }
    QString cell(int row, DeviceColumn column) {
        // Device columns start at FirstDeviceColumn; other columns such as OutcomeColumn go
        // through the raw overload above.
        return cell(row, TFFleet::FirstDeviceColumn + static_cast<int>(column));
    }
    void paste(const QString& text) {
        // Replaces the system clipboard's text, then presses Btn_Paste.
        QApplication::clipboard()->setText(text);
        click("Btn_Paste");
    }
    // Not created here; tests that are refused check that it stays absent.
    QString output() const { return dir.file("plant"); }

    // Rows of a plant with every key given, so that two preparations write the same files.
    static QString deviceRows() {
        QString rows = "name\tupdate_ip\tdev_eui\tdev_addr\tnwk_s_key\tapp_s_key\tapp_key\t"
                       "modbus_ip\n";
        // For i from 1 to 3: pump-i at 127.0.0.i, dev_addr 2600000i, and keys of one character
        // repeated 32 times; for i = 1 these are 32 of b, 32 of 1 and 32 of 5 for nwk_s_key,
        // app_s_key and app_key.
        for (int i = 1; i <= 3; ++i)
            rows += QStringLiteral("pump-%1\t127.0.0.%1\t0004A30B001C053%1\t2600000%1\t%2\t%3\t%4\t"
                                   "10.0.0.%1\n")
                        .arg(i)
                        .arg(QString(32, QChar(u'a' + i)))
                        .arg(QString(32, QChar(u'0' + i)))
                        .arg(QString(32, QChar(u'0' + i + 4)));
        return rows;
    }

    // Declared in build order: the folder, then the context, then the window built on it;
    // chosenPath is read only when the chooser is called.
    TempDir dir;
    AppContext context = appContext();
    TFFleet window{context};
    QString chosenPath;
};

TEST_F(FleetWindowTest, TakesTheActiveProjectAsTemplateAndSuggestsAFolderBesideTheProjects) {
    EXPECT_EQ(control<QLineEdit>("E_Template")->text(),
              QDir::toNativeSeparators(state.activeProjectFolder));
    // The suggested output is the project's name with -plant, placed in the application folder
    // that holds PROJECTS.
    EXPECT_EQ(control<QLineEdit>("E_Output")->text(),
              QDir::toNativeSeparators(dir.file("Boiler-plant")));
    // The header names the columns of a device list file, so that a copied header matches.
    for (std::size_t i = 0; i < fleet::DeviceColumnNames.size(); ++i)
        EXPECT_EQ(
            grid()->gridModel()->headerData(TFFleet::FirstDeviceColumn + int(i), Qt::Horizontal),
            QString::fromLatin1(fleet::DeviceColumnNames[i]));
    EXPECT_EQ(window.windowTitle(), texts[1106]);
    EXPECT_EQ(withoutMnemonic(control<QPushButton>("Btn_Prepare")->text()), texts[1118]);
}

struct PasteCase {
    const char* what;
    const char* clipboard;
    // Expected (row, column, text) cells; the rest of the first rows stays empty.
    std::vector<std::tuple<int, DeviceColumn, const char*>> cells;
    // How many rows window.deviceRows() reports after the paste; every column of these rows is
    // checked.
    int rowsHoldingDevices;
    bool warned; // cells without a column
};

class FleetPasteTest : public FleetWindowTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(FleetPasteTest, PutsTheSpreadsheetsCellsIntoTheirColumns) {
    const PasteCase& c = GetParam();
    paste(QString::fromUtf8(c.clipboard));
    // A paste that drops cells shows exactly one warning; a clean paste shows none.
    EXPECT_EQ(boxes.shown.size(), c.warned ? 1u : 0u) << boxes.texts().join('|').toStdString();
    if (c.warned && !boxes.shown.empty()) {
        EXPECT_TRUE(boxes.shown[0].text.startsWith(texts[1134]));
    }
    EXPECT_EQ(int(window.deviceRows().size()), c.rowsHoldingDevices);
    std::map<std::pair<int, DeviceColumn>, QString> expected;
    for (const auto& [row, column, text] : c.cells)
        expected[{row, column}] = QString::fromUtf8(text);
    // Any cell not listed in the case must read empty, so a value landing in a wrong column fails.
    for (int row = 1; row <= c.rowsHoldingDevices; ++row)
        for (int i = 0; i < fleet::DeviceColumnCount; ++i) {
            const auto column = static_cast<DeviceColumn>(i);
            const auto found = expected.find({row, column});
            EXPECT_EQ(cell(row, column), found == expected.end() ? QString() : found->second)
                << "row " << row << " " << fleet::DeviceColumnNames[std::size_t(i)];
        }
}

// Case four, fifteen cells against thirteen columns, fixes the order for headerless rows: Name,
// UpdateIp, DevEui, DeviceId, DevAddr, AppKey, NwkSKey, AppSKey, JoinEui, ModbusIp, ModbusMask,
// ModbusGateway, ModbusPort; its last two cells are dropped and warned of. The blank line in case
// three adds no row.
const PasteCase kPasteCases[] = {
    {"rows without a header fill the columns in order",
     "pump-1\t10.0.0.1\t0004A30B001C0531\r\npump-2\t10.0.0.2\t0004A30B001C0532\r\n",
     {{1, DeviceColumn::Name, "pump-1"},
      {1, DeviceColumn::UpdateIp, "10.0.0.1"},
      {1, DeviceColumn::DevEui, "0004A30B001C0531"},
      {2, DeviceColumn::Name, "pump-2"},
      {2, DeviceColumn::UpdateIp, "10.0.0.2"},
      {2, DeviceColumn::DevEui, "0004A30B001C0532"}},
     2,
     false},
    {"a header line in another order is matched by name, in any letter case",
     "Update_IP\tmodbus_port\tNAME\n10.0.0.1\t503\tpump-1\n",
     {{1, DeviceColumn::Name, "pump-1"},
      {1, DeviceColumn::UpdateIp, "10.0.0.1"},
      {1, DeviceColumn::ModbusPort, "503"}},
     1,
     false},
    {"fewer cells leave the other columns empty, blanks around cells are dropped",
     " pump-1 \n\npump-2\n",
     {{1, DeviceColumn::Name, "pump-1"}, {2, DeviceColumn::Name, "pump-2"}},
     2,
     false},
    {"cells beyond the last column are left out and counted",
     "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\n",
     {{1, DeviceColumn::Name, "a"},
      {1, DeviceColumn::UpdateIp, "b"},
      {1, DeviceColumn::DevEui, "c"},
      {1, DeviceColumn::DeviceId, "d"},
      {1, DeviceColumn::DevAddr, "e"},
      {1, DeviceColumn::AppKey, "f"},
      {1, DeviceColumn::NwkSKey, "g"},
      {1, DeviceColumn::AppSKey, "h"},
      {1, DeviceColumn::JoinEui, "i"},
      {1, DeviceColumn::ModbusIp, "j"},
      {1, DeviceColumn::ModbusMask, "k"},
      {1, DeviceColumn::ModbusGateway, "l"},
      {1, DeviceColumn::ModbusPort, "m"}},
     1,
     true},
    {"a header name that is no column leaves its cells out",
     "name\tcomment\npump-1\tnear the door\n",
     {{1, DeviceColumn::Name, "pump-1"}},
     1,
     true},
    {"a quoted cell keeps its tab, line break and quotes",
     "\"pump \"\"north\"\"\tA\nB\"\t10.0.0.1\n",
     {{1, DeviceColumn::Name, "pump \"north\"\tA\nB"}, {1, DeviceColumn::UpdateIp, "10.0.0.1"}},
     1,
     false},
};

INSTANTIATE_TEST_SUITE_P(Clipboard, FleetPasteTest, testing::ValuesIn(kPasteCases));

TEST_F(FleetWindowTest, APasteGoesToTheCurrentCellAndAnEmptyClipboardIsSaid) {
    // Into the empty grid, the two rows land in rows 1 and 2.
    paste("pump-1\t10.0.0.1\npump-2\t10.0.0.2\n");
    // One column of addresses pasted onto the second row's address.
    grid()->setCurrentGridCell(2, TFFleet::FirstDeviceColumn + int(DeviceColumn::UpdateIp));
    // A single column is pasted starting at the current cell: row 2's address is overwritten and
    // row 3 is filled, while row 1 and row 2's name keep their values.
    paste("10.0.0.12\n10.0.0.13\n");
    EXPECT_EQ(cell(1, DeviceColumn::UpdateIp), "10.0.0.1");
    EXPECT_EQ(cell(2, DeviceColumn::Name), "pump-2");
    EXPECT_EQ(cell(2, DeviceColumn::UpdateIp), "10.0.0.12");
    EXPECT_EQ(cell(3, DeviceColumn::UpdateIp), "10.0.0.13");
    EXPECT_TRUE(boxes.shown.empty());
    // Blank lines alone count as an empty clipboard and bring just that one message.
    paste("\n\n");
    EXPECT_EQ(boxes.texts(), QStringList{texts[1133]});
}

TEST_F(FleetWindowTest, ARefusedListNamesEveryProblemSelectsTheFirstBadCellAndWritesNothing) {
    // Two faults: a bad address in row 2 and row 1's name repeated in row 3; both must appear in
    // one message.
    paste("name\tupdate_ip\tdev_addr\n"
          "pump-1\t10.0.0.1\t26000001\n"
          "pump-2\t10.0.0.300\t26000002\n"
          "pump-1\t10.0.0.3\t26000003\n");
    control<QLineEdit>("E_Output")->setText(output());
    click("Btn_Prepare");
    ASSERT_EQ(boxes.shown.size(), 1u);
    const QString text = boxes.shown[0].text;
    EXPECT_TRUE(text.startsWith(texts[1130])) << text.toStdString();
    // Rows as the table numbers them, the pasted header not counted.
    EXPECT_TRUE(text.contains("Row 2: update_ip: \"10.0.0.300\" is no IPv4 address"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Row 3: name: \"pump-1\" is also on line 1")) << text.toStdString();
    // The first faulty cell, row 2's update_ip, becomes current.
    EXPECT_EQ(grid()->currentGridRow(), 2);
    EXPECT_EQ(grid()->currentGridColumn(),
              TFFleet::FirstDeviceColumn + int(DeviceColumn::UpdateIp));
    // The refusal comes before the output folder is even created.
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(FleetWindowTest, AnOutputFolderThatHoldsFilesIsRefused) {
    paste(deviceRows());
    // One unrelated file is enough for the folder to count as not empty.
    dir.write("plant/notes.txt", "commissioned in May");
    control<QLineEdit>("E_Output")->setText(output());
    click("Btn_Prepare");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains("is not empty")) << boxes.shown[0].text.toStdString();
    // Nothing was added beside it.
    EXPECT_EQ(QDir(output()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

// Every file below folder, by its path relative to it.
std::map<QString, QByteArray> filesBelow(const QString& folder) {
    // Keys are paths relative to folder with forward slashes, hidden files included, so two trees
    // compare entry by entry.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = TempDir::read(path);
    }
    return files;
}

TEST_F(FleetWindowTest, PrepareWritesTheFleetTheCommandWritesForTheSameList) {
    paste(deviceRows());
    control<QLineEdit>("E_Output")->setText(output());
    click("Btn_Prepare");
    ASSERT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    // The bar counts prepared devices, three of three.
    EXPECT_EQ(control<QProgressBar>("PB_Overall")->value(), 3);
    EXPECT_EQ(control<QProgressBar>("PB_Overall")->maximum(), 3);
    EXPECT_EQ(cell(2, TFFleet::OutcomeColumn), texts[1156]);
    EXPECT_TRUE(control<QLabel>("L_Status")->text().startsWith(texts[1135] + "3"));

    // The list the window kept beside the devices, prepared again by the command.
    const QString list = output() + "/devices.csv";
    // devices.csv, which the window wrote into the output folder, is fed to the command, which
    // prepares into a second folder.
    const CliResult cli =
        runCli({"fleet", "prepare", state.activeProjectFolder, list, dir.file("by-command")});
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();

    fleet::FleetPlan byWindow = fleet::readFleetPlan(output() + "/fleet-plan.json");
    const fleet::FleetPlan byCommand = fleet::readFleetPlan(dir.file("by-command/fleet-plan.json"));
    // The window's plan records the list by absolute path; since the plans must be equal, the
    // command's plan records the same path.
    EXPECT_EQ(byWindow.deviceList, QFileInfo(list).absoluteFilePath());
    ASSERT_EQ(byWindow.devices.size(), 3u);
    EXPECT_EQ(byWindow.devices[1].updateAddress, "127.0.0.2");
    EXPECT_EQ(byWindow, byCommand);

    std::map<QString, QByteArray> windowFiles = filesBelow(output());
    // devices.csv exists only on the window's side; erasing it, and checking it was there, leaves
    // two trees that must match.
    EXPECT_EQ(windowFiles.erase("devices.csv"), 1u);
    std::map<QString, QByteArray> commandFiles = filesBelow(dir.file("by-command"));
    EXPECT_EQ(windowFiles.size(), commandFiles.size());
    // The counts are equal, so finding every command file in the window's tree with the same bytes
    // makes the trees identical.
    for (const auto& [path, bytes] : commandFiles) {
        const auto found = windowFiles.find(path);
        ASSERT_NE(found, windowFiles.end()) << path.toStdString();
        EXPECT_EQ(found->second, bytes) << path.toStdString();
    }
}

TEST_F(FleetWindowTest, ASavedListLoadsBackWithEveryValue) {
    // Values a saved list must quote or keep: a comma, inner quotes, and an empty device_id for
    // pump-2.
    paste("name\tupdate_ip\tdevice_id\n\"pump, north\"\t10.0.0.1\tid \"1\"\npump-2\t10.0.0.2\t\n");
    chosenPath = dir.file("saved.csv");
    // chosenPath is both the file saved here and, later, the file Btn_Load reads.
    click("Btn_SaveList");
    ASSERT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    const auto saved = window.deviceRows();

    click("Btn_DeleteRow"); // the current row, the first
    ASSERT_EQ(window.deviceRows().size(), 1u);
    click("Btn_Load");
    ASSERT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    // Loading restores the deleted row: the rows equal those saved, quoted values intact.
    EXPECT_EQ(window.deviceRows(), saved);
    EXPECT_EQ(cell(1, DeviceColumn::Name), "pump, north");
    EXPECT_EQ(cell(1, DeviceColumn::DeviceId), "id \"1\"");
}

// Two simulated devices on loopback, one of them silent, prepared by the window for an update of
// their configuration.
class FleetUpdateWindowTest : public FleetWindowTest {
public:
    FleetUpdateWindowTest() {
        // quiet points at the silent simulator and pump at the healthy one; both simulators are
        // members built before this body, so their addresses are known here.
        paste(QStringLiteral("name\tupdate_ip\tdev_eui\tdev_addr\n"
                             "quiet\t%1\t0004A30B001C0531\t26000001\n"
                             "pump\t%2\t0004A30B001C0532\t26000002\n")
                  .arg(silent.address(), healthy.address()));
        control<QLineEdit>("E_Output")->setText(output());
        click("Btn_Prepare");
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
        control<QComboBox>("CB_Update_Options")->setCurrentIndex(2); // the configuration
        // Read-back on, so a device that takes the update is expected to end verified rather than
        // written.
        control<QCheckBox>("CB_Read_Back")->setChecked(true);
    }
    QString outcome(int row) { return cell(row, TFFleet::OutcomeColumn); }

    DevSim silent{{"--silent"}};
    DevSim healthy;
    // Records updateEnded, which the tests wait on to know the run is over.
    QSignalSpy ended{&window, &TFFleet::updateEnded};
};

TEST_F(FleetUpdateWindowTest, EachDeviceEndsWithItsOutcomeInItsRowAndTheReportIsShown) {
    // Two at a time, so both devices are updated together.
    control<QSpinBox>("SE_Parallel")->setValue(2);
    click("Btn_Update");
    ASSERT_TRUE(window.isUpdating());
    EXPECT_FALSE(control<QPushButton>("Btn_Prepare")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("Btn_Stop")->isEnabled());
    // Stop and closing the window ask first; No lets the run go on.
    boxes.nextAnswers = {false, false};
    click("Btn_Stop");
    window.close();
    // Both questions were asked, and the No to closing leaves the window open.
    EXPECT_EQ(boxes.texts(), (QStringList{texts[1137], texts[1139]}));
    EXPECT_TRUE(window.isVisible());

    // Waits up to 60 seconds for the run to end.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(outcome(1), texts[1147]); // did not answer
    EXPECT_EQ(outcome(2), texts[1145]); // verified
    EXPECT_EQ(cell(2, TFFleet::ProgressColumn), "100");
    const auto* overall = control<QProgressBar>("PB_Overall");
    EXPECT_EQ(overall->value(), overall->maximum());
    // Only the two questions were shown; the run's end brings no further box.
    EXPECT_EQ(boxes.shown.size(), 2u) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(healthy.memoryFile("00007000.bin").isEmpty(), false);
    // The healthy simulator's memory files hold exactly the bank images prepared for pump.
    EXPECT_EQ(TempDir::read(healthy.memoryFile("00007000.bin")),
              TempDir::read(output() + "/pump/bin/bank1.bin"));
    EXPECT_EQ(TempDir::read(healthy.memoryFile("00080000.bin")),
              TempDir::read(output() + "/pump/bin/bank2.bin"));

    const QString report = output() + "/report.csv";
    EXPECT_TRUE(QFileInfo::exists(report));
    const QString status = control<QLabel>("L_Status")->text();
    // The status line gives the counts in order, 1, then 2, then 1, each after its text, and names
    // report.csv by its native path.
    EXPECT_TRUE(status.startsWith(texts[1142] + "1" + texts[1158] + "2" + texts[1143] + "1"))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QDir::toNativeSeparators(report))) << status.toStdString();
    click("Btn_OpenReport");
    // Opening the report goes through the URL seam, with report.csv as a file URL.
    EXPECT_EQ(urls.opened, QStringList{QUrl::fromLocalFile(report).toString()});
}

TEST_F(FleetUpdateWindowTest, StopLetsTheDeviceInFlightEndAndStartsNoOther) {
    control<QSpinBox>("SE_Parallel")->setValue(1); // the silent device first, alone
    click("Btn_Update");
    ASSERT_TRUE(window.isUpdating());
    // Waits until the first row shows the in-flight text before stopping.
    QTRY_COMPARE_WITH_TIMEOUT(outcome(1), texts[1159], 10000); // in flight
    // Yes to the first question; the second press would abort the device in flight: No.
    boxes.nextAnswers = {true, false};
    click("Btn_Stop");
    click("Btn_Stop");
    // The second press asks a different question rather than repeating the first.
    EXPECT_EQ(boxes.texts(), (QStringList{texts[1137], texts[1138]}));
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(outcome(1), texts[1147]); // did not answer
    // pump was never started and the healthy simulator received nothing, yet the report is still
    // written.
    EXPECT_EQ(outcome(2), texts[1154]); // not started
    EXPECT_TRUE(healthy.memoryFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(output() + "/report.json"));
    // Once the run ends, Update can be pressed again.
    EXPECT_TRUE(control<QPushButton>("Btn_Update")->isEnabled());
}

} // namespace
} // namespace vaduvizu::test
