#include "transfer/UpdateRunner.h"

#include "transfer/CoapClock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <coap3/coap.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vaduvizu {

namespace {

using namespace protocol;
using Clock = std::chrono::steady_clock;

// More than any region holds: a block-wise answer reaching beyond is none this updater asked for.
constexpr std::size_t MaxBlockwiseBody = std::size_t{1} << 20;

// libcoap's clock runs this much faster than real time, so that one of its seconds (its smallest
// ACK_TIMEOUT) is the floor of the time-out.
constexpr unsigned ClockScale = 1000 / AckTimeoutFloorMs;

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

QString codeText(int code) {
    return QStringLiteral("%1.%2")
        .arg(COAP_RESPONSE_CLASS(code))
        .arg(code & 0x1F, 2, 10, QLatin1Char('0'));
}

// Thrown when an operation fails; never leaves this file.
struct StepFailure {
    UpdaterExit exit;
    QString why;
};

// Thrown between blocks and requests once the user asked to stop; never leaves this file.
struct StopRequested {};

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
            return AckTimeoutFloorMs;
        const double derived = std::max(2 * m_smoothed, m_smoothed + 4 * m_variation);
        return std::clamp(derived, double{AckTimeoutFloorMs}, double{AckTimeoutCeilingMs});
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

// The reply that one message's answer makes on its own.
Reply replyOf(const Answer& answer) {
    Reply reply;
    reply.answered = answer.answered;
    reply.reset = answer.reset;
    reply.keyRefused = answer.keyRefused;
    reply.noHandshake = answer.noHandshake;
    reply.code = answer.code;
    reply.body = answer.payload;
    return reply;
}

// libcoap's global state, set up once for the process and kept to its end: updates of several
// devices run at once, each on its own thread with its own context, and a cleanup after one of
// them would pull the library from under the others.
void startCoap() {
    static std::once_flag started;
    std::call_once(started, [] {
        coap_startup();
        coap_set_log_level(LOG_EMERG);
        if (coapClockInUse())
            setCoapClockScale(ClockScale);
    });
}

// One libcoap client context with one session per device address and port, plain UDP or, with
// the job's pre-shared key, DTLS. Requests go one at a time; libcoap does the retransmission and
// the matching of answers, separate ones included; the block-wise transfer is done here, one
// confirmable request per block with a token of its own, so that a late copy of an earlier
// block's answer is recognised and left aside.
class CoapClient {
public:
    explicit CoapClient(const std::optional<DeviceKey>& key) : m_key(key) {
        startCoap();
        m_context = coap_new_context(nullptr);
        coap_set_app_data(m_context, this);
        coap_register_response_handler(m_context, &CoapClient::onResponse);
        coap_register_nack_handler(m_context, &CoapClient::onNack);
        coap_register_event_handler(m_context, &CoapClient::onEvent);
    }

    ~CoapClient() {
        for (auto& entry : m_peers)
            coap_session_release(entry.second.session);
        coap_free_context(m_context);
    }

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
                  const BlockWatch* watch = nullptr) {
        const Reply reply = requestOnce(address, port, method, path, query, payload, maxRetransmit,
                                        probe, deadline, watch);
        // A handshake given up leaves its session behind: the next request starts a new one.
        if (reply.noHandshake)
            dropPeer(address, port);
        return reply;
    }

    // The answer to a plain CoAP GET of the device's state at address and port, looked for as
    // the device is (asked when a DTLS session there failed or got no answer at all).
    Reply plainState(Ipv4Address address, std::uint16_t port, Clock::time_point deadline) {
        dropPeer(address, port);
        m_plain = true;
        Reply reply;
        try {
            reply = requestOnce(address, port, COAP_REQUEST_CODE_GET, StatePath, {}, nullptr,
                                ProbeMaxRetransmit, true, deadline, nullptr);
        } catch (...) {
            dropPeer(address, port);
            m_plain = false;
            throw;
        }
        dropPeer(address, port);
        m_plain = false;
        return reply;
    }

    // The round trip and the time-out of the device port last spoken to, in words.
    QString timing() const {
        const auto found = m_timingPeer ? m_peers.find(*m_timingPeer) : m_peers.end();
        if (found == m_peers.end() || !found->second.roundTrip.measured())
            return QStringLiteral("no round trip measured, time-out %1 ms").arg(AckTimeoutFloorMs);
        const RoundTrip& roundTrip = found->second.roundTrip;
        return QStringLiteral("round trip %1 ms, time-out %2 ms")
            .arg(roundTrip.smoothedMs(), 0, 'f', 1)
            .arg(std::lround(roundTrip.timeoutMs()));
    }

private:
    struct Peer {
        coap_session_t* session = nullptr;
        RoundTrip roundTrip;
    };
    using PeerKey = std::pair<std::uint32_t, std::uint16_t>; // address, port

