// The simulator's request handling, fed sequences of write datagrams on loopback: after each
// answer a region (or word) holds what it held before, unless the answer was 2.04 to the end of
// a body whose every byte was sent; then it holds exactly that body. The bytes of a body depend
// only on its Request-Tag and their offset, so that every body the server may put together from
// blocks of one tag is known here.
//
// The input is a sequence of steps of seven bytes (eleven with Size1):
//   flags: bit 0 M, bits 1-3 SZX, bit 4 Size1 follows, bit 5 the previous datagram again
//          (same message ID), bit 6 a payload length of its own, bit 7 no Block1 (a plain PUT)
//   target: 0-1 the parameter region, 2 the rules region, 3 the CSS word (low two bits)
//   block number (one byte), tag (0 none, 1-3), payload length (two bytes, little-endian),
//   [Size1 (four bytes, little-endian)]

#include "FuzzFiles.h"

#include "devsim/DeviceServer.h"
#include "devsim/SimulatedDevice.h"
#include "support/CoapDatagram.h"

#include <QDir>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vaduvizu;
namespace cd = coapdatagram;

namespace {

struct Target {
    const char* path;
    const char* file;
    std::size_t size;
};
constexpr std::array<Target, 3> Targets{{
    {"mem/2/00007000", "00007000.bin", 2048},
    {"mem/2/00080000", "00080000.bin", 8192},
    {"css/00007A00", "00007A00.bin", 1},
}};
constexpr std::size_t MaxSteps = 48;

char bodyByte(unsigned tag, std::size_t offset) {
    return static_cast<char>((offset * 7 + tag * 101 + (offset >> 8)) & 0xFF);
}

QByteArray body(unsigned tag, std::size_t offset, std::size_t length) {
    QByteArray bytes(static_cast<qsizetype>(length), '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[static_cast<qsizetype>(i)] = bodyByte(tag, offset + i);
    return bytes;
}

[[noreturn]] void fail(const char* what, std::size_t step) {
    std::fprintf(stderr, "step %zu: %s\n", step, what);
    std::abort();
}

// The bytes of a body sent since its block 0, per target: which tag and which offsets.
struct Coverage {
    bool started = false;
    unsigned tag = 0;
    std::vector<bool> covered;
    void add(std::size_t offset, std::size_t length, std::size_t limit) {
        for (std::size_t i = offset; i < offset + length && i < limit; ++i) {
            if (covered.size() <= i)
                covered.resize(i + 1, false);
            covered[i] = true;
        }
    }
    bool whole(std::size_t end) const {
        if (covered.size() < end)
            return false;
        for (std::size_t i = 0; i < end; ++i)
            if (!covered[i])
                return false;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString folder = fuzz::scratchFolder();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(QDir(folder).filePath(name));

    SimulatedDevice device(folder);
    DeviceServer server(device, *Ipv4Address::fromText(QStringLiteral("127.0.0.1")));
    std::string error;
    if (!server.open(error))
        fail(error.c_str(), 0);
    const int client = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.bootPort());
    if (client < 0 ||
        connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("no client socket", 0);

    std::array<QByteArray, Targets.size()> held; // what each target holds: nothing at first
    std::array<Coverage, Targets.size()> coverage;
    std::string previous;
    std::uint16_t mid = 1;
    std::size_t at = 0;
    for (std::size_t step = 0; step < MaxSteps && at + 7 <= size; ++step) {
        const std::uint8_t flags = data[at];
        // Selectors 0 and 1 both name the parameter region.
        const std::size_t which = std::max<std::size_t>(data[at + 1] & 3, 1) - 1;
        const Target& target = Targets[which];
        const std::uint32_t num = data[at + 2];
        const unsigned tag = data[at + 3] & 3;
        const std::size_t ownLength = data[at + 4] | std::size_t{data[at + 5]} << 8;
        at += 6;
        std::optional<std::uint32_t> size1;
        if (flags & 0x10) {
            if (at + 4 > size)
                break;
            size1 = data[at] | std::uint32_t{data[at + 1]} << 8 |
                    std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
            at += 4;
        }
        ++at; // a spare byte keeps steps apart for the mutator

        const bool again = (flags & 0x20) && !previous.empty();
        const bool plain = flags & 0x80;
        cd::Block block{num, (flags & 1) != 0, (flags >> 1) & 7u};
        const std::size_t blockSize = std::size_t{16} << (block.szx & 7);
        const std::size_t offset = plain ? 0 : num * blockSize;
        // At most 1100 bytes: a datagram stays within what the server reads in one go.
        const std::size_t length =
            std::min<std::size_t>((flags & 0x40) || plain ? ownLength % 1101 : blockSize, 1100);
        std::string datagram = previous;
        if (!again) {
            cd::Request request;
            request.mid = ++mid;
            request.path = target.path;
            if (!plain)
                request.block1 = block;
            request.size1 = size1;
            if (tag != 0)
                request.requestTag = std::string(1, static_cast<char>('0' + tag));
            const QByteArray payload = body(tag, offset, length);
            request.payload = payload.toStdString();
            datagram = cd::encode(request);
            previous = datagram;
        }
        if (send(client, datagram.data(), datagram.size(), 0) < 0)
            fail("cannot send", step);
        cd::Answer answer;
        char buffer[4096];
        for (int round = 0; round < 200 && !answer.valid; ++round) {
            server.process(1);
            const ssize_t got = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got >= 0)
                answer = cd::decode(std::string(buffer, static_cast<std::size_t>(got)));
        }
        if (!answer.valid)
            fail("a confirmable request got no answer", step);

        // What the sender knows about the body it is sending.
        if (!again && !plain) {
            Coverage& c = coverage[which];
            if (num == 0) {
                c = Coverage{true, tag, {}};
                c.add(offset, length, target.size + blockSize);
            } else if (c.started && c.tag == tag) {
                c.add(offset, length, target.size + blockSize);
            }
        }
        const bool changed = answer.code == cd::Code(2, 4);
        if (changed && !again) {
            if (!plain && block.more)
                fail("2.04 to a block that is not the last", step);
            const std::size_t end = offset + length;
            if (!plain && !(coverage[which].started && coverage[which].tag == tag &&
                            coverage[which].whole(end)))
                fail("2.04 to a body whose bytes were not all sent", step);
            if (end > target.size)
                fail("2.04 to a body longer than its target", step);
            held[which] = body(tag, 0, end);
        }
        for (std::size_t i = 0; i < Targets.size(); ++i) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(Targets[i].file)));
            const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (now != held[i])
                fail(changed ? "the target does not hold the body just written"
                             : "a target changed without a 2.04",
                     step);
        }
    }
    close(client);
    return 0;
}
