/*
 * Gives fuzz targets one temporary folder per process and file helpers that abort on any failed
 * write or read, so a run never goes on with a missing input; splitInput cuts one input into two
 * parts.
 */
#include "FuzzFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace vaduvizu::fuzz {

const QString& scratchFolder() {
    static QTemporaryDir folder;
    // Computed once, on the first call; an invalid folder aborts then, and later calls return the
    // same path.
    static const QString path = [] {
        if (!folder.isValid()) {
            std::fprintf(stderr, "no temporary folder for the fuzz inputs\n");
            std::abort();
        }
        return folder.path();
    }();
    return path;
}

void writeInput(const QString& path, const std::uint8_t* data, std::size_t size) {
    writeInput(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

void writeInput(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

QByteArray readOutput(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::abort();
    }
    return file.readAll();
}

std::pair<QByteArray, QByteArray> splitInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QByteArray separator("\n@@@@\n");
    // Only the first separator splits; later ones stay in the second part.
    const qsizetype at = input.indexOf(separator);
    if (at < 0)
        return {input, QByteArray()};
    // Example: "ab\n@@@@\ncd" gives at 2, so "ab" and the bytes from 2 + 6 = 8, "cd".
    return {input.left(at), input.mid(at + separator.size())};
}

} // namespace vaduvizu::fuzz
