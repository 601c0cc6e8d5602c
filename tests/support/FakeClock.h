#pragma once

#include "platform/Clock.h"

#include <functional>

namespace vaduvizu::test {

// A clock that moves only when slept on or told to; no test waits for real.
class FakeClock : public Clock {
public:
    qint64 now = 100000; // any start; only differences count
    int sleeps = 0;

    qint64 nowMs() override { return now; }
    void sleepMs(int milliseconds) override {
        ++sleeps;
        now += milliseconds;
    }
    void advance(qint64 milliseconds) { now += milliseconds; }
};

} // namespace vaduvizu::test
