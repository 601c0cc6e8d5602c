#pragma once

#include "platform/Clock.h"
#include "platform/ProgramLauncher.h"
#include "support/TempDir.h"

#include <QFile>
#include <csignal>

namespace vaduvizu::test {

// A shell script at name in dir, executable unless told otherwise; returns its path.
inline QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body,
                           bool executable = true) {
    const QString path = dir.write(name, "#!/bin/sh\n" + body);
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// A program that notes its working folder and its number of arguments in ran.txt there.
inline constexpr char NotesItsStart[] = "printf '%s\\n' \"$PWD\" \"$#\" > ran.txt\n";
// A program that runs for a minute unless ended.
inline constexpr char RunsLong[] = "exec sleep 60\n";

// Ends a program that was left running, and waits until it is gone.
inline bool endProgram(qint64 processId) {
    if (processId <= 0)
        return false;
    ::kill(pid_t(processId), SIGKILL);
    SteadyClock clock;
    for (int i = 0; i < 500 && !DetachedProgramLauncher::hasEnded(processId); ++i)
        clock.sleepMs(10);
    return DetachedProgramLauncher::hasEnded(processId);
}

} // namespace vaduvizu::test
