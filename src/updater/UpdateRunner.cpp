#include "updater/UpdateRunner.h"

#include "updater/CoapClock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <coap3/coap.h>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vaduvizu {

namespace {

using namespace protocol;
using Clock = std::chrono::steady_clock;

// More than any region holds: a block-wise answer reaching beyond is none this updater asked for.
constexpr std::size_t MaxBlockwiseBody = std::size_t{1} << 20;

// The answer to one request, or why there was none.
struct Reply {
    bool answered = false;
    bool reset = false;  // the device answered with a CoAP reset
    bool broken = false; // a block-wise transfer ended without its whole answer
    int code = 0;        // CoAP response code, class << 5 | detail
    QByteArray body;
    // A block-wise answer that ended with bytes never received: the first such range.
    std::optional<std::pair<std::size_t, std::size_t>> missing;
    // A "changed" answer to a block of a write that was not its last: bytes taken so far.
    std::optional<std::size_t> writeEndedAt;
    bool ok() const { return answered && COAP_RESPONSE_CLASS(code) == 2; }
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

// One block of a write that the updater cuts into blocks itself: libcoap 4.3 hands the
// application none of the "2.31 Continue" answers of a write it cuts itself, so that neither the
// progress of the write nor a stop after a block could be seen there.
struct WriteBlock {
    std::uint32_t num = 0;
    bool more = false;
    std::size_t size1 = 0; // the whole body's length, sent with block 0
};

// One libcoap client context with one session per device address and port. Requests go one at
// a time; libcoap does the retransmission, de-duplication and block-wise transfer.
class CoapClient {
public:
    CoapClient() {
        coap_startup();
        coap_set_log_level(LOG_EMERG);
        // libcoap's smallest ACK_TIMEOUT is 1 s: run its clock fast enough to make that
        // AckTimeoutMs of real time.
        if (coapClockInUse())
            setCoapClockScale(1000 / AckTimeoutMs);
        m_context = coap_new_context(nullptr);
        // libcoap asks for every block itself but hands each one on: its own assembly into one
        // body (COAP_BLOCK_SINGLE_BODY) takes a late copy of an earlier block for the whole answer.
        coap_context_set_block_mode(m_context, COAP_BLOCK_USE_LIBCOAP);
        coap_set_app_data(m_context, this);
        coap_register_response_handler(m_context, &CoapClient::onResponse);
        coap_register_nack_handler(m_context, &CoapClient::onNack);
    }

    ~CoapClient() {
        for (auto& entry : m_sessions)
            coap_session_release(entry.second);
        coap_free_context(m_context);
        coap_cleanup();
    }

    CoapClient(const CoapClient&) = delete;
    CoapClient& operator=(const CoapClient&) = delete;

    // Sends one confirmable request and waits for its answer, for libcoap to give up after
    // maxRetransmit retransmissions of one message, or for the deadline.
    // libcoap 4.3.1 can lose track of a block-wise transfer when a late copy of an earlier
    // block's answer arrives: it then hands on a piece of the answer, or stops asking. Such a
    // transfer is started again from its beginning, a few times at most.
    // block: payload is that one block of a longer write, sent with its Block1 option.
    Reply request(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                  const std::string& path, const std::string& query, const QByteArray* payload,
                  unsigned maxRetransmit, Clock::time_point deadline,
                  const WriteBlock* block = nullptr) {
        Reply reply;
        for (int attempt = 0; attempt < TransferAttempts; ++attempt) {
            reply = exchange(address, port, method, path, query, payload, maxRetransmit, deadline,
                             block);
            if (!reply.broken)
                break;
        }
        return reply;
    }

