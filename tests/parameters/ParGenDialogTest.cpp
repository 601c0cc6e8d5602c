/*
 * Drives the TFParGen dialog through its widgets as a user would, then looks at what it writes to
 * the project's ParGen.xml and at the message boxes it shows. The fixture gives the dialog an
 * active project folder and creates the dialog on the first open(). Later calls show the same
 * object again, so every test after the first open() also exercises reopening, which reloads from
 * the file. state, texts and boxes come from the WindowSeams base: boxes records each message box
 * shown and answers confirmations from nextAnswers. A second suite reruns the layout checks with
 * the shipped language files, and one test reaches the dialog through the main window's step 2
 * button.
 */
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "parameters/ParGenForm.h"
#include "parameters/ParameterFile.h"
#include "parameters/TFParGen.h"
#include "support/CliRun.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "support/WindowSeams.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"
#include "widgets/CollapsiblePanel.h"
#include "widgets/KeyFilters.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vaduvizu::test {
namespace {

// The activation-method items exactly as the list holds them; pick matches them character for
// character.
const QString Otaa = QStringLiteral("Over-the-Air Activation [OTAA]");
const QString Abp = QStringLiteral("Activation by Personalization [ABP]");

// The cases' lambdas drive the dialog through the fixture, so its helpers are public.
class ParGenDialogTest : public testing::Test, protected WindowSeams {
public:
    // Creates the project folder and its bin subfolder but no ParGen.xml, so the first open() sees
    // a new project.
    ParGenDialogTest() {
        state.activeProjectName = QStringLiteral("Plant");
        state.activeProjectFolder = dir.file(QStringLiteral("PROJECTS/Plant"));
        QDir().mkpath(state.activeProjectFolder + QStringLiteral("/bin"));
    }

    QString parameterFilePath() const {
        return state.activeProjectFolder + QStringLiteral("/ParGen.xml");
    }
    // The 28 texts of the parameter file; a missing element reads as "<missing>".
    ParameterTexts savedTexts() const {
        // The loop below walks the elements in enum order, so index i of the result is element i.
        const ParameterValues values = readParameterFile(parameterFilePath());
        ParameterTexts result;
        for (int i = 0; i < ParameterElementCount; ++i)
            result[static_cast<std::size_t>(i)] =
                values.text(static_cast<ParameterElement>(i)).value_or("<missing>");
        return result;
    }
    // Raw bytes, so tests can prove that a file was not rewritten at all.
    QByteArray fileBytes() const { return TempDir::read(parameterFilePath()); }
    void writeForm(const ParGenForm& form) const { saveParGenForm(form, parameterFilePath()); }
    // Writes the bytes as given, which lets tests store malformed or partial XML.
    void writeFile(const QByteArray& bytes) const {
        dir.write(QStringLiteral("PROJECTS/Plant/ParGen.xml"), bytes);
    }

