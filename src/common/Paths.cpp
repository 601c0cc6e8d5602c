/*
 * Joins a folder and a file name with exactly one slash between them.
 */
#include "common/Paths.h"

namespace vaduvizu {

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace vaduvizu
