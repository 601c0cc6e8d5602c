/*
 * Drives the update dialog TFBoot of an application started in a temporary folder, and checks what
 * it shows, how it splits and takes a device address, and what pressing Update does. The fixture
 * writes a settings file with the device address, creates the Plant project tree and starts the
 * app, and the tests then script the app's echo client, type into the four address fields and
 * press buttons. A check that gets its answers stores the address and choices, writes
 * Ethernet_Update.xml and runs the installed updater, and that job is compared byte for byte with
 * the one the command-line tool writes. Failed checks come from a table and must leave state, job
 * file and updater untouched. The loopback suite hands the app a real LinuxEchoClient and prints
 * timings instead of asserting them.
 */
#include "platform/EchoClient.h"
#include "support/CliRun.h"
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "support/TestPrograms.h"
#include "update/TFBoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <iostream>

namespace vaduvizu::test {
namespace {

// Settings file template in which %1 receives the device address, HTML-escaped by the fixture so
// that markup characters in it cannot break the XML.
constexpr char Settings[] = "<Conf_Settings><lastproj><projectname>Plant</projectname></lastproj>"
                            "<lastipadd><ipaddress>%1</ipaddress></lastipadd></Conf_Settings>";

// The application on a project "Plant" with the device address given in its settings file,
// and the update dialog ready to be shown as the update command shows it.
class UpdateDialogTest : public testing::Test {
protected:
    // The default address is the one the failed-check tests expect to find unchanged in state
    // afterwards. realEcho is passed to StartedApp as given, and only the loopback suite sets it.
    explicit UpdateDialogTest(const QString& deviceAddress = QStringLiteral("192.168.2.205"),
                              EchoClient* realEcho = nullptr) {
        // Builds the project folder tree inside the temporary folder before the settings file and
        // the app, so the project named in the settings exists on disk when StartedApp is built.
        QDir().mkpath(dir.file(QStringLiteral("PROJECTS/Plant/bin")));
        dir.write(QStringLiteral("Vaduvizu.xml"),
                  QString::fromLatin1(Settings).arg(deviceAddress.toHtmlEscaped()).toUtf8());
        app = std::make_unique<StartedApp>(dir.path(), realEcho);
        EXPECT_TRUE(app->state().hasActiveProject());
        // The dialog is looked up once by its object name, and every helper below finds its
        // controls under the same name TFBoot.
        boot = app->find<TFBoot>("TFBoot");
    }

    void show() { boot->show(); }
    QLineEdit* field(int i) {
        // i picks E_IP1 to E_IP4 in address order and must be 0 to 3.
        return app->control<QLineEdit>("TFBoot", std::array{"E_IP1", "E_IP2", "E_IP3", "E_IP4"}[i]);
    }
    QStringList fields() {
        // Reads the four fields in order, so a test can compare them with a list such as {"192",
        // "168", "2", "205"}.
        return {field(0)->text(), field(1)->text(), field(2)->text(), field(3)->text()};
    }
    void type(const QStringList& parts) {
        // Uses setText and no key events, so the dot handling of the fields is not involved. parts
        // must hold at least four entries.
        for (int i = 0; i < 4; ++i)
            field(i)->setText(parts[i]);
    }
    QComboBox* options() { return app->control<QComboBox>("TFBoot", "CB_Update_Options"); }
    QCheckBox* readBack() {
        return app->control<QCheckBox>("TFBoot", "CB_Update_Option_Read_Back");
    }
    void press(const char* button) {
        // Sends a real mouse click, so a button that is disabled or whose click is ignored has no
        // effect, just as for a user.
        QTest::mouseClick(app->control<QPushButton>("TFBoot", button), Qt::LeftButton);
    }
    // The stand-in of the external update program: it notes that it ran.
    void installUpdater() { writeScript(dir, QStringLiteral("Ethernet_Update"), NotesItsStart); }
    // ran.txt in the temporary folder is the note the installed updater is expected to leave, and
    // its presence is the only sign used here that it ran.
    bool updaterRan() { return QFileInfo::exists(dir.file(QStringLiteral("ran.txt"))); }
    // The job file lies in the temporary folder, which is the application folder handed to
    // StartedApp.
    QString jobFile() { return dir.file(QStringLiteral("Ethernet_Update.xml")); }

