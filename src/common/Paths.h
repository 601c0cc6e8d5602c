#pragma once

#include <QString>

namespace vaduvizu {

// folder + "/" + name, without doubling the separator when folder is a root ("/", "C:/").
QString joinPath(const QString& folder, const QString& name);

} // namespace vaduvizu
