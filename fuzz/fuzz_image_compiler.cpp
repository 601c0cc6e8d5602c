// The image compiler on a project folder built from the input: the parameter file, a line
// "@@@@", then the rules file. A build either gives both images or is refused with a message.

#include "FuzzFiles.h"

#include "common/FileError.h"
#include "image/ImageCompiler.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

using namespace vaduvizu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static image::ImageCompiler compiler;
    static const QString project = [] {
        const QString folder = fuzz::scratchFolder() + QStringLiteral("/Project");
        QDir().mkpath(folder + QStringLiteral("/bin"));
        return folder;
    }();
    const auto [parameterFileBytes, rulesFileBytes] = fuzz::splitInput(data, size);
    fuzz::writeInput(project + QStringLiteral("/ParGen.xml"), parameterFileBytes);
    fuzz::writeInput(project + QStringLiteral("/LoRaWAN_SetAccess.xml"), rulesFileBytes);

    try {
        compiler.Build_Images(project);
    } catch (const FileError&) {
        // Refused (ImageBuildError is a FileError): no image may be left ready.
        if (!compiler.parameterImage().empty() || !compiler.rulesImage().empty())
            std::abort();
        return 0;
    }
    if (compiler.parameterImage().empty() || compiler.rulesImage().empty())
        std::abort();
    return 0;
}
