/*
 * Builds the start of the external update program: its path in the program folder, or the
 * application folder when none is set. When those folders differ, the quoted job file path becomes
 * its parameter.
 */
#include "update/UpdaterProgram.h"

#include "device/UpdateJobFormat.h"

#include <QDir>

namespace vaduvizu {

UpdaterStart updaterStart(const AppState& state) {
    UpdaterStart start;
    const QString programFolder =
        state.programFolder.isEmpty() ? state.applicationFolder : state.programFolder;
    start.program = QDir(programFolder).filePath(QLatin1String(UpdaterProgramName));
    // Cleaned paths make "dir/" and "dir" count as one folder, leaving the parameter empty.
    if (QDir::cleanPath(programFolder) != QDir::cleanPath(state.applicationFolder))
        start.parameter = quotedArgument(updateJobFilePath(state.applicationFolder));
    return start;
}

QString quotedArgument(const QString& text) {
    // Inside quotes, three quotes in a row stand for one.
    QString quoted = text;
    // For example, a"b becomes "a"""b".
    quoted.replace(u'"', QStringLiteral("\"\"\""));
    return u'"' + quoted + u'"';
}

} // namespace vaduvizu