    Reply requestOnce(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                      const std::string& path, const std::string& query, const QByteArray* payload,
                      unsigned maxRetransmit, bool probe, Clock::time_point deadline,
                      const BlockWatch* watch) {
        Peer& peer = peerFor(address, port);
        coap_session_set_max_retransmit(peer.session, static_cast<std::uint16_t>(maxRetransmit));
        m_timingPeer = PeerKey{address.value(), port};
        if (payload && static_cast<std::size_t>(payload->size()) > blockBytes())
            return write(peer, path, *payload, maxRetransmit, deadline, watch);
        const Answer answer = exchange(peer,
                                       {method, path, query, std::nullopt, std::nullopt,
                                        payload ? payload->constData() : nullptr,
                                        payload ? static_cast<std::size_t>(payload->size()) : 0},
                                       maxRetransmit, probe, deadline);
        if (answer.block2 && answer.answered && COAP_RESPONSE_CLASS(answer.code) == 2)
            return read(peer, method, path, query, answer, maxRetransmit, deadline, watch);
        return replyOf(answer);
    }

    static std::size_t blockBytes() { return std::size_t{16} << BlockSzx; }

    // A write of more than one block: Block1 with Size1 on the first; the device may ask for
    // smaller blocks, which then go on from where the larger ones ended. Each block goes once the
    // one before was acknowledged, and watch hears of each.
    Reply write(Peer& peer, const std::string& path, const QByteArray& data, unsigned maxRetransmit,
                Clock::time_point deadline, const BlockWatch* watch) {
        const std::size_t total = static_cast<std::size_t>(data.size());
        const std::string noQuery;
        unsigned szx = BlockSzx;
        std::size_t offset = 0;
        Reply reply;
        while (true) {
            const std::size_t size = std::size_t{16} << szx;
            const std::size_t length = std::min(size, total - offset);
            const bool more = offset + length < total;
            const BlockOption block{COAP_OPTION_BLOCK1, static_cast<std::uint32_t>(offset / size),
                                    more, szx};
            const Answer answer =
                exchange(peer,
                         {COAP_REQUEST_CODE_PUT, path, noQuery, block,
                          offset == 0 ? std::optional<std::size_t>(total) : std::nullopt,
                          data.constData() + offset, length},
                         maxRetransmit, false, deadline);
            reply = replyOf(answer);
            if (!answer.answered || COAP_RESPONSE_CLASS(answer.code) != 2)
                return reply;
            if (answer.code == COAP_RESPONSE_CODE(231)) {
                if (!more) {
                    reply.continuedAtEnd = true;
                    return reply;
                }
                if (answer.block1 && answer.block1->szx < szx)
                    szx = answer.block1->szx;
                offset += length;
                if (watch && watch->written && !watch->written(offset)) {
                    reply.stopped = true;
                    return reply;
                }
                continue;
            }
            // Success: it ends the write only after the last block, as the answer names it
            // or else as it was sent.
            if (more) {
                const std::size_t end = answer.block1
                                            ? answer.block1->offset() + answer.block1->size()
                                            : offset + length;
                if (end < total)
                    reply.writeEndedAt = std::min(end, offset + length);
            }
            return reply;
        }
    }

