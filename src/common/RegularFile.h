#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace vaduvizu {

// A file opened for reading, or why it was not.
struct RegularFile {
    enum class Status {
        Open,     // file is open for reading; size holds its size
        Missing,  // the name has no directory entry at all
        TooLarge, // a regular file of more than the limit; size holds its size, nothing is open
        Refused,  // anything else: reason says why
    };
    Status status = Status::Missing;
    qint64 size = 0;
    QString reason; // for TooLarge and Refused: a clause that completes "Cannot read FILE: …"
    std::unique_ptr<QFile> file;
};

// Opens path for reading when it is a regular file of at most limit bytes, without blocking:
// a folder, a FIFO, a device node, a socket or a link to nothing is refused before anything
// is read from it, and so is a file that cannot be opened. Links to regular files are
// followed.
RegularFile openRegularFile(const QString& path, qint64 limit);

// Reads the size bytes of an opened file into buffer; returns false (reason set) when they
// cannot all be read.
bool readContent(RegularFile& opened, char* buffer);

// Reads the whole of an opened file; returns false (reason set) when it cannot be read
// completely.
bool readWhole(RegularFile& opened, QByteArray& bytes);

// The whole of the regular file at path, of at most limit bytes; nullopt when the name has no
// directory entry. Throws FileError ("Cannot read "path": why") for anything else it cannot read.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit);

} // namespace vaduvizu
