/*
 * Reads the parameter image and the rules image, either from a project folder or from two file
 * paths, and prints image::reportImageFiles' decoding and problem list. readImage keeps the bytes
 * of a file only when the file has exactly the expected image size; otherwise it passes just the
 * size on to the report. A file that cannot be read at all gives ExitError, a report with problems
 * gives ExitFindings, and two well-formed images give ExitOk.
 */
#include "cli/Commands.h"

#include "common/RegularFile.h"
#include "device/DeviceMemoryMap.h"
#include "image/ImageReport.h"
#include "projects/ProjectStore.h"

#include <QDir>
#include <optional>

namespace vaduvizu::cli {

namespace {

// An image file as the report needs it: its bytes when it has the image's exact size,
// otherwise only its size, so that no more than one image is ever read.
struct ImageFileRead {
    QByteArray bytes;
    std::uint64_t size = 0;
};

std::optional<ImageFileRead> readImage(const QString& path, std::size_t imageSize, Io& io) {
    // The expected image size goes to openRegularFile as its limit; a TooLarge file is returned
    // with only its size, and the report names that size.
    RegularFile file = openRegularFile(path, static_cast<qint64>(imageSize));
    ImageFileRead read;
    read.size = static_cast<std::uint64_t>(file.size);
    QString reason;
    switch (file.status) {
    case RegularFile::Status::Missing:
        reason = QStringLiteral("No such file or directory");
        break;
    case RegularFile::Status::Refused:
        reason = file.reason;
        break;
    case RegularFile::Status::TooLarge:
        return read; // the report names its size
    case RegularFile::Status::Open:
        // A file of the wrong size is returned without bytes, so the report sees the mismatch; a
        // failed readWhole falls through to the error message.
        if (file.size != static_cast<qint64>(imageSize) || readWhole(file, read.bytes))
            return read;
        reason = file.reason;
        break;
    }
    io.err << "vaduvizu-cli inspect: cannot read \"" << QDir::toNativeSeparators(path)
           << "\": " << reason << "\n";
    return std::nullopt;
}

// The span points into data without copying it, so it is valid only while data lives; a file that
// was not read gives an empty span.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// Decodes the two images of a project (or two image files) and verifies them.
int runInspect(const QStringList& args, Io& io) {
    QString parameterImagePath;
    QString rulesImagePath;
    // One argument is taken as a project folder whose two image paths are looked up; two arguments
    // are the image files themselves.
    if (args.size() == 1) {
        const ProjectFiles files = projectFilesIn(args.first());
        parameterImagePath = files.parameterImage;
        rulesImagePath = files.rulesImage;
    } else if (args.size() == 2) {
        parameterImagePath = args[0];
        rulesImagePath = args[1];
    } else {
        throw UsageError{QStringLiteral("expects a project folder or the two image files")};
    }
    const std::optional<ImageFileRead> parameters =
        readImage(parameterImagePath, device::ParameterImageSize, io);
    const std::optional<ImageFileRead> rules =
        readImage(rulesImagePath, device::RulesImageSize, io);
    // Both files are read before this check, so an error is printed for each one that fails.
    if (!parameters || !rules)
        return ExitError;

    const image::ImageReport inspection = image::reportImageFiles(
        {bytesOf(parameters->bytes), parameters->size}, {bytesOf(rules->bytes), rules->size});
    io.out << QDir::toNativeSeparators(parameterImagePath) << "\n"
           << QDir::toNativeSeparators(rulesImagePath) << "\n";
    for (const QString& line : inspection.lines)
        io.out << line << "\n";
    if (inspection.problems.isEmpty()) {
        io.out << "Both images are well-formed.\n";
        return ExitOk;
    }
    io.out << "Problems:\n";
    for (const QString& problem : inspection.problems)
        io.out << "  " << problem << "\n";
    return ExitFindings;
}

} // namespace

extern const Command InspectCommand{
    "inspect", "PROJECT_DIR | BANK1_FILE BANK2_FILE",
    "decode the parameter image and the rules image and verify them (exit 1 when malformed)",
    &runInspect};

} // namespace vaduvizu::cli
