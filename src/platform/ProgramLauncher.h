#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vaduvizu {

class Clock;

// What became of a program started by a ProgramLauncher.
struct LaunchOutcome {
    bool started = false;
    bool ended = false;   // ended within the wait limit; otherwise it is left running
    qint64 processId = 0; // of the started program
    QString error;        // why it could not be started
};

// Starts another program and waits for its end. Windows reach other programs only through
// this interface, so that tests observe the starts.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts program with arguments in workingFolder, detached: it outlives the wait and this
    // process. Then waits for its end for at most waitLimitMs, checking every 10 ms and calling
    // whileWaiting between the checks. The exit code is not collected.
    virtual LaunchOutcome run(const QString& program, const QStringList& arguments,
                              const QString& workingFolder, int waitLimitMs,
                              const std::function<void()>& whileWaiting) = 0;
};

// Starts programs as independent processes through QProcess.
class DetachedProgramLauncher : public ProgramLauncher {
public:
    static constexpr int PollInterval = 10; // ms between the checks for the end

    explicit DetachedProgramLauncher(Clock& clock);
    LaunchOutcome run(const QString& program, const QStringList& arguments,
                      const QString& workingFolder, int waitLimitMs,
                      const std::function<void()>& whileWaiting) override;

    // Whether the process processId has ended (a process that has ended but was not yet
    // reaped by its parent counts as ended).
    static bool hasEnded(qint64 processId);

private:
    Clock& m_clock;
};

} // namespace vaduvizu
