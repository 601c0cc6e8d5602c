#pragma once

#include <QtGlobal>

namespace vaduvizu {

// The external update program, in the application folder beside its job file.
#ifdef Q_OS_WIN
inline constexpr char UpdaterProgramName[] = "Ethernet_Update.exe";
#else
inline constexpr char UpdaterProgramName[] = "Ethernet_Update";
#endif

// How long the configurator waits for the external update program to end before it leaves it
// running and becomes usable again.
inline constexpr int UpdaterWaitLimit = 150000; // ms

} // namespace vaduvizu
