/*
 * Drives the registration window through its controls on a project copied from the OTAA export
 * test data. The fixture sets the active project and copies three project files into it. It then
 * replaces the save dialog with a lambda that records each suggested path and returns chosenPath,
 * and shows the window. Tests check the boxes' texts and placeholders, and that Export saves the
 * registration and writes the chosen file, or refuses with a message box and writes nothing.
 */
#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "image/NetworkServerExport.h"
#include "image/TFRegistration.h"
#include "parameters/RegistrationFile.h"
#include "rules/Project.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WindowSeams.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vaduvizu::test {
namespace {

class RegistrationWindowTest : public testing::Test, protected WindowSeams {
public:
    RegistrationWindowTest() {
        state.activeProjectName = QStringLiteral("Boiler");
        state.activeProjectFolder = dir.file(QStringLiteral("PROJECTS/Boiler"));
        QDir().mkpath(state.activeProjectFolder);
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml", "Registration.xml"})
            QFile::copy(QStringLiteral(VADUVIZU_TEST_DATA "/export/otaa/") + name,
                        state.activeProjectFolder + u'/' + QString::fromLatin1(name));
        // An empty chosenPath acts as a cancelled dialog. suggestions keeps every path the window
        // proposed, so a test can see whether the dialog was reached.
        window.setSavePathChooser([this](QWidget*, const QString& suggested) {
            suggestions << suggested;
            return chosenPath;
        });
        window.show();
        // Lets the events queued by show() run before a test reads the controls.
        QApplication::processEvents();
    }
    template <typename Widget> Widget* control(const char* name) {
        return namedControl<Widget>(window, name);
    }
    void clickExport() { QTest::mouseClick(control<QPushButton>("Btn_Export"), Qt::LeftButton); }

    TempDir dir;
    // Declared before window, which is built from it. Members are built in declaration order, so
    // moving this below window would pass an unbuilt context.
    AppContext context = appContext();
    TFRegistration window{context};
    QStringList suggestions;
    QString chosenPath;
};

TEST_F(RegistrationWindowTest, ShowsTheRegistrationValuesAndWhatEmptyBoxesStandFor) {
    EXPECT_EQ(control<QLineEdit>("E_DevEUI")->text(), "70B3D5499E5F2B01"); // a hex box
    EXPECT_EQ(control<QLineEdit>("E_Device_ID")->text(), "");
    // The empty Device ID box shows the lower-case DevEUI with an eui- prefix as its placeholder.
    EXPECT_EQ(control<QLineEdit>("E_Device_ID")->placeholderText(), "eui-70b3d5499e5f2b01");
    EXPECT_EQ(control<QLineEdit>("E_Name")->text(), "Boiler room; \"north\"");
    EXPECT_EQ(control<QComboBox>("CB_MAC_Version")->currentText(), "1.0.2");
    EXPECT_EQ(control<QComboBox>("CB_Regional_Parameters")->currentText(), "1.0.2-B");
    EXPECT_EQ(control<QLineEdit>("E_Frequency_Plan")->placeholderText(), "US_902_928_FSB_2");
    EXPECT_EQ(window.windowTitle(), texts[2910]);
    EXPECT_EQ(control<QComboBox>("CB_Format")->itemText(2), texts[2922]);
}

TEST_F(RegistrationWindowTest, ExportSavesTheValuesAndWritesTheChosenFileForItsOwner) {
    control<QComboBox>("CB_Format")->setCurrentIndex(2); // ChirpStack
    control<QLineEdit>("E_Device_ID")->setText("boiler-1");
    chosenPath = dir.file("boiler.json");
    clickExport();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    // The dialog is offered the project folder and a name built from the Device ID and the chosen
    // format; the chooser's return value decides where the file goes.
    EXPECT_EQ(suggestions, QStringList{state.activeProjectFolder + "/boiler-1-chirpstack.json"});

    // Reading the project back from disk shows that Export saved the typed Device ID to the
    // project.
    const Project project(state.activeProjectFolder);
    EXPECT_EQ(project.registration()[RegistrationElement::Device_ID], "boiler-1");
    const image::ExportResult expected =
        image::exportDevice(project, project.registration(), image::ExportFormat::ChirpStack);
    // The written file must match exportDevice on the saved registration byte for byte.
    EXPECT_EQ(TempDir::read(chosenPath), expected.bytes);
    EXPECT_TRUE(control<QLabel>("L_Result")->text().endsWith("boiler.json"));
#ifdef Q_OS_UNIX
    // The export is a new file of keys: its owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(chosenPath).constData(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
#endif
}

TEST_F(RegistrationWindowTest, ARefusalNamesTheFieldAndWritesNothing) {
    const QByteArray before = TempDir::read(state.activeProjectFolder + "/Registration.xml");
    control<QLineEdit>("E_DevEUI")->clear();
    chosenPath = dir.file("device.json");
    clickExport();
    EXPECT_EQ(boxes.texts(), QStringList{"Error! DevEUI is missing"});
    // The refusal comes before the save dialog, so no path was suggested, no file exists and
    // Registration.xml keeps its bytes.
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chosenPath));
    EXPECT_EQ(TempDir::read(state.activeProjectFolder + "/Registration.xml"), before);
}

TEST_F(RegistrationWindowTest, ACancelledSaveDialogWritesNoExport) {
    chosenPath.clear();
    clickExport();
    EXPECT_TRUE(boxes.shown.empty());
    // The dialog was reached once and returned an empty path; no message box and no result text
    // follow.
    EXPECT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(control<QLabel>("L_Result")->text().isEmpty());
}

} // namespace
} // namespace vaduvizu::test
