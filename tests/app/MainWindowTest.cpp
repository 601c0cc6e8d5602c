/*
 * Drives the whole started application in a temporary application folder through StartedApp.
 * StartedApp exposes the main window, the shared state and text table, and recording fakes for
 * message boxes, HTTP and URL opening. A test may write a settings file, language files or project
 * folders into the folder before calling start(). It then finds widgets by object name, clicks
 * them and reads back the XML settings file that closing or the options dialog writes.
 * onNextModalDialog records which dialog opens and acts on it while it runs modally.
 */
#include "about/VersionCheck.h"
#include "app/SettingsFile.h"
#include "common/AppState.h"
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "texts/LanguageFile.h"
#include "widgets/CollapsiblePanel.h"
#include "widgets/DialogBase.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <pugixml.hpp>

namespace vaduvizu::test {
namespace {

using testing::ElementsAre;

// The settings file as written: root name and each value by its path.
struct WrittenSettings {
    bool exists = false;
    std::string root;
    std::map<std::string, std::string> values;
};

// Flattens the two-level XML into group/value keys, so
// <lastproj><projectname>P</projectname></lastproj> gives "lastproj/projectname" mapped to "P". A
// missing or unparsable file returns exists false with no values.
WrittenSettings readWritten(const QString& path) {
    WrittenSettings result;
    pugi::xml_document doc;
    if (!doc.load_file(path.toUtf8().constData()))
        return result;
    result.exists = true;
    // Only the first child is taken as root; its grandchildren are the values, and deeper nodes
    // are ignored.
    const pugi::xml_node root = doc.first_child();
    result.root = root.name();
    for (const pugi::xml_node group : root.children())
        for (const pugi::xml_node value : group.children())
            result.values[std::string(group.name()) + "/" + value.name()] = value.child_value();
    return result;
}

// Builds a complete settings file with a chosen project and internet and update flags; the
// address, the language and the two other flags are fixed. The project is inserted as it stands,
// so a name containing markup must be escaped by the caller.
QByteArray settingsXml(const QString& project, const char* internet, const char* update) {
    return QStringLiteral("<Conf_Settings><lastproj><projectname>%1</projectname></lastproj>"
                          "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
                          "<lastlang><language>English</language></lastlang><lastinternet>"
                          "<enable_internet>%2</enable_internet><enable_update>%3</enable_update>"
                          "<enable_jump_field_tables>1</enable_jump_field_tables>"
                          "<Double_Click_Auto_Size>0</Double_Click_Auto_Size>"
                          "</lastinternet></Conf_Settings>")
        .arg(project, QLatin1String(internet), QLatin1String(update))
        .toUtf8();
}

class MainWindowTest : public testing::Test {
protected:
    // Builds a fresh app on the same folder, so files written by an earlier app are read again.
    // Any earlier app is destroyed only after the new one is built, when the pointer is replaced.
    StartedApp& start() {
        m_app = std::make_unique<StartedApp>(dir.path());
        return *m_app;
    }
    // The settings file lies directly in the application folder.
    QString settingsPath() const { return dir.file(QStringLiteral("Vaduvizu.xml")); }
    QString labelText(const char* name) { return m_app->find<QLabel>(name)->text(); }
    void click(const char* button) {
        QTest::mouseClick(m_app->find<QPushButton>(button), Qt::LeftButton);
    }

