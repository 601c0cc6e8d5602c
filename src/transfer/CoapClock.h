#pragma once

namespace vaduvizu {

// libcoap 4.3 accepts no acknowledgement time-out below one second through its session
// settings, which is far too slow for a device on the local network. A program that links this
// file gives libcoap a clock that runs a whole factor faster than real time, so libcoap's own
// retransmission with its 1 s ACK_TIMEOUT fires after 1000 / factor real milliseconds. Every
// libcoap timer of the process is scaled alike; the factor is 1 until set. The factor is fixed
// for the process: each session's own ACK_TIMEOUT, in seconds of this clock, carries its time-out.
// The file also converts the real times at which the TLS library wants a DTLS handshake flight
// repeated into this clock's ticks at the same factor (libcoap's own conversion,
// coap_ticks_from_rt_us, assumes its own clock), so that those flights go in real time.

// Sets the factor (at least 1) before libcoap is used.
void setCoapClockScale(unsigned factor);
// The factor in effect: 1 when the clock is not in use.
unsigned coapClockScale();

// True when libcoap reads its time from this clock (the program exports it, see
// src/CMakeLists.txt); without it a scale has no effect.
bool coapClockInUse();

} // namespace vaduvizu
