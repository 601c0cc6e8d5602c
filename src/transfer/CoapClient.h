#pragma once

#include "common/Ipv4Address.h"
#include "device/DeviceKey.h"
#include "device/UpdateProtocol.h"
#include "transfer/UpdateRunner.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <coap3/coap.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The engine's CoAP client: what the run of an update job asks the device, and how it is asked.

namespace vaduvizu::transfer {

using Clock = std::chrono::steady_clock;

// The answer to one request, or why there was none.
struct Reply {
    bool answered = false;
    bool reset = false;       // the device answered with a CoAP reset
    bool keyRefused = false;  // the DTLS handshake failed: the device refused the key
    bool noHandshake = false; // a DTLS handshake that did not finish in time
    int code = 0;             // CoAP response code, class << 5 | detail
    QByteArray body;
    // A block-wise answer that ended with bytes never received: the first such range.
    std::optional<std::pair<std::size_t, std::size_t>> missing;
    // A success answer to a block of a write that was not its last: bytes taken so far.
    std::optional<std::size_t> writeEndedAt;
    // "Continue" to the last block of a write: the device never said it took the file.
    bool continuedAtEnd = false;
    // A block-wise transfer ended after a block because the user asked to stop.
    bool stopped = false;
    bool ok() const { return answered && COAP_RESPONSE_CLASS(code) == 2 && !continuedAtEnd; }
};

// A CoAP response code as "class.detail", "4.04".
QString codeText(int code);

// Thrown when an operation fails; never leaves the engine.
struct StepFailure {
    UpdaterExit exit;
    QString why;
};

// What a block-wise transfer reports after each block. Each returns whether to go on: false ends
// the transfer after that block (a read's last block ends it anyway), and its reply says stopped.
struct BlockWatch {
    // A block of a write that the device acknowledged with "continue": the bytes it holds so far.
    std::function<bool(std::size_t written)> written;
    // A block of a read as it arrived, a repeat included: where it lies and its bytes.
    std::function<bool(std::size_t offset, const QByteArray& bytes)> arrived;
};

// The round trip to one device port, smoothed as TCP does (RFC 6298), and the acknowledgement
// time-out derived from it. A sample is taken from every exchange whose answer came before its
// first retransmission could have been sent; the first sample is taken whatever it is.
class RoundTrip {
public:
    void sample(double ms, bool beforeRetransmission) {
        if (!m_measured) {
            m_smoothed = ms;
            m_variation = ms / 2;
            m_measured = true;
        } else if (beforeRetransmission) {
            m_variation = 0.75 * m_variation + 0.25 * std::abs(m_smoothed - ms);
            m_smoothed = 0.875 * m_smoothed + 0.125 * ms;
        }
    }
    bool measured() const { return m_measured; }
    double smoothedMs() const { return m_smoothed; }
    double timeoutMs() const {
        if (!m_measured)
            return protocol::AckTimeoutFloorMs;
        const double derived = std::max(2 * m_smoothed, m_smoothed + 4 * m_variation);
        return std::clamp(derived, double{protocol::AckTimeoutFloorMs},
                          double{protocol::AckTimeoutCeilingMs});
    }

private:
    bool m_measured = false;
    double m_smoothed = 0;
    double m_variation = 0;
};

// A Block1 or Block2 option's value.
struct BlockOption {
    coap_option_num_t number;
    std::uint32_t num;
    bool more;
    unsigned szx;
    std::size_t size() const { return std::size_t{16} << szx; }
    std::size_t offset() const { return static_cast<std::size_t>(num) << (szx + 4); }
};

// One message as sent: its request, and the one block and Size1 it carries.
struct Message {
    coap_pdu_code_t method;
    const std::string& path;
    const std::string& query;
    std::optional<BlockOption> block;
    std::optional<std::size_t> size1;
    const char* data = nullptr;
    std::size_t length = 0;
};

// One message's answer as received.
struct Answer {
    bool answered = false;
    bool reset = false;
    bool keyRefused = false;
    bool noHandshake = false;
    int code = 0;
    QByteArray payload;
    std::optional<BlockOption> block1;
    std::optional<BlockOption> block2;
};

// One libcoap client context with one session per device address and port, plain UDP or, with
// the job's pre-shared key, DTLS. Requests go one at a time; libcoap does the retransmission and
// the matching of answers, separate ones included; the block-wise transfer is done here, one
// confirmable request per block with a token of its own, so that a late copy of an earlier
// block's answer is recognised and left aside.
class CoapClient {
public:
    explicit CoapClient(const std::optional<DeviceKey>& key);

