// The configurator as a process: a termination signal closes it like its close box, so the
// settings file is written. The program is copied into a fresh folder, which becomes its
// application folder.
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

class TerminationTest : public testing::TestWithParam<int> {};

// Starts the configurator copied into dir on the offscreen platform and, once start-up has
// made its folders (the signals are caught by then), sends it the signal.
testing::AssertionResult startAndSignal(QProcess& process, const TempDir& dir, int signal) {
    const QString program = dir.file("vaduvizu");
    if (!QFile::copy(QStringLiteral(VADUVIZU_APP), program))
        return testing::AssertionFailure() << "cannot copy the configurator";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return testing::AssertionFailure() << "not started";
    QDeadlineTimer deadline(20000);
    while (!QFileInfo(dir.file("LANGUAGE")).isDir() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo(dir.file("LANGUAGE")).isDir())
        return testing::AssertionFailure() << "start-up made no folders";
    ::kill(static_cast<pid_t>(process.processId()), signal);
    return testing::AssertionSuccess();
}

TEST_P(TerminationTest, WritesTheSettingsAndEndsNormally) {
    TempDir dir;
    QDir().mkpath(dir.file("PROJECTS/Kept/bin"));
    dir.write("Vaduvizu.xml", "<Conf_Settings><lastproj><projectname>Kept</projectname>"
                              "</lastproj><lastipadd><ipaddress>10.9.8.7</ipaddress>"
                              "</lastipadd></Conf_Settings>");
    const QByteArray before = TempDir::read(dir.file("Vaduvizu.xml"));

    QProcess process;
    ASSERT_TRUE(startAndSignal(process, dir, GetParam()));

    ASSERT_TRUE(process.waitForFinished(20000)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray after = TempDir::read(dir.file("Vaduvizu.xml"));
    EXPECT_NE(after, before) << "rewritten in full";
    EXPECT_TRUE(after.contains("<projectname>Kept</projectname>")) << after.constData();
    EXPECT_TRUE(after.contains("<ipaddress>10.9.8.7</ipaddress>")) << after.constData();
}

// Nobody may be there to answer a message box: settings that cannot be written are reported
// on standard error and the process ends at once, with a failure code.
TEST_P(TerminationTest, ReportsSettingsItCannotWriteAndFails) {
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("Vaduvizu.xml"))); // a folder: no file can replace it

    QProcess process;
    ASSERT_TRUE(startAndSignal(process, dir, GetParam()));

    const bool finished = process.waitForFinished(20000);
    if (!finished)
        process.kill();
    ASSERT_TRUE(finished) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(err.contains(dir.file("Vaduvizu.xml"))) << err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("Vaduvizu.xml")).isDir());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, testing::Values(SIGTERM, SIGINT));

} // namespace
} // namespace vaduvizu::test
