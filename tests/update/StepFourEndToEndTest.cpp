// Step 4 of the main window from a real project to a running device simulator: the device
// check pings a loopback address for real, the job is written and the real Ethernet_Update,
// started from the program folder, writes both images and the firmware into the simulator's
// memory.

#include "app/AppFolders.h"
#include "platform/EchoClient.h"
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "support/UpdateRig.h"
#include "update/TFBoot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Unsets an environment variable for the lifetime of the object, so that the updater started
// from the test reports on its console instead of opening a window that waits for a click.
class UnsetEnvironment {
public:
    explicit UnsetEnvironment(const char* name) : m_name(name), m_value(qgetenv(name)) {
        m_wasSet = qEnvironmentVariableIsSet(name);
        qunsetenv(name);
    }
    ~UnsetEnvironment() {
        if (m_wasSet)
            qputenv(m_name, m_value);
    }

private:
    const char* m_name;
    QByteArray m_value;
    bool m_wasSet = false;
};

// Portable: the updater beside the configurator in the application folder, reading the job
// beside itself. Per-user data: the updater in the program folder, the job in the user's folder.
class StepFourEndToEnd : public testing::TestWithParam<bool> {};

TEST_P(StepFourEndToEnd, BringsBothImagesAndTheFirmwareIntoTheSimulatedDevice) {
    const bool perUserData = GetParam();
    LinuxEchoClient echo;
    try {
        echo.ping(QStringLiteral("127.0.0.1"), 1024, 400);
    } catch (const EchoError& error) {
        GTEST_SKIP() << "no echo socket here: " << error.reason().toStdString();
    }
    DevSim device;

    TempDir app;
    const QString project = app.file(QStringLiteral("PROJECTS/Plant"));
    QDir().mkpath(project + QStringLiteral("/bin"));
    for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VADUVIZU_TEST_DATA "/projects/valid/") + name,
                                project + "/" + name));
    QByteArray firmware(64 * 1024, 0);
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 7 + i / 256);
    app.write(QStringLiteral("MASTER/SimV3U58.sim"), firmware);
    // The updater beside the configurator, as an installation holds it.
    TempDir programs;
    FolderLayout folders(app.path());
    if (perUserData) {
        folders.programFolder = programs.path();
        folders.shippedLanguageFolder = programs.file(QStringLiteral("LANGUAGE"));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VADUVIZU_UPDATER),
                            QDir(folders.programFolder).filePath("Ethernet_Update")));
    app.write(QStringLiteral("Vaduvizu.xml"),
              QStringLiteral("<Conf_Settings><lastproj><projectname>Plant</projectname></lastproj>"
                             "<lastipadd><ipaddress>%1</ipaddress></lastipadd></Conf_Settings>")
                  .arg(device.address())
                  .toUtf8());

    StartedApp started(folders, &echo);
    ASSERT_TRUE(started.state().hasActiveProject());
    started.window().show();
    const UnsetEnvironment noPlatform("QT_QPA_PLATFORM");
    const UnsetEnvironment noX11("DISPLAY");
    const UnsetEnvironment noWayland("WAYLAND_DISPLAY");
    QString opened;
    onNextModalDialog(&opened, [&started](QDialog&) {
        started.control<QComboBox>("TFBoot", "CB_Update_Options")->setCurrentIndex(0);
        QTest::mouseClick(started.control<QPushButton>("TFBoot", "Btn_Update"), Qt::LeftButton);
    });
    QTest::mouseClick(started.find<QPushButton>("Btn_CreateBin"), Qt::LeftButton);

    EXPECT_EQ(opened, "TFBoot");
    EXPECT_TRUE(started.boxes.shown.empty()) << started.boxes.texts().join('|').toStdString();
    EXPECT_EQ(device.stop(), 0);
    const QStringList regions = device.memoryFiles();
    for (const char* region : {"00007000.bin", "00008000.bin", "00080000.bin"})
        EXPECT_TRUE(regions.contains(QLatin1String(region))) << regions.join(' ').toStdString();
    EXPECT_EQ(bytesOf(device.memoryFile("00007000.bin")), bytesOf(project + "/bin/bank1.bin"));
    EXPECT_EQ(bytesOf(device.memoryFile("00080000.bin")), bytesOf(project + "/bin/bank2.bin"));
    EXPECT_EQ(bytesOf(device.memoryFile("00008000.bin")), firmware);
    EXPECT_EQ(bytesOf(project + "/bin/bank1.bin").size(), 2048);
    EXPECT_EQ(bytesOf(project + "/bin/bank2.bin").size(), 8192);
    EXPECT_TRUE(QFileInfo(app.file(QStringLiteral("Ethernet_Update.xml"))).isFile());
    EXPECT_EQ(QDir(programs.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              perUserData ? QStringList{"Ethernet_Update"} : QStringList())
        << "nothing is written beside the programs";
}

INSTANTIATE_TEST_SUITE_P(Layouts, StepFourEndToEnd, testing::Values(false, true),
                         [](const auto& tc) {
                             return std::string(tc.param ? "PerUserData" : "PortableFolder");
                         });

} // namespace
} // namespace vaduvizu::test
