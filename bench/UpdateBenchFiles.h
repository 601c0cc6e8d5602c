#pragma once

// What the benchmarks of updates share: writing their files, running a built program to its
// end (measured: its time and peak memory), and the firmware they write.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vaduvizu::bench {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the benchmark files");
}

// The program's exit code; throws when it does not end within two minutes.
inline int run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000))
        throw std::runtime_error("a program did not finish");
    return process.exitCode();
}

// The loopback address of simulated device index (from 0) of the benchmarks of many devices.
inline QString simulatedAddress(int index) {
    return QStringLiteral("127.0.82.%1").arg(index + 1);
}

// A firmware of 64 KiB whose bytes do not repeat in any short period.
inline QByteArray benchFirmware() {
    QByteArray firmware(64 * 1024, 0);
    for (qsizetype i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 7 + i / 251);
    return firmware;
}

struct Finished {
    double seconds = 0;
    long peakKib = -1; // -1 when the program failed
};

// Runs program with args to its end, its output discarded: its time and peak resident set.
inline Finished runMeasured(const QString& program, const QStringList& arguments) {
    std::vector<std::string> args{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        args.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (spawned != 0)
        return finished;
    int status = 0;
    rusage usage{};
    const bool ok =
        wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    finished.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finished.peakKib = ok ? usage.ru_maxrss : -1;
    return finished;
}

} // namespace vaduvizu::bench
