// The configurator installed as a package: the programs in a folder of their own, the shipped
// language files in the package's data folder, everything of the user's in a per-user folder.

#include "app/AppFolders.h"
#include "support/StartedApp.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// Names come sorted and without "." and "..", so a folder can be compared with a fixed list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

class PerUserDataTest : public testing::Test {
protected:
    // Copies exactly four shipped files; the check at the end of the test counts on that number.
    PerUserDataTest() {
        QDir().mkpath(programs);
        QDir().mkpath(shipped);
        for (const char* file : {"English.lng", "Deutsch.lng", "Italiano.lng", "Deutsch.bmp"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(VADUVIZU_LANGUAGE_FOLDER "/") + file,
                                    shipped + "/" + file));
    }
    void click(const char* button) {
        QTest::mouseClick(app->find<QPushButton>(button), Qt::LeftButton);
    }

    TempDir dir;
    // cleanPath makes these strings comparable with the folders the app reports. The data folder
    // is not created here, only by the test.
    const QString programs = QDir::cleanPath(dir.file("usr/lib/vaduvizu"));
    const QString shipped = QDir::cleanPath(dir.file("usr/share/vaduvizu/LANGUAGE"));
    const QString data = QDir::cleanPath(dir.file("home/.local/share/vaduvizu"));
    // Created inside the test once the per-user files exist, so the started app already finds
    // them.
    std::unique_ptr<StartedApp> app;
};

TEST_F(PerUserDataTest, ProjectsSettingsAndOwnLanguagesLiveInThePerUserFolder) {
    // The user's own Deutsch wins over the shipped one; Klingon is the user's alone.
    const QByteArray ownDeutsch = "STR15 = Eigene Konfiguration\n";
    QDir().mkpath(data + "/LANGUAGE");
    {
        QFile own(data + "/LANGUAGE/Deutsch.lng");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(ownDeutsch);
        QFile klingon(data + "/LANGUAGE/Klingon.lng");
        ASSERT_TRUE(klingon.open(QIODevice::WriteOnly));
        klingon.write("STR0 = Klingon\n");
    }
    QFile settings(data + "/Vaduvizu.xml");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Choosing Deutsch makes the button text below come from a Deutsch file.
    settings.write("<Conf_Settings><lastlang><language>Deutsch</language></lastlang>"
                   "</Conf_Settings>");
    settings.close();

    app = std::make_unique<StartedApp>(chooseFolders(programs, data));
    app->window().show();
    EXPECT_EQ(app->state().applicationFolder, data);
    EXPECT_EQ(app->state().programFolder, programs);
    // STR15 appears only in the user's own Deutsch, so this text shows that the per-user file
    // replaced the shipped one.
    EXPECT_EQ(app->find<QPushButton>("Btn_New")->text(), "Eigene Konfiguration");

    QString opened;
    // Fills in "Plant" and confirms; the project must then appear under the per-user PROJECTS
    // folder.
    onNextModalDialog(&opened, [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("E_New_Proj"), "Plant");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Btn_OK"), Qt::LeftButton);
    });
    click("Btn_New");
    EXPECT_EQ(opened, "TFNew_Project");
    EXPECT_TRUE(QFileInfo(data + "/PROJECTS/Plant/bin").isDir());
    EXPECT_EQ(app->state().activeProjectFolder, data + "/PROJECTS/Plant");

    QStringList offered;
    onNextModalDialog(&opened, [&offered](QDialog& dialog) {
        // The options dialog has six language slots, L_L1 to L_L6; visible ones are taken in slot
        // order. The expected list holds Deutsch once and is sorted, with the shipped and own
        // languages merged.
        for (int k = 1; k <= 6; ++k) {
            auto* slot = dialog.findChild<QLabel*>(QStringLiteral("L_L%1").arg(k));
            if (slot && !slot->isHidden())
                offered << slot->text();
        }
    });
    click("Btn_Opz");
    EXPECT_EQ(opened, "TFSoftOptions");
    EXPECT_EQ(offered, (QStringList{"Deutsch", "English", "Italiano", "Klingon"}));

    app->window().close();
    EXPECT_TRUE(QFileInfo(data + "/Vaduvizu.xml").isFile());
    // Closing the window writes Vaduvizu.xml; MASTER is created by the app itself.
    EXPECT_EQ(entries(data), (QStringList{"LANGUAGE", "MASTER", "PROJECTS", "Vaduvizu.xml"}));
    EXPECT_TRUE(entries(programs).isEmpty()) << "nothing is written beside the programs";
    EXPECT_EQ(entries(shipped).size(), 4) << "nor into the package's data";
}

} // namespace
} // namespace vaduvizu::test