    ~CoapClient();

    CoapClient(const CoapClient&) = delete;
    CoapClient& operator=(const CoapClient&) = delete;

    // Sends a request, block by block when its payload or its answer takes more than one, and
    // waits for the answer: each message is retransmitted at most maxRetransmit times; a
    // request looking for the device (probe) waits ProbeListenMs for a first answer even after
    // its last retransmission; nothing waits beyond the deadline. watch, when given, hears of
    // each block of a block-wise transfer and may end it after that block.
    Reply request(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                  const std::string& path, const std::string& query, const QByteArray* payload,
                  unsigned maxRetransmit, bool probe, Clock::time_point deadline,
                  const BlockWatch* watch = nullptr);

    // The answer to a plain CoAP GET of the device's state at address and port, looked for as
    // the device is (asked when a DTLS session there failed or got no answer at all).
    Reply plainState(Ipv4Address address, std::uint16_t port, Clock::time_point deadline);

    // The round trip and the time-out of the device port last spoken to, in words.
    QString timing() const;

private:
    struct Peer {
        coap_session_t* session = nullptr;
        RoundTrip roundTrip;
    };
    using PeerKey = std::pair<std::uint32_t, std::uint16_t>; // address, port

    Reply requestOnce(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                      const std::string& path, const std::string& query, const QByteArray* payload,
                      unsigned maxRetransmit, bool probe, Clock::time_point deadline,
                      const BlockWatch* watch);

    static std::size_t blockBytes() { return std::size_t{16} << protocol::BlockSzx; }

    // A write of more than one block: Block1 with Size1 on the first; the device may ask for
    // smaller blocks, which then go on from where the larger ones ended. Each block goes once the
    // one before was acknowledged, and watch hears of each.
    Reply write(Peer& peer, const std::string& path, const QByteArray& data, unsigned maxRetransmit,
                Clock::time_point deadline, const BlockWatch* watch);

    // A block-wise answer: asks for each next block at the size the device chose, puts each in
    // its place and ends with the block that has no more after it; then every byte up to its
    // end must have arrived. watch hears of each block as it arrives.
    Reply read(Peer& peer, coap_pdu_code_t method, const std::string& path,
               const std::string& query, Answer answer, unsigned maxRetransmit,
               Clock::time_point deadline, const BlockWatch* watch);

    // Sends one confirmable message and waits for its answer. The round trip is sampled from an
    // answer, unless the message waited for a DTLS handshake first.
    Answer exchange(Peer& peer, const Message& message, unsigned maxRetransmit, bool probe,
                    Clock::time_point deadline);

    // How long libcoap keeps sending one message before it gives up: the sum of its
    // exponentially growing time-outs at the largest random factor.
    static std::chrono::milliseconds giveUpAfter(double timeoutMs, unsigned maxRetransmit);

    // The session of a device port, opened when first needed.
    Peer& peerFor(Ipv4Address address, std::uint16_t port);

    // Forgets the session to address and port: the next request starts a new one.
    void dropPeer(Ipv4Address address, std::uint16_t port);

    // A new client session to a device port, with the protocol's randomisation factor: plain
    // UDP, or with the job's pre-shared key a DTLS session on the same port.
    coap_session_t* openSession(Ipv4Address address, std::uint16_t port);

    static CoapClient* self(coap_session_t* session);

    static std::optional<BlockOption> blockOf(const coap_pdu_t* pdu, coap_option_num_t number);

    static coap_response_t onResponse(coap_session_t* session, const coap_pdu_t*,
                                      const coap_pdu_t* received, const coap_mid_t);

    static void onNack(coap_session_t* session, const coap_pdu_t* sent,
                       const coap_nack_reason_t reason, const coap_mid_t);

    // A failed DTLS handshake: with a pre-shared key that means the device holds another key.
    static int onEvent(coap_session_t* session, const coap_event_t event);

    bool isCurrent(const coap_bin_const_t& token) const;

    std::optional<DeviceKey> m_key;
    bool m_plain = false; // new sessions speak plain CoAP even with a key
    coap_context_t* m_context = nullptr;
    std::map<PeerKey, Peer> m_peers;
    std::optional<PeerKey> m_timingPeer;
    std::vector<std::uint8_t> m_token;
    Answer m_answer;
    bool m_waiting = false;
    bool m_gaveUp = false;
    coap_session_t* m_current = nullptr;
};

} // namespace vaduvizu::transfer
