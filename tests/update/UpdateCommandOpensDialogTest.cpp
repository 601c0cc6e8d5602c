/*
 * Presses the main window's Step 4 button on a project "Plant" built in a temporary folder and
 * checks what follows. It checks whether the TFBoot dialog opens, whether bank1.bin and bank2.bin
 * are rebuilt at 2048 and 8192 bytes, and which message box appears. The dialog is caught by a
 * handler set before the click and closed at once, and box answers are queued beforehand, so
 * nothing waits for a user. The cases cover the payload check, missing or broken files, parameters
 * never set and an image that cannot be replaced.
 */
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "update/UpdateCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// The settings of a configurator whose active project is PROJECTS/Plant.
void rememberPlant(TempDir& dir) {
    // StartedApp is expected to open this last project as the active one, which each test asserts
    // before pressing the button.
    dir.write(QStringLiteral("Vaduvizu.xml"),
              "<Conf_Settings><lastproj><projectname>Plant</projectname></lastproj>"
              "</Conf_Settings>");
}

// Shows the main window and presses "Update Device UDP"; returns the name of the modal dialog
// that opened ("" when none), which is closed at once.
QString pressUpdateDevice(StartedApp& app) {
    app.window().show();
    QString opened;
    // The handler is set before the click because a modal dialog keeps the click from returning
    // until it closes. The handler stores the dialog's name in opened.
    onNextModalDialog(&opened, [](QDialog& dialog) { dialog.reject(); });
    QTest::mouseClick(app.find<QPushButton>("Btn_CreateBin"), Qt::LeftButton);
    QApplication::processEvents(); // a dialog that never opened leaves its timer behind
    return opened;
}

// Step 4 run from the main window on a project "Plant" prepared by each case.
struct UpdateCase {
    const char* name;
    const char* parameterFile; // nullptr: no ParGen.xml
    const char* rulesFile;     // nullptr: no LoRaWAN_SetAccess.xml
    bool binFolder;
    bool dialogOpens;
    const char* message; // expected in the one error box; nullptr: no box
};

// With this payload size the 49-byte rule passes the check and the 50-byte rule, one byte longer,
// fails it.
constexpr char Payload51[] = "<Par_Gen><LoRa_Payload_Size>51</LoRa_Payload_Size></Par_Gen>";
constexpr char Rule49Bytes[] =
    "<LoRaWAN_Set_Access><LoRaWAN_Uplink><Rule Enable=\"Y\" StartByte=\"0\" NumByte=\"49\"/>"
    "</LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>";
constexpr char Rule50Bytes[] =
    "<LoRaWAN_Set_Access><LoRaWAN_Uplink><Rule Enable=\"Y\" StartByte=\"0\" NumByte=\"50\"/>"
    "</LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>";

const UpdateCase Cases[] = {
    {"RuleFitsThePayload", Payload51, Rule49Bytes, true, true, nullptr},
    {"NoRulesFile", Payload51, nullptr, true, true, nullptr},
    {"RuleTooLongForThePayload", Payload51, Rule50Bytes, true, false,
     "Error in configuration, Num. Byte not conformed with Max Payload Size"},
    {"MalformedRulesFile", Payload51, "<LoRaWAN_Set_Access>", true, false, "LoRaWAN_SetAccess.xml"},
    {"MissingBinFolder", Payload51, Rule49Bytes, false, false, "bank1.bin"},
};

class UpdateDeviceWindowTest : public testing::TestWithParam<UpdateCase> {
protected:
    TempDir dir;
};

TEST_P(UpdateDeviceWindowTest, OpensTheUpdateDialogOnlyWithFreshImages) {
    const UpdateCase& c = GetParam();
    const QString project = dir.file(QStringLiteral("PROJECTS/Plant"));
    // When binFolder is false only the project folder is made, so the images have no folder to go
    // into.
    QDir().mkpath(c.binFolder ? project + QStringLiteral("/bin") : project);
    if (c.parameterFile)
        dir.write(QStringLiteral("PROJECTS/Plant/ParGen.xml"), c.parameterFile);
    if (c.rulesFile)
        dir.write(QStringLiteral("PROJECTS/Plant/LoRaWAN_SetAccess.xml"), c.rulesFile);
    rememberPlant(dir);

    StartedApp app(dir.path());
    ASSERT_TRUE(app.state().hasActiveProject());
    const QString opened = pressUpdateDevice(app);

    // A failing case must stop before the dialog and before either image exists, so no run leaves
    // half the images.
    EXPECT_EQ(opened, c.dialogOpens ? "TFBoot" : "");
    const QFileInfo bank1(project + QStringLiteral("/bin/bank1.bin"));
    const QFileInfo bank2(project + QStringLiteral("/bin/bank2.bin"));
    if (c.dialogOpens) {
        EXPECT_EQ(bank1.size(), 2048);
        EXPECT_EQ(bank2.size(), 8192);
        EXPECT_TRUE(app.boxes.shown.empty());
    } else {
        EXPECT_FALSE(bank1.exists());
        EXPECT_FALSE(bank2.exists());
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].kind, "error");
        EXPECT_TRUE(app.boxes.shown[0].text.contains(QLatin1String(c.message)))
            << app.boxes.shown[0].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Step4, UpdateDeviceWindowTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<UpdateCase>& test) {
                             return std::string(test.param.name);
                         });