    // A block-wise answer: asks for each next block at the size the device chose, puts each in
    // its place and ends with the block that has no more after it; then every byte up to its
    // end must have arrived. watch hears of each block as it arrives.
    Reply read(Peer& peer, coap_pdu_code_t method, const std::string& path,
               const std::string& query, Answer answer, unsigned maxRetransmit,
               Clock::time_point deadline, const BlockWatch* watch) {
        Reply reply;
        reply.answered = true;
        reply.code = answer.code;
        std::vector<bool> received;
        std::optional<std::size_t> end;
        while (true) {
            const BlockOption block = *answer.block2;
            const std::size_t offset = block.offset();
            const auto length = static_cast<std::size_t>(answer.payload.size());
            if (std::max(offset + length, offset + block.size()) > MaxBlockwiseBody)
                break; // more than any region: never an answer this updater asked for
            if (received.size() < offset + length) {
                received.resize(offset + length, false);
                reply.body.resize(static_cast<qsizetype>(offset + length));
            }
            std::copy(answer.payload.begin(), answer.payload.end(),
                      reply.body.begin() + static_cast<qsizetype>(offset));
            std::fill(received.begin() + static_cast<std::ptrdiff_t>(offset),
                      received.begin() + static_cast<std::ptrdiff_t>(offset + length), true);
            const bool goOn = !watch || !watch->arrived || watch->arrived(offset, answer.payload);
            if (!block.more) {
                end = offset + length;
                break;
            }
            if (!goOn) {
                reply.stopped = true;
                return reply;
            }
            answer = exchange(peer,
                              {method, path, query,
                               BlockOption{COAP_OPTION_BLOCK2, block.num + 1, false, block.szx},
                               std::nullopt, nullptr, 0},
                              maxRetransmit, false, deadline);
            if (!answer.answered || COAP_RESPONSE_CLASS(answer.code) != 2 || !answer.block2)
                return replyOf(answer);
        }
        const std::size_t upTo = std::min(end.value_or(received.size()), received.size());
        const auto first = std::find(received.begin(),
                                     received.begin() + static_cast<std::ptrdiff_t>(upTo), false);
        if (first != received.begin() + static_cast<std::ptrdiff_t>(upTo)) {
            const auto next =
                std::find(first, received.begin() + static_cast<std::ptrdiff_t>(upTo), true);
            reply.missing = std::make_pair(static_cast<std::size_t>(first - received.begin()),
                                           static_cast<std::size_t>(next - received.begin()));
        }
        reply.body.resize(static_cast<qsizetype>(upTo));
        return reply;
    }