    // Declared before m_app, so the app is destroyed before its folder is removed.
    TempDir dir;
    std::unique_ptr<StartedApp> m_app;
};

TEST_F(MainWindowTest, FirstStartInAnEmptyFolderUsesTheDefaultsAndWritesThemAtClose) {
    StartedApp& app = start();

    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(QFileInfo(dir.file(QLatin1String(folder))).isDir()) << folder;
    EXPECT_FALSE(app.state().hasActiveProject());
    EXPECT_EQ(app.state().deviceIpAddress, "192.168.2.205");
    EXPECT_EQ(app.state().currentLanguage, "English");
    // The update timer exists with a one-minute interval but stays off, because both options
    // default to off.
    auto* timer = app.find<QTimer>("Timer_Update");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    // Without an active project, the two labels show texts 9 and 10 of the table.
    EXPECT_EQ(labelText("L_Name_Conf"), app.texts()[9]);
    EXPECT_EQ(labelText("L_Name_Conf_L2"), app.texts()[10]);
    EXPECT_EQ(app.window().windowTitle(),
              "Vivarod - Configurator VUD3O58 Modbus TCP Slave / LoRaWAN ");
    EXPECT_FALSE(QFileInfo::exists(settingsPath())) << "written only at close";

    app.window().show();
    // close() must return true: nothing may veto the close, and the settings are written during
    // it.
    EXPECT_TRUE(app.window().close());

    const WrittenSettings written = readWritten(settingsPath());
    ASSERT_TRUE(written.exists);
    EXPECT_EQ(written.root, "Conf_Settings");
    const std::map<std::string, std::string> expected = {
        {"lastproj/projectname", ""},
        {"lastipadd/ipaddress", "192.168.2.205"},
        {"lastlang/language", "English"},
        {"lastinternet/enable_internet", "0"},
        {"lastinternet/enable_update", "0"},
        {"lastinternet/enable_jump_field_tables", "0"},
        {"lastinternet/Double_Click_Auto_Size", "0"},
    };
    // The whole map is compared, so an extra or a missing value fails too.
    EXPECT_EQ(written.values, expected);
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MainWindowTest, EveryOtherWindowIsCreatedOnceInTheStartUpOrder) {
    StartedApp& app = start();
    QStringList created;
    // Only direct children are listed, in creation order, so the list checks both the order and
    // that each dialog exists once.
    for (const QDialog* dialog :
         app.window().findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        created << dialog->objectName();
    EXPECT_EQ(created,
              (QStringList{"TFNew_Project", "TFOpenConf", "TFAbout", "TFSoftOptions", "TFParGen",
                           "TFRegistration", "TFBoot", "TFLoRa_Set_Access", "TFFleet"}));
}

// A screen reader names every input of every window, in the language in use: text boxes, lists,
// check boxes and tables, hidden ones included.
TEST_F(MainWindowTest, EveryInputOfEveryWindowHasAnAccessibleName) {
    StartedApp& app = start();
    std::vector<QWidget*> windows = {&app.window()};
    for (DialogBase* dialog :
         app.window().findChildren<DialogBase*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Dialogs that build their controls lazily are made to build them now, so their inputs can
        // be searched.
        dialog->ensureCreated();
        windows.push_back(dialog);
    }
    const auto isInput = [](const QWidget* widget) {
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
               qobject_cast<const QCheckBox*>(widget) ||
               qobject_cast<const QRadioButton*>(widget) ||
               qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QAbstractItemView*>(widget);
    };
    int inputs = 0;
    for (QWidget* window : windows) {
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            // A list's own parts (the popup of a drop-down list) belong to the list.
            if (!isInput(widget) || widget->window() != window || isInput(widget->parentWidget()) ||
                widget->objectName().startsWith("qt_"))
                continue;
            ++inputs;
            EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty())
                << window->objectName().toStdString() << "::" << widget->objectName().toStdString();
        }
    }
    // The lower bound catches a search that silently finds almost nothing.
    EXPECT_GE(inputs, 40);

    // The update dialog's address has one label for four fields: each is named by it and its
    // place.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(
            app.control<QLineEdit>("TFBoot", QStringLiteral("E_IP%1").arg(i).toUtf8().constData())
                ->accessibleName(),
            app.texts()[1006] + QStringLiteral(" (%1/4)").arg(i));
    EXPECT_EQ(app.control<QComboBox>("TFBoot", "CB_Update_Options")->accessibleName(),
              app.texts()[1014]);
    EXPECT_EQ(
        app.control<QLineEdit>("TFParGen", "E_LoRa_Application_Session_Key")->accessibleName(),
        app.texts()[419]);
    EXPECT_EQ(
        app.control<QAbstractItemView>("TFLoRa_Set_Access", "ACG_LoRa_Downlink")->accessibleName(),
        app.texts()[1215]);
}

