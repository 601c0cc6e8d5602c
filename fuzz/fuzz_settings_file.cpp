// The settings reader on any file, then a save and a second read: what was read must survive
// the round trip unchanged.

#include "FuzzFiles.h"

#include "app/SettingsFile.h"
#include "common/AppState.h"
#include "common/FileError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vaduvizu;

namespace {

bool sameSettings(const AppState& a, const AppState& b) {
    return a.activeProjectName == b.activeProjectName && a.deviceIpAddress == b.deviceIpAddress &&
           a.currentLanguage == b.currentLanguage && a.enableInternet == b.enableInternet &&
           a.enableUpdate == b.enableUpdate && a.enableJumpFieldTables == b.enableJumpFieldTables &&
           a.doubleClickAutoSize == b.doubleClickAutoSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString input = fuzz::scratchFolder() + QStringLiteral("/Vaduvizu.xml");
    static const QString saved = fuzz::scratchFolder() + QStringLiteral("/Saved.xml");
    fuzz::writeInput(input, data, size);

    AppState first;
    readSettings(first, input);
    try {
        writeSettings(first, saved);
    } catch (const FileError&) {
        return 0; // a text the file format cannot hold is refused, not written
    }
    AppState second;
    readSettings(second, saved);
    if (!sameSettings(first, second)) {
        std::fprintf(stderr, "settings changed by a save:\n[%s] [%s] [%s]\n[%s] [%s] [%s]\n",
                     qPrintable(first.activeProjectName), qPrintable(first.deviceIpAddress),
                     qPrintable(first.currentLanguage), qPrintable(second.activeProjectName),
                     qPrintable(second.deviceIpAddress), qPrintable(second.currentLanguage));
        std::abort();
    }
    return 0;
}
