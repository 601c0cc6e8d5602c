/*
 * Tests DetachedProgramLauncher::run, which starts a program in a working folder and then polls
 * for its end. It calls the wait callback on each look, for up to a time limit. The LaunchOutcome
 * reports whether the program started, whether it ended and any error; a program still running at
 * the limit is left running. The scripts come from the TestPrograms helpers.
 */
#include "platform/ProgramLauncher.h"
#include "platform/Clock.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"
#include "support/TestPrograms.h"

#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

TEST(DetachedProgramLauncher, WaitsForAProgramThatEndsAtOnce) {
    TempDir dir;
    const QString program = writeScript(dir, QStringLiteral("Quick"), NotesItsStart);
    // A real clock, so the script actually gets time to run; the limit is far above what it needs.
    SteadyClock clock;
    DetachedProgramLauncher launcher(clock);
    int waits = 0;

    const LaunchOutcome outcome =
        launcher.run(program, {}, dir.path(), 150000, [&waits] { ++waits; });

    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.error.isEmpty());
    // It ran in the working folder, without arguments, and was awaited.
    EXPECT_EQ(TempDir::read(dir.file(QStringLiteral("ran.txt"))), dir.path().toUtf8() + "\n0\n");
    // Only a bound: the number of looks depends on timing with a real clock.
    EXPECT_LT(waits, 1000);
}

TEST(DetachedProgramLauncher, LeavesAProgramRunningPastTheLimit) {
    TempDir dir;
    const QString program = writeScript(dir, QStringLiteral("Slow"), RunsLong);
    // With the fake clock, a 200 ms limit and one look every 10 ms give exactly 20 waits.
    FakeClock clock;
    DetachedProgramLauncher launcher(clock);
    int waits = 0;

    const LaunchOutcome outcome = launcher.run(program, {}, dir.path(), 200, [&waits] { ++waits; });

    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(waits, 20) << "one look every 10 ms until the limit";
    // hasEnded is queried by process id. endProgram then stops the script so it does not outlive
    // the test.
    EXPECT_FALSE(DetachedProgramLauncher::hasEnded(outcome.processId)) << "left running";
    EXPECT_TRUE(endProgram(outcome.processId));
}

TEST(DetachedProgramLauncher, NamesTheProgramThatCannotBeStarted) {
    TempDir dir;
    // Written without the execute bit, to hit the "is not executable" case.
    const QString plainFile =
        writeScript(dir, QStringLiteral("NotExecutable"), "exit 0\n", /*executable=*/false);
    const struct {
        QString program;
        const char* reason;
    } cases[] = {
        {dir.file(QStringLiteral("Missing")), "does not exist"},
        {plainFile, "is not executable"},
        {dir.path(), "is a folder"},
    };
    FakeClock clock;
    DetachedProgramLauncher launcher(clock);
    // A start failure must name both the program path and the reason, and must call the wait
    // callback zero times.
    for (const auto& c : cases) {
        int waits = 0;
        const LaunchOutcome outcome =
            launcher.run(c.program, {}, dir.path(), 150000, [&waits] { ++waits; });
        EXPECT_FALSE(outcome.started) << c.reason;
        EXPECT_TRUE(outcome.error.contains(c.program)) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QLatin1String(c.reason))) << outcome.error.toStdString();
        EXPECT_EQ(waits, 0) << "no wait without a program";
    }
}

} // namespace
} // namespace vaduvizu::test
