#pragma once

#include <functional>

namespace vaduvizu {

struct AppState;
struct GridRowBuffer;
class TextTable;
class MessageBoxes;
class HttpClient;
class UrlOpener;

// What every window works with: the process-wide state, text table and row buffer, and the
// seams that tests replace (message boxes, HTTP, the browser). Built once at start-up.
struct AppContext {
    AppState& state;
    TextTable& texts;
    MessageBoxes& boxes;
    HttpClient& http;
    UrlOpener& urls;
    // The one copied table row shared by every table editor.
    GridRowBuffer& Grid_Row_Buffer;
    // The main window's Change_Language: every window takes its texts again.
    std::function<void()> changeLanguage;
};

} // namespace vaduvizu