    // Called with every block of a block-wise answer as it arrives (offset, bytes), repeats
    // included; empty for none. Returning false gives the answer up (it then counts as none).
    using ReadBlockWatcher = std::function<bool(std::size_t, const std::uint8_t*, std::size_t)>;
    void watchReadBlocks(ReadBlockWatcher watcher) { m_readWatcher = std::move(watcher); }

private:
    Reply exchange(Ipv4Address address, std::uint16_t port, coap_pdu_code_t method,
                   const std::string& path, const std::string& query, const QByteArray* payload,
                   unsigned maxRetransmit, Clock::time_point deadline, const WriteBlock* block) {
        coap_session_t* session = sessionFor(address, port);
        if (!session)
            throw StepFailure{UpdaterUnreachable,
                              QStringLiteral("cannot open a UDP session to %1:%2")
                                  .arg(QString::fromStdString(address.dotted()))
                                  .arg(port)};
        coap_session_set_max_retransmit(session, static_cast<std::uint16_t>(maxRetransmit));

        coap_pdu_t* pdu = coap_pdu_init(COAP_MESSAGE_CON, method, coap_new_message_id(session),
                                        coap_session_max_pdu_size(session));
        std::uint8_t token[8];
        std::size_t tokenLength = 0;
        coap_session_new_token(session, &tokenLength, token);
        coap_add_token(pdu, tokenLength, token);
        coap_optlist_t* options = nullptr;
        std::size_t from = 0;
        while (from <= path.size()) {
            const std::size_t slash = std::min(path.find('/', from), path.size());
            coap_insert_optlist(&options, coap_new_optlist(COAP_OPTION_URI_PATH, slash - from,
                                                           reinterpret_cast<const std::uint8_t*>(
                                                               path.data() + from)));
            from = slash + 1;
        }
        if (!query.empty())
            coap_insert_optlist(
                &options, coap_new_optlist(COAP_OPTION_URI_QUERY, query.size(),
                                           reinterpret_cast<const std::uint8_t*>(query.data())));
        if (block) {
            std::uint8_t value[4];
            const unsigned blockValue = block->num << 4 | (block->more ? 8u : 0u) | BlockSzx;
            coap_insert_optlist(
                &options,
                coap_new_optlist(COAP_OPTION_BLOCK1,
                                 coap_encode_var_safe(value, sizeof value, blockValue), value));
            if (block->num == 0)
                coap_insert_optlist(
                    &options,
                    coap_new_optlist(COAP_OPTION_SIZE1,
                                     coap_encode_var_safe(value, sizeof value,
                                                          static_cast<unsigned>(block->size1)),
                                     value));
        }
        coap_add_optlist_pdu(pdu, &options);
        coap_delete_optlist(options);
        if (payload && block)
            coap_add_data(pdu, static_cast<std::size_t>(payload->size()),
                          reinterpret_cast<const std::uint8_t*>(payload->constData()));
        else if (payload)
            coap_add_data_large_request(session, pdu, static_cast<std::size_t>(payload->size()),
                                        reinterpret_cast<const std::uint8_t*>(payload->constData()),
                                        nullptr, nullptr);

        m_reply = Reply{};
        m_received.clear();
        m_end.reset();
        m_writeSize = payload && !block ? static_cast<std::size_t>(payload->size()) : 0;
        m_ownBlock = block != nullptr;
        m_token.assign(token, token + tokenLength);
        m_waiting = true;
        m_current = session;
        if (coap_send(session, pdu) == COAP_INVALID_MID) {
            m_waiting = false;
            throw StepFailure{UpdaterUnreachable, QStringLiteral("the request could not be sent")};
        }
        // Short waits: libcoap's clock runs faster than the one its waits are measured in.
        int idleRounds = 0;
        while (m_waiting && Clock::now() < deadline) {
            coap_io_process(m_context, 2);
            // Nothing left to send or to repeat, yet no answer: libcoap gave the transfer up.
            idleRounds = m_waiting && coap_can_exit(m_context) ? idleRounds + 1 : 0;
            if (idleRounds > StalledRounds) {
                m_reply.broken = true;
                m_reply.missing = firstMissing();
                break;
            }
        }
        m_waiting = false;
        m_current = nullptr;
        return m_reply;
    }

