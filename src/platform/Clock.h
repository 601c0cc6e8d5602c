#pragma once

#include <QtGlobal>

namespace vaduvizu {

// Monotonic time and sleeping, for the loops that wait in small steps; tests replace it with a
// clock that only moves when told, so that no test waits for real.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed point; never goes back.
    virtual qint64 nowMs() = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

// The system's monotonic clock.
class SteadyClock : public Clock {
public:
    qint64 nowMs() override;
    void sleepMs(int milliseconds) override;
};

} // namespace vaduvizu
