/*
 * Reads std::chrono's steady clock as whole milliseconds and sleeps the calling thread for the
 * requested milliseconds.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace vaduvizu {

qint64 SteadyClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace vaduvizu
