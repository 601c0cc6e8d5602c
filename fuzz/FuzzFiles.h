#pragma once

// Helpers of the fuzz targets: the readers take file paths, so each input is written to a
// file in a temporary folder of this process (removed when the process ends normally).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vaduvizu::fuzz {

// The temporary folder of this process, created on first use.
const QString& scratchFolder();

// Replaces the file at path with the bytes; aborts when that fails (the fuzz run would test
// nothing otherwise).
void writeInput(const QString& path, const std::uint8_t* data, std::size_t size);
void writeInput(const QString& path, const QByteArray& bytes);

// Reads back a file the target saved; aborts when that fails.
QByteArray readOutput(const QString& path);

// The input split at the first separator line "@@@@" (the seed corpus and the dictionary
// use it): the part before and the part after; without a separator all goes to the first.
std::pair<QByteArray, QByteArray> splitInput(const std::uint8_t* data, std::size_t size);

} // namespace vaduvizu::fuzz