    // Sends one confirmable message and waits for its answer. The round trip is sampled from an
    // answer, unless the message waited for a DTLS handshake first.
    Answer exchange(Peer& peer, const Message& message, unsigned maxRetransmit, bool probe,
                    Clock::time_point deadline) {
        coap_session_t* session = peer.session;
        const bool handshaking = coap_session_get_state(session) != COAP_SESSION_STATE_ESTABLISHED;
        const double timeoutMs = peer.roundTrip.timeoutMs();
        // In seconds of libcoap's clock: at least one, as libcoap requires.
        const double unitMs = 1000.0 / coapClockScale();
        const double seconds = std::max(1.0, timeoutMs / unitMs);
        const auto whole = static_cast<std::uint16_t>(std::min(seconds, 60000.0));
        const auto thousandths = static_cast<std::uint16_t>(
            std::min(999.0, std::floor((std::min(seconds, 60000.0) - whole) * 1000)));
        coap_session_set_ack_timeout(session, coap_fixed_point_t{whole, thousandths});

        coap_pdu_t* pdu =
            coap_pdu_init(COAP_MESSAGE_CON, message.method, coap_new_message_id(session),
                          coap_session_max_pdu_size(session));
        std::uint8_t token[8];
        std::size_t tokenLength = 0;
        coap_session_new_token(session, &tokenLength, token);
        coap_add_token(pdu, tokenLength, token);
        coap_optlist_t* options = nullptr;
        const std::string& path = message.path;
        std::size_t from = 0;
        while (from <= path.size()) {
            const std::size_t slash = std::min(path.find('/', from), path.size());
            coap_insert_optlist(&options, coap_new_optlist(COAP_OPTION_URI_PATH, slash - from,
                                                           reinterpret_cast<const std::uint8_t*>(
                                                               path.data() + from)));
            from = slash + 1;
        }
        if (!message.query.empty())
            coap_insert_optlist(
                &options,
                coap_new_optlist(COAP_OPTION_URI_QUERY, message.query.size(),
                                 reinterpret_cast<const std::uint8_t*>(message.query.data())));
        std::uint8_t buffer[4];
        if (message.block)
            coap_insert_optlist(&options, coap_new_optlist(message.block->number,
                                                           coap_encode_var_safe(
                                                               buffer, sizeof buffer,
                                                               message.block->num << 4 |
                                                                   (message.block->more ? 8u : 0u) |
                                                                   message.block->szx),
                                                           buffer));
        std::uint8_t sizeBuffer[4];
        if (message.size1)
            coap_insert_optlist(
                &options,
                coap_new_optlist(COAP_OPTION_SIZE1,
                                 coap_encode_var_safe(sizeBuffer, sizeof sizeBuffer,
                                                      static_cast<unsigned>(*message.size1)),
                                 sizeBuffer));
        coap_add_optlist_pdu(pdu, &options);
        coap_delete_optlist(options);
        if (message.data && message.length > 0)
            coap_add_data(pdu, message.length, reinterpret_cast<const std::uint8_t*>(message.data));

        m_answer = Answer{};
        m_token.assign(token, token + tokenLength);
        m_waiting = true;
        m_gaveUp = false;
        m_current = session;
        const Clock::time_point sent = Clock::now();
        const Clock::time_point listenUntil =
            probe ? sent + std::chrono::milliseconds(ProbeListenMs) : sent;
        if (coap_send(session, pdu) == COAP_INVALID_MID) {
            m_waiting = false;
            throw StepFailure{UpdaterUnreachable, QStringLiteral("the request could not be sent")};
        }
        // A DTLS session holds the message back until its handshake is done: a device that never
        // answers the handshake is given up as soon as the message itself would have been.
        const Clock::time_point handshakeEnd =
            std::max(sent + giveUpAfter(timeoutMs, maxRetransmit), listenUntil);
        bool established = !handshaking;
        // Short waits: libcoap's clock runs faster than the one its waits are measured in. An
        // empty acknowledgement leaves nothing to repeat: the separate answer is awaited.
        while (m_waiting && Clock::now() < deadline) {
            if (!established) {
                established = coap_session_get_state(session) == COAP_SESSION_STATE_ESTABLISHED;
                if (!established && Clock::now() > handshakeEnd) {
                    m_answer.noHandshake = true; // the session's end is no answer
                    break;
                }
            }
            coap_io_process(m_context, 2);
            if (m_gaveUp && Clock::now() >= listenUntil)
                break;
        }
        m_waiting = false;
        m_current = nullptr;
        if ((m_answer.answered || m_answer.reset) && !handshaking) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            peer.roundTrip.sample(ms, ms < timeoutMs);
        }
        return m_answer;
    }

    // How long libcoap keeps sending one message before it gives up: the sum of its
    // exponentially growing time-outs at the largest random factor.
    static std::chrono::milliseconds giveUpAfter(double timeoutMs, unsigned maxRetransmit) {
        return std::chrono::milliseconds(std::llround(
            timeoutMs * static_cast<double>((std::uint64_t{1} << (maxRetransmit + 1)) - 1) *
            AckRandomFactorMilli / 1000));
    }

    // The session of a device port, opened when first needed.
    Peer& peerFor(Ipv4Address address, std::uint16_t port) {
        const PeerKey key{address.value(), port};
        if (const auto found = m_peers.find(key); found != m_peers.end())
            return found->second;
        coap_session_t* session = openSession(address, port);
        if (!session)
            throw StepFailure{UpdaterUnreachable,
                              QStringLiteral("cannot open a UDP session to %1:%2")
                                  .arg(QString::fromStdString(address.dotted()))
                                  .arg(port)};
        return m_peers.emplace(key, Peer{session, {}}).first->second;
    }

    // Forgets the session to address and port: the next request starts a new one.
    void dropPeer(Ipv4Address address, std::uint16_t port) {
        const auto found = m_peers.find(PeerKey{address.value(), port});
        if (found == m_peers.end())
            return;
        coap_session_release(found->second.session);
        m_peers.erase(found);
    }

    // A new client session to a device port, with the protocol's randomisation factor: plain
    // UDP, or with the job's pre-shared key a DTLS session on the same port.
    coap_session_t* openSession(Ipv4Address address, std::uint16_t port) {
        coap_address_t remote;
        coap_address_init(&remote);
        remote.addr.sin.sin_family = AF_INET;
        remote.addr.sin.sin_port = htons(port);
        remote.addr.sin.sin_addr.s_addr = htonl(address.value());
        remote.size = sizeof(remote.addr.sin);
        coap_session_t* session = nullptr;
        if (m_plain || !m_key) {
            session = coap_new_client_session(m_context, nullptr, &remote, COAP_PROTO_UDP);
        } else {
            coap_dtls_cpsk_t setup{};
            setup.version = COAP_DTLS_CPSK_SETUP_VERSION;
            setup.psk_info.identity = {
                static_cast<std::size_t>(m_key->identity.size()),
                reinterpret_cast<const std::uint8_t*>(m_key->identity.data())};
            setup.psk_info.key = {static_cast<std::size_t>(m_key->key.size()),
                                  reinterpret_cast<const std::uint8_t*>(m_key->key.data())};
            session =
                coap_new_client_session_psk2(m_context, nullptr, &remote, COAP_PROTO_DTLS, &setup);
        }
        if (session)
            coap_session_set_ack_random_factor(
                session,
                coap_fixed_point_t{static_cast<std::uint16_t>(AckRandomFactorMilli / 1000),
                                   static_cast<std::uint16_t>(AckRandomFactorMilli % 1000)});
        return session;
    }

    static CoapClient* self(coap_session_t* session) {
        return static_cast<CoapClient*>(coap_get_app_data(coap_session_get_context(session)));
    }

    static std::optional<BlockOption> blockOf(const coap_pdu_t* pdu, coap_option_num_t number) {
        coap_block_t block{};
        if (!coap_get_block(pdu, number, &block))
            return std::nullopt;
        return BlockOption{number, block.num, block.m != 0, block.szx};
    }

    static coap_response_t onResponse(coap_session_t* session, const coap_pdu_t*,
                                      const coap_pdu_t* received, const coap_mid_t) {
        CoapClient* client = self(session);
        // A late or repeated answer to an earlier message carries that message's token.
        const coap_bin_const_t token = coap_pdu_get_token(received);
        if (!client->m_waiting || session != client->m_current || !client->isCurrent(token))
            return COAP_RESPONSE_OK;
        Answer& answer = client->m_answer;
        answer.answered = true;
        answer.code = coap_pdu_get_code(received);
        std::size_t length = 0;
        const std::uint8_t* data = nullptr;
        if (coap_get_data(received, &length, &data) && data)
            answer.payload =
                QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
        answer.block1 = blockOf(received, COAP_OPTION_BLOCK1);
        answer.block2 = blockOf(received, COAP_OPTION_BLOCK2);
        client->m_waiting = false;
        return COAP_RESPONSE_OK;
    }

    static void onNack(coap_session_t* session, const coap_pdu_t* sent,
                       const coap_nack_reason_t reason, const coap_mid_t) {
        CoapClient* client = self(session);
        if (!client->m_waiting || session != client->m_current ||
            (sent && !client->isCurrent(coap_pdu_get_token(sent))))
            return;
        if (reason == COAP_NACK_TOO_MANY_RETRIES) {
            client->m_gaveUp = true; // a late answer may still come while a probe listens
            return;
        }
        client->m_answer.reset = reason == COAP_NACK_RST;
        client->m_answer.keyRefused = reason == COAP_NACK_TLS_FAILED;
        client->m_waiting = false;
    }

    // A failed DTLS handshake: with a pre-shared key that means the device holds another key.
    static int onEvent(coap_session_t* session, const coap_event_t event) {
        CoapClient* client = self(session);
        if (event == COAP_EVENT_DTLS_ERROR && client->m_waiting && session == client->m_current) {
            client->m_answer.keyRefused = true;
            client->m_waiting = false;
        }
        return 0;
    }

    bool isCurrent(const coap_bin_const_t& token) const {
        return token.length == m_token.size() &&
               std::equal(m_token.begin(), m_token.end(), token.s);
    }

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

