#include "updater/CoapClock.h"

#include <atomic>
#include <chrono>
#include <coap3/coap.h>
#include <dlfcn.h>

namespace {

std::atomic<unsigned> clockScale{1};

std::chrono::steady_clock::time_point clockStart() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

} // namespace

// Replaces libcoap's own coap_ticks() for the whole process (exported by the program).
extern "C" void coap_ticks(coap_tick_t* t) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - clockStart())
                             .count();
    // Start well above zero: libcoap reads a tick of 0 as "no time".
    *t = static_cast<coap_tick_t>(COAP_TICKS_PER_SECOND) +
         static_cast<coap_tick_t>(elapsed) * clockScale.load() * COAP_TICKS_PER_SECOND / 1000000u;
}

namespace vaduvizu {

void setCoapClockScale(unsigned factor) {
    clockStart();
    clockScale = factor < 1 ? 1 : factor;
}

unsigned coapClockScale() {
    return coapClockInUse() ? clockScale.load() : 1;
}

bool coapClockInUse() {
    return dlsym(RTLD_DEFAULT, "coap_ticks") == reinterpret_cast<void*>(&coap_ticks);
}

} // namespace vaduvizu