    // Shows the dialog as the main window does (it stays open until OK, Cancel or close).
    TFParGen& open() {
        // Created once per fixture; later calls only show the existing dialog again.
        if (!dialog)
            dialog = std::make_unique<TFParGen>(context);
        dialog->show();
        dialog->activateWindow();
        // Lets the show and the activation take effect before tests look at visibility, focus or
        // geometry.
        QApplication::processEvents();
        return *dialog;
    }
    // A missing child fails the test with its object name and returns nullptr.
    template <typename Widget = QWidget> Widget* control(const QString& name) const {
        auto* widget = dialog->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QComboBox* list(const char* name) const { return control<QComboBox>(name); }
    QLineEdit* box(const QString& name) const { return control<QLineEdit>(name); }
    QString shown(const char* listName) const { return list(listName)->currentText(); }

    // The user picks an item of a list.
    void pick(const char* listName, const QString& item) {
        QComboBox* box = list(listName);
        // Exact matching matters because the data-rate items differ only in blanks and tabs from
        // band to band.
        const int index = box->findText(item, Qt::MatchExactly);
        ASSERT_GE(index, 0) << item.toStdString();
        // Setting the index emits the change signals, so dependent controls, such as the data
        // rates after a band change, update as for a user's choice.
        box->setCurrentIndex(index);
    }
    // Selecting all and deleting, then typing key by key, sends the text through the box's key
    // filters (hex filtering, upper-casing, dot moves), unlike setText.
    void replaceText(const QString& name, const QString& text) {
        QLineEdit* edit = box(name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // A mouse click moves the focus to the button; the failing-check test clicks in code instead
    // to keep the focus where it was.
    void clickOk() { QTest::mouseClick(control<QPushButton>("Btn_OK"), Qt::LeftButton); }

    TempDir dir;
    AppContext context = appContext();
    std::unique_ptr<TFParGen> dialog;
};

// With no file, the controls show the defaults, and OK at once writes exactly the texts of
// defaultParGenForm without any message box.
TEST_F(ParGenDialogTest, ANewProjectOpensWithTheDefaultsAndOkAtOnceWritesThem) {
    open();
    const std::pair<const char*, QString> lists[] = {
        {"CB_LoRa_RF_Band", "AS923"},
        {"CB_LoRa_Network_Type", "Private"},
        {"CB_LoRa_DataRate", "6\t- LoRa: SF7/250kHz 11000 [bit/s]"},
        {"CB_LoRa_Transmission_Type", "Unconfirmed"},
        {"CB_LoRa_Activation_Method", Abp},
        {"CB_LoRa_FPort", "Fixed"},
    };
    for (const auto& [name, item] : lists)
        EXPECT_EQ(shown(name), item) << name;
    const std::pair<const char*, QString> boxesShown[] = {
        {"E_LoRa_Payload_Size", "230"},   {"E_LoRa_JoinEUI", ""},
        {"E_LoRa_Device_Address", ""},    {"E_LoRa_Network_Session_Key", ""},
        {"E_LoRa_Application_Key", ""},   {"E_ModbusTCPSlave_IP1", "192"},
        {"E_ModbusTCPSlave_IP4", "5"},    {"E_ModbusTCPSlave_SM3", "255"},
        {"E_ModbusTCPSlave_SM4", "0"},    {"E_ModbusTCPSlave_GAT4", "1"},
        {"E_ModbusTCPSlave_Port", "502"},
    };
    for (const auto& [name, text] : boxesShown)
        EXPECT_EQ(box(name)->text(), text) << name;
    for (const char* name :
         {"CB_LoRa_Adaptive_DataRate", "CB_ModbusTCPSlave_En_GAT", "CB_ModbusTCPSlave_ReadInput"})
        EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name;
    // AS923 has 8 data rates, so 9 visible items show the whole list without scrolling.
    EXPECT_EQ(list("CB_LoRa_DataRate")->count(), 8);
    EXPECT_EQ(list("CB_LoRa_DataRate")->maxVisibleItems(), 9);
    EXPECT_EQ(control<QLabel>("L_SW_Code")->text(), "VUD3O58");
    EXPECT_EQ(dialog->windowTitle(), "Set Communication");

    clickOk();
    // On failure the texts of every box shown are printed, joined by |.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(savedTexts(), parameterTexts(defaultParGenForm()));
}

// What the dialog writes is what the command-line tool checks and compiles.
TEST_F(ParGenDialogTest, AFileWrittenByTheDialogPassesTheCheckAndCompiles) {
    open();
    pick("CB_LoRa_RF_Band", "EU868");
    pick("CB_LoRa_DataRate", "5 -\tLoRa: SF7/125kHz 5470 [bit/s]");
    replaceText("E_LoRa_Device_Address", "26011bda");
    replaceText("E_LoRa_Network_Session_Key", "000102030405060708090a0b0c0d0e0f");
    replaceText("E_ModbusTCPSlave_Port", "1502");
    clickOk();
    ASSERT_FALSE(dialog->isVisible()) << boxes.texts().join('|').toStdString();

    // check, build and inspect run the command-line tool on the same project folder; exit code 0
    // means it accepted the file.
    const CliResult check = runCli({"check", state.activeProjectFolder});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    const CliResult build = runCli({"build", state.activeProjectFolder});
    EXPECT_EQ(build.exitCode, 0) << build.err.toStdString();
    const CliResult inspect = runCli({"inspect", state.activeProjectFolder});
    // The device address was typed in lower case and appears upper-cased, because the hex box
    // upper-cases while typing.
    for (const char* expected : {"Band: EU868", "Port: 1502", "Device address: 26011BDA"})
        EXPECT_TRUE(inspect.out.contains(expected)) << expected << "\n"
                                                    << inspect.out.toStdString();
}

TEST_F(ParGenDialogTest, AnotherBandRefillsTheDataRatesAndAnotherDataRateShowsItsPayload) {
    // One band switch: the data-rate count it must give, the rate to pick or the first rate it
    // must show, and the payload box text that follows.
    struct Case {
        const char* band;
        const char* dataRate; // nullptr: the band's first item stays selected
        const char* shownRate;
        const char* payload;
        int rates;
    };
    // Each row starts from the previous row's band and rate; the payload is the largest one of the
    // selected rate in that band, for example 51 for EU868's first rate and 242 for US915's rate
    // 3.
    const Case cases[] = {
        {"EU868", nullptr, "0 -\tLoRa: SF12/125kHz 250 [bit/s]", "51", 8},
        {"AU915", "8  - LoRa: SF12/500kHz 980 [bit/s]", nullptr, "33", 13},
        {"AU915", "9  - LoRa: SF11/500kHz 1760 [bit/s]", nullptr, "109", 13},
        {"US915", nullptr, "0  -\tLoRa: SF10/125kHz 980 [bit/s]", "11", 11},
        {"US915", "3  -\tLoRa: SF7/125kHz 5470 [bit/s]", nullptr, "242", 11},
        {"AS923", "4\t- LoRa: SF8/125kHz 3125 [bit/s]", nullptr, "230", 8},
        {"KR920", nullptr, "0 - LoRa: SF12/125kHz 250 [bit/s]", "51", 6},
        {"IN865", "7 -\tFSK: 50kbps 50000 [bit/s]", nullptr, "222", 7},
    };
    open();
    // Leave a data rate that the next band also has: it is never carried over.
    pick("CB_LoRa_RF_Band", "AU915");
    pick("CB_LoRa_DataRate", "5  - LoRa: SF7/125kHz 5470 [bit/s]");
    // Rows with a null dataRate check that the band switch selected the band's first item rather
    // than keeping a matching rate.
    for (const Case& c : cases) {
        pick("CB_LoRa_RF_Band", c.band);
        if (c.dataRate)
            pick("CB_LoRa_DataRate", c.dataRate);
        EXPECT_EQ(list("CB_LoRa_DataRate")->count(), c.rates) << c.band;
        EXPECT_EQ(shown("CB_LoRa_DataRate"), c.dataRate ? c.dataRate : c.shownRate) << c.band;
        EXPECT_EQ(box("E_LoRa_Payload_Size")->text(), c.payload) << c.band;
    }
}

// With OTAA the application key takes the device-address row and the three ABP rows vanish, so the
// frame-port row moves up and the panel shrinks.
TEST_F(ParGenDialogTest, OtaaShowsTheApplicationKeyInTheAddressRowAndTheFramePortFollows) {
    open();
    replaceText("E_LoRa_Device_Address", "ABC");
    replaceText("E_LoRa_Network_Session_Key", "11");
    replaceText("E_LoRa_Application_Session_Key", "22");
    replaceText("E_LoRa_Application_Key", "33");
    auto* panel = control<CollapsiblePanel>("CP_LoRa");
    // The ABP-only rows, inputs and labels, that OTAA hides.
    const char* abpRows[] = {"E_LoRa_Device_Address",          "E_LoRa_Network_Session_Key",
                             "E_LoRa_Application_Session_Key", "L_LoRa_Device_Address",
                             "L_LoRa_Network_Session_Key",     "L_LoRa_Application_Session_Key"};

    struct Case {
        QString method;
        bool abp;
        int framePortLabelTop;
    };
    // Switching back to OTAA after ABP proves the layout is recomputed both ways. The frame-port
    // label sits at 320 with ABP's three rows and at 264 with OTAA's single row: two rows of 28
    // pixels, 56 in all.
    const Case cases[] = {{Otaa, false, 264}, {Abp, true, 320}, {Otaa, false, 264}};
    for (const Case& c : cases) {
        pick("CB_LoRa_Activation_Method", c.method);
        for (const char* name : abpRows)
            EXPECT_EQ(control(name)->isVisible(), c.abp) << name;
        EXPECT_EQ(box("E_LoRa_Application_Key")->isVisible(), !c.abp);
        EXPECT_EQ(control<QLabel>("L_LoRa_Application_Key")->isVisible(), !c.abp);
        if (!c.abp) {
            // The application key's label and box use the device-address row's positions, the box
            // 3 pixels above its label like the frame-port list.
            EXPECT_EQ(control("L_LoRa_Application_Key")->y(), 236);
            EXPECT_EQ(box("E_LoRa_Application_Key")->y(), 233);
        }
        EXPECT_EQ(control("L_LoRa_FPort")->y(), c.framePortLabelTop);
        QComboBox* framePort = list("CB_LoRa_FPort");
        EXPECT_EQ(framePort->y(), c.framePortLabelTop - 3);
        // geometry().bottom() is inclusive, so +1 gives the row's end; 12 pixels of margin and the
        // header height complete the panel's height.
        EXPECT_EQ(panel->height(), framePort->geometry().bottom() + 1 + 12 + panel->headerHeight());
        EXPECT_EQ(control("E_LoRa_JoinEUI")->isVisible(), true);
    }
    // Hidden rows keep what they held and are saved with the rest.
    pick("CB_LoRa_Activation_Method", Abp);
    // The hidden ABP boxes keep their texts while OTAA is shown.
    EXPECT_EQ(box("E_LoRa_Device_Address")->text(), "ABC");
    EXPECT_EQ(box("E_LoRa_Application_Session_Key")->text(), "22");
    pick("CB_LoRa_Activation_Method", Otaa);
    // Saved in the OTAA layout, the hidden device address is written too, next to the visible
    // application key.
    clickOk();
    const ParameterValues saved = readParameterFile(parameterFilePath());
    EXPECT_EQ(saved.text(ParameterElement::LoRa_Device_Address), "ABC");
    EXPECT_EQ(saved.text(ParameterElement::LoRa_Application_Key), "33");
    EXPECT_EQ(saved.text(ParameterElement::LoRa_Activation_Method), Otaa);
}

// Each check of OK in its order: the first failing one is shown alone in an error box, the
// file stays as it was, the dialog stays open and the focus does not move.
TEST_F(ParGenDialogTest, OkShowsTheFirstFailingCheckAndSavesNothing) {
    using Change = std::function<void(ParGenDialogTest&)>;
    // Writes a default file with one element replaced by a text that is no item of its list, so
    // the dialog opens with that list failing its check.
    const auto stored = [](ParameterElement element, const char* text) {
        return [element, text](ParGenDialogTest& t) {
            ParameterTexts values = parameterTexts(defaultParGenForm());
            parameterText(values, element) = QString::fromUtf8(text);
            writeParameterFile(t.parameterFilePath(), values);
        };
    };
    const auto typed = [](const char* name, const char* text) {
        return [name, text](ParGenDialogTest& t) { t.replaceText(name, text); };
    };
    // Index -1 leaves the list without a selected item.
    const auto unselected = [](const char* name) {
        return [name](ParGenDialogTest& t) { t.list(name)->setCurrentIndex(-1); };
    };
    const auto gatewayOn = [](ParGenDialogTest& t) {
        t.control<QCheckBox>("CB_ModbusTCPSlave_En_GAT")->setChecked(true);
    };
    struct Case {
        // The index in the text table of the message that OK must show.
        int message;
        Change beforeOpening;        // may be empty
        Change change;               // may be empty
        const char* shown = nullptr; // the text when it is not the table's entry
    };
    // The rows follow the order of the OK checks. The payload box is read-only, so its row sets
    // the text directly, and it names the shown text because entry 497 holds a placeholder filled
    // with 230.
    const Case cases[] = {
        {493, stored(ParameterElement::LoRa_RF_Band, "EU-868"), {}},
        {493, {}, unselected("CB_LoRa_RF_Band")},
        {494, stored(ParameterElement::LoRa_Network_Type, "Open"), {}},
        {495, {}, unselected("CB_LoRa_DataRate")},
        {496, stored(ParameterElement::LoRa_Transmission_Type, "Sometimes"), {}},
        {497,
         {},
         [](ParGenDialogTest& t) { t.box("E_LoRa_Payload_Size")->setText("231"); },
         "Error LoRa!! Payload Size must be between 1 and 230"},
        {499, stored(ParameterElement::LoRa_Activation_Method, "Manual"), {}},
        {728, {}, typed("E_ModbusTCPSlave_IP1", "256")},
        {729, {}, typed("E_ModbusTCPSlave_IP2", "")},
        {730, {}, typed("E_ModbusTCPSlave_IP3", "1a")},
        {731, {}, typed("E_ModbusTCPSlave_IP4", "-1")},
        {732, {}, typed("E_ModbusTCPSlave_SM1", "999")},
        {733, {}, typed("E_ModbusTCPSlave_SM2", "x")},
        {734, {}, typed("E_ModbusTCPSlave_SM3", "")},
        {735, {}, typed("E_ModbusTCPSlave_SM4", "300")},
        {736,
         {},
         [&](ParGenDialogTest& t) {
             gatewayOn(t);
             t.replaceText("E_ModbusTCPSlave_GAT1", "256");
             // Octets 1 and 3 both fail, and only octet 1's message (736) may appear.
             t.replaceText("E_ModbusTCPSlave_GAT3", "abc"); // only the first is reported
         }},
        {737,
         {},
         [&](ParGenDialogTest& t) { gatewayOn(t), t.replaceText("E_ModbusTCPSlave_GAT2", ""); }},
        {738,
         {},
         [&](ParGenDialogTest& t) { gatewayOn(t), t.replaceText("E_ModbusTCPSlave_GAT3", "x"); }},
        {739,
         {},
         [&](ParGenDialogTest& t) { gatewayOn(t), t.replaceText("E_ModbusTCPSlave_GAT4", "256"); }},
        {740, {}, typed("E_ModbusTCPSlave_Port", "10000")},
        {740, {}, typed("E_ModbusTCPSlave_Port", "65536")},
        {740, {}, typed("E_ModbusTCPSlave_Port", "")},
        {740, {}, typed("E_ModbusTCPSlave_Port", "5o2")},
    };
    for (const Case& c : cases) {
        // Each row starts from a freshly written default file, so no earlier row's save or change
        // carries over.
        writeForm(defaultParGenForm());
        if (c.beforeOpening)
            c.beforeOpening(*this);
        // Taken after beforeOpening, so the comparison covers only what OK might write.
        const QByteArray before = fileBytes();
        boxes.shown.clear();
        open();
        if (c.change)
            c.change(*this);
        // Taken after the change, so the check proves that OK and its error box left the focus
        // where it was.
        QWidget* focused = QApplication::focusWidget();

        control<QPushButton>("Btn_OK")->click(); // a mouse click would focus the button

        // texts[c.message] is the entry of the fixture's table; only the payload row names its
        // text directly.
        const QString expected = c.shown ? QString::fromUtf8(c.shown) : texts[c.message];
        EXPECT_EQ(boxes.texts(), QStringList{expected}) << c.message;
        if (!boxes.shown.empty()) {
            EXPECT_EQ(boxes.shown[0].kind, "error");
        }
        EXPECT_TRUE(dialog->isVisible()) << c.message;
        EXPECT_EQ(QApplication::focusWidget(), focused) << c.message;
        EXPECT_EQ(fileBytes(), before) << c.message;
        // Closes the dialog without saving, so the next row's open() reloads from the file.
        dialog->reject();
    }
}

// Values on the range edges, a disabled gateway with bad octets, and free-form LoRa texts all pass
// OK and are saved.
TEST_F(ParGenDialogTest, OkAcceptsTheEdgesOfEveryRange) {
    struct Case {
        const char* name;
        const char* text;
        bool gateway;
    };
    const Case cases[] = {
        {"E_ModbusTCPSlave_Port", "0", false},
        {"E_ModbusTCPSlave_Port", "65535", false},
        {"E_ModbusTCPSlave_Port", "00502", false},
        {"E_ModbusTCPSlave_IP1", "255", false},
        {"E_ModbusTCPSlave_SM4", "0", false},
        {"E_ModbusTCPSlave_GAT1", "300", false},
        {"E_ModbusTCPSlave_GAT4", "x", false},
        {"E_ModbusTCPSlave_GAT2", "255", true},
        {"E_LoRa_Device_Address", "1A2", false},
        {"E_LoRa_JoinEUI", "", false},
        {"E_LoRa_Application_Session_Key", "12 34", false},
    };
    for (const Case& c : cases) {
        writeForm(defaultParGenForm());
        boxes.shown.clear();
        open();
        control<QCheckBox>("CB_ModbusTCPSlave_En_GAT")->setChecked(c.gateway);
        replaceText(c.name, c.text);
        clickOk();
        // A short key or identifier is saved once the user confirms it (Yes here).
        const bool shortHex = QString::fromLatin1(c.name).startsWith("E_LoRa_") && *c.text;
        EXPECT_EQ(boxes.shown.size(), shortHex ? 1u : 0u)
            << c.name << " " << c.text << ": " << boxes.texts().join('|').toStdString();
        for (const auto& shownBox : boxes.shown)
            EXPECT_EQ(shownBox.kind, "confirm");
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        const ParameterTexts saved = savedTexts();
        // The typed text must appear somewhere among the saved texts, so even the disabled
        // gateway's 300 and x are written.
        EXPECT_NE(std::find(saved.begin(), saved.end(), QString::fromUtf8(c.text)), saved.end())
            << c.name;
    }
}

// While typing, each hex box drops what is no hex digit except a blank, upper-cases letters and
// stops at its length limit.
TEST_F(ParGenDialogTest, HexBoxesTakeHexDigitsUpToTheirLengthInUpperCase) {
    struct Case {
        const char* name;
        int maxLength;
    };
    const Case cases[] = {{"E_LoRa_JoinEUI", 16},
                          {"E_LoRa_Device_Address", 8},
                          {"E_LoRa_Network_Session_Key", 32},
                          {"E_LoRa_Application_Session_Key", 32},
                          {"E_LoRa_Application_Key", 32}};
    open();
    // ABP shows the two session-key rows; the loop switches to OTAA for the application key.
    pick("CB_LoRa_Activation_Method", Abp);
    const QString typed = "0a1B-2c.3d:4e 5fGz6789" + QString(40, '7');
    // From the typed text, "-", ".", ":", "G" and "z" are dropped, the blank stays and letters are
    // upper-cased: 17 characters and then the 7s, cut at each box's limit, for example "0A1B2C3D"
    // for the device address.
    const QString expected = ("0A1B2C3D4E 5F6789" + QString(40, '7'));
    for (const Case& c : cases) {
        if (c.name == QStringLiteral("E_LoRa_Application_Key"))
            pick("CB_LoRa_Activation_Method", Otaa);
        QLineEdit* edit = box(c.name);
        EXPECT_EQ(edit->maxLength(), c.maxLength) << c.name;
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), expected.left(c.maxLength)) << c.name;
        // Text the program inserts is upper-cased but not filtered; pastes are cleaned (below).
        edit->clear();
        // insert bypasses the key filter, so "-" stays while the letters are still upper-cased.
        edit->insert("xy-z");
        EXPECT_EQ(edit->text(), "XY-Z") << c.name;
    }
    // The payload size follows the data rate and cannot be typed.
    EXPECT_TRUE(box("E_LoRa_Payload_Size")->isReadOnly());
}

// Each key box carries a new-key action in the box and in its context menu; on an empty box it
// fills in a key at once, on a filled box it asks first.
TEST_F(ParGenDialogTest, EachKeyBoxOffersANewKeyAndAsksBeforeReplacingOne) {
    open();
    const QRegularExpression keyPattern(QStringLiteral("^[0-9A-F]{32}$"));
    for (const char* name : {"E_LoRa_Network_Session_Key", "E_LoRa_Application_Session_Key",
                             "E_LoRa_Application_Key"}) {
        SCOPED_TRACE(name);
        QLineEdit* edit = box(name);
        auto* action = edit->findChild<QAction*>(QString::fromLatin1(name) + "_New_Key");
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(edit->actions().contains(action)); // shown inside the box
        EXPECT_EQ(action->text(), texts[2904]);
        // pasteFilteredMenu builds the box's context menu; the unique_ptr deletes it after the
        // checks.
        const std::unique_ptr<QMenu> menu(pasteFilteredMenu(edit));
        EXPECT_TRUE(menu->actions().contains(action)); // and in its context menu

        boxes.shown.clear();
        // The box is empty, so no confirmation comes before the key is set.
        action->trigger();
        EXPECT_TRUE(boxes.shown.empty());
        const QString first = edit->text();
        EXPECT_TRUE(keyPattern.match(first).hasMatch()) << first.toStdString();

        // The queued No keeps the key; the Yes below replaces it with another 32-digit key.
        boxes.nextAnswers = {false};
        action->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, "confirm");
        EXPECT_EQ(boxes.shown[0].text, texts[2905]);
        EXPECT_EQ(edit->text(), first);

        boxes.nextAnswers = {true};
        action->trigger();
        EXPECT_EQ(boxes.shown.size(), 2u);
        EXPECT_NE(edit->text(), first);
        EXPECT_TRUE(keyPattern.match(edit->text()).hasMatch());
    }
    // Nothing is saved before OK; OK saves the keys as shown.
    EXPECT_FALSE(QFileInfo::exists(parameterFilePath()));
    const ParGenForm shownForm = dialog->form();
    clickOk();
    ASSERT_FALSE(dialog->isVisible()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(savedTexts(), parameterTexts(shownForm));
    // The identifiers come from elsewhere: no generation for them.
    for (const char* name : {"E_LoRa_JoinEUI", "E_LoRa_Device_Address"})
        EXPECT_TRUE(box(name)->actions().isEmpty()) << name;
}

// Pasting with the key sequence and pasting from the context menu clean the clipboard the same
// way; text that cannot be a hex number is refused with the box's own hint (text 418) in an error
// box.
TEST_F(ParGenDialogTest, PastesAreCleanedAndWhatIsNoNumberIsRefusedWithTheBoxsHint) {
    open();
    QLineEdit* edit = box("E_LoRa_Network_Session_Key");
    edit->setFocus();
    const struct {
        const char* clipboard;
        // When refused, the box keeps "11", the text set before each paste.
        const char* shown; // nullptr: refused, the box unchanged
    } cases[] = {
        {"0x2b7e151628aed2a6abf7158809cf4f3c", "2B7E151628AED2A6ABF7158809CF4F3C"},
        {" 2b:7e:15:16-28 ae ", "2B7E151628AE"},
        {"2b7e15g6", nullptr},
        {"0x2b7e151628aed2a6abf7158809cf4f3c2b", nullptr}, // 34 digits: never cut to 32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        for (const bool fromMenu : {false, true}) {
            edit->setText("11");
            // Selecting the old text makes an accepted paste replace it entirely.
            edit->selectAll();
            boxes.shown.clear();
            QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
            if (fromMenu) {
                const std::unique_ptr<QMenu> menu(pasteFilteredMenu(edit));
                QAction* paste = menu->findChild<QAction*>("edit-paste");
                ASSERT_NE(paste, nullptr);
                paste->trigger();
            } else {
                QTest::keySequence(edit, QKeySequence::Paste);
            }
            if (c.shown) {
                EXPECT_EQ(edit->text(), c.shown);
                EXPECT_TRUE(boxes.shown.empty());
            } else {
                EXPECT_EQ(edit->text(), "11");
                ASSERT_EQ(boxes.shown.size(), 1u);
                EXPECT_EQ(boxes.shown[0].kind, "error");
                EXPECT_EQ(boxes.shown[0].text, texts[418]);
            }
        }
    }
}

// The confirmations come in field order: the 4-digit device address is short, the session key is
// full length but holds a blank, and the 6-digit application session key is short. The complete
// JoinEUI is not asked about.
TEST_F(ParGenDialogTest, OkAsksBeforeSavingAShortOrBlankKeyOrIdentifierNamingItsField) {
    open();
    replaceText("E_LoRa_JoinEUI", "70B3D57ED0001234");
    replaceText("E_LoRa_Device_Address", "1BDA");
    // A blank passes the key filter; the device would get 00 for its pair.
    replaceText("E_LoRa_Network_Session_Key", "2B7E1516 8AED2A6ABF7158809CF4F3C");
    replaceText("E_LoRa_Application_Session_Key", "000102");
    replaceText("E_LoRa_Application_Key", "12"); // OTAA's: not asked with ABP
    // The third answer is No, so OK saves nothing and the dialog stays open.
    boxes.nextAnswers = {true, true, false};
    clickOk();
    const QString padded = " is shorter than its full length: the device gets it padded with "
                           "zeros on the left. Do you want to save it anyway?";
    EXPECT_EQ(boxes.texts(),
              QStringList({"Device Address" + padded,
                           "Network Session Key holds a character that is not a hexadecimal "
                           "digit: the device gets 00 for each pair that holds one. Do you want "
                           "to save it anyway?",
                           "Application Session Key" + padded}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFileInfo::exists(parameterFilePath()));

    boxes.shown.clear();
    // With all three answers Yes the same three questions are asked again and the short address is
    // saved as typed.
    boxes.nextAnswers = {true, true, true};
    clickOk();
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(savedTexts()[static_cast<std::size_t>(ParameterElement::LoRa_Device_Address)],
              "1BDA");
}

// A dot typed in an octet box moves the focus to the next box in this chain and selects its text
// instead of entering the box.
TEST_F(ParGenDialogTest, TheDotMovesAlongTheOctetBoxesAndNeverEntersOne) {
    open();
    const QStringList chain = {"IP1", "IP2", "IP3",  "IP4",  "SM1",  "SM2",
                               "SM3", "SM4", "GAT1", "GAT2", "GAT3", "GAT4"};
    box("E_ModbusTCPSlave_IP1")->setFocus();
    box("E_ModbusTCPSlave_IP1")->selectAll();
    // Each box gets the digit of its position followed by a dot, which must move on to the next
    // box.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QLineEdit* edit = box("E_ModbusTCPSlave_" + chain[i]);
        ASSERT_TRUE(edit->hasFocus()) << chain[i].toStdString();
        // Typing replaces the octet: the box is selected when the dot moves into it.
        QTest::keyClicks(edit, QString::number(i) + ".");
        EXPECT_EQ(edit->text(), QString::number(i)) << chain[i].toStdString();
    }
    // No box follows GAT4, so the dot there neither moves the focus nor enters the text.
    EXPECT_TRUE(box("E_ModbusTCPSlave_GAT4")->hasFocus()) << "the last box keeps the focus";

    // Octet boxes and the port box have neither a key filter nor a length limit.
    for (const char* name : {"E_ModbusTCPSlave_SM2", "E_ModbusTCPSlave_Port"}) {
        // Letters, a dash and 60 digits stay as typed; only OK's checks reject such text.
        const QString text = "ab-" + QString(60, '9');
        replaceText(name, text);
        EXPECT_EQ(box(name)->text(), text) << name;
    }
    // The port box has no dot move, so the dot stays in its text.
    replaceText("E_ModbusTCPSlave_Port", "1.2");
    EXPECT_EQ(box("E_ModbusTCPSlave_Port")->text(), "1.2");
}

// Cancel, the close box and Escape each discard the edits without touching the file, which holds
// an unknown element, a lower-case band and a zero-padded port.
TEST_F(ParGenDialogTest, CancelAndTheCloseBoxLeaveTheFileByteIdentical) {
    const QByteArray original = "<Par_Gen><LoRa_RF_Band>eu868</LoRa_RF_Band><Extra>kept</Extra>"
                                "<Modbus_TCP_Slave_Port>0502</Modbus_TCP_Slave_Port></Par_Gen>";
    const std::function<void(ParGenDialogTest&)> closings[] = {
        [](ParGenDialogTest& t) {
            QTest::mouseClick(t.control<QPushButton>("Btn_Cancel"), Qt::LeftButton);
        },
        [](ParGenDialogTest& t) { t.dialog->close(); },
        [](ParGenDialogTest& t) { QTest::keyClick(t.dialog.get(), Qt::Key_Escape); },
    };
    for (const auto& closeDialog : closings) {
        writeFile(original);
        open();
        // The stored eu868 is shown as the list's EU868 item.
        EXPECT_EQ(shown("CB_LoRa_RF_Band"), "EU868");
        pick("CB_LoRa_RF_Band", "US915");
        replaceText("E_ModbusTCPSlave_IP1", "10");
        closeDialog(*this);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(fileBytes(), original);
        // The next opening starts from the file again.
        open();
        EXPECT_EQ(shown("CB_LoRa_RF_Band"), "EU868");
        // The file holds no IP element, so the box shows the default 192 and not the discarded 10.
        EXPECT_EQ(box("E_ModbusTCPSlave_IP1")->text(), "192");
        dialog->reject();
    }
    // None of the closings shows a message box.
    EXPECT_TRUE(boxes.shown.empty());
}

// Every kind of control is changed, saved with OK and compared with the form the reopened dialog
// reads back.
TEST_F(ParGenDialogTest, ReopeningRestoresEveryControlAsSaved) {
    open();
    pick("CB_LoRa_RF_Band", "US915-Hybrid");
    pick("CB_LoRa_DataRate", "10 - LoRa: SF10/500kHz 3900 [bit/s]");
    pick("CB_LoRa_Network_Type", "Public");
    pick("CB_LoRa_Transmission_Type", "Confirmed");
    pick("CB_LoRa_FPort", "Variable");
    control<QCheckBox>("CB_LoRa_Adaptive_DataRate")->setChecked(true);
    control<QCheckBox>("CB_ModbusTCPSlave_ReadInput")->setChecked(true);
    control<QCheckBox>("CB_ModbusTCPSlave_En_GAT")->setChecked(true);
    replaceText("E_LoRa_JoinEUI", "70b3d57ed0001234");
    replaceText("E_ModbusTCPSlave_GAT3", "7");
    pick("CB_LoRa_Activation_Method", Otaa);
    const ParGenForm typed = dialog->form();
    clickOk();
    ASSERT_FALSE(dialog->isVisible());

    open();
    EXPECT_EQ(dialog->form(), typed);
    // The JoinEUI typed in lower case was upper-cased by its box before saving.
    EXPECT_EQ(box("E_LoRa_JoinEUI")->text(), "70B3D57ED0001234");
    // 222 is the largest payload of the selected US915-Hybrid data rate.
    EXPECT_EQ(box("E_LoRa_Payload_Size")->text(), "222");
    EXPECT_FALSE(box("E_LoRa_Device_Address")->isVisible()) << "opens in the OTAA layout";
}

TEST_F(ParGenDialogTest, AFileThatIsNotWellFormedIsReportedAndTheControlsKeepTheirValues) {
    // A first good save and opening give the controls known values: KR920, its payload of 51 and
    // port 1234.
    ParGenForm earlier = defaultParGenForm();
    earlier.CB_LoRa_RF_Band.select("KR920");
    bandChanged(earlier);
    earlier.E_ModbusTCPSlave_Port = "1234";
    writeForm(earlier);
    open();
    dialog->reject();

    // The closing Par_Gen tag is missing, so the file is not well-formed XML.
    writeFile("<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band>");
    const QByteArray broken = fileBytes();
    open();
    // One error box names the file, the controls keep the previous opening's values and the broken
    // file is left as it is.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "error");
    EXPECT_TRUE(boxes.shown[0].text.contains("ParGen.xml")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(shown("CB_LoRa_RF_Band"), "KR920");
    EXPECT_EQ(box("E_LoRa_Payload_Size")->text(), "51");
    EXPECT_EQ(box("E_ModbusTCPSlave_Port")->text(), "1234");
    EXPECT_EQ(fileBytes(), broken);
}

TEST_F(ParGenDialogTest, ASaveErrorIsShownAndTheDialogKeepsTheInput) {
    open();
    replaceText("E_LoRa_JoinEUI", "ABCDABCDABCDABCD");
    pick("CB_LoRa_RF_Band", "EU868");
    // Removing the project folder makes the save on OK fail.
    ASSERT_TRUE(QDir(state.activeProjectFolder).removeRecursively());

    clickOk();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "error");
    EXPECT_TRUE(boxes.shown[0].text.contains("ParGen.xml")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(box("E_LoRa_JoinEUI")->text(), "ABCDABCDABCDABCD");
    EXPECT_EQ(shown("CB_LoRa_RF_Band"), "EU868");

    // With the folder back, OK saves what was typed.
    QDir().mkpath(state.activeProjectFolder);
    clickOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(readParameterFile(parameterFilePath()).text(ParameterElement::LoRa_JoinEUI),
              "ABCDABCDABCDABCD");
}

// Tab goes through the LoRa rows and then the Modbus rows in order, skipping rows the activation
// method hides.
TEST_F(ParGenDialogTest, TabFollowsThePanelsAndTheirRowsInOrder) {
    open();
    const QStringList abpOrder = {"CB_LoRa_RF_Band",
                                  "CB_LoRa_Network_Type",
                                  "CB_LoRa_Adaptive_DataRate",
                                  "CB_LoRa_DataRate",
                                  "CB_LoRa_Transmission_Type",
                                  "E_LoRa_Payload_Size",
                                  "E_LoRa_JoinEUI",
                                  "CB_LoRa_Activation_Method",
                                  "E_LoRa_Device_Address",
                                  "E_LoRa_Network_Session_Key",
                                  "E_LoRa_Application_Session_Key",
                                  "CB_LoRa_FPort",
                                  "E_ModbusTCPSlave_IP1",
                                  "E_ModbusTCPSlave_IP2",
                                  "E_ModbusTCPSlave_IP3",
                                  "E_ModbusTCPSlave_IP4",
                                  "E_ModbusTCPSlave_SM1",
                                  "E_ModbusTCPSlave_SM2",
                                  "E_ModbusTCPSlave_SM3",
                                  "E_ModbusTCPSlave_SM4",
                                  "CB_ModbusTCPSlave_En_GAT",
                                  "E_ModbusTCPSlave_GAT1",
                                  "E_ModbusTCPSlave_GAT2",
                                  "E_ModbusTCPSlave_GAT3",
                                  "E_ModbusTCPSlave_GAT4",
                                  "E_ModbusTCPSlave_Port",
                                  "CB_ModbusTCPSlave_ReadInput"};
    // OTAA puts the application key in the device address's place and drops both session keys.
    QStringList otaaOrder = abpOrder;
    otaaOrder.replace(otaaOrder.indexOf("E_LoRa_Device_Address"), "E_LoRa_Application_Key");
    otaaOrder.removeOne("E_LoRa_Network_Session_Key");
    otaaOrder.removeOne("E_LoRa_Application_Session_Key");

    for (const QStringList& order : {abpOrder, otaaOrder}) {
        pick("CB_LoRa_Activation_Method", order.contains("E_LoRa_Application_Key") ? Otaa : Abp);
        list("CB_LoRa_RF_Band")->setFocus();
        QStringList visited;
        // The focus is recorded before each Tab, so the first entry is the band list and each Tab
        // must reach the next name.
        for (qsizetype i = 0; i < order.size(); ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(visited, order);
    }
}

// Each label is the buddy of its input and is exposed as that input's accessible label.
TEST_F(ParGenDialogTest, EachLabelIsTheBuddyOfItsInputAndNamesItForScreenReaders) {
    open();
    const std::pair<const char*, const char*> rows[] = {
        {"L_LoRa_RF_Band", "CB_LoRa_RF_Band"},
        {"L_LoRa_DataRate", "CB_LoRa_DataRate"},
        {"L_LoRa_Payload_Size", "E_LoRa_Payload_Size"},
        {"L_LoRa_JoinEUI", "E_LoRa_JoinEUI"},
        {"L_LoRa_Device_Address", "E_LoRa_Device_Address"},
        {"L_LoRa_Application_Key", "E_LoRa_Application_Key"},
        {"L_LoRa_FPort", "CB_LoRa_FPort"},
        {"L_ModbusTCPSlave_IP", "E_ModbusTCPSlave_IP1"},
        {"L_ModbusTCPSlave_SM", "E_ModbusTCPSlave_SM1"},
        {"L_ModbusTCPSlave_Port", "E_ModbusTCPSlave_Port"},
    };
    for (const auto& [labelName, inputName] : rows) {
        auto* label = control<QLabel>(labelName);
        QWidget* input = control(inputName);
        EXPECT_EQ(label->buddy(), input) << labelName;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(input);
        ASSERT_NE(accessible, nullptr);
        // The label is announced with its input (lists announce their item as their name).
        bool labelled = false;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            labelled |= other->object() == label;
        EXPECT_TRUE(labelled) << inputName;
        // A list's accessible name is its current item, so only line edits must carry the label's
        // text as their name.
        if (qobject_cast<QLineEdit*>(input)) {
            EXPECT_EQ(accessible->text(QAccessible::Name), label->text()) << inputName;
        }
    }
    // A box without a label of its own is named by its hint.
    EXPECT_EQ(control("E_ModbusTCPSlave_GAT2")->accessibleName(), texts[723]);
}

// Set_Lang takes every caption and hint from the table again; the Modbus panel caption keeps
// the number and the language of the dialog's creation.
TEST_F(ParGenDialogTest, ALanguageSwitchRetranslatesEverythingButTheModbusPanelCaption) {
    open();
    EXPECT_EQ(control<CollapsiblePanel>("CP_LoRa")->caption(), "LoRaWAN");
    EXPECT_EQ(control<CollapsiblePanel>("CP_Modbus_TCP_Slave")->caption(), "2. Modbus TCP Slave");
    // After the switch, each control's text names the table entry it was taken from, for example
    // T407.
    for (int index = 400; index <= 740; ++index)
        texts.set(index, QStringLiteral("T%1").arg(index));
    texts.set(2894, "T2894");
    texts.set(2895, "T2895");
    // Set_Lang takes the captions and hints again from the changed table.
    dialog->Set_Lang();

    struct Case {
        const char* control;
        int caption; // 0: none
        int hint;    // 0: none
    };
    const Case cases[] = {
        {"L_SW_Desc", 401, 0},
        {"Btn_OK", 402, 404},
        {"Btn_Cancel", 403, 405},
        {"L_LoRa_RF_Band", 407, 0},
        {"CB_LoRa_RF_Band", 0, 408},
        {"L_LoRa_Network_Type", 409, 0},
        {"CB_LoRa_Network_Type", 0, 410},
        {"L_LoRa_Activation_Method", 411, 0},
        {"CB_LoRa_Activation_Method", 0, 412},
        {"L_LoRa_Device_Address", 413, 0},
        {"E_LoRa_Device_Address", 0, 414},
        {"L_LoRa_JoinEUI", 415, 0},
        {"E_LoRa_JoinEUI", 0, 416},
        {"L_LoRa_Network_Session_Key", 417, 0},
        {"E_LoRa_Network_Session_Key", 0, 418},
        {"L_LoRa_Application_Session_Key", 419, 0},
        {"E_LoRa_Application_Session_Key", 0, 420},
        {"L_LoRa_Application_Key", 421, 0},
        {"E_LoRa_Application_Key", 0, 422},
        {"CB_LoRa_Adaptive_DataRate", 483, 484},
        {"L_LoRa_DataRate", 485, 0},
        {"CB_LoRa_DataRate", 0, 486},
        {"L_LoRa_Transmission_Type", 487, 0},
        {"CB_LoRa_Transmission_Type", 0, 488},
        {"L_LoRa_Payload_Size", 489, 0},
        {"E_LoRa_Payload_Size", 0, 490},
        {"L_LoRa_FPort", 491, 0},
        {"CB_LoRa_FPort", 0, 492},
        {"L_ModbusTCPSlave_IP", 710, 0},
        {"E_ModbusTCPSlave_IP1", 0, 711},
        {"E_ModbusTCPSlave_IP4", 0, 714},
        {"L_ModbusTCPSlave_SM", 715, 0},
        {"E_ModbusTCPSlave_SM1", 0, 716},
        {"E_ModbusTCPSlave_SM4", 0, 719},
        {"CB_ModbusTCPSlave_En_GAT", 720, 721},
        {"E_ModbusTCPSlave_GAT1", 0, 722},
        {"E_ModbusTCPSlave_GAT4", 0, 725},
        {"L_ModbusTCPSlave_Port", 726, 0},
        {"E_ModbusTCPSlave_Port", 0, 727},
        {"CB_ModbusTCPSlave_ReadInput", 2894, 2895},
    };
    // Captions are read from labels and buttons, hints from the tooltip; a 0 skips that part.
    for (const Case& c : cases) {
        QWidget* widget = control(c.control);
        if (c.caption) {
            QString caption;
            if (auto* label = qobject_cast<QLabel*>(widget))
                caption = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                caption = button->text();
            EXPECT_EQ(caption, texts[c.caption]) << c.control;
        }
        if (c.hint) {
            EXPECT_EQ(widget->toolTip(), texts[c.hint]) << c.control;
        }
    }
    EXPECT_EQ(dialog->windowTitle(), "T400");
    EXPECT_EQ(control<CollapsiblePanel>("CP_LoRa")->caption(), "T406");
    EXPECT_EQ(control<CollapsiblePanel>("CP_Modbus_TCP_Slave")->caption(), "2. Modbus TCP Slave");
    // Item lists are stored texts: never translated.
    EXPECT_EQ(list("CB_LoRa_Network_Type")->itemText(1), "Public");
}

TEST_F(ParGenDialogTest, TheWheelOverThePanelsScrollsThemWhateverControlIsUnderIt) {
    open();
    // 300 pixels is too short for both panels, so the scroll group gets a range.
    dialog->resize(TFParGen::ClientWidth, 300);
    QApplication::processEvents();
    auto* group = control<QScrollArea>("CPG");
    QScrollBar* bar = group->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // One wheel notch of 120 scrolls wheelScrollLines() times the bar's single step.
    const int lines = QApplication::wheelScrollLines();

    // Sends a vertical wheel event at the middle of the target, as the pointer would.
    const auto wheel = [](QWidget* target, int delta) {
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    QComboBox* band = list("CB_LoRa_RF_Band");
    // The notch over the band list scrolls the group and leaves the list's item as it was.
    wheel(band, -120);
    EXPECT_EQ(bar->value(), lines * bar->singleStep());
    EXPECT_EQ(shown("CB_LoRa_RF_Band"), "AS923") << "the list under the pointer keeps its item";
    // The notch back up returns the bar to 0.
    wheel(group->viewport(), 120);
    EXPECT_EQ(bar->value(), 0);

    // Outside the group the wheel is not the dialog's.
    wheel(group->viewport(), -120);
    const int scrolled = bar->value();
    // L_SW_Code lies outside the scroll group, so a wheel over it leaves the bar where it was.
    wheel(control("L_SW_Code"), -120);
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(ParGenDialogTest, TheWidthStaysAtItsClientWidthWhileTheHeightFollowsTheUser) {
    open();
    EXPECT_EQ(dialog->width(), TFParGen::ClientWidth);
    EXPECT_EQ(dialog->height(), TFParGen::InitialClientHeight);
    // The dialog keeps ClientWidth whatever width is asked for, while the height of 520 is kept.
    dialog->resize(700, 520);
    QApplication::processEvents();
    EXPECT_EQ(dialog->width(), TFParGen::ClientWidth);
    EXPECT_EQ(dialog->height(), 520);
}

// Step 2 of the main window opens the dialog on the active project; after a language switch
// the dialog speaks the new language, but for the Modbus panel caption of its creation.
TEST(ParGenFromTheMainWindow, StepTwoEditsAndSavesTheActiveProjectInTheLanguageInUse) {
    // An application folder whose settings name Anlage as the last project, with a German language
    // file that gives five texts.
    TempDir dir;
    QDir().mkpath(dir.file("PROJECTS/Anlage/bin"));
    dir.write("Vaduvizu.xml",
              "<Conf_Settings><lastproj><projectname>Anlage</projectname></lastproj>"
              "</Conf_Settings>");
    dir.write("LANGUAGE/Deutsch.lng", "STR400 = Kommunikation\nSTR406 = LoRaWAN-Funk\n"
                                      "STR709 = Modbus TCP Knoten\nSTR407 = Frequenzband\n"
                                      "STR408 = Frequenzband waehlen\n");
    StartedApp app(dir.path());
    app.window().show();
    // The language is switched after the main window was started, so the dialog must pick up the
    // texts loaded later.
    app.state().currentLanguage = QStringLiteral("Deutsch");
    Load_Texts(app.app->texts, app.state());
    app.app->context.changeLanguage();

    QString opened;
    QStringList seen;
    // The handler runs while the modal dialog is open: it records the window title, the panel
    // captions, a label and a hint, then picks IN865 and clicks OK.
    onNextModalDialog(&opened, [&](QDialog& dialog) {
        seen << dialog.windowTitle() << dialog.findChild<CollapsiblePanel*>("CP_LoRa")->caption()
             << dialog.findChild<CollapsiblePanel*>("CP_Modbus_TCP_Slave")->caption()
             << dialog.findChild<QLabel*>("L_LoRa_RF_Band")->text()
             << dialog.findChild<QComboBox*>("CB_LoRa_RF_Band")->toolTip();
        auto* band = dialog.findChild<QComboBox*>("CB_LoRa_RF_Band");
        band->setCurrentIndex(band->findText("IN865"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    // Step 2 of the main window opens the dialog; opened receives the class name of the modal
    // dialog.
    QTest::mouseClick(app.find<QPushButton>("Btn_Prm_Gen"), Qt::LeftButton);

    EXPECT_EQ(opened, "TFParGen");
    // The Modbus caption stays "2. Modbus TCP Slave" although the German file gives text 709.
    EXPECT_EQ(seen, (QStringList{"Kommunikation", "LoRaWAN-Funk", "2. Modbus TCP Slave",
                                 "Frequenzband", "Frequenzband waehlen"}));
    EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.texts().join('|').toStdString();
    const ParameterValues saved = readParameterFile(dir.file("PROJECTS/Anlage/ParGen.xml"));
    EXPECT_EQ(saved.text(ParameterElement::LoRa_RF_Band), "IN865");
    // The payload saved is 51, that of IN865's first data rate, selected by the band change.
    EXPECT_EQ(saved.text(ParameterElement::LoRa_Payload_Size), "51");
}

} // namespace
} // namespace vaduvizu::test

namespace vaduvizu::test {
namespace {

// Reruns the layout checks with each shipped language; the parameter is the language name.
class ParGenLabelColumn : public ParGenDialogTest,
                          public testing::WithParamInterface<const char*> {};

// Every label shows its whole text in every shipped language, and the inputs stay right of the
// labels and inside the dialog's width.
TEST_P(ParGenLabelColumn, EveryLabelFitsItsTextAndTheInputsFitTheDialog) {
    // The folder of the shipped language files, set by the build.
    state.languageFolder = QStringLiteral(VADUVIZU_LANGUAGE_FOLDER);
    state.currentLanguage = QLatin1String(GetParam());
    Load_Texts(texts, state);
    open();
    for (const char* panelName : {"CP_LoRa", "CP_Modbus_TCP_Slave"}) {
        QWidget* body = control<CollapsiblePanel>(panelName)->body();
        int labelsRight = 0;
        for (const QLabel* label : body->findChildren<QLabel*>()) {
            if (!label->buddy())
                continue; // the dots between octets
            // The label's whole text must fit its content rectangle, so no language gets clipped.
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(textWidth, label->contentsRect().width())
                << label->objectName().toStdString() << ": " << label->text().toStdString();
            // The rightmost label edge in the panel, which every input must lie beyond.
            labelsRight = std::max(labelsRight, label->geometry().right());
        }
        for (const QWidget* input : body->findChildren<QWidget*>()) {
            // Only direct children of the panel body count; the labels were measured above.
            if (qobject_cast<const QLabel*>(input) || input->parentWidget() != body)
                continue;
            const QString name = input->objectName();
            // geometry().right() is inclusive, so the last pixel inside the body is width() - 1.
            EXPECT_LE(input->geometry().right(), body->width() - 1) << name.toStdString();
            // The gateway box stands in the label column, the read-function box spans both.
            if (input == control("CB_ModbusTCPSlave_En_GAT") ||
                input == control("CB_ModbusTCPSlave_ReadInput"))
                continue;
            EXPECT_GT(input->x(), labelsRight) << name.toStdString();
        }
    }
    const auto* gateway = control<QCheckBox>("CB_ModbusTCPSlave_En_GAT");
    // The gateway box's caption fits, and the box ends before the first gateway octet.
    EXPECT_LE(gateway->sizeHint().width(), gateway->width());
    EXPECT_LT(gateway->geometry().right(), control("E_ModbusTCPSlave_GAT1")->x());
    EXPECT_EQ(dialog->width(), TFParGen::ClientWidth);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ParGenLabelColumn,
                         testing::Values("English", "Italiano", "Deutsch"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

} // namespace
} // namespace vaduvizu::test
