/*
 * GUI tests for the rules editor dialog (TFLoRa_Set_Access). The dialog shows a project's uplink
 * and downlink rules in two grids and checks them against the parameter file's payload size and
 * frame port mode before saving. It asks before dropping rows or rules, and offers row commands:
 * delete, insert, copy and paste. RulesEditorTest gives each test a temporary project folder,
 * recorded message boxes and the shared state from WindowSeams, and creates the dialog once and
 * shows it again on each open(). Helpers type into cells as the user would, through the grid
 * models, and read cells back, with grid rows counted from 1 and column 0 holding the row number.
 * RulesEditorKeys also waits until the window is active, so that key presses reach it.
 */
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "grid/GridTableModel.h"
#include "grid/GridView.h"
#include "rules/RulesFile.h"
#include "rules/TFLoRa_Set_Access.h"
#include "support/CliRun.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WindowSeams.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace vaduvizu;
using namespace vaduvizu::test;

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString Fixtures = QStringLiteral(VADUVIZU_TEST_DATA "/projects/");

// Object names of the uplink and downlink grids, as used to look them up.
constexpr const char* Up = "ACG_LoRa_Uplink";
constexpr const char* Down = "ACG_LoRa_Downlink";

// The rules editor on a project folder of its own, with recorded message boxes.
class RulesEditorTest : public testing::Test, protected WindowSeams {
protected:
    // The project is made active by setting both fields directly, pointing at the temporary
    // folder.
    RulesEditorTest() {
        state.activeProjectName = QStringLiteral("Plant");
        state.activeProjectFolder = project.path();
    }

