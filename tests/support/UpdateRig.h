#pragma once

#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace vaduvizu::test {

// A loopback address of its own for every simulator a test process starts, so that tests
// running side by side never share the device's fixed ports.
inline QString freshLoopbackAddress() {
    static int counter = 0;
    const auto pid = static_cast<unsigned>(getpid());
    return QStringLiteral("127.%1.%2.%3")
        .arg(pid >> 8 & 0xFF)
        .arg(pid & 0xFF)
        .arg(++counter % 250 + 2);
}

// count fresh loopback addresses in a row (127.a.b.c to 127.a.b.c+count-1), for one simulator
// of several devices given as one range.
inline QStringList freshLoopbackRange(int count) {
    for (;;) {
        QStringList addresses{freshLoopbackAddress()};
        while (addresses.size() < count)
            addresses.append(freshLoopbackAddress());
        const auto lastPart = [](const QString& address) {
            return address.section(QLatin1Char('.'), 3).toInt();
        };
        if (lastPart(addresses.back()) - lastPart(addresses.front()) == count - 1)
            return addresses;
    }
}

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsedMs = 0;
};

// Runs a program to its end, or kills it after timeoutMs (exitCode stays -1).
inline ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    const bool finished = process.waitForFinished(timeoutMs);
    ProgramRun run;
    run.elapsedMs = timer.elapsed();
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A running vaduvizu-devsim on a fresh loopback address; stopped with SIGTERM at the end.
// DevSim(DevSim::Range{4}) simulates that many devices in one process, on fresh addresses in a
// row given as one range, each with its memory in memoryDir(address).
class DevSim {
public:
    explicit DevSim(const QStringList& extraArgs = {},
                    const QString& address = freshLoopbackAddress())
        : m_addresses{address} {
        start({"--bind", address}, extraArgs);
    }

    struct Range {
        int count;
    };
    explicit DevSim(Range range, const QStringList& extraArgs = {})
        : m_addresses(freshLoopbackRange(range.count)) {
        start({"--bind", m_addresses.front() + "-" + m_addresses.back()}, extraArgs);
    }

    ~DevSim() { stop(); }

    // Stops the simulator; returns its exit code (0 expected).
    int stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(20000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
                return -1;
            }
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Datagrams received, as the simulator reports when it stops.
    long datagramsReceived() {
        stop();
        const auto match =
            QRegularExpression(QStringLiteral("(\\d+) datagrams received")).match(m_output);
        return match.hasMatch() ? match.captured(1).toLong() : -1;
    }

    QString address() const { return m_addresses.front(); }
    QStringList addresses() const { return m_addresses; }
    QString memoryDir() const { return m_memory.path(); }
    QString memoryFile(const QString& name) const { return m_memory.file(name); }
    QStringList memoryFiles() const { return QDir(memoryDir()).entryList(QDir::Files, QDir::Name); }
    // The memory of one device of several.
    QString memoryDir(const QString& address) const { return m_memory.file(address); }
    QStringList memoryFiles(const QString& address) const {
        return QDir(memoryDir(address)).entryList(QDir::Files, QDir::Name);
    }

private:
    void start(const QStringList& bind, const QStringList& extraArgs) {
        m_process.setProgram(QStringLiteral(VADUVIZU_DEVSIM));
        m_process.setArguments(bind + QStringList{"--memory-dir", memoryDir()} + extraArgs);
        m_process.start();
        // Ready once it says where it listens: one line per device, all printed together.
        const auto listening = [this] { return m_output.count(QStringLiteral("listening on")); };
        QElapsedTimer timer;
        timer.start();
        while (listening() < m_addresses.size() && timer.elapsed() < 20000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        EXPECT_EQ(listening(), m_addresses.size())
            << m_output.toStdString() << m_process.readAllStandardError().toStdString();
    }

    QStringList m_addresses;
    TempDir m_memory;
    QProcess m_process;
    QString m_output;
};

// An application folder with a 64 KiB test firmware and a project built by vaduvizu-cli.
class UpdateRig {
public:
    UpdateRig() {
        QByteArray firmware(64 * 1024, 0);
        auto* random = QRandomGenerator::global();
        for (char& byte : firmware)
            byte = static_cast<char>(random->bounded(256));
        m_app.write(QStringLiteral("MASTER/SimV3U58.sim"), firmware);
        const QString project = m_app.file(QStringLiteral("project"));
        QDir().mkpath(project + QStringLiteral("/bin"));
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            QFile::copy(QStringLiteral(VADUVIZU_TEST_DATA "/projects/valid/") + name,
                        project + "/" + name);
        const CliResult built = runCli({"build", project});
        EXPECT_EQ(built.exitCode, 0) << built.err.toStdString();
    }

    QString firmware() const { return m_app.file(QStringLiteral("MASTER/SimV3U58.sim")); }
    QString bank1() const { return m_app.file(QStringLiteral("project/bin/bank1.bin")); }
    QString bank2() const { return m_app.file(QStringLiteral("project/bin/bank2.bin")); }
    QString jobFile() const { return m_app.file(QStringLiteral("Ethernet_Update.xml")); }
    QString appFolder() const { return m_app.path(); }

    // Writes the job as the update dialog does.
    void writeJob(const QString& address, int option, bool readBack) const {
        const CliResult job = runCli(
            {"job", "--app-folder", m_app.path(), "--project", m_app.file("project"), "--ip",
             address, "--option", QString::number(option), "--read-back", readBack ? "1" : "0"});
        ASSERT_EQ(job.exitCode, 0) << job.err.toStdString();
    }

    // Gives the project a pre-shared key for the device, as vaduvizu-cli device-key does.
    void setDeviceKey(const QString& identity, const QString& keyHex) const {
        const CliResult set =
            runCli({"device-key", m_app.file("project"), "--identity", identity, "--key", keyHex});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    }

    // Runs the updater in console mode on the job file.
    ProgramRun update(int timeoutMs = 120000) const {
        return runProgram(QStringLiteral(VADUVIZU_UPDATER), {"--console", jobFile()}, timeoutMs);
    }

private:
    TempDir m_app;
};

} // namespace vaduvizu::test