    coap_session_t* sessionFor(Ipv4Address address, std::uint16_t port) {
        const auto key = std::make_pair(address.value(), port);
        if (const auto found = m_sessions.find(key); found != m_sessions.end())
            return found->second;
        coap_address_t remote;
        coap_address_init(&remote);
        remote.addr.sin.sin_family = AF_INET;
        remote.addr.sin.sin_port = htons(port);
        remote.addr.sin.sin_addr.s_addr = htonl(address.value());
        remote.size = sizeof(remote.addr.sin);
        coap_session_t* session =
            coap_new_client_session(m_context, nullptr, &remote, COAP_PROTO_UDP);
        if (!session)
            return nullptr;
        // One second of libcoap's clock, AckTimeoutMs of real time.
        coap_session_set_ack_timeout(session, coap_fixed_point_t{1, 0});
        coap_session_set_ack_random_factor(
            session, coap_fixed_point_t{static_cast<std::uint16_t>(AckRandomFactorMilli / 1000),
                                        static_cast<std::uint16_t>(AckRandomFactorMilli % 1000)});
        m_sessions.emplace(key, session);
        return session;
    }

    static CoapClient* self(coap_session_t* session) {
        return static_cast<CoapClient*>(coap_get_app_data(coap_session_get_context(session)));
    }

    static coap_response_t onResponse(coap_session_t* session, const coap_pdu_t* sent,
                                      const coap_pdu_t* received, const coap_mid_t) {
        CoapClient* client = self(session);
        // A late or repeated answer to an earlier request carries that request's token.
        const coap_bin_const_t token = coap_pdu_get_token(received);
        if (!client->m_waiting || session != client->m_current || !client->isCurrent(token))
            return COAP_RESPONSE_OK;
        const int code = coap_pdu_get_code(received);
        if (code == COAP_RESPONSE_CODE(231) && !client->m_ownBlock)
            return COAP_RESPONSE_OK; // "continue": libcoap sends the next block
        std::size_t length = 0;
        const std::uint8_t* data = nullptr;
        std::size_t offset = 0;
        std::size_t total = 0;
        const bool hasData = coap_get_data_large(received, &length, &data, &offset, &total) && data;
        coap_block_t block{};
        if (!hasData || COAP_RESPONSE_CLASS(code) != 2 ||
            !coap_get_block(received, COAP_OPTION_BLOCK2, &block)) {
            // A whole answer in one message.
            client->m_reply.answered = true;
            client->m_reply.code = code;
            if (hasData)
                client->m_reply.body =
                    QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
            if (COAP_RESPONSE_CLASS(code) == 2)
                client->m_reply.writeEndedAt = client->writeEndedEarly(sent, received);
            client->m_waiting = false;
            return COAP_RESPONSE_OK;
        }
        client->receiveBlock(code, block, data, length, total);
        return COAP_RESPONSE_OK;
    }

    // A success answer to a write ends it only after its last block: the block the answer
    // names, else the block it answers, must reach the end of the body. Returns the bytes
    // the device took when it answered before that.
    std::optional<std::size_t> writeEndedEarly(const coap_pdu_t* sent,
                                               const coap_pdu_t* received) const {
        if (m_writeSize == 0)
            return std::nullopt;
        coap_block_t block{};
        if (!coap_get_block(received, COAP_OPTION_BLOCK1, &block) &&
            !(sent && coap_get_block(sent, COAP_OPTION_BLOCK1, &block))) {
            // Neither says which block: the answer ends the write if the body fitted in one
            // block.
            if (m_writeSize <= std::size_t{16} << BlockSzx)
                return std::nullopt;
            return std::size_t{0};
        }
        const std::size_t blockSize = std::size_t{1} << (block.szx + 4);
        const std::size_t end = (static_cast<std::size_t>(block.num) + 1) * blockSize;
        if (end >= m_writeSize)
            return std::nullopt;
        return end;
    }

