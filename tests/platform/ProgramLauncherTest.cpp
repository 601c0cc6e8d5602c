#include "platform/ProgramLauncher.h"
#include "platform/Clock.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// A shell script in dir, executable unless told otherwise.
QString script(const TempDir& dir, const QString& name, const QByteArray& body,
               bool executable = true) {
    const QString path = dir.write(name, "#!/bin/sh\n" + body);
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

TEST(DetachedProgramLauncher, WaitsForAProgramThatEndsAtOnce) {
    TempDir dir;
    const QString program =
        script(dir, QStringLiteral("Quick"), "printf '%s\\n' \"$PWD\" \"$#\" > ran.txt\n");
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
    EXPECT_LT(waits, 1000);
}

TEST(DetachedProgramLauncher, LeavesAProgramRunningPastTheLimit) {
    TempDir dir;
    const QString program = script(dir, QStringLiteral("Slow"), "exec sleep 60\n");
    FakeClock clock;
    DetachedProgramLauncher launcher(clock);
    int waits = 0;

    const LaunchOutcome outcome = launcher.run(program, {}, dir.path(), 200, [&waits] { ++waits; });

    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(waits, 20) << "one look every 10 ms until the limit";
    ASSERT_GT(outcome.processId, 0);
    EXPECT_FALSE(DetachedProgramLauncher::hasEnded(outcome.processId)) << "left running";
    ::kill(pid_t(outcome.processId), SIGKILL);
    SteadyClock steady;
    for (int i = 0; i < 500 && !DetachedProgramLauncher::hasEnded(outcome.processId); ++i)
        steady.sleepMs(10);
    EXPECT_TRUE(DetachedProgramLauncher::hasEnded(outcome.processId));
}

TEST(DetachedProgramLauncher, NamesTheProgramThatCannotBeStarted) {
    TempDir dir;
    const QString plainFile = script(dir, QStringLiteral("NotExecutable"), "exit 0\n", false);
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
