#include "platform/Clock.h"
#include "platform/ProgramLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>

namespace vaduvizu {

namespace {

// Reason for a program that cannot be started, named before the start is tried so that the
// message says more than the launcher's generic failure.
QString unstartableReason(const QString& program) {
    const QFileInfo file(program);
    if (!file.exists())
        return QStringLiteral("Cannot start %1: the file does not exist.").arg(program);
    if (file.isDir())
        return QStringLiteral("Cannot start %1: it is a folder, not a program.").arg(program);
    if (!file.isExecutable())
        return QStringLiteral("Cannot start %1: the file is not executable.").arg(program);
    return {};
}

} // namespace

DetachedProgramLauncher::DetachedProgramLauncher(Clock& clock) : m_clock(clock) {}

bool DetachedProgramLauncher::hasEnded(qint64 processId) {
    if (::kill(pid_t(processId), 0) != 0)
        return errno == ESRCH;
    // A detached process is reaped by whoever adopted it; until then it is a zombie.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')'); // the name in parentheses may hold blanks
    return close >= 0 && close + 2 < line.size() && line[close + 2] == 'Z';
}

LaunchOutcome DetachedProgramLauncher::run(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder, int waitLimitMs,
                                           const std::function<void()>& whileWaiting) {
    LaunchOutcome outcome;
    if (const QString reason = unstartableReason(program); !reason.isEmpty()) {
        outcome.error = reason;
        return outcome;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached(&outcome.processId)) {
        outcome.error =
            QStringLiteral("%1 cannot be started (%2).").arg(program, process.errorString());
        return outcome;
    }
    outcome.started = true;

    const qint64 start = m_clock.nowMs();
    for (;;) {
        if (hasEnded(outcome.processId)) {
            outcome.ended = true;
            return outcome;
        }
        if (m_clock.nowMs() - start >= waitLimitMs)
            return outcome; // left running
        if (whileWaiting)
            whileWaiting();
        m_clock.sleepMs(PollInterval);
    }
}

} // namespace vaduvizu
