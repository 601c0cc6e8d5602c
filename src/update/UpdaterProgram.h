#pragma once

#include "common/AppState.h"

#include <QString>
#include <QtGlobal>

namespace vaduvizu {

// The external update program, in the program folder beside the configurator.
#ifdef Q_OS_WIN
inline constexpr char UpdaterProgramName[] = "Ethernet_Update.exe";
#else
inline constexpr char UpdaterProgramName[] = "Ethernet_Update";
#endif

// How long the configurator waits for the external update program to end before it leaves it
// running and becomes usable again.
inline constexpr int UpdaterWaitLimit = 150000; // ms

// How the configurator starts the updater: the program beside the configurator and its
// command line. The updater reads the job file in its own folder when given none; so the
// command line is empty when the job file lies there (a portable folder) and names the job
// file in the application folder otherwise (per-user data).
struct UpdaterStart {
    QString program;
    QString parameter; // a command line as QProcess::splitCommand reads it
};
UpdaterStart updaterStart(const AppState& state);

// text as one argument of a command line read by QProcess::splitCommand.
QString quotedArgument(const QString& text);

} // namespace vaduvizu