TEST_F(MainWindowTest, EveryControlSitsAtItsPlaceInAFixedSizeWindow) {
    StartedApp& app = start();
    EXPECT_EQ(app.window().size(), QSize(694, 396));
    EXPECT_EQ(app.window().minimumSize(), app.window().maximumSize());

    struct Place {
        const char* name;
        QPoint topLeft;
        QSize size; // empty: sized by its text
    };
    // pos() is relative to each control's parent, so these are places within that parent.
    const Place places[] = {
        {"L_SW_Code", {16, 8}, {}},
        {"L_SW_Desc", {16, 42}, {}},
        {"LL_Update", {208, 19}, {}},
        {"Btn_Info", {516, 8}, {50, 50}},
        {"Btn_Opz", {574, 8}, {50, 50}},
        {"Btn_Close", {632, 8}, {50, 50}},
        {"L_Begin", {16, 84}, {}},
        {"Shape2", {80, 70}, {348, 36}},
        {"L_Name_Conf", {87, 75}, {}},
        {"L_Name_Conf_L2", {87, 88}, {}},
        {"L_Step_1", {16, 128}, {}},
        {"L_Step_2", {16, 172}, {}},
        {"L_Step_3", {16, 216}, {}},
        {"L_Step_4", {16, 260}, {}},
        {"Btn_New", {80, 112}, {170, 36}},
        {"Btn_Open", {258, 112}, {170, 36}},
        {"Btn_Prm_Gen", {80, 156}, {170, 36}},
        {"Btn_LoRaWAN_Access", {80, 200}, {170, 36}},
        {"Btn_CreateBin", {80, 244}, {170, 36}},
        {"L_Maker_Link", {565, 260}, {}},
        {"Shape1", {10, 295}, {674, 1}},
    };
    for (const Place& place : places) {
        const QWidget* control = app.find<QWidget>(place.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->pos(), place.topLeft) << place.name;
        // Controls sized by their text have only their position checked.
        if (!place.size.isEmpty()) {
            EXPECT_EQ(control->size(), place.size) << place.name;
        }
    }
    EXPECT_EQ(labelText("L_SW_Code"), "VUD3O58");
    EXPECT_EQ(labelText("L_SW_Desc"), "Modbus TCP Slave / LoRaWAN - Converter");
    // The download link starts hidden; it shows only after a check finds a newer version.
    EXPECT_FALSE(app.find<QLabel>("LL_Update")->isVisibleTo(&app.window()));

    // Captions and hints come from the text table.
    struct Text {
        const char* button;
        int caption; // -1: a picture button
        int hint;
    };
    const Text texts[] = {{"Btn_Info", -1, 12},           {"Btn_Opz", -1, 13},
                          {"Btn_Close", -1, 14},          {"Btn_New", 15, 22},
                          {"Btn_Open", 16, 23},           {"Btn_Prm_Gen", 20, 24},
                          {"Btn_LoRaWAN_Access", 21, 25}, {"Btn_CreateBin", 17, 26}};
    for (const Text& text : texts) {
        const QPushButton* button = app.find<QPushButton>(text.button);
        // Each button's hint comes from the table; a picture button must carry an icon instead of
        // a caption.
        EXPECT_EQ(button->toolTip(), app.texts()[text.hint]) << text.button;
        if (text.caption >= 0) {
            EXPECT_EQ(button->text(), app.texts()[text.caption]) << text.button;
        } else {
            EXPECT_FALSE(button->icon().isNull()) << text.button;
        }
    }
}

TEST_F(MainWindowTest, TheTimerRunsOnlyWhenInternetAndUpdateCheckAreBothOn) {
    struct Case {
        const char* internet;
        const char* update;
        bool armed;
    };
    // The case "1" with "true" shows that only the exact value 1 turns an option on.
    for (const Case& c : {Case{"1", "1", true}, Case{"0", "1", false}, Case{"1", "0", false},
                          Case{"1", "true", false}}) {
        // Each round writes the file before start(), and the fresh app reads it.
        dir.write("Vaduvizu.xml", settingsXml("", c.internet, c.update));
        StartedApp& app = start();
        EXPECT_EQ(app.find<QTimer>("Timer_Update")->isActive(), c.armed)
            << c.internet << " " << c.update;
        EXPECT_EQ(app.find<QTimer>("Timer_Update")->interval(), 60000);
    }
}

