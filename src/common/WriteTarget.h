#pragma once

#include <QString>

namespace vaduvizu {

// Throws FileError naming path when something other than a regular file stands there (after
// following links): a folder, a device node, a FIFO or a socket is never replaced by a save.
// Nor is a read-only file (its owner's write permission cleared), even where this process could
// write it anyway, as root can. A name with nothing behind it (no entry, or a link to nothing)
// may be written.
void requireReplaceableFile(const QString& path);

// The file that a save of path, a file inside projectFolder (directly or in a subfolder such
// as "bin"), must replace: path itself, or the file that a link at path leads to. Each name
// between the project folder and the file is checked: a link (the file itself or a folder
// such as "bin") that leads outside the project folder, or links that never end, make it
// throw FileError naming the link, before anything is written. Also refuses what
// requireReplaceableFile refuses. The project folder itself may be a link.
QString projectFileWriteTarget(const QString& projectFolder, const QString& path);

} // namespace vaduvizu
