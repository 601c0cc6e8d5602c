/*
 * Sends CoAP requests to devices through libcoap, over plain UDP or over DTLS with a pre-shared
 * key, one blocking request at a time on a context that each object owns. Both request and
 * plainState go through requestOnce. It writes block by block with Block1 when the payload is
 * larger than one block, reads block by block when a successful answer carries Block2, and
 * otherwise makes a single exchange. exchange builds the PDU, sends it and runs coap_io_process
 * until onResponse, onNack or onEvent clears m_waiting. The handlers accept only the current
 * session and token. Sessions are cached in m_peers by address and port, and each keeps a
 * round-trip estimate that sets the ACK time-out of every message.
 */
#include "transfer/CoapClient.h"

#include "transfer/CoapClock.h"

#include <QStringList>
#include <arpa/inet.h>
#include <mutex>

namespace vaduvizu::transfer {

namespace {

using namespace protocol;

// More than any region holds: a block-wise answer reaching beyond is none this updater asked for.
constexpr std::size_t MaxBlockwiseBody = std::size_t{1} << 20;

// libcoap's clock runs this much faster than real time, so that one of its seconds (its smallest
// ACK_TIMEOUT) is the floor of the time-out.
constexpr unsigned ClockScale = 1000 / AckTimeoutFloorMs;

// The reply that one message's answer makes on its own.
Reply replyOf(const Answer& answer) {
    // Copies only the flags, the code and the payload. The block-wise fields stay as a new Reply
    // holds them, and write and read set those fields themselves.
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

} // namespace

// Formats a response code as class.detail: 0x84 (class 4, detail 4) gives "4.04", and 0x45 gives
// "2.05".
QString codeText(int code) {
    return QStringLiteral("%1.%2")
        .arg(COAP_RESPONSE_CLASS(code))
        .arg(code & 0x1F, 2, 10, QLatin1Char('0'));
}

CoapClient::CoapClient(const std::optional<DeviceKey>& key) : m_key(key) {
    startCoap();
    m_context = coap_new_context(nullptr);
    // The static handlers find this object again through this app data, by way of self().
    coap_set_app_data(m_context, this);
    coap_register_response_handler(m_context, &CoapClient::onResponse);
    coap_register_nack_handler(m_context, &CoapClient::onNack);
    coap_register_event_handler(m_context, &CoapClient::onEvent);
}

CoapClient::~CoapClient() {
    // Releases every cached session before the context that owns them is freed.
    for (auto& entry : m_peers)
        coap_session_release(entry.second.session);
    coap_free_context(m_context);
}

Reply CoapClient::request(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                          const std::string& path, const std::string& query,
                          const QByteArray* payload, unsigned maxRetransmit, bool probe,
                          Clock::time_point deadline, const BlockWatch* watch) {
    const Reply reply = requestOnce(address, port, method, path, query, payload, maxRetransmit,
                                    probe, deadline, watch);
    // A handshake given up leaves its session behind: the next request starts a new one.
    if (reply.noHandshake)
        dropPeer(address, port);
    return reply;
}

Reply CoapClient::plainState(Ipv4Address address, std::uint16_t port, Clock::time_point deadline) {
    // Asks for the state over plain UDP even when a key is held. Dropping the peer before the
    // request makes openSession build a UDP session, and dropping it afterwards makes the next
    // request build the encrypted session again. The catch restores m_plain, so a throw does not
    // leave later sessions unencrypted.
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

QString CoapClient::timing() const {
    // Reports the peer of the latest request. Before any request, or after that peer was dropped,
    // it reports the floor time-out instead.
    const auto found = m_timingPeer ? m_peers.find(*m_timingPeer) : m_peers.end();
    if (found == m_peers.end() || !found->second.roundTrip.measured())
        return QStringLiteral("no round trip measured, time-out %1 ms").arg(AckTimeoutFloorMs);
    const RoundTrip& roundTrip = found->second.roundTrip;
    return QStringLiteral("round trip %1 ms, time-out %2 ms")
        .arg(roundTrip.smoothedMs(), 0, 'f', 1)
        .arg(std::lround(roundTrip.timeoutMs()));
}

Reply CoapClient::requestOnce(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                              const std::string& path, const std::string& query,
                              const QByteArray* payload, unsigned maxRetransmit, bool probe,
                              Clock::time_point deadline, const BlockWatch* watch) {
    Peer& peer = peerFor(address, port);
    // Set on every request, because the same cached session serves probes and ordinary requests
    // with different retry counts.
    coap_session_set_max_retransmit(peer.session, static_cast<std::uint16_t>(maxRetransmit));
    // Set before sending, so timing() refers to this peer even when the request fails.
    m_timingPeer = PeerKey{address.value(), port};
    // A payload of exactly blockBytes() still goes in one message. Only a longer one is split.
    if (payload && static_cast<std::size_t>(payload->size()) > blockBytes())
        return write(peer, path, *payload, maxRetransmit, deadline, watch);
    const Answer answer = exchange(peer,
                                   {method, path, query, std::nullopt, std::nullopt,
                                    payload ? payload->constData() : nullptr,
                                    payload ? static_cast<std::size_t>(payload->size()) : 0},
                                   maxRetransmit, probe, deadline);
    // Only a success that carries Block2 is followed block by block. An error, or a single-message
    // success, is returned as it came.
    if (answer.block2 && answer.answered && COAP_RESPONSE_CLASS(answer.code) == 2)
        return read(peer, method, path, query, answer, maxRetransmit, deadline, watch);
    return replyOf(answer);
}

Reply CoapClient::write(Peer& peer, const std::string& path, const QByteArray& data,
                        unsigned maxRetransmit, Clock::time_point deadline,
                        const BlockWatch* watch) {
    const std::size_t total = static_cast<std::size_t>(data.size());
    const std::string noQuery;
    // Starts at the configured block size. A device's 2.31 answer can shrink it but never enlarge
    // it.
    unsigned szx = BlockSzx;
    std::size_t offset = 0;
    Reply reply;
    while (true) {
        // The block size is 16 << szx: szx 6 gives 1024 bytes, and szx 2 gives 64.
        const std::size_t size = std::size_t{16} << szx;
        const std::size_t length = std::min(size, total - offset);
        const bool more = offset + length < total;
        // The block number is offset / size. After a shrink the offset stays a multiple of the new
        // size, because the old size was a larger power of two: offset 1024 at size 256 is block
        // 4.
        const BlockOption block{COAP_OPTION_BLOCK1, static_cast<std::uint32_t>(offset / size), more,
                                szx};
        // Size1 announces the total length on the first block only.
        const Answer answer =
            exchange(peer,
                     {COAP_REQUEST_CODE_PUT, path, noQuery, block,
                      offset == 0 ? std::optional<std::size_t>(total) : std::nullopt,
                      data.constData() + offset, length},
                     maxRetransmit, false, deadline);
        reply = replyOf(answer);
        if (!answer.answered || COAP_RESPONSE_CLASS(answer.code) != 2)
            return reply;
        // 2.31 Continue means the device took this block and wants the next one.
        if (answer.code == COAP_RESPONSE_CODE(231)) {
            // A Continue to the last block is flagged with continuedAtEnd, not treated as a
            // finished write.
            if (!more) {
                reply.continuedAtEnd = true;
                return reply;
            }
            if (answer.block1 && answer.block1->szx < szx)
                szx = answer.block1->szx;
            offset += length;
            // The watch receives the bytes acknowledged so far, for example 2048 after the second
            // 1024-byte block. Returning false stops the write.
            if (watch && watch->written && !watch->written(offset)) {
                reply.stopped = true;
                return reply;
            }
            continue;
        }
        // Success: it ends the write only after the last block, as the answer names it
        // or else as it was sent.
        if (more) {
            // Example: total 3000 in 1024-byte blocks, and a 2.04 answer to the block at offset
            // 1024 with no Block1 option, gives end 2048 < 3000, so writeEndedAt is 2048. An end
            // named by the device past the bytes sent is capped at offset + length.
            const std::size_t end =
                answer.block1 ? answer.block1->offset() + answer.block1->size() : offset + length;
            if (end < total)
                reply.writeEndedAt = std::min(end, offset + length);
        }
        return reply;
    }
}

Reply CoapClient::read(Peer& peer, coap_pdu_code_t method, const std::string& path,
                       const std::string& query, Answer answer, unsigned maxRetransmit,
                       Clock::time_point deadline, const BlockWatch* watch) {
    Reply reply;
    reply.answered = true;
    reply.code = answer.code;
    // Marks each body byte that has arrived, so that a gap left by the device's answers can be
    // found once the loop ends.
    std::vector<bool> received;
    std::optional<std::size_t> end;
    while (true) {
        const BlockOption block = *answer.block2;
        const std::size_t offset = block.offset();
        const auto length = static_cast<std::size_t>(answer.payload.size());
        // Checks both the payload's end and the block's nominal end, so a short payload in a huge
        // block is refused too.
        if (std::max(offset + length, offset + block.size()) > MaxBlockwiseBody)
            break; // more than any region: never an answer this updater asked for
        // The body and the marks grow together, so every byte index of the body has its mark.
        if (received.size() < offset + length) {
            received.resize(offset + length, false);
            reply.body.resize(static_cast<qsizetype>(offset + length));
        }
        std::copy(answer.payload.begin(), answer.payload.end(),
                  reply.body.begin() + static_cast<qsizetype>(offset));
        std::fill(received.begin() + static_cast<std::ptrdiff_t>(offset),
                  received.begin() + static_cast<std::ptrdiff_t>(offset + length), true);
        // The watch sees every block, the last included, but its refusal only matters while more
        // blocks remain.
        const bool goOn = !watch || !watch->arrived || watch->arrived(offset, answer.payload);
        if (!block.more) {
            end = offset + length;
            break;
        }
        if (!goOn) {
            reply.stopped = true;
            return reply;
        }
        // Asks for the block after the one just received, in that block's size. A request never
        // sets the more flag.
        answer = exchange(peer,
                          {method, path, query,
                           BlockOption{COAP_OPTION_BLOCK2, block.num + 1, false, block.szx},
                           std::nullopt, nullptr, 0},
                          maxRetransmit, false, deadline);
        // A failure partway through returns that answer's reply, and everything read before it is
        // dropped.
        if (!answer.answered || COAP_RESPONSE_CLASS(answer.code) != 2 || !answer.block2)
            return replyOf(answer);
    }
    // The body ends where the last block ended. If that block ends below bytes already held, the
    // body is cut there: with 2048 bytes held and a last block ending at 1024, upTo is 1024.
    const std::size_t upTo = std::min(end.value_or(received.size()), received.size());
    const auto first =
        std::find(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(upTo), false);
    // missing names only the first gap, as [start, end). Blocks at 0 and 2048 of 1024 bytes each,
    // with the last ending at 3072, give missing (1024, 2048).
    if (first != received.begin() + static_cast<std::ptrdiff_t>(upTo)) {
        const auto next =
            std::find(first, received.begin() + static_cast<std::ptrdiff_t>(upTo), true);
        reply.missing = std::make_pair(static_cast<std::size_t>(first - received.begin()),
                                       static_cast<std::size_t>(next - received.begin()));
    }
    reply.body.resize(static_cast<qsizetype>(upTo));
    return reply;
}

Answer CoapClient::exchange(Peer& peer, const Message& message, unsigned maxRetransmit, bool probe,
                            Clock::time_point deadline) {
    coap_session_t* session = peer.session;
    // A session that is not yet established is still in its DTLS handshake. Its round trip is not
    // sampled afterwards, because the handshake time would count in it.
    const bool handshaking = coap_session_get_state(session) != COAP_SESSION_STATE_ESTABLISHED;
    const double timeoutMs = peer.roundTrip.timeoutMs();
    // In seconds of libcoap's clock: at least one, as libcoap requires.
    const double unitMs = 1000.0 / coapClockScale();
    // Example: with a clock scale of 4 (a unit of 250 ms), a 625 ms time-out becomes 2.5 seconds
    // and is set as {2, 500}. Anything below one unit becomes exactly one second.
    const double seconds = std::max(1.0, timeoutMs / unitMs);
    // Capped at 60000 so that the whole seconds fit the 16-bit field.
    const auto whole = static_cast<std::uint16_t>(std::min(seconds, 60000.0));
    const auto thousandths = static_cast<std::uint16_t>(
        std::min(999.0, std::floor((std::min(seconds, 60000.0) - whole) * 1000)));
    coap_session_set_ack_timeout(session, coap_fixed_point_t{whole, thousandths});

    coap_pdu_t* pdu = coap_pdu_init(COAP_MESSAGE_CON, message.method, coap_new_message_id(session),
                                    coap_session_max_pdu_size(session));
    std::uint8_t token[8];
    std::size_t tokenLength = 0;
    // Each message gets a new token, so a late answer to an earlier message fails isCurrent.
    coap_session_new_token(session, &tokenLength, token);
    coap_add_token(pdu, tokenLength, token);
    coap_optlist_t* options = nullptr;
    const std::string& path = message.path;
    std::size_t from = 0;
    // Each segment between slashes becomes a Uri-Path option, empty ones included: "a/b" gives a
    // and b, "" gives one empty segment, and "a/" gives a and an empty one.
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        coap_insert_optlist(
            &options, coap_new_optlist(COAP_OPTION_URI_PATH, slash - from,
                                       reinterpret_cast<const std::uint8_t*>(path.data() + from)));
        from = slash + 1;
    }
    if (!message.query.empty())
        coap_insert_optlist(&options, coap_new_optlist(COAP_OPTION_URI_QUERY, message.query.size(),
                                                       reinterpret_cast<const std::uint8_t*>(
                                                           message.query.data())));
    std::uint8_t buffer[4];
    // The block value is num << 4, with 8 as the more bit, or-ed with szx, encoded in as few bytes
    // as it needs: block 3 with more blocks and szx 6 gives 0x3E.
    if (message.block)
        coap_insert_optlist(
            &options, coap_new_optlist(message.block->number,
                                       coap_encode_var_safe(buffer, sizeof buffer,
                                                            message.block->num << 4 |
                                                                (message.block->more ? 8u : 0u) |
                                                                message.block->szx),
                                       buffer));
    std::uint8_t sizeBuffer[4];
    if (message.size1)
        coap_insert_optlist(
            &options, coap_new_optlist(COAP_OPTION_SIZE1,
                                       coap_encode_var_safe(sizeBuffer, sizeof sizeBuffer,
                                                            static_cast<unsigned>(*message.size1)),
                                       sizeBuffer));
    coap_add_optlist_pdu(pdu, &options);
    coap_delete_optlist(options);
    if (message.data && message.length > 0)
        coap_add_data(pdu, message.length, reinterpret_cast<const std::uint8_t*>(message.data));

    // Reset before sending, because the handlers write into m_answer only while m_waiting holds
    // and the session and token are the current ones.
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
    // Cleared here as well, so an answer that arrives after the deadline or a give-up is ignored
    // by the handlers while later exchanges process I/O.
    m_waiting = false;
    m_current = nullptr;
    // Only an answer or reset on an established session updates the estimate, together with
    // whether the answer came within the first time-out.
    if ((m_answer.answered || m_answer.reset) && !handshaking) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        peer.roundTrip.sample(ms, ms < timeoutMs);
    }
    return m_answer;
}

// The total wait is timeout × (2^(n+1) − 1) × factor. With 1000 ms, 4 retries and a factor of 1500
// thousandths, it is 1000 × 31 × 1.5 = 46500 ms.
std::chrono::milliseconds CoapClient::giveUpAfter(double timeoutMs, unsigned maxRetransmit) {
    return std::chrono::milliseconds(std::llround(
        timeoutMs * static_cast<double>((std::uint64_t{1} << (maxRetransmit + 1)) - 1) *
        AckRandomFactorMilli / 1000));
}

CoapClient::Peer& CoapClient::peerFor(Ipv4Address address, std::uint16_t port) {
    const PeerKey key{address.value(), port};
    if (const auto found = m_peers.find(key); found != m_peers.end())
        return found->second;
    // A session that cannot be opened ends the request with an exception, and nothing is cached.
    coap_session_t* session = openSession(address, port);
    if (!session)
        throw StepFailure{UpdaterUnreachable, QStringLiteral("cannot open a UDP session to %1:%2")
                                                  .arg(QString::fromStdString(address.dotted()))
                                                  .arg(port)};
    // A new peer starts with an empty round-trip estimate, so its time-out begins at the
    // estimate's initial value.
    return m_peers.emplace(key, Peer{session, {}}).first->second;
}

void CoapClient::dropPeer(Ipv4Address address, std::uint16_t port) {
    const auto found = m_peers.find(PeerKey{address.value(), port});
    if (found == m_peers.end())
        return;
    // Releases the session before the entry that holds it is erased. The next request to this
    // address opens a new one.
    coap_session_release(found->second.session);
    m_peers.erase(found);
}

coap_session_t* CoapClient::openSession(Ipv4Address address, std::uint16_t port) {
    coap_address_t remote;
    coap_address_init(&remote);
    remote.addr.sin.sin_family = AF_INET;
    remote.addr.sin.sin_port = htons(port);
    remote.addr.sin.sin_addr.s_addr = htonl(address.value());
    remote.size = sizeof(remote.addr.sin);
    coap_session_t* session = nullptr;
    // Plain UDP is used when plainState asks for it or when no key is held. Otherwise DTLS is set
    // up with the key's identity and key, which the setup points to inside m_key.
    if (m_plain || !m_key) {
        session = coap_new_client_session(m_context, nullptr, &remote, COAP_PROTO_UDP);
    } else {
        coap_dtls_cpsk_t setup{};
        setup.version = COAP_DTLS_CPSK_SETUP_VERSION;
        setup.psk_info.identity = {static_cast<std::size_t>(m_key->identity.size()),
                                   reinterpret_cast<const std::uint8_t*>(m_key->identity.data())};
        setup.psk_info.key = {static_cast<std::size_t>(m_key->key.size()),
                              reinterpret_cast<const std::uint8_t*>(m_key->key.data())};
        session =
            coap_new_client_session_psk2(m_context, nullptr, &remote, COAP_PROTO_DTLS, &setup);
    }
    // The factor is split into whole and thousandths: 1500 milli gives {1, 500}.
    if (session)
        coap_session_set_ack_random_factor(
            session, coap_fixed_point_t{static_cast<std::uint16_t>(AckRandomFactorMilli / 1000),
                                        static_cast<std::uint16_t>(AckRandomFactorMilli % 1000)});
    return session;
}

CoapClient* CoapClient::self(coap_session_t* session) {
    // Recovers the client from the app data the constructor stored in the session's context.
    return static_cast<CoapClient*>(coap_get_app_data(coap_session_get_context(session)));
}

std::optional<BlockOption> CoapClient::blockOf(const coap_pdu_t* pdu, coap_option_num_t number) {
    coap_block_t block{};
    if (!coap_get_block(pdu, number, &block))
        return std::nullopt;
    // A nonzero m bit means more blocks follow.
    return BlockOption{number, block.num, block.m != 0, block.szx};
}

coap_response_t CoapClient::onResponse(coap_session_t* session, const coap_pdu_t*,
                                       const coap_pdu_t* received, const coap_mid_t) {
    CoapClient* client = self(session);
    // A late or repeated answer to an earlier message carries that message's token.
    const coap_bin_const_t token = coap_pdu_get_token(received);
    // An answer to another session, another token, or one that arrives while nothing is awaited is
    // accepted and dropped.
    if (!client->m_waiting || session != client->m_current || !client->isCurrent(token))
        return COAP_RESPONSE_OK;
    Answer& answer = client->m_answer;
    answer.answered = true;
    answer.code = coap_pdu_get_code(received);
    std::size_t length = 0;
    const std::uint8_t* data = nullptr;
    // An answer without a payload leaves payload empty.
    if (coap_get_data(received, &length, &data) && data)
        answer.payload =
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    answer.block1 = blockOf(received, COAP_OPTION_BLOCK1);
    answer.block2 = blockOf(received, COAP_OPTION_BLOCK2);
    client->m_waiting = false;
    return COAP_RESPONSE_OK;
}

void CoapClient::onNack(coap_session_t* session, const coap_pdu_t* sent,
                        const coap_nack_reason_t reason, const coap_mid_t) {
    CoapClient* client = self(session);
    if (!client->m_waiting || session != client->m_current ||
        (sent && !client->isCurrent(coap_pdu_get_token(sent))))
        return;
    // Too many retries does not end the wait. The loop in exchange stops once listenUntil has
    // passed, which for a non-probe is at once.
    if (reason == COAP_NACK_TOO_MANY_RETRIES) {
        client->m_gaveUp = true; // a late answer may still come while a probe listens
        return;
    }
    // Every other reason ends the wait without an answer. Only a reset or a failed TLS handshake
    // sets a flag.
    client->m_answer.reset = reason == COAP_NACK_RST;
    client->m_answer.keyRefused = reason == COAP_NACK_TLS_FAILED;
    client->m_waiting = false;
}

int CoapClient::onEvent(coap_session_t* session, const coap_event_t event) {
    CoapClient* client = self(session);
    // A DTLS error on the awaited session is reported as a refused key and ends the wait.
    if (event == COAP_EVENT_DTLS_ERROR && client->m_waiting && session == client->m_current) {
        client->m_answer.keyRefused = true;
        client->m_waiting = false;
    }
    return 0;
}

bool CoapClient::isCurrent(const coap_bin_const_t& token) const {
    // The tokens match only when they have the same length and the same bytes.
    return token.length == m_token.size() && std::equal(m_token.begin(), m_token.end(), token.s);
}

} // namespace vaduvizu::transfer