TEST_F(MainWindowTest, ARememberedLanguageWithoutItsFileFallsBackToEnglishAndIsWrittenSo) {
    // The remembered language has no .lng file in LANGUAGE, so the app falls back to English and
    // loads English.lng.
    dir.write("Vaduvizu.xml", "<Conf_Settings><lastlang><language>Klingon</language></lastlang>"
                              "</Conf_Settings>");
    dir.write("LANGUAGE/English.lng", "STR15 = Start a configuration\n");
    StartedApp& app = start();
    EXPECT_EQ(app.state().currentLanguage, "English");
    // STR15 from English.lng becoming the New button's caption proves that the English file was
    // actually read.
    EXPECT_EQ(app.find<QPushButton>("Btn_New")->text(), "Start a configuration");
    app.window().close();
    EXPECT_EQ(readWritten(settingsPath()).values["lastlang/language"], "English");
}

class StepWithoutProjectTest : public MainWindowTest,
                               public testing::WithParamInterface<const char*> {};

TEST_P(StepWithoutProjectTest, IsRefusedWithMessage18AndOpensNothing) {
    StartedApp& app = start();
    app.window().show();
    QString opened;
    // The recorder is armed, but the step is refused, so no dialog should appear and opened stays
    // empty.
    onNextModalDialog(&opened, [](QDialog&) {});
    click(GetParam());
    // Lets any queued dialog show, so a dialog opened by mistake would be caught.
    QApplication::processEvents();

    EXPECT_EQ(opened, "");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].kind, "error");
    // Without a project, steps 2 to 4 report text 18 in an error box.
    EXPECT_EQ(app.boxes.shown[0].text, app.texts()[18]);
}

INSTANTIATE_TEST_SUITE_P(Steps2To4, StepWithoutProjectTest,
                         testing::Values("Btn_Prm_Gen", "Btn_LoRaWAN_Access", "Btn_CreateBin"));

// With a project active, each button reaches its window; without one, only Step 1, the
// information, options and close buttons work.
TEST_F(MainWindowTest, EachButtonOpensItsWindow) {
    // The project needs its folder under PROJECTS; its bin subfolder is made as well.
    QDir().mkpath(dir.file("PROJECTS/Plant/bin"));
    // With a payload size set, the rules editor opens without its warning.
    dir.write("PROJECTS/Plant/ParGen.xml",
              "<Par_Gen><LoRa_Payload_Size>51</LoRa_Payload_Size></Par_Gen>");
    const QByteArray settings = settingsXml("Plant", "0", "0");
    dir.write("Vaduvizu.xml", settings);
    StartedApp& app = start();
    ASSERT_TRUE(app.state().hasActiveProject());
    app.window().show();

    struct Case {
        const char* button;
        const char* dialog;
    };
    const Case cases[] = {{"Btn_New", "TFNew_Project"}, {"Btn_Open", "TFOpenConf"},
                          {"Btn_Info", "TFAbout"},      {"Btn_Opz", "TFSoftOptions"},
                          {"Btn_Prm_Gen", "TFParGen"},  {"Btn_LoRaWAN_Access", "TFLoRa_Set_Access"},
                          {"Btn_CreateBin", "TFBoot"}};
    for (const Case& c : cases) {
        QString opened;
        // Each dialog is rejected at once, so no button may leave a change behind.
        onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
        click(c.button);
        EXPECT_EQ(opened, c.dialog) << c.button;
    }
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_EQ(app.state().activeProjectName, "Plant") << "cancelled dialogs change nothing";
    // The file must stay byte-for-byte equal: a cancelled options dialog must not rewrite it.
    EXPECT_EQ(TempDir::read(settingsPath()), settings) << "cancelled options write nothing";
}

