/*
 * Joins a folder and the fixed update job file name into one path.
 */
#include "device/UpdateJobFormat.h"

#include <QDir>

namespace vaduvizu {

QString updateJobFilePath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(UpdateJobFileName));
}

} // namespace vaduvizu
