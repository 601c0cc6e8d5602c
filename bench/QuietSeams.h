#pragma once

#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/UrlOpener.h"

namespace vaduvizu::bench {

// Seams for a benchmark that opens windows: no network, no browser, and message boxes that
// show nothing, answer No and are counted (the measured projects expect none).
class NoNetwork : public HttpClient {
public:
    HttpAnswer get(const QString&) override { return {}; }
};

class SilentBoxes : public MessageBoxes {
public:
    int shown = 0;
    void error(QWidget*, const QString&) override { ++shown; }
    void warning(QWidget*, const QString&) override { ++shown; }
    bool confirm(QWidget*, const QString&, Answer) override { return ++shown, false; }
};

class NoUrls : public UrlOpener {
public:
    void open(const QString&) override {}
};

} // namespace vaduvizu::bench