    // One block of a block-wise answer, perhaps a late copy or of another size than the
    // others: put it in its place, and end once every byte up to the end the last block
    // names has arrived.
    void receiveBlock(int code, const coap_block_t& block, const std::uint8_t* data,
                      std::size_t length, std::size_t total) {
        // Placed by its own number and size, whatever the size of the others.
        const std::size_t offset = static_cast<std::size_t>(block.num) << (block.szx + 4);
        if (std::max(offset + length, total) > MaxBlockwiseBody)
            return; // more than any region: never an answer this updater asked for
        if (!block.m)
            m_end = offset + length;
        const std::size_t limit = std::max({offset + length, total, m_end.value_or(0)});
        if (m_received.size() < limit) {
            m_reply.body.resize(static_cast<qsizetype>(limit));
            m_received.resize(limit, false);
        }
        std::copy(data, data + length, m_reply.body.begin() + static_cast<qsizetype>(offset));
        std::fill(m_received.begin() + static_cast<std::ptrdiff_t>(offset),
                  m_received.begin() + static_cast<std::ptrdiff_t>(offset + length), true);
        if (m_readWatcher && !m_readWatcher(offset, data, length)) {
            m_waiting = false;
            return;
        }
        if (m_end && !firstMissing()) {
            m_reply.answered = true;
            m_reply.code = code;
            m_reply.body.resize(static_cast<qsizetype>(*m_end));
            m_waiting = false;
        }
    }

    // The first range of bytes of a block-wise answer not received, up to its end when the
    // last block came, else up to the furthest byte known.
    std::optional<std::pair<std::size_t, std::size_t>> firstMissing() const {
        if (m_received.empty())
            return std::nullopt;
        const std::size_t end = m_end ? std::min(*m_end, m_received.size()) : m_received.size();
        const auto first = std::find(m_received.begin(),
                                     m_received.begin() + static_cast<std::ptrdiff_t>(end), false);
        if (first == m_received.begin() + static_cast<std::ptrdiff_t>(end))
            return std::nullopt;
        const auto next =
            std::find(first, m_received.begin() + static_cast<std::ptrdiff_t>(end), true);
        return std::make_pair(static_cast<std::size_t>(first - m_received.begin()),
                              static_cast<std::size_t>(next - m_received.begin()));
    }

    static void onNack(coap_session_t* session, const coap_pdu_t* sent,
                       const coap_nack_reason_t reason, const coap_mid_t) {
        CoapClient* client = self(session);
        if (!client->m_waiting || session != client->m_current ||
            (sent && !client->isCurrent(coap_pdu_get_token(sent))))
            return;
        client->m_reply.reset = reason == COAP_NACK_RST;
        client->m_waiting = false;
    }

    bool isCurrent(const coap_bin_const_t& token) const {
        return token.length == m_token.size() &&
               std::equal(m_token.begin(), m_token.end(), token.s);
    }

    coap_context_t* m_context = nullptr;
    std::vector<std::uint8_t> m_token;
    // Of the block-wise answer being received: which bytes arrived, and where the last block
    // ends once it came.
    std::vector<bool> m_received;
    std::optional<std::size_t> m_end;
    std::size_t m_writeSize = 0; // of the request being sent
    bool m_ownBlock = false;     // the request being sent is one block of a write cut here
    ReadBlockWatcher m_readWatcher;
    std::map<std::pair<std::uint32_t, std::uint16_t>, coap_session_t*> m_sessions;
    Reply m_reply;
    bool m_waiting = false;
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
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        m_observer.progress(m_op.number, 0, 0, size);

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

    // Reads the file back and compares it, reporting the bytes found equal block by block. A
    // stop gives the read up after the block that arrived: reading changes nothing.
    void readBack() {
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        std::vector<bool> verified(size, false);
        std::size_t verifiedCount = 0;
        m_client.watchReadBlocks(
            [&](std::size_t offset, const std::uint8_t* bytes, std::size_t length) {
                const std::size_t before = verifiedCount;
                for (std::size_t i = offset; i < std::min(offset + length, size); ++i)
                    if (!verified[i] &&
                        static_cast<char>(bytes[i - offset]) == m_data[static_cast<qsizetype>(i)]) {
                        verified[i] = true;
                        ++verifiedCount;
                    }
                if (verifiedCount != before)
                    m_observer.progress(m_op.number, size, verifiedCount, size);
                return !m_stop.load();
            });
        std::optional<Reply> reply;
        try {
            reply = bootRequest(COAP_REQUEST_CODE_GET,
                                memoryPath(m_op.region->bank, m_op.region->start),
                                std::string(LengthQuery) + "=" + std::to_string(size));
        } catch (const StepFailure&) {
            m_client.watchReadBlocks({});
            stopPoint(); // given up for a stop, not for want of an answer
            throw;
        }
        m_client.watchReadBlocks({});
        expectOk(*reply);
        compare(reply->body);
        m_observer.progress(m_op.number, size, size, size);
    }

