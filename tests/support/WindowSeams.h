#pragma once

#include "common/AppState.h"
#include "grid/GridRowCommands.h"
#include "support/FakeHttpClient.h"
#include "support/RecordingMessageBoxes.h"
#include "texts/TextTable.h"
#include "widgets/AppContext.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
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

// The control named name in window, found by its name as every window test finds controls; a
// control that is not there fails the test.
template <typename Widget = QWidget> Widget* namedControl(const QObject& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace vaduvizu::test