QByteArray littleEndianWords(const std::vector<std::uint32_t>& words) {
    QByteArray bytes;
    for (std::uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>(word >> shift & 0xFF));
    return bytes;
}

QByteArray toBytes(std::uint8_t first, const std::vector<std::uint8_t>& rest = {}) {
    QByteArray bytes(1, static_cast<char>(first));
    for (std::uint8_t byte : rest)
        bytes.append(static_cast<char>(byte));
    return bytes;
}

// Carries out one operation's requests in the order its flags imply.
class OperationRun {
public:
    OperationRun(CoapClient& client, const UpdateJobPlan& plan, const JobOperation& op,
                 UpdateObserver& observer, const std::atomic<bool>& stop)
        : m_client(client), m_plan(plan), m_op(op), m_observer(observer), m_stop(stop),
          m_deadline(Clock::now() + std::chrono::milliseconds(OperationTimeLimitMs)) {}

    void run() {
        // The file's bytes, read now: a job of many operations holds one file at a time.
        begin(QStringLiteral("read file"));
        OperationFile file = readOperationFile(m_op);
        if (!file.error.isEmpty())
            throw StepFailure{UpdaterFileChanged,
                              QStringLiteral("nothing of it was sent: %1 (it changed since the "
                                             "job was checked)")
                                  .arg(file.error)};
        m_data = std::move(file.data);
        m_observer.progress(m_op.number, 0, 0, static_cast<std::size_t>(m_data.size()));

        if (m_op.goToBootBefore)
            enterBootLoader();
        findBootLoader();
        if (m_op.protectionEnabled) {
            begin(QStringLiteral("write protection"));
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                                 wordPath(ProtectionPrefix, m_plan.protectionAddress), {},
                                 littleEndianWords(m_plan.protections)));
        }
        if (m_op.eraseMemory) {
            begin(QStringLiteral("erase"));
            m_erased = true; // perhaps, even when the answer gets lost
            expectOk(bootRequest(COAP_REQUEST_CODE_POST,
                                 erasePath(m_op.region->bank, m_op.region->start)));
        }
        begin(QStringLiteral("write"));
        writeFile();
        if (m_op.readBack) {
            begin(QStringLiteral("read back"));
            readBack();
            m_verified = true;
        }
        if (m_op.writeCss) {
            begin(QStringLiteral("write CSS"));
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT, wordPath(CssPrefix, m_op.cssAddress), {},
                                 toBytes(m_op.cssCommand)));
        }
        if (m_op.writeInternalData) {
            begin(QStringLiteral("write internal data"));
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                                 wordPath(InternalDataPrefix, m_op.internalDataAddress), {},
                                 toBytes(m_op.internalDataCommand, m_op.internalData)));
        }
        if (m_op.goToAppAfter) {
            begin(QStringLiteral("go to application"));
            expectOk(bootRequest(COAP_REQUEST_CODE_POST, AppPath));
        }
    }

    QString step() const { return m_step; }

    // What the device holds of this operation once it was stopped.
    QString stoppedResult() const {
        if (!m_written)
            return m_erased ? QStringLiteral("stopped: erased, not written (the region now "
                                             "reads as 0xFF)")
                            : QStringLiteral("stopped: not written (the region holds what it "
                                             "held before)");
        if (m_op.readBack && !m_verified)
            return QStringLiteral("stopped: written, not verified");
        return QStringLiteral("stopped: written%1, its later steps not done")
            .arg(m_verified ? QStringLiteral(" and verified") : QString());
    }

