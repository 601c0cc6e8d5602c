#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace vaduvizu {

// Who may read a file that a save creates. A file that is replaced keeps its mode and, where
// the process may set it, its owner and group, whichever access is asked for.
enum class FileAccess {
    Shared,    // read and write for the owner, read for everyone, less the umask
    OwnerOnly, // read and write for the owner alone (0600): files that hold keys
};

// Replaces the file at path with bytes, or leaves the previous file byte-identical.
// The bytes go to a temporary file in the target folder, which is renamed over the target
// only when every write succeeded. Throws FileError with a readable message on failure, and
// before anything is written when the target is no regular file or is read-only
// (requireReplaceableFile).
// After a successful save, temporary files that earlier, interrupted saves of the same file
// left in its folder ("<name>.<six random letters>") are removed.
void saveFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Shared);

// The same, for callers that stream into the file. write() must write everything it is
// given; any failure it reports (or a short write) cancels the save.
void saveFile(const QString& path, const std::function<void(QIODevice&)>& write,
              FileAccess access = FileAccess::Shared);

// Replaces several files as one unit. Every file is written, flushed and synced to a temporary
// file beside it first; only when all of them are complete are they renamed over their
// targets, one rename directly after the other. A failure before the renames leaves every
// previous file byte-identical and throws FileError saying that none was replaced; a failed
// rename (which leaves the files renamed before it in place) throws FileError naming the
// files that were and were not replaced. A target that is a link is replaced by a file.
void saveFilesTogether(const std::vector<std::pair<QString, QByteArray>>& files,
                       FileAccess access = FileAccess::Shared);

// Writes all of bytes to device or throws FileError naming path. A short write counts as
// a failure: on a full disk write() may accept fewer bytes without reporting an error.
void writeAll(QIODevice& device, const QByteArray& bytes, const QString& path);

} // namespace vaduvizu