// A project whose communication parameters were never set: images of the defaults (no keys)
// are built and offered to the device only after a question; No leaves the bin folder as it was.
struct NeverSetCase {
    const char* name;
    bool parameterFile;
    bool answer;
    bool asked;
    bool dialogOpens;
};

const NeverSetCase NeverSetCases[] = {
    {"Yes", false, true, true, true},
    {"No", false, false, true, false},
    {"ParameterFileAsksNothing", true, false, false, true},
};

class UpdateDeviceParametersNeverSetTest : public testing::TestWithParam<NeverSetCase> {
protected:
    TempDir dir;
};

TEST_P(UpdateDeviceParametersNeverSetTest, AsksBeforeBuildingFromTheDefaults) {
    const NeverSetCase& c = GetParam();
    const QString bin = dir.file(QStringLiteral("PROJECTS/Plant/bin"));
    // Writing the old bank1.bin also makes the bin folder. In the No case that file must survive
    // unchanged and alone.
    dir.write(QStringLiteral("PROJECTS/Plant/bin/bank1.bin"), "old parameter image");
    if (c.parameterFile)
        dir.write(QStringLiteral("PROJECTS/Plant/ParGen.xml"), Payload51);
    rememberPlant(dir);

    StartedApp app(dir.path());
    ASSERT_TRUE(app.state().hasActiveProject());
    // The queued answer is taken by the confirm box. With a parameter file no box asks, and the
    // answer goes unused.
    app.boxes.nextAnswers.push_back(c.answer);
    const QString opened = pressUpdateDevice(app);

    EXPECT_EQ(opened, c.dialogOpens ? "TFBoot" : "");
    if (c.asked) {
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].kind, "confirm");
        EXPECT_EQ(app.boxes.shown[0].text, app.texts()[TextParametersNeverSet]);
        EXPECT_TRUE(app.boxes.shown[0].text.contains(QLatin1String("never set")));
    } else {
        EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.texts().join('|').toStdString();
    }
    if (c.dialogOpens) {
        EXPECT_EQ(QFileInfo(bin + QStringLiteral("/bank1.bin")).size(), 2048);
        EXPECT_EQ(QFileInfo(bin + QStringLiteral("/bank2.bin")).size(), 8192);
    } else {
        // Hidden files are listed too, so no temporary file may remain beside the kept image.
        EXPECT_EQ(QDir(bin).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("bank1.bin")});
        EXPECT_EQ(TempDir::read(bin + QStringLiteral("/bank1.bin")), "old parameter image");
    }
}

INSTANTIATE_TEST_SUITE_P(Step4, UpdateDeviceParametersNeverSetTest,
                         testing::ValuesIn(NeverSetCases),
                         [](const testing::TestParamInfo<NeverSetCase>& test) {
                             return std::string(test.param.name);
                         });

// An image file its user made read-only is not replaced: Step 4 says so and opens no dialog.
TEST(UpdateDeviceReadOnlyImageTest, IsNotReplacedAndTheErrorIsShown) {
    TempDir dir;
    const QString bank1 = dir.write(QStringLiteral("PROJECTS/Plant/bin/bank1.bin"), "kept");
    // Only read bits remain on bank1.bin, so replacing it has to fail.
    ASSERT_TRUE(QFile::setPermissions(bank1, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    dir.write(QStringLiteral("PROJECTS/Plant/ParGen.xml"), Payload51);
    rememberPlant(dir);

    StartedApp app(dir.path());
    const QString opened = pressUpdateDevice(app);

    EXPECT_EQ(opened, "");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].kind, "error");
    EXPECT_TRUE(app.boxes.shown[0].text.contains(QLatin1String("read-only")))
        << app.boxes.shown[0].text.toStdString();
    EXPECT_EQ(TempDir::read(bank1), "kept");
    // No bank2.bin appears either, so the failed replacement ends the build.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("PROJECTS/Plant/bin/bank2.bin"))));
}

} // namespace
} // namespace vaduvizu::test
