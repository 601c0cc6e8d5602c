#pragma once

#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <functional>
#include <utility>

namespace vaduvizu::test {

// What a window under test works with: the application state, the default texts, recorded
// message boxes and browser, no network, the shared table row. A fixture derives from it and
// makes its context with appContext().
struct WindowSeams {
    AppState state;
    TextTable texts;
    RecordingMessageBoxes boxes;
    FakeHttpClient http;
    RecordingUrlOpener urls;
    GridRowBuffer rowBuffer;

    AppContext appContext(std::function<void()> changeLanguage = {}) {
        return {state, texts, boxes, http, urls, rowBuffer, std::move(changeLanguage)};
    }
};

} // namespace vaduvizu::test