// The registration window has no button of its own: it opens from Step 2's context menu and
// from Ctrl+R, and without an open configuration says so as the step buttons do.
TEST_F(MainWindowTest, RegisterDeviceOpensFromStep2sContextMenuAndCtrlR) {
    QDir().mkpath(dir.file("PROJECTS/Plant"));
    dir.write("Vaduvizu.xml", settingsXml("Plant", "0", "0"));
    StartedApp& app = start();
    app.window().show();
    // Waits until the window is exposed, so the key click reaches its shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));

    QString opened;
    onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(&app.window(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(opened, "TFRegistration") << "Ctrl+R";

    auto* step2 = app.find<QPushButton>("Btn_Prm_Gen");
    // Emitting the signal opens the menu without a real right click.
    emit step2->customContextMenuRequested(QPoint(5, 5));
    auto* menu = app.window().findChild<QMenu*>("M_Step_2");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), app.texts()[20]);
    // The first action repeats Step 2's caption (text 20); the second carries text 2908.
    EXPECT_EQ(menu->actions()[1]->text(), app.texts()[2908]);
    opened.clear();
    onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
    menu->actions()[1]->trigger();
    EXPECT_EQ(opened, "TFRegistration") << "context menu";
    menu->close();
    EXPECT_TRUE(app.boxes.shown.empty());

    // Clearing both the name and the folder ends the active project without a restart.
    app.state().activeProjectName.clear();
    app.state().activeProjectFolder.clear();
    // Triggering the A_Register action directly without a project must show text 18.
    app.window().findChild<QAction*>("A_Register")->trigger();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, app.texts()[18]);
}

// The plant window has no button of its own either: it opens from Step 4's context menu and
// from Ctrl+Shift+U, with or without an open configuration (it only suggests it as template).
TEST_F(MainWindowTest, CommissionPlantOpensFromStep4sContextMenuAndCtrlShiftU) {
    StartedApp& app = start();
    app.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));

    QString opened;
    onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
    QTest::keyClick(&app.window(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, "TFFleet") << "Ctrl+Shift+U";

    auto* step4 = app.find<QPushButton>("Btn_CreateBin");
    emit step4->customContextMenuRequested(QPoint(5, 5));
    auto* menu = app.window().findChild<QMenu*>("M_Step_4");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), app.texts()[17]);
    // The first action repeats Step 4's caption (text 17); the second carries text 1106.
    EXPECT_EQ(menu->actions()[1]->text(), app.texts()[1106]);
    opened.clear();
    onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
    menu->actions()[1]->trigger();
    EXPECT_EQ(opened, "TFFleet") << "context menu";
    menu->close();
    EXPECT_TRUE(app.boxes.shown.empty());

    // Step 4's button itself still runs the update command.
    click("Btn_CreateBin");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // Without a project, the update command is refused like the other steps.
    EXPECT_EQ(app.boxes.shown[0].text, app.texts()[18]);
}

TEST_F(MainWindowTest, ClosingByAnyMeansWritesTheSettings) {
    // Both the window's close box and the Close button must write the settings, each from a fresh
    // app.
    for (const bool closeBox : {true, false}) {
        // The file is removed first, so any value found can only come from this round's close.
        QFile::remove(settingsPath());
        StartedApp& app = start();
        // A change made after start shows that close writes the state as it stands, not as it was
        // read.
        app.state().deviceIpAddress = QStringLiteral("10.1.2.3");
        app.window().show();
        if (closeBox)
            app.window().close();
        else
            click("Btn_Close");
        EXPECT_FALSE(app.window().isVisible());
        EXPECT_EQ(readWritten(settingsPath()).values["lastipadd/ipaddress"], "10.1.2.3")
            << (closeBox ? "close box" : "Btn_Close");
    }
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
    StartedApp& app = start();
    // Made after start, so reading at start is unaffected and only the write at close fails.
    QDir().mkpath(settingsPath()); // a folder where the file should go: writing it fails
    app.window().show();
    EXPECT_TRUE(app.window().close());
    EXPECT_FALSE(app.window().isVisible());
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].kind, "error");
    // The error message must name the file.
    EXPECT_THAT(app.boxes.shown[0].text.toStdString(), testing::HasSubstr("Vaduvizu.xml"));
}