    // Writes the file: in one request when it fits one block, else block by block, each
    // acknowledged before the next goes (2.31 Continue for every block but the last), so that
    // the progress follows the device and a stop ends the write after a block. A success
    // answer before the last block means the device took only part of the file.
    void writeFile() {
        const std::string path = memoryPath(m_op.region->bank, m_op.region->start);
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        const std::size_t blockSize = std::size_t{16} << BlockSzx;
        if (size <= blockSize) {
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT, path, {}, m_data));
        } else {
            for (std::size_t offset = 0; offset < size; offset += blockSize) {
                if (offset > 0)
                    stopPoint();
                const WriteBlock block{static_cast<std::uint32_t>(offset / blockSize),
                                       offset + blockSize < size, size};
                const QByteArray bytes =
                    m_data.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(blockSize));
                const Reply reply = bootRequest(COAP_REQUEST_CODE_PUT, path, {}, bytes, &block);
                const std::size_t end = std::min(offset + blockSize, size);
                if (reply.ok() && block.more && reply.code != COAP_RESPONSE_CODE(231))
                    throw StepFailure{
                        UpdaterRefused,
                        QStringLiteral("the device did not take the whole file: it answered %1 "
                                       "after %2 of %3 bytes")
                            .arg(codeText(reply.code))
                            .arg(end)
                            .arg(size)};
                if (reply.ok() && !block.more && reply.code == COAP_RESPONSE_CODE(231))
                    throw StepFailure{UpdaterRefused,
                                      QStringLiteral("the device answered 2.31 Continue to the "
                                                     "last block: it did not take the file")};
                expectOk(reply);
                if (end < size)
                    m_observer.progress(m_op.number, end, 0, size);
            }
        }
        m_written = true;
        m_observer.progress(m_op.number, size, 0, size);
    }

    QString portName(std::uint16_t port) const {
        return QStringLiteral("%1:%2")
            .arg(QString::fromStdString(m_op.deviceAddress.dotted()))
            .arg(port);
    }

    Reply send(std::uint16_t port, coap_pdu_code_t method, const std::string& path,
               const std::string& query, const QByteArray* payload, unsigned maxRetransmit) {
        return m_client.request(m_op.deviceAddress, port, method, path, query, payload,
                                maxRetransmit, m_deadline);
    }

    Reply bootRequest(coap_pdu_code_t method, const std::string& path,
                      const std::string& query = {}, const QByteArray& payload = {},
                      const WriteBlock* block = nullptr) {
        const Reply reply = m_client.request(m_op.deviceAddress, m_bootPort, method, path, query,
                                             payload.isEmpty() ? nullptr : &payload,
                                             TransferMaxRetransmit, m_deadline, block);
        if (reply.broken && reply.missing)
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
                                 nullptr, ProbeMaxRetransmit);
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
                const Reply reply =
                    send(port, COAP_REQUEST_CODE_GET, StatePath, {}, nullptr, ProbeMaxRetransmit);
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
    CoapClient client;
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
            return {failure.exit, QStringLiteral("Update failed: operation %1 (%2) %3")
                                      .arg(op.number)
                                      .arg(QFileInfo(op.fileName).fileName(), result)};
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
    return {UpdaterOk, QStringLiteral("Update completed: %1 operation(s) written%2.")
                           .arg(plan.operations.size())
                           .arg(allVerified ? QStringLiteral(" and verified") : QString())};
}

} // namespace vaduvizu