private:
    // Ends the operation here when the user asked to stop.
    void stopPoint() const {
        if (m_stop.load())
            throw StopRequested{};
    }

    void begin(const QString& step) {
        stopPoint();
        m_step = step;
        m_observer.stepStarted(m_op.number, step);
    }

    // Writes the file, block by block when it takes more than one: each block the device
    // acknowledged moves the progress, and a stop ends the write after the block under way.
    void writeFile() {
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        const BlockWatch watch{[&](std::size_t written) {
                                   m_observer.progress(m_op.number, written, 0, size);
                                   return !m_stop.load();
                               },
                               {}};
        expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                             memoryPath(m_op.region->bank, m_op.region->start), {}, m_data,
                             &watch));
        m_written = true;
        m_observer.progress(m_op.number, size, 0, size);
    }

    // Reads the file back and compares it, reporting the bytes found equal block by block as
    // they arrive. A stop gives the read up after the block under way: reading changes nothing.
    void readBack() {
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        std::vector<bool> verified(size, false);
        std::size_t verifiedCount = 0;
        const auto arrived = [&](std::size_t offset, const QByteArray& bytes) {
            const std::size_t before = verifiedCount;
            const std::size_t end = std::min(offset + static_cast<std::size_t>(bytes.size()), size);
            const char* const got = bytes.constData();
            const char* const want = m_data.constData();
            for (std::size_t i = offset; i < end; ++i)
                if (!verified[i] && got[i - offset] == want[i]) {
                    verified[i] = true;
                    ++verifiedCount;
                }
            if (verifiedCount != before)
                m_observer.progress(m_op.number, size, verifiedCount, size);
            return !m_stop.load();
        };
        const BlockWatch watch{{}, arrived};
        const Reply reply =
            bootRequest(COAP_REQUEST_CODE_GET, memoryPath(m_op.region->bank, m_op.region->start),
                        std::string(LengthQuery) + "=" + std::to_string(size), {}, &watch);
        expectOk(reply);
        compare(reply.body);
        m_observer.progress(m_op.number, size, size, size);
    }

    QString portName(std::uint16_t port) const {
        return QStringLiteral("%1:%2")
            .arg(QString::fromStdString(m_op.deviceAddress.dotted()))
            .arg(port);
    }

    Reply send(std::uint16_t port, coap_pdu_code_t method, const std::string& path,
               const std::string& query, const QByteArray* payload, unsigned maxRetransmit,
               bool probe = false, const BlockWatch* watch = nullptr) {
        const Reply reply = m_client.request(m_op.deviceAddress, port, method, path, query, payload,
                                             maxRetransmit, probe, m_deadline, watch);
        checkKey(reply, port);
        return reply;
    }

    // The three ways the device and the job can disagree on the pre-shared key, each with its
    // own message. A device with a key answers plain CoAP with 4.01, so a DTLS session that
    // failed or got no answer is followed by a plain request: a device that answers it in any
    // other way speaks no DTLS; one that gives no answer at all is not there (a failed handshake
    // is also what an unreachable port looks like). The key itself is never shown.
    void checkKey(const Reply& reply, std::uint16_t port) {
        const auto unauthorized = [](const Reply& r) {
            return r.answered && r.code == COAP_RESPONSE_CODE_UNAUTHORIZED;
        };
        if (!m_plan.deviceKey) {
            if (unauthorized(reply))
                throw StepFailure{UpdaterKeyFailed,
                                  QStringLiteral("the device at %1 accepts only DTLS with a "
                                                 "pre-shared key, and the job holds none: set "
                                                 "the project's device key and write the job "
                                                 "again")
                                      .arg(portName(port))};
            return;
        }
        if (!reply.keyRefused && !reply.noHandshake)
            return;
        const Reply plain = m_client.plainState(m_op.deviceAddress, port, m_deadline);
        const QString identity = QString::fromUtf8(m_plan.deviceKey->identity);
        if (unauthorized(plain) && reply.keyRefused)
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the DTLS handshake with %1 failed: the device "
                                             "refused the pre-shared key of identity \"%2\" "
                                             "(wrong identity or key)")
                                  .arg(portName(port), identity)};
        // A device that knows the identity but holds another key drops the handshake's last
        // flight as undecryptable: the handshake just never ends.
        if (unauthorized(plain))
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the DTLS handshake with %1 did not complete, and "
                                             "the device takes only DTLS: it refused the "
                                             "pre-shared key of identity \"%2\" (wrong key), "
                                             "or the network lost the handshake")
                                  .arg(portName(port), identity)};
        if (plain.answered || plain.reset)
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the device at %1 answers plain CoAP without DTLS, "
                                             "but the job holds a pre-shared key: the device "
                                             "has no key, or the project's key is to be "
                                             "cleared")
                                  .arg(portName(port))};
    }

    Reply bootRequest(coap_pdu_code_t method, const std::string& path,
                      const std::string& query = {}, const QByteArray& payload = {},
                      const BlockWatch* watch = nullptr) {
        const Reply reply =
            send(m_bootPort, method, path, query, payload.isEmpty() ? nullptr : &payload,
                 TransferMaxRetransmit, false, watch);
        if (reply.stopped)
            throw StopRequested{};
        if (reply.missing)
            throw StepFailure{UpdaterVerifyFailed,
                              QStringLiteral("read-back incomplete: the device never sent bytes "
                                             "%1 to %2")
                                  .arg(reply.missing->first)
                                  .arg(reply.missing->second - 1)};
        if (!reply.answered && !reply.reset)
            throw StepFailure{UpdaterUnreachable,
                              QStringLiteral("no answer from %1").arg(portName(m_bootPort))};
        return reply;
    }

    void expectOk(const Reply& reply) const {
        if (reply.continuedAtEnd)
            throw StepFailure{UpdaterRefused,
                              QStringLiteral("the device did not confirm the write: it answered "
                                             "%1 (continue) to the last block")
                                  .arg(codeText(reply.code))};
        if (reply.ok() && reply.writeEndedAt)
            throw StepFailure{
                UpdaterRefused,
                QStringLiteral("the device did not take the whole file: it answered %1 after "
                               "%2 of %3 bytes")
                    .arg(codeText(reply.code))
                    .arg(*reply.writeEndedAt)
                    .arg(m_data.size())};
        if (reply.ok())
            return;
        if (reply.reset)
            throw StepFailure{UpdaterRefused, QStringLiteral("refused by the device (reset)")};
        QString why = QStringLiteral("refused by the device: %1").arg(codeText(reply.code));
        if (!reply.body.isEmpty())
            why += QStringLiteral(" \"%1\"").arg(QString::fromUtf8(reply.body));
        throw StepFailure{UpdaterRefused, why};
    }

    void compare(const QByteArray& back) const {
        const qsizetype size = m_data.size();
        for (qsizetype i = 0; i < size; ++i)
            if (i >= back.size() || back[i] != m_data[i]) {
                QString why = QStringLiteral("read-back mismatch at offset %1").arg(i);
                if (i < back.size())
                    why += QStringLiteral(" (written 0x%1, read 0x%2)")
                               .arg(static_cast<unsigned char>(m_data[i]), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<unsigned char>(back[i]), 2, 16, QLatin1Char('0'));
                else
                    why += QStringLiteral(" (the device returned only %1 bytes)").arg(back.size());
                throw StepFailure{UpdaterVerifyFailed, why};
            }
        if (back.size() != size)
            throw StepFailure{
                UpdaterVerifyFailed,
                QStringLiteral("read-back mismatch at offset %1 (the device returned %2 bytes)")
                    .arg(size)
                    .arg(back.size())};
    }

    // Asks the running application to enter the boot loader.
    void enterBootLoader() {
        begin(QStringLiteral("go to boot loader"));
        const Reply reply = send(m_plan.applicationPort, COAP_REQUEST_CODE_POST, BootPath, {},
                                 nullptr, ProbeMaxRetransmit, true);
        if (!reply.answered && !reply.reset)
            throw StepFailure{
                UpdaterUnreachable,
                QStringLiteral("no answer from %1").arg(portName(m_plan.applicationPort))};
        expectOk(reply);
    }

    // Finds the boot loader on the operation's boot port or its second port; enters it first
    // when the device reports that its application runs.
    void findBootLoader() {
        begin(QStringLiteral("contact boot loader"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<Reply> state;
            for (std::uint16_t port : {m_op.bootPort, m_op.bootPortSecondary}) {
                const Reply reply = send(port, COAP_REQUEST_CODE_GET, StatePath, {}, nullptr,
                                         ProbeMaxRetransmit, true);
                if (reply.answered || reply.reset) {
                    m_bootPort = port;
                    state = reply;
                    break;
                }
                if (m_op.bootPortSecondary == m_op.bootPort)
                    break;
            }
            if (!state)
                throw StepFailure{
                    UpdaterUnreachable,
                    QStringLiteral("device not reachable: no answer from %1 nor %2")
                        .arg(portName(m_op.bootPort), portName(m_op.bootPortSecondary))};
            expectOk(*state);
            if (state->body == StateBoot)
                return;
            if (attempt == 0 && state->body == StateApplication) {
                enterBootLoader();
                begin(QStringLiteral("contact boot loader"));
                continue;
            }
            throw StepFailure{
                UpdaterRefused,
                QStringLiteral("the device stays in state \"%1\", not in its boot loader")
                    .arg(QString::fromUtf8(state->body))};
        }
    }

    CoapClient& m_client;
    const UpdateJobPlan& m_plan;
    const JobOperation& m_op;
    UpdateObserver& m_observer;
    const std::atomic<bool>& m_stop;
    Clock::time_point m_deadline;
    std::uint16_t m_bootPort = 0;
    QString m_step;
    QByteArray m_data; // the file's bytes
    bool m_erased = false;
    bool m_written = false;
    bool m_verified = false;
};

} // namespace

UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer) {
    const std::atomic<bool> never{false};
    return runUpdate(plan, observer, never);
}

UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer,
                        const std::atomic<bool>& stop) {
    if (plan.deviceKey && !coap_dtls_is_supported())
        return {UpdaterUsage, QStringLiteral("Update failed: the job holds a pre-shared key, but "
                                             "this updater's libcoap has no DTLS")};
    CoapClient client(plan.deviceKey);
    QStringList holds; // what the device holds of each operation, for a stop
    const auto named = [](const JobOperation& op) {
        return QStringLiteral("operation %1 (%2)")
            .arg(op.number)
            .arg(QFileInfo(op.fileName).fileName());
    };
    for (const JobOperation& op : plan.operations) {
        OperationRun run(client, plan, op, observer, stop);
        try {
            run.run();
        } catch (const StepFailure& failure) {
            const QString result =
                QStringLiteral("failed at step \"%1\": %2").arg(run.step(), failure.why);
            observer.operationFinished(op.number, false, result);
            return {failure.exit,
                    QStringLiteral("Update failed: operation %1 (%2) %3 (%4)")
                        .arg(op.number)
                        .arg(QFileInfo(op.fileName).fileName(), result, client.timing())};
        } catch (const StopRequested&) {
            const QString result = run.stoppedResult();
            observer.operationFinished(op.number, false, result);
            holds << named(op) + QStringLiteral(" ") + result.mid(result.indexOf(u' ') + 1);
            for (const JobOperation& later : plan.operations)
                if (later.number > op.number)
                    holds << named(later) + QStringLiteral(" not started");
            return {UpdaterStopped,
                    QStringLiteral("Update stopped by the user. The device now holds: %1.")
                        .arg(holds.join(QStringLiteral("; ")))};
        }
        const QString result =
            op.readBack ? QStringLiteral("written and verified") : QStringLiteral("written");
        observer.operationFinished(op.number, true, result);
        holds << named(op) + QStringLiteral(" ") + result;
    }
    bool allVerified = true;
    for (const JobOperation& op : plan.operations)
        allVerified = allVerified && op.readBack;
    return {UpdaterOk,
            QStringLiteral("Update completed: %1 operation(s) written%2 (%3).")
                .arg(plan.operations.size())
                .arg(allVerified ? QStringLiteral(" and verified") : QString(), client.timing())};
}

} // namespace vaduvizu