TEST_F(MainWindowTest, OptionsOkWritesTheSettingsAndArmsTheTimerCancelWritesNothing) {
    StartedApp& app = start();
    app.window().show();
    QString opened;
    onNextModalDialog(&opened, [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_Cancel"), Qt::LeftButton);
    });
    click("Btn_Opz");
    EXPECT_EQ(opened, "TFSoftOptions");
    // Cancel leaves no settings file, since none existed before.
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));

    // The dialog shows the options as they stand and stores them on OK.
    app.state().enableInternet = app.state().enableUpdate = true;
    onNextModalDialog(&opened, [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    click("Btn_Opz");
    EXPECT_EQ(readWritten(settingsPath()).values["lastinternet/enable_update"], "1");
    EXPECT_TRUE(app.find<QTimer>("Timer_Update")->isActive());
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MainWindowTest, OptionsOkWithAnUnwritableSettingsFileReportsItAndKeepsTheOptions) {
    StartedApp& app = start();
    app.window().show();
    // A folder at the settings path makes the write on OK fail.
    QDir().mkpath(settingsPath());
    app.state().enableInternet = app.state().enableUpdate = true;
    QString opened;
    onNextModalDialog(&opened, [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    click("Btn_Opz");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].kind, "error");
    // The options stay in effect though unsaved: the timer runs.
    EXPECT_TRUE(app.find<QTimer>("Timer_Update")->isActive());
    EXPECT_TRUE(app.window().isVisible()) << "the application goes on";
}

TEST_F(MainWindowTest, ARememberedProjectWhoseFolderIsGoneComesBackWhenTheFolderDoes) {
    dir.write("Vaduvizu.xml", settingsXml("Gone", "0", "0"));
    {
        StartedApp& app = start();
        EXPECT_FALSE(app.state().hasActiveProject());
        EXPECT_EQ(labelText("L_Name_Conf"), app.texts()[9]);
        EXPECT_EQ(labelText("L_Name_Conf_L2"), app.texts()[10]);
        // Step 2 is refused because the remembered project did not resolve.
        click("Btn_Prm_Gen");
        EXPECT_EQ(app.boxes.texts(), QStringList{app.texts()[18]});
        app.window().close();
        // The unresolved name is still written back, so the next start can try it again.
        EXPECT_EQ(readWritten(settingsPath()).values["lastproj/projectname"], "Gone");
    }
    QDir().mkpath(dir.file("PROJECTS/Gone/bin"));
    StartedApp& app = start();
    EXPECT_TRUE(app.state().hasActiveProject());
    // With the project active, text 11 and the project name replace texts 9 and 10.
    EXPECT_EQ(labelText("L_Name_Conf"), app.texts()[11]);
    EXPECT_EQ(labelText("L_Name_Conf_L2"), "Gone");
    // The project files are derived from the project folder, e.g. the parameter file ParGen.xml
    // inside it.
    EXPECT_EQ(app.window().projectFiles().parameterFile, dir.file("PROJECTS/Gone/ParGen.xml"));
}

// A language file replaces the texts; Change_Language carries them into every window, and the
// active-configuration labels follow their rule in the new language.
TEST_F(MainWindowTest, ALanguageSwitchRetranslatesEveryWindow) {
    dir.write("LANGUAGE/Deutsch.lng", "STR9 = Keine Konfiguration\nSTR10 = Schritt 1 benutzen\n"
                                      "STR11 = Geoeffnet :\nSTR15 = Neu\nSTR13 = Optionen\n"
                                      "STR100 = Neue Konfiguration\nSTR200 = Oeffnen\n"
                                      "STR300 = Einstellungen\n");
    for (const bool withProject : {false, true}) {
        if (withProject) {
            QDir().mkpath(dir.file("PROJECTS/Anlage/bin"));
            dir.write("Vaduvizu.xml", settingsXml("Anlage", "0", "0"));
        }
        StartedApp& app = start();
        app.state().currentLanguage = QStringLiteral("Deutsch");
        // The language is switched by hand: set its name, reload the table from its file, then
        // tell every window through the context.
        Load_Texts(app.app->texts, app.state());
        app.app->context.changeLanguage();

        // The labels keep their rule in the new language: texts 9 and 10 without a project, and
        // text 11 and the name with one.
        EXPECT_EQ(labelText("L_Name_Conf"), withProject ? "Geoeffnet :" : "Keine Konfiguration");
        EXPECT_EQ(labelText("L_Name_Conf_L2"), withProject ? "Anlage" : "Schritt 1 benutzen");
        EXPECT_EQ(app.find<QPushButton>("Btn_New")->text(), "Neu");
        EXPECT_EQ(app.find<QPushButton>("Btn_Opz")->toolTip(), "Optionen");
        EXPECT_EQ(app.find<QDialog>("TFNew_Project")->windowTitle(), "Neue Konfiguration");
        EXPECT_EQ(app.find<QDialog>("TFOpenConf")->windowTitle(), "Oeffnen");
        EXPECT_EQ(app.find<QDialog>("TFSoftOptions")->windowTitle(), "Einstellungen");
    }
}

// The dialogs that are opened later build their controls when first needed, a language switch
// included: they then look as if built at start-up and translated since, down to the caption of
// the Modbus panel, which stays in the language of the start.
TEST_F(MainWindowTest, DialogsBuiltAtALanguageSwitchLookAsIfBuiltAtStartUp) {
    dir.write("LANGUAGE/Deutsch.lng", "STR400 = Kommunikation\nSTR406 = LoRa-Funk\n"
                                      "STR709 = Modbus-Slave\nSTR1200 = LoRaWAN-Zugriff\n");
    StartedApp& app = start();
    // The caption is taken in the starting language and must read the same after the switch.
    const QString modbusCaption = QStringLiteral("2. ") + app.texts()[709];
    app.state().currentLanguage = QStringLiteral("Deutsch");
    Load_Texts(app.app->texts, app.state());
    app.app->context.changeLanguage();

    EXPECT_EQ(app.find<QDialog>("TFParGen")->windowTitle(), "Kommunikation");
    EXPECT_EQ(app.find<QDialog>("TFLoRa_Set_Access")->windowTitle(), "LoRaWAN-Zugriff");
    // The LoRa panel's caption, by contrast, follows the switch (STR406).
    EXPECT_EQ(app.control<CollapsiblePanel>("TFParGen", "CP_LoRa")->caption(), "LoRa-Funk");
    EXPECT_EQ(app.control<CollapsiblePanel>("TFParGen", "CP_Modbus_TCP_Slave")->caption(),
              modbusCaption);
}

// Texts of files and users (a project folder's name, a language file's texts) are shown as
// they are, never as markup: every label of every window shows plain text, except the
// download link, which escapes the text it shows.
TEST_F(MainWindowTest, LabelsShowProjectNamesAndLanguageTextsAsPlainText) {
    // A folder name containing markup checks that labels show the tags literally.
    const QString name = QStringLiteral("<b>Bold<br>Two");
    QDir().mkpath(dir.file("PROJECTS/" + name + "/bin"));
    dir.write("LANGUAGE/Deutsch.lng", "STR11 = <i>Geoeffnet</i> :\nSTR101 = <b>Name</b>\n");
    // Escaped so that the XML settings file holds the name as text.
    dir.write("Vaduvizu.xml", settingsXml(name.toHtmlEscaped(), "0", "0"));
    StartedApp& app = start();
    app.state().currentLanguage = QStringLiteral("Deutsch");
    Load_Texts(app.app->texts, app.state());
    app.app->context.changeLanguage();

    EXPECT_EQ(labelText("L_Name_Conf"), "<i>Geoeffnet</i> :");
    EXPECT_EQ(labelText("L_Name_Conf_L2"), name);
    int labels = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        // LL_Update is the one label left out of the check, since it shows a link.
        if (!label || label->objectName() == QLatin1String("LL_Update"))
            continue;
        ++labels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << " in "
            << label->window()->metaObject()->className() << ": " << label->text().toStdString();
    }
    // The count catches a search that finds almost no labels.
    EXPECT_GT(labels, 20);
}