    // Writes a parameter file holding only the payload size and frame port elements, which is all
    // the editor's checks read in these tests.
    void writeParameterFileWith(const QString& payloadSize, const QString& framePort) {
        project.write("ParGen.xml",
                      QStringLiteral("<Par_Gen><LoRa_Payload_Size>%1</LoRa_Payload_Size>"
                                     "<LoRa_FPort>%2</LoRa_FPort></Par_Gen>")
                          .arg(payloadSize, framePort)
                          .toUtf8());
    }
    void copyFixture(const QString& fixture) {
        for (const char* file : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            project.write(file, TempDir::read(Fixtures + fixture + "/" + file));
    }
    QString rulesFilePath() const { return project.file("LoRaWAN_SetAccess.xml"); }

    // The dialog is created once per test and reused, so a test that loops rewrites the files
    // before each open(). Showing the dialog again reads them again, as the cancel test shows.
    TFLoRa_Set_Access& open() {
        if (!dialog)
            dialog = std::make_unique<TFLoRa_Set_Access>(context);
        dialog->show();
        return *dialog;
    }
    template <typename Widget = QWidget> Widget* control(const char* name) {
        return namedControl<Widget>(*dialog, name);
    }
    GridView* grid(const char* name) { return control<GridView>(name); }
    GridTableModel* model(const char* name) { return grid(name)->gridModel(); }
    // Cells are read in the edit role, so check box columns read back as "Y" or "N".
    QString cell(const char* name, int row, int column) {
        return model(name)->data(model(name)->gridIndex(row, column), Qt::EditRole).toString();
    }
    // Types a text, or ticks ("Y") or unticks ("N") a check box, as the user does.
    void edit(const char* name, int row, int column, const QString& text) {
        GridTableModel* m = model(name);
        const QModelIndex index = m->gridIndex(row, column);
        // Check box columns take a check state in the check-state role. Any text other than "Y"
        // unticks the box.
        if (m->table().isCheckBoxColumn(column))
            m->setData(index, text == u"Y" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        else
            m->setData(index, text, Qt::EditRole);
    }
    // Fields start at column 1, because column 0 is the row number. A shorter list leaves the
    // remaining columns untouched.
    void editRow(const char* name, int row, const QStringList& fields) {
        for (int k = 0; k < fields.size(); ++k)
            edit(name, row, k + 1, fields[k]);
    }
    QStringList rowOf(const char* name, int row) {
        QStringList fields;
        for (int column = 1; column < model(name)->columnCount(); ++column)
            fields << cell(name, row, column);
        return fields;
    }
    void showPage(const char* page) {
        // PC_LoRa is the page control holding the uplink, downlink and review pages.
        control<QTabWidget>("PC_LoRa")->setCurrentWidget(control(page));
    }
    void focus(const char* name, int row, int column) {
        grid(name)->setCurrentGridCell(row, column);
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    TempDir project;
    // The language-change callback reaches the dialog through this. The dialog is declared after
    // the context, so it is destroyed first.
    AppContext context = appContext([this] { dialog->Set_Lang(); });
    std::unique_ptr<TFLoRa_Set_Access> dialog;
};

struct OpeningCase {
    const char* name;
    const char* framePort; // nullptr: no parameter file
    bool fportShown;
    int recordRows;
    bool warned;
};

class RulesEditorOpening : public RulesEditorTest,
                           public testing::WithParamInterface<OpeningCase> {};

TEST_P(RulesEditorOpening, FollowsTheFramePortMode) {
    const OpeningCase& c = GetParam();
    if (c.framePort)
        writeParameterFileWith("51", c.framePort);
    open();
    // Without a parameter file, the only box is warning 1242.
    EXPECT_EQ(boxes.texts(), c.warned ? QStringList{texts[1242]} : QStringList{});
    if (c.warned) {
        EXPECT_EQ(boxes.shown[0].kind, "warning");
    }
    // The FPort column is shown only in variable frame port mode. That mode gives 223 rows per
    // grid, while fixed mode, or no parameter file, gives 256.
    EXPECT_EQ(grid(Up)->isColumnHidden(UplinkColumn::FPort), !c.fportShown);
    EXPECT_EQ(grid(Down)->isColumnHidden(DownlinkColumn::FPort), !c.fportShown);
    // Row 1 shows the number 0 and the last row shows recordRows - 1. New rows start enabled ("Y")
    // with an empty start byte.
    for (const char* name : {Up, Down}) {
        EXPECT_EQ(model(name)->rowCount(), c.recordRows) << name;
        EXPECT_EQ(cell(name, 1, 0), "0");
        EXPECT_EQ(cell(name, c.recordRows, 0), QString::number(c.recordRows - 1));
        EXPECT_EQ(cell(name, c.recordRows, 1), "Y");
        EXPECT_EQ(cell(name, 1, 2), "");
    }
    EXPECT_EQ(control<QTabWidget>("PC_LoRa")->currentWidget(), control("TS_LoRa_Uplink"));
    EXPECT_EQ(dialog->width(), TFLoRa_Set_Access::ClientWidth);
}

// "  vaRiable " shows that the mode ignores letter case and surrounding blanks.
INSTANTIATE_TEST_SUITE_P(Cases, RulesEditorOpening,
                         testing::Values(OpeningCase{"Fixed", "Fixed", false, 256, false},
                                         OpeningCase{"VariableInAnyCaseWithBlanks", "  vaRiable ",
                                                     true, 223, false},
                                         OpeningCase{"NoParameterFile", nullptr, false, 256, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RulesEditorTest, ShowsTheRulesFileAndForgetsCancelledEdits) {
    copyFixture("variable-fport");
    open();
    EXPECT_EQ(rowOf(Up, 1), QStringList({"Y", "0", "4", "Y", "N", "N", "60", "1", "Up 0"}));
    EXPECT_EQ(cell(Down, 1, DownlinkColumn::Mnemonic), "Down 0");
    const QByteArray before = TempDir::read(rulesFilePath());

    // Cancel must discard the edit: the file stays the same, and opening again shows the file's
    // mnemonic rather than the edited one.
    edit(Up, 1, UplinkColumn::Mnemonic, "changed");
    click("Btn_Cancel");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(TempDir::read(rulesFilePath()), before);
    open();
    EXPECT_EQ(cell(Up, 1, UplinkColumn::Mnemonic), "Up 0");
}

// The header row, the row numbers, the columns' hints and every caption take their text
// entries, again after a language switch.
TEST_F(RulesEditorTest, TakesItsTextsAgainAfterALanguageSwitch) {
    writeParameterFileWith("51", "Fixed");
    open();
    EXPECT_EQ(dialog->windowTitle(), "Set LoRaWAN Access");
    EXPECT_EQ(model(Up)->headerData(UplinkColumn::Mnemonic, Qt::Horizontal).toString(), "Mnemonic");
    dialog->hide();

    // Every text entry from 1200 to 1257 is replaced, so any caption taken from the table shows
    // its own index.
    for (int index = 1200; index <= 1257; ++index)
        texts.set(index, QStringLiteral("T%1").arg(index));
    context.changeLanguage();
    open();
    EXPECT_EQ(dialog->windowTitle(), "T1200");
    EXPECT_EQ(control<QLabel>("L_SW_Desc")->text(), "T1201");
    // This label keeps its text after the switch, because it does not come from the table.
    EXPECT_EQ(control<QLabel>("L_SW_Code")->text(), "VUD3O58");
    const std::pair<const char*, int> buttons[] = {{"Btn_OK", 1202},      {"Btn_Cancel", 1203},
                                                   {"Btn_DelRow", 1204},  {"Btn_InsRow", 1205},
                                                   {"Btn_CopyRow", 1206}, {"Btn_PasteRow", 1207}};
    for (const auto& [name, caption] : buttons) {
        // Shown with a mnemonic mark of its own.
        EXPECT_EQ(withoutMnemonic(control<QPushButton>(name)->text()),
                  QStringLiteral("T%1").arg(caption));
        // Each button's tooltip is the entry six after its caption: Btn_OK's 1202 gives 1208.
        EXPECT_EQ(control<QPushButton>(name)->toolTip(), QStringLiteral("T%1").arg(caption + 6));
    }
    auto* pages = control<QTabWidget>("PC_LoRa");
    EXPECT_EQ(pages->tabText(0), "T1214");
    EXPECT_EQ(pages->tabText(1), "T1215");
    QStringList upHeaders, downHeaders;
    for (int column = 0; column < UplinkColumn::Count; ++column)
        upHeaders << model(Up)->headerData(column, Qt::Horizontal).toString();
    for (int column = 0; column < DownlinkColumn::Count; ++column)
        downHeaders << model(Down)->headerData(column, Qt::Horizontal).toString();
    // The uplink FPort header is entry 1250, placed between 1223 and 1224. The downlink FPort
    // header is entry 1252.
    EXPECT_EQ(upHeaders.join(' '), "T1216 T1217 T1218 T1219 T1220 T1221 T1222 T1223 T1250 T1224");
    EXPECT_EQ(downHeaders.join(' '), "T1233 T1234 T1235 T1236 T1252 T1237");
    EXPECT_EQ(dialog->Hint_UpLink.join(' '),
              "T1225 T1226 T1227 T1228 T1229 T1230 T1231 T1251 T1232");
    EXPECT_EQ(dialog->Hint_DownLink.join(' '), "T1238 T1239 T1240 T1253 T1241");
}

// The hint over a header is the hint of the column's place among all columns.
TEST_F(RulesEditorTest, HeaderHintsByColumnPlace) {
    struct Case {
        const char* framePort;
        const char* page;
        const char* grid;
        int column;
        int hint; // 0: none
    };
    const Case cases[] = {
        {"Fixed", "TS_LoRa_Uplink", Up, UplinkColumn::Mnemonic, 1232},
        {"Fixed", "TS_LoRa_Uplink", Up, UplinkColumn::Time, 1231},
        {"Fixed", "TS_LoRa_Uplink", Up, UplinkColumn::Number, 0},
        {"Fixed", "TS_LoRa_Downlink", Down, DownlinkColumn::Mnemonic, 1241},
        {"VARIABLE", "TS_LoRa_Uplink", Up, UplinkColumn::FPort, 1251},
        {"VARIABLE", "TS_LoRa_Downlink", Down, DownlinkColumn::FPort, 1253},
    };
    for (const Case& c : cases) {
        writeParameterFileWith("51", c.framePort);
        open();
        showPage(c.page);
        QHeaderView* header = grid(c.grid)->horizontalHeader();
        // The pointer is placed at the middle of the column's header section.
        const int x = header->sectionViewportPosition(c.column) + header->sectionSize(c.column) / 2;
        // The row number column has no hint. The FPort hints can only be checked in VARIABLE mode,
        // where the column is shown.
        EXPECT_EQ(grid(c.grid)->headerHintAt(x), c.hint ? texts[c.hint] : QString())
            << c.framePort << " " << c.grid << " column " << c.column;
        dialog->hide();
    }
}

struct CheckCase {
    const char* name;
    const char* framePort;
    QStringList uplinkRows; // "|"-separated fields per row, from row 1
    QStringList downlinkRows;
    QString message; // empty: passes and saves
};

class RulesEditorCheck : public RulesEditorTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(RulesEditorCheck, ShowsTheFirstFailingRuleOrSaves) {
    const CheckCase& c = GetParam();
    // A payload size of 51 limits Number Byte to 51 - 2 = 49.
    writeParameterFileWith("51", c.framePort);
    open();
    // Fields are split on "|", so an empty field types an empty text into its cell.
    for (int k = 0; k < c.uplinkRows.size(); ++k)
        editRow(Up, k + 1, c.uplinkRows[k].split('|'));
    for (int k = 0; k < c.downlinkRows.size(); ++k)
        editRow(Down, k + 1, c.downlinkRows[k].split('|'));
    click("Btn_OK");
    if (c.message.isEmpty()) {
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('\n').toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(rulesFilePath()));
    } else {
        // On failure there is exactly one error box with the first failing rule, the dialog stays
        // open, and no rules file is written.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, "error");
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(QFile::exists(rulesFilePath()));
    }
}

// Uplink fields: Enable|Start|Num|OnChange|OnCMD|OnTimer|Time|FPort|Mnemonic;
// downlink: Enable|Start|Num|FPort|Mnemonic. Payload size 51: Num. Byte up to 49.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesEditorCheck,
    testing::Values(
        CheckCase{"Bounds",
                  "Fixed",
                  {"Y|1536|49|N|N|N||x|a", "Y|0|0|N|N|Y|86400||b"},
                  {"Y|1536|49||c"},
                  ""},
        CheckCase{"DisabledRuleTakesNonsense", "Fixed", {"N|abc|999|N|N|Y|1|0|"}, {}, ""},
        CheckCase{"TimeOnlyWithOnTimer", "Fixed", {"Y|0|1|N|N|N||||"}, {}, ""},
        CheckCase{"UplinkStartByte",
                  "Fixed",
                  {"Y|1537|1|N|N|N|||"},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"UplinkNumByteWithLimit",
                  "Fixed",
                  {"Y|0|1|N|N|N|||", "Y|0|1|N|N|N|||", "Y|0|60|N|N|N|||"},
                  {},
                  "Error row 3!! [LoraWAN Uplink] Number Byte must be between 0 and 49"},
        CheckCase{"UplinkTime",
                  "Fixed",
                  {"Y|0|1|N|N|Y|29||"},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Time (s) must be between 30 and 86400"},
        CheckCase{"UplinkEmptyFPort",
                  "VARIABLE",
                  {"Y|0|1|N|N|N|||"},
                  {},
                  "Error row 1!! [LoraWAN Uplink] FPort must be between 1 and 223"},
        CheckCase{"UplinkBeforeDownlink",
                  "Fixed",
                  {"Y|x|1|N|N|N|||"},
                  {"Y|x|1||"},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"DownlinkStartByte",
                  "Fixed",
                  {},
                  {"Y|-1|1||"},
                  "Error row 1!! [LoraWAN Downlink] Start Byte must be between 0 and 1536"},
        CheckCase{"DownlinkNumByte",
                  "Fixed",
                  {},
                  {"Y|0|1||", "Y|0|50||"},
                  "Error row 2!! [LoraWAN Downlink] Number Byte must be between 0 and 49"},
        CheckCase{"DownlinkFPort",
                  "VARIABLE",
                  {},
                  {"Y|0|1|224|"},
                  "Error row 1!! [LoraWAN Downlink] FPort must be between 1 and 223"}),
    [](const auto& test) { return std::string(test.param.name); });

// What the editor writes is read back the same by the command-line tool's check and compiles.
TEST_F(RulesEditorTest, SavedRulesPassTheCommandLineCheckAndBuild) {
    project.write("ParGen.xml", TempDir::read(Fixtures + "variable-fport/ParGen.xml"));
    // The build writes into the project's bin folder, so the folder must exist.
    QDir().mkpath(project.file("bin"));
    open();
    editRow(Up, 1, {"Y", "0", "20", "Y", "N", "Y", "90", "5", " spaced  mnemonic "});
    // A disabled rule holding nonsense passes the check and is saved as typed.
    editRow(Up, 2, {"N", "abc", "", "", "", "", "", "", ""});
    editRow(Down, 1, {"Y", "100", "8", "7", "valve"});
    click("Btn_OK");
    ASSERT_TRUE(boxes.shown.empty()) << boxes.texts().join('\n').toStdString();

    // The tables are sized to 257 rows, so rows 1 to 256 can be addressed.
    GridTable uplink(257, UplinkColumn::Count), downlink(257, DownlinkColumn::Count);
    readRulesFile(rulesFilePath(), uplink, downlink);
    // Every field of both saved uplink rows, including the mnemonic's blanks, must read back
    // exactly as the grid shows it.
    for (int row = 1; row <= 2; ++row) {
        for (int column = 1; column < UplinkColumn::Count; ++column)
            EXPECT_EQ(uplink.cell(row, column), cell(Up, row, column)) << row << "," << column;
    }
    EXPECT_EQ(uplink.cell(3, UplinkColumn::Enable), "") << "no third rule";
    for (int column = 1; column < DownlinkColumn::Count; ++column)
        EXPECT_EQ(downlink.cell(1, column), cell(Down, 1, column)) << column;
    EXPECT_EQ(downlink.cell(2, DownlinkColumn::StartByte), "");

    const CliResult check = runCli({"check", project.path()});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    const CliResult build = runCli({"build", project.path()});
    EXPECT_EQ(build.exitCode, 0) << build.err.toStdString();
    // The build writes bin/bank2.bin with 8192 bytes.
    EXPECT_EQ(QFileInfo(project.file("bin/bank2.bin")).size(), 8192);
}

TEST_F(RulesEditorTest, ASaveErrorKeepsTheDialogAndTheTables) {
    writeParameterFileWith("51", "Fixed");
    open();
    editRow(Up, 1, {"Y", "0", "4", "N", "N", "N", "", "", "kept"});
    // Writing a file inside LoRaWAN_SetAccess.xml makes it a folder, so saving the rules file to
    // that path fails.
    project.write("LoRaWAN_SetAccess.xml/blocker", "a folder where the file should go");
    click("Btn_OK");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "error");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(cell(Up, 1, UplinkColumn::Mnemonic), "kept");
}

// Question 1257: rows typed below the first empty start byte are not saved unasked.
TEST_F(RulesEditorTest, OkAsksBeforeLeavingTypedRowsOut) {
    // The rules file is removed before each round, so its existence shows whether Yes saved.
    for (const bool yes : {true, false}) {
        writeParameterFileWith("51", "Fixed");
        QFile::remove(rulesFilePath());
        boxes.shown.clear();
        boxes.nextAnswers = {yes};
        open();
        editRow(Up, 1, {"Y", "0", "4"});
        // Row 2 stays without a start byte, so row 3 lies below the first empty start byte.
        editRow(Up, 3, {"Y", "9", "4", "", "", "", "", "", "below the gap"});
        click("Btn_OK");
        EXPECT_EQ(boxes.texts(), QStringList{texts[1257]});
        EXPECT_EQ(boxes.shown[0].defaultAnswer, MessageBoxes::Answer::No) << "Enter keeps the rows";
        EXPECT_EQ(dialog->isVisible(), !yes);
        EXPECT_EQ(QFile::exists(rulesFilePath()), yes);
        if (yes) {
            const QByteArray written = TempDir::read(rulesFilePath());
            // With Yes, only row 1, the row above the gap, is written.
            EXPECT_EQ(written.count("<row "), 1) << written.toStdString();
        }
        dialog->hide();
    }
}

// A rules file with more rules than the tables have rows (here 256 uplink and 224 downlink rules
// with the frame port variable: 223 rows each) loses the rules below the last row on saving:
// question 1258 names how many first, with No as its default.
TEST_F(RulesEditorTest, OkAsksBeforeDroppingRulesOfTheFileThatFoundNoRow) {
    QByteArray rules = "<LoRaWAN_Set_Access><LoRaWAN_Uplink>";
    // The file holds 256 uplink and 224 downlink rules, each disabled, with a start byte equal to
    // its index.
    for (int k = 0; k < 256; ++k)
        rules += QStringLiteral("<row Enable=\"N\" StartByte=\"%1\"/>").arg(k).toUtf8();
    rules += "</LoRaWAN_Uplink><LoRaWAN_Downlink>";
    for (int k = 0; k < 224; ++k)
        rules += QStringLiteral("<row Enable=\"N\" StartByte=\"%1\"/>").arg(k).toUtf8();
    rules += "</LoRaWAN_Downlink></LoRaWAN_Set_Access>";
    for (const bool yes : {false, true}) {
        writeParameterFileWith("51", "VARIABLE");
        project.write("LoRaWAN_SetAccess.xml", rules);
        boxes.shown.clear();
        boxes.nextAnswers = {yes};
        open();
        // Row 223 holds rule 222, the last one that fits in variable mode.
        EXPECT_EQ(cell(Up, 223, UplinkColumn::StartByte), "222");
        click("Btn_OK");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, "confirm");
        // Rules lost: (256 - 223) uplink + (224 - 223) downlink = 33 + 1 = 34.
        EXPECT_EQ(boxes.shown[0].text, "Rules of the file beyond the last row of the tables are "
                                       "not shown and would be lost: 34. Do you want to save "
                                       "anyway?");
        EXPECT_EQ(boxes.shown[0].defaultAnswer, MessageBoxes::Answer::No);
        EXPECT_EQ(dialog->isVisible(), !yes);
        const QByteArray written = TempDir::read(rulesFilePath());
        if (yes) {
            // Yes saves only what the tables hold, 223 rows per list.
            EXPECT_EQ(written.count("<row "), 2 * 223);
        } else {
            EXPECT_EQ(written, rules) << "No leaves the file as it was";
        }
        dialog->hide();
    }
    // The same file under a fixed frame port fits the tables: nothing to ask.
    writeParameterFileWith("51", "Fixed");
    project.write("LoRaWAN_SetAccess.xml", rules);
    boxes.shown.clear();
    open();
    click("Btn_OK");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('\n').toStdString();
    // In fixed mode both grids have 256 rows, so all 480 rules are kept and nothing is asked.
    EXPECT_EQ(TempDir::read(rulesFilePath()).count("<row "), 256 + 224);
}

// Delete Row names the row by its number r, which is one more than the number shown.
TEST_F(RulesEditorTest, NumberCellClickSelectsTheRowThatDeleteRowRemoves) {
    for (const bool yes : {true, false}) {
        writeParameterFileWith("51", "Fixed");
        boxes.shown.clear();
        boxes.nextAnswers = {yes};
        open();
        // Rows 1 to 6 get start bytes 10 to 60, so the row after the deleted one can be
        // recognised.
        for (int row = 1; row <= 6; ++row)
            edit(Up, row, UplinkColumn::StartByte, QString::number(row * 10));
        GridView* view = grid(Up);
        const QRect numberCell = view->visualRect(view->gridModel()->gridIndex(5, 0));
        // Clicking grid row 5's number cell selects model row 4.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, numberCell.center());
        EXPECT_TRUE(view->selectionModel()->isRowSelected(4, {}));
        click("Btn_DelRow");
        EXPECT_EQ(boxes.texts(), QStringList{"Are you sure to delete the Row number 5"});
        // Yes removes row 5, so row 6's 60 moves up into it. No keeps its 50.
        EXPECT_EQ(cell(Up, 5, UplinkColumn::StartByte), yes ? "60" : "50");
        EXPECT_EQ(cell(Up, 5, 0), "4") << "numbers stay with the rows";
        dialog->hide();
    }
}

// Question 1256: Insert Row asks only when the last row holds a record.
TEST_F(RulesEditorTest, InsertRowAsksBeforePushingOutTheLastRecord) {
    struct Case {
        bool lastRowUsed;
        bool answer;
        bool asked;
        bool inserted;
    };
    // Each case gives whether the last row is used, the answer, whether question 1256 is asked,
    // and whether a row is inserted.
    for (const Case& c : {Case{false, true, false, true}, Case{true, true, true, true},
                          Case{true, false, true, false}}) {
        writeParameterFileWith("51", "Fixed");
        boxes.shown.clear();
        boxes.nextAnswers = {c.answer};
        open();
        showPage("TS_LoRa_Downlink");
        editRow(Down, 2, {"N", "20", "2", "", "second"});
        if (c.lastRowUsed)
            edit(Down, 256, DownlinkColumn::StartByte, "last");
        focus(Down, 2, 3);
        click("Btn_InsRow");
        EXPECT_EQ(boxes.texts(), c.asked ? QStringList{texts[1256]} : QStringList{});
        // The inserted row is blank apart from the default Enable "Y", and it pushes the old row 2
        // down to row 3.
        EXPECT_EQ(rowOf(Down, 2), c.inserted ? QStringList({"Y", "", "", "", ""})
                                             : QStringList({"N", "20", "2", "", "second"}));
        EXPECT_EQ(cell(Down, 3, DownlinkColumn::Mnemonic), c.inserted ? "second" : "");
        dialog->hide();
    }
}

struct PasteCase {
    const char* name;
    const char* copyPage; // nullptr: no copy since opening
    const char* pastePage;
    bool targetInUse;
    bool answer;
    bool otherWidthInBuffer; // another editor copied a row of another width meanwhile
    int message;             // 0: none
    bool pasted;
};

class RulesEditorPaste : public RulesEditorTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(RulesEditorPaste, PastesTheCopiedRowOfTheSameTable) {
    const PasteCase& c = GetParam();
    writeParameterFileWith("51", "Fixed");
    // Fields left in the shared row buffer before opening must not be pasted. A paste with no copy
    // since opening shows message 1102.
    rowBuffer.fields = {"left", "from", "before"}; // an earlier opening or editor
    boxes.nextAnswers = {c.answer};
    open();
    // FPort is hidden in fixed mode, yet its value "hidden 9" must be copied and pasted along with
    // the rest of the row.
    const QStringList upSource = {"N", "7", "3", "Y", "N", "Y", "45", "hidden 9", "source"};
    const QStringList downSource = {"N", "7", "3", "hidden 9", "source"};
    editRow(Up, 1, upSource);
    editRow(Down, 1, downSource);
    const char* target = c.pastePage == std::string("TS_LoRa_Uplink") ? Up : Down;
    if (c.targetInUse)
        edit(target, 4, UplinkColumn::StartByte, "busy");
    const QStringList before = rowOf(target, 4);
    if (c.copyPage) {
        showPage(c.copyPage);
        focus(c.copyPage == std::string("TS_LoRa_Uplink") ? Up : Down, 1, 2);
        click("Btn_CopyRow");
    }
    if (c.otherWidthInBuffer)
        rowBuffer.fields = {"a", "b"};
    showPage(c.pastePage);
    focus(target, 4, 5);
    click("Btn_PasteRow");

    EXPECT_EQ(boxes.texts(), c.message ? QStringList{texts[c.message]} : QStringList{});
    // 1100 is the question about overwriting a row in use. Every other message shown here is an
    // error box.
    if (c.message && c.message != 1100) {
        EXPECT_EQ(boxes.shown[0].kind, "error");
    }
    EXPECT_EQ(rowOf(target, 4), c.pasted ? (target == Up ? upSource : downSource) : before);
}

// A row copied in one table is refused in the other with 1102. Overwriting a row in use asks 1100
// first and pastes only on Yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesEditorPaste,
    testing::Values(
        PasteCase{"IntoAFreeRow", "TS_LoRa_Uplink", "TS_LoRa_Uplink", false, true, false, 0, true},
        PasteCase{"DownlinkWithHiddenFPort", "TS_LoRa_Downlink", "TS_LoRa_Downlink", false, true,
                  false, 0, true},
        PasteCase{"OverwriteYes", "TS_LoRa_Uplink", "TS_LoRa_Uplink", true, true, false, 1100,
                  true},
        PasteCase{"OverwriteNo", "TS_LoRa_Uplink", "TS_LoRa_Uplink", true, false, false, 1100,
                  false},
        PasteCase{"NoCopySinceOpening", nullptr, "TS_LoRa_Uplink", false, true, false, 1102, false},
        PasteCase{"IntoTheOtherTable", "TS_LoRa_Uplink", "TS_LoRa_Downlink", false, true, false,
                  1102, false},
        PasteCase{"BufferOfAnotherWidth", "TS_LoRa_Uplink", "TS_LoRa_Uplink", false, true, true,
                  1101, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The two grid options are read at each event.
TEST_F(RulesEditorTest, EnterJumpAndHeaderAutoSizeFollowTheOptions) {
    writeParameterFileWith("51", "Fixed");
    open();
    GridView* view = grid(Up);
    // A wide mnemonic in another column must not affect the start byte column's fitted width.
    edit(Up, 2, UplinkColumn::Mnemonic, "a mnemonic far wider than its column is");
    for (const bool on : {false, true}) {
        // The options are switched while the dialog stays open. That the result changes shows they
        // are read at each event.
        state.enableJumpFieldTables = on;
        state.doubleClickAutoSize = on;

        focus(Up, 256, UplinkColumn::Time);
        QTest::keyClick(view, Qt::Key_Return);
        if (on) {
            EXPECT_EQ(view->currentGridRow(), 256);
            // With jumping on, Enter from Time goes to Mnemonic, because the hidden FPort column
            // is skipped. From the last cell of the last row it wraps to row 1, column 1.
            EXPECT_EQ(view->currentGridColumn(), UplinkColumn::Mnemonic) << "FPort is hidden";
            QTest::keyClick(view, Qt::Key_Return);
            EXPECT_EQ(view->currentGridRow(), 1);
            EXPECT_EQ(view->currentGridColumn(), 1);
        } else {
            EXPECT_EQ(view->currentGridColumn(), UplinkColumn::Time);
        }

        QHeaderView* header = view->horizontalHeader();
        view->setColumnWidth(UplinkColumn::StartByte, 30);
        // With the column 30 wide, 15 pixels in is the middle of its header section.
        const int x = header->sectionViewportPosition(UplinkColumn::StartByte) + 15;
        edit(Up, 7, UplinkColumn::StartByte, "a long start byte text");
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        const int fitted = view->fontMetrics().horizontalAdvance("a long start byte text");
        // A double-click on the header fits the column exactly to its widest text only when the
        // option is on. Otherwise the width stays 30.
        EXPECT_EQ(view->columnWidth(UplinkColumn::StartByte), on ? fitted : 30) << on;
    }
}

} // namespace

namespace {

// The editor shown and active, as for a user at the keyboard.
class RulesEditorKeys : public RulesEditorTest {
protected:
    void openActive() {
        open();
        dialog->activateWindow();
        // Key presses reach the dialog only once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
};

// Tab moves from cell to cell; Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next and the
// previous control, also from a cell being edited, whose text is kept; Ctrl+PageDown and
// Ctrl+PageUp switch pages wherever the focus is.
TEST_F(RulesEditorKeys, CtrlTabLeavesTheGridAndCtrlPageDownSwitchesPages) {
    writeParameterFileWith("51", "Fixed");
    openActive();
    GridView* up = grid(Up);
    up->setFocus();
    focus(Up, 1, UplinkColumn::StartByte);
    QTest::keyClick(up, Qt::Key_Tab);
    EXPECT_EQ(up->currentGridColumn(), UplinkColumn::NumByte);
    EXPECT_EQ(focused(), up);

    QTest::keyClick(up, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focused(), control("Btn_OK"));
    up->setFocus();
    QTest::keyClick(up, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(focused(), control<QTabWidget>("PC_LoRa")->tabBar());

    up->setFocus();
    focus(Up, 2, UplinkColumn::StartByte);
    QTest::keyClick(up, Qt::Key_1);
    ASSERT_TRUE(up->isEditing());
    // Typing 1 opens the cell editor, and 7 goes into it. Ctrl+Tab then commits "17" and leaves
    // the grid.
    QTest::keyClick(focused(), Qt::Key_7);
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focused(), control("Btn_OK"));
    EXPECT_FALSE(up->isEditing());
    EXPECT_EQ(cell(Up, 2, UplinkColumn::StartByte), "17");

    auto* pages = control<QTabWidget>("PC_LoRa");
    up->setFocus();
    QTest::keyClick(up, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), control("TS_LoRa_Downlink"));
    EXPECT_EQ(focused(), grid(Down));
    // Ctrl+PageDown switches the page and moves the focus to the downlink grid, without paging the
    // uplink grid's current row.
    EXPECT_EQ(grid(Up)->currentGridRow(), 2) << "the grid did not page";
    QTest::keyClick(grid(Down), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), control("TS_LoRa_Uplink"));
    control("Btn_OK")->setFocus();
    QTest::keyClick(control("Btn_OK"), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), control("TS_LoRa_Downlink"));
    QTest::keyClick(control("Btn_OK"), Qt::Key_PageDown, Qt::ControlModifier);
    // There are three pages: uplink, downlink and review. Ctrl+PageDown from the last wraps round
    // to the first.
    EXPECT_EQ(pages->currentWidget(), control("TS_LoRa_Review"));
    QTest::keyClick(control("Btn_OK"), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), control("TS_LoRa_Uplink")) << "from the last to the first";
}

class RulesEditorMnemonics : public RulesEditorKeys,
                             public testing::WithParamInterface<const char*> {};

// In every shipped language each button shows its caption with a letter of its own, and Alt with
// that letter presses it.
TEST_P(RulesEditorMnemonics, AltAndALetterOfItsCaptionPressesEachButton) {
    state.languageFolder = QStringLiteral(VADUVIZU_LANGUAGE_FOLDER);
    state.currentLanguage = QLatin1String(GetParam());
    // The shipped language file replaces the test texts, so the real captions and their mnemonics
    // are checked.
    Load_Texts(texts, state);
    writeParameterFileWith("51", "Fixed");
    // Cancel and OK come last because each closes the dialog. openActive shows it again for the
    // next button, and OK at the end saves and closes.
    const std::pair<const char*, int> buttons[] = {{"Btn_DelRow", 1204},  {"Btn_InsRow", 1205},
                                                   {"Btn_CopyRow", 1206}, {"Btn_PasteRow", 1207},
                                                   {"Btn_Cancel", 1203},  {"Btn_OK", 1202}};
    QList<QKeyCombination> taken;
    for (const auto& [name, caption] : buttons) {
        openActive();
        auto* button = control<QPushButton>(name);
        EXPECT_EQ(withoutMnemonic(button->text()), texts[caption]);
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        ASSERT_EQ(mnemonic.count(), 1) << name << " " << button->text().toStdString();
        // The same letter used by two buttons would be ambiguous, so every mnemonic key must be
        // new.
        EXPECT_FALSE(taken.contains(mnemonic[0])) << name << " " << button->text().toStdString();
        taken << mnemonic[0];

        QSignalSpy pressed(button, &QAbstractButton::clicked);
        grid(Up)->setFocus();
        QTest::keyClick(grid(Up), mnemonic[0].key(), mnemonic[0].keyboardModifiers());
        // The press is waited for, as the event reaches the button asynchronously.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }, 2000)) << name;
    }
    EXPECT_FALSE(dialog->isVisible()) << "OK saved and closed";
    EXPECT_TRUE(QFile::exists(rulesFilePath()));
}

INSTANTIATE_TEST_SUITE_P(Shipped, RulesEditorMnemonics,
                         testing::Values("English", "Italiano", "Deutsch"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

// With the real message boxes, Enter on the question about rows after an empty start byte
// answers No: nothing is written and the dialog stays open.
TEST_F(RulesEditorKeys, EnterOnTheQuestionKeepsTheDialogAndTheFile) {
    QtMessageBoxes realBoxes;
    // The dialog gets a context with real message boxes instead of the recorded ones. It is made
    // before open(), so open() reuses it.
    AppContext realContext{state, texts, realBoxes, http, urls, rowBuffer, {}};
    dialog = std::make_unique<TFLoRa_Set_Access>(realContext);
    writeParameterFileWith("51", "Fixed");
    openActive();
    editRow(Up, 1, {"Y", "0", "4"});
    editRow(Up, 3, {"Y", "9", "4"});
    QString asked;
    QTimer poll;
    // The question is modal, so click() blocks inside its event loop. The timer polls every 10 ms
    // for the box and presses Return on it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    click("Btn_OK");
    poll.stop();
    // Return took the default No: the question was 1257, the dialog stays open, and no file is
    // written.
    EXPECT_EQ(asked, texts[1257]);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(rulesFilePath()));
    // realContext is local and the dialog is a member, so the dialog is destroyed here while the
    // context still exists.
    dialog.reset(); // before the context it works with
}

} // namespace
