#include "transfer/CoapClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coap3/coap.h>
#include <cstdint>
#include <ctime>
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

// Replaces libcoap's conversion of a real time (microseconds since the epoch) into its ticks,
// which assumes libcoap's own clock: a DTLS handshake's retransmission time, set by the TLS
// library in real time, would otherwise lie far behind this clock's ticks, and libcoap would
// take every look at it for a time-out and give the handshake up after its first lost flight.
// The time from now to t is scaled like the clock.
extern "C" coap_tick_t coap_ticks_from_rt_us(std::uint64_t t) {
    // A year, in microseconds: farther than any handshake looks ahead, and small enough that
    // scaled into ticks it stays far inside 64 bits.
    constexpr std::int64_t YearUs = std::int64_t{365} * 24 * 3600 * 1000000;
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const auto nowUs = static_cast<std::int64_t>(real.tv_sec) * 1000000 + real.tv_nsec / 1000;
    coap_tick_t now = 0;
    coap_ticks(&now);
    // 0 is the TLS library's "no timer set"; like any time a year or more away it lies a year
    // ahead, so it is never taken for a time-out.
    const std::int64_t fromNowUs =
        t == 0 ? YearUs : std::clamp(static_cast<std::int64_t>(t) - nowUs, -YearUs, YearUs);
    const std::int64_t ahead = fromNowUs * static_cast<std::int64_t>(clockScale.load()) *
                               static_cast<std::int64_t>(COAP_TICKS_PER_SECOND) / 1000000;
    if (ahead < 0 && static_cast<coap_tick_t>(-ahead) >= now)
        return 1;
    return static_cast<coap_tick_t>(static_cast<std::int64_t>(now) + ahead);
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
    // Which coap_ticks libcoap calls is settled when the program is loaded; asked for every
    // exchange, it is looked up once.
    static const bool inUse =
        dlsym(RTLD_DEFAULT, "coap_ticks") == reinterpret_cast<void*>(&coap_ticks);
    return inUse;
}

} // namespace vaduvizu
