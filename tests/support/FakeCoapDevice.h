#pragma once

// A scripted device for the updater's tests: a CoAP-over-UDP responder on a loopback address
// that reads and writes its datagrams with the tests' own codec (CoapDatagram.h). It answers like
// an honest device (its boot loader on port 2008: state, block-wise writes into memory, block-wise
// reads from it) unless the test's script answers a request itself, so that each test can make the
// device misbehave in exactly one way.

#include "support/CoapDatagram.h"

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vaduvizu::test {

// A Block1 or Block2 option: block number, more flag, size exponent (16 << szx bytes).
struct CoapBlock {
    std::uint32_t num = 0;
    bool more = false;
    std::uint8_t szx = 6;
    std::size_t size() const { return std::size_t{16} << szx; }
    std::size_t offset() const { return num * size(); }
};

// One request as the device received it.
struct FakeRequest {
    int index = 0;         // 0 for the first request the device received, counting repeats once
    std::uint8_t code = 0; // 1 GET, 2 POST, 3 PUT
    QByteArray path;       // the Uri-Path segments joined with '/', as "mem/2/00007000"
    QByteArray query;      // the Uri-Query, as "len=2048"
    std::optional<CoapBlock> block1;
    std::optional<CoapBlock> block2;
    QByteArray payload;
};

// The device's answer; code as class << 5 | detail.
struct FakeResponse {
    std::uint8_t code = 0x44; // 2.04
    std::optional<CoapBlock> block1;
    std::optional<CoapBlock> block2;
    std::optional<std::uint32_t> size2;
    QByteArray payload;
};

// How an answer travels: after delayMs (and so is the answer to each copy of the request, as
// over a link with that round trip), and, when separate, as an empty acknowledgement at once and
// the answer in a confirmable message of its own after delayMs.
struct FakeDelivery {
    int delayMs = 0;
    bool separate = false;
    // Sent just before the answer: a late copy of the answer to request number lateCopyOf.
    std::optional<int> lateCopyOf;
};

inline constexpr std::uint8_t CoapGet = 1, CoapPost = 2, CoapPut = 3;
inline constexpr std::uint8_t CoapChanged = 0x44, CoapContent = 0x45, CoapContinue = 0x5F;

class FakeCoapDevice {
public:
    // Answers a request itself, or returns nullopt to leave it to the honest device.
    using Script = std::function<std::optional<FakeResponse>(FakeCoapDevice&, const FakeRequest&)>;

    FakeCoapDevice(const QString& address, Script script) : m_script(std::move(script)) {
        for (std::uint16_t port : {std::uint16_t{2008}, std::uint16_t{10000}}) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(port);
            ::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                ADD_FAILURE() << "cannot bind " << address.toStdString() << ":" << port;
            m_sockets.push_back(fd);
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~FakeCoapDevice() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_sockets)
            ::close(fd);
    }

    FakeCoapDevice(const FakeCoapDevice&) = delete;
    FakeCoapDevice& operator=(const FakeCoapDevice&) = delete;

    // What a region holds, by its path ("mem/2/00007000"); empty when never written.
    QByteArray memory(const QByteArray& path) const {
        const std::lock_guard lock(m_mutex);
        const auto found = m_memory.find(path);
        return found == m_memory.end() ? QByteArray() : found->second;
    }

    // Every request received, repeats left out.
    std::vector<FakeRequest> requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Called by a script: how the answer to the request being handled travels.
    void deliver(const FakeDelivery& delivery) { m_delivery = delivery; }

    // The honest device's answer, for scripts that change only part of it.
    FakeResponse honestAnswer(const FakeRequest& request) {
        if (request.path == "state")
            return {CoapContent, {}, {}, {}, "boot"};
        if (request.path.startsWith("mem/") && request.code == CoapPut)
            return write(request);
        if (request.path.startsWith("mem/") && request.code == CoapGet) {
            const std::size_t length = request.query.mid(4).toULong();
            QByteArray held = memory(request.path);
            held = held.left(static_cast<qsizetype>(length));
            held.append(QByteArray(static_cast<qsizetype>(length) - held.size(), '\xFF'));
            CoapBlock block = request.block2.value_or(CoapBlock{});
            block.szx = std::min<std::uint8_t>(block.szx, 6);
            return readBlock(held, block);
        }
        return {CoapChanged, {}, {}, {}, {}};
    }

    // Block block of data as a read answers it, with Size2 the whole length.
    static FakeResponse readBlock(const QByteArray& data, CoapBlock block) {
        block.more = block.offset() + block.size() < static_cast<std::size_t>(data.size());
        return {
            CoapContent, std::nullopt, block, static_cast<std::uint32_t>(data.size()),
            data.mid(static_cast<qsizetype>(block.offset()), static_cast<qsizetype>(block.size()))};
    }

private:
    FakeResponse write(const FakeRequest& request) {
        const std::lock_guard lock(m_mutex);
        if (!request.block1) {
            m_memory[request.path] = request.payload;
            return {CoapChanged, {}, {}, {}, {}};
        }
        QByteArray& pending = m_pending[request.path];
        const auto end = static_cast<qsizetype>(request.block1->offset()) + request.payload.size();
        if (pending.size() < end)
            pending.resize(end);
        pending.replace(static_cast<qsizetype>(request.block1->offset()), request.payload.size(),
                        request.payload);
        if (request.block1->more)
            return {CoapContinue, request.block1, {}, {}, {}};
        m_memory[request.path] = pending.left(end);
        m_pending.erase(request.path);
        return {CoapChanged, request.block1, {}, {}, {}};
    }

    using Clock = std::chrono::steady_clock;

    // A datagram to send when its time comes.
    struct Outgoing {
        Clock::time_point due;
        int fd;
        sockaddr_in to;
        QByteArray bytes;
    };

    void serve() {
        std::vector<pollfd> polls;
        for (int fd : m_sockets)
            polls.push_back({fd, POLLIN, 0});
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
                if (it->due <= now) {
                    sendTo(it->fd, it->to, it->bytes);
                    it = m_outgoing.erase(it);
                } else {
                    ++it;
                }
            }
            if (::poll(polls.data(), polls.size(), m_outgoing.empty() ? 20 : 1) <= 0)
                continue;
            for (const pollfd& entry : polls)
                if (entry.revents & POLLIN)
                    receive(entry.fd);
        }
    }

    static void sendTo(int fd, const sockaddr_in& to, const QByteArray& bytes) {
        ::sendto(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    void receive(int fd) {
        std::uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 4 || buffer[0] >> 6 != 1 || (buffer[0] >> 4 & 3) != 0)
            return; // only confirmable requests are answered
        const std::uint16_t mid = static_cast<std::uint16_t>(buffer[2] << 8 | buffer[3]);
        const auto key = std::make_pair(fd, mid);
        const Clock::time_point now = Clock::now();
        if (const auto known = m_answers.find(key); known != m_answers.end()) {
            // A repeated request: the same answer, as late, not carried out again.
            m_outgoing.push_back({now + known->second.delay, fd, from, known->second.bytes});
            return;
        }
        const QByteArray token(reinterpret_cast<const char*>(buffer + 4), buffer[0] & 0x0F);
        std::optional<FakeRequest> request = decode(buffer, static_cast<std::size_t>(length));
        if (!request)
            return;
        {
            const std::lock_guard lock(m_mutex);
            request->index = static_cast<int>(m_requests.size());
            m_requests.push_back(*request);
        }
        m_delivery = FakeDelivery{};
        std::optional<FakeResponse> scripted = m_script ? m_script(*this, *request) : std::nullopt;
        const FakeResponse response = scripted ? *scripted : honestAnswer(*request);
        const FakeDelivery delivery = m_delivery;
        const Clock::time_point ready = now + std::chrono::milliseconds(delivery.delayMs);
        if (delivery.lateCopyOf && *delivery.lateCopyOf < static_cast<int>(m_sent.size()))
            sendTo(fd, from, m_sent[static_cast<std::size_t>(*delivery.lateCopyOf)]);
        QByteArray answer;
        if (delivery.separate) {
            // The empty acknowledgement now, the answer later under a message ID of its own.
            answer = emptyAck(mid);
            sendTo(fd, from, answer);
            m_outgoing.push_back(
                {ready, fd, from, encode(++m_ownMid, token, response, 0 /* confirmable */)});
            m_answers[key] = {{}, answer};
        } else {
            answer = encode(mid, token, response);
            m_outgoing.push_back({ready, fd, from, answer});
            m_answers[key] = {ready - now, answer};
        }
        m_sent.resize(static_cast<std::size_t>(request->index) + 1);
        m_sent[static_cast<std::size_t>(request->index)] = answer;
    }

    static QByteArray emptyAck(std::uint16_t mid) {
        coapdatagram::Message message;
        message.type = 2;
        message.mid = mid;
        return bytes(coapdatagram::encodeMessage(message));
    }

    static QByteArray bytes(const std::string& text) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }

    static CoapBlock blockValue(const std::string& value) {
        const std::uint32_t number = coapdatagram::uintValue(value);
        return {number >> 4, (number & 8) != 0, static_cast<std::uint8_t>(number & 7)};
    }

    static std::optional<FakeRequest> decode(const std::uint8_t* data, std::size_t length) {
        const std::optional<coapdatagram::Message> message =
            coapdatagram::decodeMessage(std::string(reinterpret_cast<const char*>(data), length));
        if (!message)
            return std::nullopt;
        FakeRequest request;
        request.code = static_cast<std::uint8_t>(message->code);
        for (const auto& [number, value] : message->options) {
            if (number == coapdatagram::OptionUriPath)
                request.path += (request.path.isEmpty() ? "" : "/") + bytes(value);
            else if (number == coapdatagram::OptionUriQuery)
                request.query += bytes(value);
            else if (number == coapdatagram::OptionBlock1)
                request.block1 = blockValue(value);
            else if (number == coapdatagram::OptionBlock2)
                request.block2 = blockValue(value);
        }
        request.payload = bytes(message->payload);
        return request;
    }

    static QByteArray encode(std::uint16_t mid, const QByteArray& token,
                             const FakeResponse& response, int type = 2 /* acknowledgement */) {
        coapdatagram::Message message;
        message.type = type;
        message.code = response.code;
        message.mid = mid;
        message.token = token.toStdString();
        const auto block = [](const CoapBlock& b) {
            return coapdatagram::uintBytes(b.num << 4 | (b.more ? 8u : 0u) | b.szx);
        };
        if (response.block2)
            message.options.emplace_back(coapdatagram::OptionBlock2, block(*response.block2));
        if (response.block1)
            message.options.emplace_back(coapdatagram::OptionBlock1, block(*response.block1));
        if (response.size2)
            message.options.emplace_back(coapdatagram::OptionSize2,
                                         coapdatagram::uintBytes(*response.size2));
        message.payload = response.payload.toStdString();
        return bytes(coapdatagram::encodeMessage(message));
    }

    Script m_script;
    std::vector<int> m_sockets;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    struct Answered {
        Clock::duration delay; // after which each copy of the request is answered
        QByteArray bytes;
    };
    std::map<std::pair<int, std::uint16_t>, Answered> m_answers; // by socket, message ID
    std::vector<Outgoing> m_outgoing;                            // answers not yet due
    std::vector<QByteArray> m_sent;                              // by request index
    std::uint16_t m_ownMid = 0x7000;                             // of separate answers
    FakeDelivery m_delivery;                                     // of the request being handled
    mutable std::mutex m_mutex;
    std::map<QByteArray, QByteArray> m_memory;  // region path -> bytes
    std::map<QByteArray, QByteArray> m_pending; // region path -> blocks of a write so far
    std::vector<FakeRequest> m_requests;
};

// A device script that holds back the answer to one block of a write or read (the first with
// that number) until the test releases it, so that the test can stop the update while that block
// is under way.
class HeldBlock {
public:
    HeldBlock(std::uint8_t code, std::uint32_t num) : m_code(code), m_num(num) {}
    ~HeldBlock() { release(); }
    FakeCoapDevice::Script script() {
        return [this](FakeCoapDevice&, const FakeRequest& request) {
            const std::optional<CoapBlock> block =
                m_code == CoapPut ? request.block1 : request.block2;
            if (request.code == m_code && request.path.startsWith("mem/") && block &&
                block->num == m_num) {
                m_reached = true;
                for (int waited = 0; !m_released && waited < 10000; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::optional<FakeResponse>();
        };
    }
    void release() { m_released = true; }
    // Whether the device holds the block now (or did).
    bool reached() const { return m_reached; }

private:
    std::uint8_t m_code;
    std::uint32_t m_num;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_reached{false};
};

} // namespace vaduvizu::test
