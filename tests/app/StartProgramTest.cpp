/*
 * Tests the main window's Start_Program against scripts written into a temporary folder that is
 * also the application folder. Each case checks the returned LaunchOutcome and the message boxes
 * recorded in app.boxes. The cases are a script that ends normally, a script that outlasts the
 * wait limit, and a program that does not exist.
 */
#include "support/StartedApp.h"
#include "support/TempDir.h"
#include "support/TestPrograms.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

class StartProgramTest : public testing::Test {
protected:
    TempDir dir;
    // Members start in declaration order, so dir exists before the app takes its path.
    StartedApp app{dir.path()};
    QString updater = dir.file(QStringLiteral("Ethernet_Update"));
};

TEST_F(StartProgramTest, StartsInTheApplicationFolderAndWaitsForTheEnd) {
    writeScript(dir, QStringLiteral("Ethernet_Update"), NotesItsStart);

    const LaunchOutcome outcome = app.window().Start_Program(updater, QString());

    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.ended);
    // The file written by the script shows it started in the application folder.
    EXPECT_EQ(TempDir::read(dir.file(QStringLiteral("ran.txt"))), dir.path().toUtf8() + "\n0\n");
    EXPECT_TRUE(app.boxes.shown.empty()) << "the end of the program is not reported";
}

TEST_F(StartProgramTest, TakesNoInputWhileWaitingButKeepsRunningEventsAndLeavesTheProgramRunning) {
    writeScript(dir, QStringLiteral("Ethernet_Update"), RunsLong);
    app.window().show();
    // The limit ends the wait while the long script is still running; the 50 timer fires during
    // the wait.
    app.window().setProgramWaitLimit(300);
    bool timerRan = false;
    QTimer::singleShot(50, [&] {
        timerRan = true;
        // Both the click and the close arrive during the wait; the window stays visible only if
        // both are blocked.
        QTest::mouseClick(app.find<QPushButton>("Btn_Close"), Qt::LeftButton);
        app.window().close();
    });

    const LaunchOutcome outcome = app.window().Start_Program(updater, QString());

    EXPECT_TRUE(timerRan) << "events go on during the wait";
    EXPECT_TRUE(app.window().isVisible()) << "neither the click nor the close got through";
    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.ended);
    EXPECT_FALSE(DetachedProgramLauncher::hasEnded(outcome.processId)) << "left running";
    // Ends the script left running so the test leaves no process behind.
    EXPECT_TRUE(endProgram(outcome.processId));
    // Runs any queued events; a click held back and delivered now would close the window.
    QApplication::processEvents();
    EXPECT_TRUE(app.window().isVisible()) << "a blocked click is dropped, not delivered later";
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(StartProgramTest, AProgramThatCannotBeStartedIsReportedByName) {
    // No script is written, so the updater path does not exist.
    const LaunchOutcome outcome = app.window().Start_Program(updater, QString());

    EXPECT_FALSE(outcome.started);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].kind, "error");
    EXPECT_TRUE(app.boxes.shown[0].text.contains(updater)) << app.boxes.shown[0].text.toStdString();
}

} // namespace
} // namespace vaduvizu::test