// Picking a language in the options dialog re-translates every window at once; the current
// language (and so the settings file) changes only with OK.
TEST_F(MainWindowTest, ALanguagePickedInTheOptionsTakesEffectAtOnceAndIsKeptOnlyOnOk) {
    dir.write("LANGUAGE/Deutsch.lng", "STR15 = Neu\nSTR100 = Neue Konfiguration\n");
    dir.write("LANGUAGE/English.lng", "STR15 = New Configuration\n");
    StartedApp& app = start();
    app.window().show();
    // Clicks the first language slot label (L_L…) that shows Deutsch; if none is found, the
    // failure is recorded without stopping the test.
    auto pickDeutsch = [](QDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->objectName().startsWith("L_L") && label->text() == "Deutsch") {
                QTest::mouseClick(label, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no language slot shows Deutsch";
    };

    // Cancel first, then OK, on the same app, so after Cancel the settings file must still lack a
    // language.
    for (const char* leaveWith : {"Btn_Cancel", "Btn_OK"}) {
        QString opened;
        QString languageWhileOpen;
        onNextModalDialog(&opened, [&](QDialog& dialog) {
            pickDeutsch(dialog);
            // Read while the dialog is still open: picking a language changes the texts but not
            // currentLanguage.
            languageWhileOpen = app.state().currentLanguage;
            QTest::mouseClick(dialog.findChild<QPushButton*>(leaveWith), Qt::LeftButton);
        });
        click("Btn_Opz");

        EXPECT_EQ(languageWhileOpen, "English") << leaveWith;
        // After Cancel as after OK, the New button is expected to show the German caption.
        EXPECT_EQ(app.find<QPushButton>("Btn_New")->text(), "Neu") << leaveWith;
        EXPECT_EQ(app.find<QDialog>("TFNew_Project")->windowTitle(), "Neue Konfiguration");
        const bool ok = std::string(leaveWith) == "Btn_OK";
        EXPECT_EQ(app.state().currentLanguage, ok ? "Deutsch" : "English");
        // The empty expectation after Cancel also holds when no file exists, since readWritten
        // then returns no values.
        EXPECT_EQ(readWritten(settingsPath()).values["lastlang/language"], ok ? "Deutsch" : "")
            << "written on OK only";
    }
    // Two boxes are expected across both rounds, and the first is a confirmation.
    ASSERT_EQ(app.boxes.shown.size(), 2u);
    EXPECT_EQ(app.boxes.shown[0].kind, "confirm");
}

TEST_F(MainWindowTest, TheVersionCheckShowsOrHidesTheDownloadLinkAndRearmsForTwoHours) {
    dir.write("Vaduvizu.xml", settingsXml("", "1", "1"));
    StartedApp& app = start();
    app.window().show();
    auto* timer = app.find<QTimer>("Timer_Update");
    auto* link = app.find<QLabel>("LL_Update");

    // The fake client answers with a newer version; calling the slot directly avoids waiting for
    // the timer.
    app.http.answerWith("VER. 1.003");
    app.window().Timer_UpdateTimer();
    EXPECT_EQ(app.http.requested.size(), 1);
    EXPECT_TRUE(link->isVisible());
    EXPECT_THAT(link->text().toStdString(), testing::HasSubstr(downloadPageUrl().toStdString()));
    EXPECT_TRUE(timer->isActive());
    // After a check the timer is rearmed at 7200000 ms, that is two hours.
    EXPECT_EQ(timer->interval(), 7200000);

    // Activating the link opens the download page through the URL opener.
    emit link->linkActivated(downloadPageUrl());
    EXPECT_EQ(app.urls.opened, QStringList{downloadPageUrl()});

    app.http.answerWith("VER. 1.002");
    app.window().Timer_UpdateTimer();
    // The installed version as the answer hides the link again, while the timer keeps running.
    EXPECT_FALSE(link->isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MainWindowTest, TheMakerLinkOpensTheHomePage) {
    StartedApp& app = start();
    app.window().show();
    // One click on the maker label opens the home page once.
    QTest::mouseClick(app.find<QLabel>("L_Maker_Link"), Qt::LeftButton);
    EXPECT_EQ(app.urls.opened, QStringList{homePageUrl()});
}

} // namespace
} // namespace vaduvizu::test