    // Declared before app, so it is constructed first and destroyed last, and the app's files stay
    // in place for its whole life.
    TempDir dir;
    std::unique_ptr<StartedApp> app;
    // Non-owning pointer into the app, valid only while app lives.
    TFBoot* boot = nullptr;
};

TEST_F(UpdateDialogTest, ShowsItsTextsAndTheRememberedChoices) {
    // The state is set before show, and the combo index and check box below show these values, so
    // showing the dialog reads the remembered choices.
    app->state().updateOption = 2;
    app->state().readBack = false;
    show();

    EXPECT_EQ(boot->windowTitle(), "Update Device by Ethernet (UDP)");
    // The expected height is given as a sum of four parts, 230 in all.
    EXPECT_EQ(boot->size(), QSize(449, 69 + 49 + 72 + 40));
    EXPECT_EQ(app->control<QLabel>("TFBoot", "L_SW_Code")->text(), "VUD3O58");
    EXPECT_EQ(app->control<QLabel>("TFBoot", "L_SW_Desc")->text(),
              "Update Device Using the Ethernet Port");
    EXPECT_EQ(app->control<QLabel>("TFBoot", "L_IP_Address")->text(),
              "Insert the IP Address of Device");
    EXPECT_EQ(field(3)->toolTip(), "Insert fourth byte of IP Address");
    EXPECT_EQ(app->control<QLabel>("TFBoot", "L_Update_Option")->text(), "Select Update Options");
    ASSERT_EQ(options()->count(), 3);
    EXPECT_FALSE(options()->isEditable());
    EXPECT_EQ(options()->itemText(0), "Firmware + Configuration");
    EXPECT_EQ(options()->itemText(1), "Firmware");
    EXPECT_EQ(options()->itemText(2), "Configuration");
    EXPECT_EQ(options()->currentIndex(), 2);
    EXPECT_EQ(readBack()->text(), "Read Back");
    EXPECT_FALSE(readBack()->isChecked());
    EXPECT_EQ(app->control<QPushButton>("TFBoot", "Btn_Cancel")->text(), "Cancel");
    EXPECT_EQ(app->control<QPushButton>("TFBoot", "Btn_Update")->text(), "Execute Update Firmware");
    EXPECT_EQ(app->control<QPushButton>("TFBoot", "Btn_Update")->toolTip(),
              "Start the update of Device");
    // Showing the dialog puts the focus on the first address field.
    EXPECT_EQ(boot->focusWidget(), field(0));
}

TEST_F(UpdateDialogTest, SplitsTheDeviceAddressIntoTheFieldsOrLeavesThemAlone) {
    const struct {
        const char* address;
        QStringList fields;
    } cases[] = {
        {"192.168.2.205", {"192", "168", "2", "205"}},
        {" 10 . 0 .0. 7 ", {"10", "0", "0", "7"}},
        {"", {"10", "0", "0", "7"}},
        {"10.0.7", {"10", "0", "0", "7"}},
        {"10.0.0.256", {"10", "0", "0", "7"}},
        {"10.0.0.x", {"10", "0", "0", "7"}},
    };
    // Order matters: each invalid address (empty, three parts, 256, a letter) leaves the fields
    // unchanged, so those cases expect 10, 0, 0, 7 from the case before them. The second case
    // shows that spaces around the parts are dropped.
    for (const auto& c : cases) {
        app->state().deviceIpAddress = QString::fromLatin1(c.address);
        show();
        EXPECT_EQ(fields(), c.fields) << c.address;
        // Hides the dialog so that the next case's show starts again from a hidden dialog.
        boot->reject();
    }
}

// A typed dot is not inserted and moves the focus to the next field, while any other character, a
// letter included, is kept. In the last field there is no next field, so "5.6" becomes "56" and
// the focus stays.
TEST_F(UpdateDialogTest, ADotMovesToTheNextFieldWithoutEnteringIt) {
    show();
    type({"", "", "", ""});
    QTest::keyClicks(field(0), QStringLiteral("19."));
    EXPECT_EQ(field(0)->text(), "19");
    EXPECT_EQ(boot->focusWidget(), field(1));
    // keyClicks sends keys to the given widget whatever has the focus, so field 2 is typed into
    // while field 1 holds it.
    QTest::keyClicks(field(2), QStringLiteral("a."));
    EXPECT_EQ(field(2)->text(), "a") << "the fields take any other character";
    EXPECT_EQ(boot->focusWidget(), field(3));
    QTest::keyClicks(field(3), QStringLiteral("5.6"));
    EXPECT_EQ(field(3)->text(), "56");
    EXPECT_EQ(boot->focusWidget(), field(3));
}

TEST_F(UpdateDialogTest, ADeviceThatAnswersGetsTheJobAndTheUpdater) {
    installUpdater();
    // With only a reply in the script, both requests of the check count as answered, as the hosts
    // check below shows.
    app->echo.script = {FakeEchoClient::reply()};
    show();
    type({"127", "0", "0", "001"});
    options()->setCurrentIndex(2);
    readBack()->setChecked(false);

    press("Btn_Update");

    EXPECT_TRUE(app->boxes.shown.empty()) << app->boxes.texts().join('|').toStdString();
    // The address goes out exactly as typed, leading zeros included, and the check ends after two
    // answered requests.
    EXPECT_EQ(app->echo.hosts, QStringList({"127.0.0.001", "127.0.0.001"})) << "two answers end it";
    EXPECT_EQ(boot->ping_res(), 1);
    EXPECT_EQ(app->state().deviceIpAddress, "127.0.0.001");
    EXPECT_EQ(app->state().updateOption, 2);
    EXPECT_FALSE(app->state().readBack);
    EXPECT_TRUE(updaterRan());
    EXPECT_TRUE(boot->isVisible()) << "the dialog stays open";

    // The job is the one the command-line tool writes for the same inputs.
    const QByteArray written = TempDir::read(jobFile());
    ASSERT_FALSE(written.isEmpty());
    // The tool writes the same job path under the same application folder, so equal bytes show
    // that the dialog's job matches the tool's job for these inputs.
    const CliResult cli =
        runCli({"job", "--app-folder", dir.path(), "--project", app->state().activeProjectFolder,
                "--ip", "127.0.0.001", "--option", "2", "--read-back", "0"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(TempDir::read(jobFile()), written);

    // Shown again, the dialog offers what this update used.
    boot->reject();
    // The fields and combo are changed while the dialog is hidden. show must reload them from
    // state, which now holds this update's address and choices.
    type({"0", "0", "0", "0"});
    options()->setCurrentIndex(0);
    show();
    EXPECT_EQ(fields(), QStringList({"127", "0", "0", "001"}));
    EXPECT_EQ(options()->currentIndex(), 2);
    EXPECT_FALSE(readBack()->isChecked());
}

// The project's device key goes into the job as the command-line tool puts it there.
TEST_F(UpdateDialogTest, TheProjectsDeviceKeyGoesIntoTheJob) {
    installUpdater();
    app->echo.script = {FakeEchoClient::reply()};
    const QString project = app->state().activeProjectFolder;
    // The tool stores the key under the project folder, so the folder must exist before the tool
    // runs.
    QDir().mkpath(project);
    ASSERT_EQ(runCli({"device-key", project, "--identity", "plant-7", "--key", "C0FFEE"}).exitCode,
              0);
    show();
    type({"127", "0", "0", "1"});
    press("Btn_Update");

    EXPECT_TRUE(app->boxes.shown.empty()) << app->boxes.texts().join('|').toStdString();
    const QByteArray written = TempDir::read(jobFile());
    EXPECT_TRUE(written.contains("<DTLS_PSK_Identity>plant-7</DTLS_PSK_Identity>"));
    EXPECT_TRUE(written.contains("<DTLS_PSK_Key>C0FFEE</DTLS_PSK_Key>"));
    // Option 0 and read back 1 are what the untouched dialog used, since this test chooses
    // neither.
    const CliResult cli = runCli({"job", "--app-folder", dir.path(), "--project", project, "--ip",
                                  "127.0.0.1", "--option", "0", "--read-back", "1"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(TempDir::read(jobFile()), written);
}

// What the dialog shows when the check fails; nothing is stored, written or started.
struct FailedCheck {
    // Becomes the name suffix of the test instance.
    const char* name;
    // Answers given to the echo client for its requests, in order.
    std::vector<FakeEchoClient::Answer> script;
    // Error set on the echo client; nullopt means the client does not fail.
    std::optional<EchoError> failure;
    QStringList address;
    // Expected box kind: warning when the device does not answer enough, error for a bad address
    // or an echo failure.
    const char* kind;
    const char* message; // the box starts with it
    const char* reason;  // and holds it after a blank line; nullptr: nothing more
};

// Three ways to fail: a reply then silence never reaches two answers, a letter in an octet rejects
// the address before any answer counts, and an echo error adds its reason after a blank line.
const FailedCheck FailedChecks[] = {
    {"AnswersOnceThenFallsSilent",
     {FakeEchoClient::reply(), FakeEchoClient::silence()},
     std::nullopt,
     {"10", "0", "0", "9"},
     "warning",
     "Device Not Found!",
     nullptr},
    {"LettersInTheAddress",
     {FakeEchoClient::reply()},
     std::nullopt,
     {"10", "0", "x", "9"},
     "error",
     "Error!!! Check the Ip Address",
     nullptr},
    {"NoEchoSocket",
     {},
     EchoError(EchoError::Kind::System, QStringLiteral("Ping sockets are not allowed.")),
     {"10", "0", "0", "9"},
     "error",
     "Error!!! Check the Ip Address",
     "Ping sockets are not allowed."},
};

class UpdateDialogFailedCheck : public UpdateDialogTest,
                                public testing::WithParamInterface<FailedCheck> {};

TEST_P(UpdateDialogFailedCheck, ReportsAndKeepsEverything) {
    const FailedCheck& c = GetParam();
    installUpdater();
    // Copies the case's answers into the app's script, because c is const and shared by all
    // instances.
    app->echo.script.assign(c.script.begin(), c.script.end());
    app->echo.failure = c.failure;
    show();
    type(c.address);
    // Index 1 differs from the default 0, so finding updateOption still 0 afterwards shows that
    // the choice was not stored.
    options()->setCurrentIndex(1);
    const qint64 start = app->clock.now;

    press("Btn_Update");

    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].kind, c.kind);
    const QString expected =
        c.reason ? QLatin1String(c.message) + QStringLiteral("\n\n") + QLatin1String(c.reason)
                 : QLatin1String(c.message);
    EXPECT_EQ(app->boxes.shown[0].text, expected);
    // The fixture's default address remains, so the typed address was not stored.
    EXPECT_EQ(app->state().deviceIpAddress, "192.168.2.205");
    EXPECT_EQ(app->state().updateOption, 0);
    EXPECT_FALSE(QFileInfo::exists(jobFile()));
    EXPECT_FALSE(updaterRan());
    EXPECT_TRUE(boot->isVisible());
    if (QLatin1String(c.kind) == QLatin1String("warning")) {
        // Only the device that falls silent uses up the whole time budget, more than 5000 ms on
        // the app's clock.
        EXPECT_GT(app->clock.now - start, 5000) << "the whole time budget on the fake clock";
    }
}

// Names each instance after its case, for example
// Checks/UpdateDialogFailedCheck.ReportsAndKeepsEverything/NoEchoSocket. gtest accepts only
// letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Checks, UpdateDialogFailedCheck, testing::ValuesIn(FailedChecks),
                         [](const testing::TestParamInfo<FailedCheck>& test) {
                             return std::string(test.param.name);
                         });

// No updater is installed here, so starting it fails. The address, option and job file are kept
// all the same, and the error box names the updater path.
TEST_F(UpdateDialogTest, AFailedStartStillKeepsTheAddressChoicesAndJob) {
    app->echo.script = {FakeEchoClient::reply()};
    show();
    type({"10", "1", "2", "3"});
    options()->setCurrentIndex(1);

    press("Btn_Update");

    EXPECT_EQ(app->state().deviceIpAddress, "10.1.2.3");
    EXPECT_EQ(app->state().updateOption, 1);
    EXPECT_TRUE(QFileInfo::exists(jobFile()));
    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].kind, "error");
    EXPECT_TRUE(app->boxes.shown[0].text.contains(dir.file(QStringLiteral("Ethernet_Update"))))
        << app->boxes.shown[0].text.toStdString();
}

TEST_F(UpdateDialogTest, PressesDuringTheCheckAreIgnored) {
    installUpdater();
    app->echo.script = {FakeEchoClient::reply()};
    int pressed = 0;
    // duringRequest runs inside each echo request. Its first run presses Update and Cancel and
    // closes the dialog, all of which must be ignored while the check is under way.
    app->echo.duringRequest = [this, &pressed] {
        // pressed++ > 0 is false only on the first call, so the second request does not press
        // again.
        if (pressed++ > 0)
            return;
        press("Btn_Update");
        press("Btn_Cancel");
        boot->close();
    };
    show();

    press("Btn_Update");

    EXPECT_EQ(app->echo.hosts.size(), 2) << "one check of two requests, not two checks";
    EXPECT_TRUE(boot->isVisible()) << "neither Cancel nor the close box ended the dialog";
    EXPECT_TRUE(updaterRan());
    press("Btn_Cancel");
    // Once the check is over, Cancel closes the dialog again.
    EXPECT_FALSE(boot->isVisible()) << "Cancel works again after the check";
}

TEST_F(UpdateDialogTest, AJobFileThatCannotBeWrittenStopsTheUpdate) {
    installUpdater();
    // A folder at the job file's path makes the write fail, and the error names the file.
    QDir().mkpath(jobFile()); // a folder where the file belongs
    app->echo.script = {FakeEchoClient::reply()};
    show();

    press("Btn_Update");

    ASSERT_EQ(app->boxes.shown.size(), 1u);
    EXPECT_EQ(app->boxes.shown[0].kind, "error");
    EXPECT_TRUE(app->boxes.shown[0].text.contains(QLatin1String("Ethernet_Update.xml")))
        << app->boxes.shown[0].text.toStdString();
    EXPECT_FALSE(updaterRan());
}

// Step 4 of the main window on a project and a device at 127.0.0.1, pinged for real.
class UpdateOverLoopback : public UpdateDialogTest {
protected:
    UpdateOverLoopback() : UpdateDialogTest(QStringLiteral("127.0.0.1"), &echo) {}
    // Static, because the base constructor receives its address before any non-static member of
    // this class would be constructed.
    static LinuxEchoClient echo;
};
LinuxEchoClient UpdateOverLoopback::echo;

TEST_F(UpdateOverLoopback, PingsWritesTheJobAndStartsTheUpdater) {
    try {
        // A probe ping first: where no echo socket is available, the test is skipped instead of
        // failing.
        echo.ping(QStringLiteral("127.0.0.1"), 1024, 400);
    } catch (const EchoError& error) {
        GTEST_SKIP() << "no echo socket here: " << error.reason().toStdString();
    }
    installUpdater();
    // Communication parameters set, so that Step 4 asks nothing.
    dir.write(QStringLiteral("PROJECTS/Plant/ParGen.xml"),
              "<Par_Gen><LoRa_Payload_Size>51</LoRa_Payload_Size></Par_Gen>");
    app->window().show();
    QString opened;
    qint64 updateMs = -1;
    // Records the name of the next modal dialog and, while it is open, presses Update and times
    // it.
    onNextModalDialog(&opened, [this, &updateMs](QDialog&) {
        QElapsedTimer timer;
        timer.start();
        press("Btn_Update");
        updateMs = timer.elapsed();
    });

    QTest::mouseClick(app->find<QPushButton>("Btn_CreateBin"), Qt::LeftButton);

    EXPECT_EQ(opened, "TFBoot");
    EXPECT_TRUE(app->boxes.shown.empty()) << app->boxes.texts().join('|').toStdString();
    EXPECT_EQ(boot->ping_res(), 1);
    EXPECT_TRUE(QFileInfo::exists(jobFile()));
    EXPECT_TRUE(updaterRan());
    // The timings are printed only, never asserted.
    std::cout << "[ measured ] update with a device at 127.0.0.1: " << updateMs << " ms\n";

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(boot->Send_Ping());
    std::cout << "[ measured ] device check of 127.0.0.1: " << timer.nsecsElapsed() / 1000
              << " us\n";
}

} // namespace
} // namespace vaduvizu::test
