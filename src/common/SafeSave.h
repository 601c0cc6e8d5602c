#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace vaduvizu {

// Who may read a saved file. Inherit: a file replaced keeps its permissions, a new one gets the
// usual ones (read for everyone, less the umask). A file holding a secret: OwnerOnlyWhenNew
// creates a new file readable and writable by its owner only and leaves an existing file's
// permissions as they are (its owner may have widened them on purpose); OwnerOnly also takes
// every permission of group and others from a file it replaces.
enum class FileAccess { Inherit, OwnerOnlyWhenNew, OwnerOnly };

// Replaces the file at path with bytes, or leaves the previous file byte-identical.
// The bytes go to a temporary file in the target folder, which is renamed over the target
// only when every write succeeded. Throws FileError with a readable message on failure, and
// before anything is written when the target is no regular file or is read-only
// (requireReplaceableFile).
// After a successful save, temporary files that earlier, interrupted saves of the same file
// left in its folder ("<name>.<six random letters>") are removed.
void saveFile(const QString& path, const QByteArray& bytes,
              FileAccess access = FileAccess::Inherit);

// The same, for callers that stream into the file. write() must write everything it is
// given; any failure it reports (or a short write) cancels the save.
void saveFile(const QString& path, const std::function<void(QIODevice&)>& write,
              FileAccess access = FileAccess::Inherit);

// Replaces several files as one unit. Every file is written, flushed and synced to a temporary
// file beside it first; only when all of them are complete are they renamed over their
// targets, one rename directly after the other. A failure before the renames leaves every
// previous file byte-identical and throws FileError saying that none was replaced; a failed
// rename (which leaves the files renamed before it in place) throws FileError naming the
// files that were and were not replaced. A target that is a link is replaced by a file.
void saveFilesTogether(const std::vector<std::pair<QString, QByteArray>>& files);

// Writes all of bytes to device or throws FileError naming path. A short write counts as
// a failure: on a full disk write() may accept fewer bytes without reporting an error.
void writeAll(QIODevice& device, const QByteArray& bytes, const QString& path);

} // namespace vaduvizu
