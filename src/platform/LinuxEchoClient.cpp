/*
 * Builds ICMP echo requests and sends each one on a freshly opened IPv4 socket. ping() parses the
 * host and opens a ping or raw socket as m_kind allows. It then sends one request with the
 * client's identifier and the next sequence number, and passes each received packet to
 * isEchoReplyTo until one matches or the deadline passes. The sequence counter and the last socket
 * kind persist across calls.
 */
#include "platform/EchoClient.h"

#include "common/Ipv4Address.h"

#include <QRandomGenerator>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vaduvizu {

namespace {

constexpr int IcmpHeaderSize = 8;
constexpr quint8 IcmpEchoReply = 0;
constexpr quint8 IcmpEchoRequest = 8;
constexpr int IpProtocolIcmp = 1;
constexpr int MaxPacketSize = 65536;

quint16 readBigEndian16(const uchar* at) {
    return static_cast<quint16>((at[0] << 8) | at[1]);
}

quint32 readBigEndian32(const uchar* at) {
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

// The Internet checksum: ones' complement of the ones' complement sum of 16-bit words.
quint16 internetChecksum(const QByteArray& bytes) {
    // Sums big-endian 16-bit words in 32 bits, then folds the carries back: words 0x0800 and
    // 0x1234 sum to 0x1A34, whose complement is 0xE5CB.
    quint32 sum = 0;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += readBigEndian16(data + i);
    if (i < bytes.size())
        sum += quint32(data[i]) << 8;
    // Folding repeats because one fold can carry again: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

QByteArray echoRequest(quint16 identifier, quint16 sequence, int payloadSize) {
    // Type 8 and code 0, with identifier and sequence big-endian in bytes 4 to 7; the checksum
    // bytes stay zero until the sum over the whole packet is known.
    QByteArray packet(IcmpHeaderSize + payloadSize, '\0');
    packet[0] = char(IcmpEchoRequest);
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xff);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xff);
    // The payload repeats the alphabet: 30 bytes give A to Z, then A to D.
    for (int i = 0; i < payloadSize; ++i)
        packet[IcmpHeaderSize + i] = char('A' + i % 26);
    const quint16 checksum = internetChecksum(packet);
    packet[2] = char(checksum >> 8);
    packet[3] = char(checksum & 0xff);
    return packet;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A socket closed when it goes out of scope.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    int m_fd;
};

int openSocket(int type, int* error) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    *error = fd < 0 ? errno : 0;
    return fd;
}

QString neitherSocketReason(int pingError, int rawError) {
    QStringList reason;
    // Only a socket kind that was tried and failed gets a sentence, since an untried kind leaves
    // its error at 0.
    if (pingError)
        reason << QStringLiteral("The system does not allow ICMP ping sockets for this user (%1). "
                                 "An administrator can allow them for all users with "
                                 "\"sysctl -w net.ipv4.ping_group_range='0 2147483647'\".")
                      .arg(errnoText(pingError));
    if (rawError)
        reason << QStringLiteral("A raw ICMP socket cannot be opened either (%1); it needs the "
                                 "capability CAP_NET_RAW.")
                      .arg(errnoText(rawError));
    return reason.join(QLatin1Char(' '));
}

} // namespace

bool isEchoReplyTo(const QByteArray& packet, bool withIpHeader, quint32 from, quint32 host,
                   quint16 identifier, quint16 sequence) {
    // The sender must be the host itself; a packet from any other address is ignored.
    if (from != host)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(packet.constData());
    qsizetype size = packet.size();
    if (withIpHeader) {
        // The high nibble of the first byte is the IP version and the low nibble the header length
        // in 32-bit words: 0x45 means IPv4 with a 20-byte header.
        if (size < 20 || (data[0] >> 4) != 4)
            return false;
        const int headerSize = (data[0] & 0x0f) * 4;
        // Byte 9 is the protocol, and bytes 12 to 15 are the source address, which must also match
        // host.
        if (headerSize < 20 || size < headerSize || data[9] != IpProtocolIcmp ||
            readBigEndian32(data + 12) != host)
            return false;
        data += headerSize;
        size -= headerSize;
    }
    return size >= IcmpHeaderSize && data[0] == IcmpEchoReply && data[1] == 0 &&
           readBigEndian16(data + 4) == identifier && readBigEndian16(data + 6) == sequence;
}

LinuxEchoClient::LinuxEchoClient(SocketKind kind)
    : m_kind(kind), m_identifier(static_cast<quint16>(QRandomGenerator::global()->generate())) {}

int LinuxEchoClient::ping(const QString& host, int payloadSize, int timeoutMs) {
    const std::optional<Ipv4Address> parsed = Ipv4Address::fromText(host);
    if (!parsed)
        throw EchoError(EchoError::Kind::BadHost,
                        QStringLiteral("\"%1\" is not an IPv4 address.").arg(host));
    const quint32 address = parsed->value();

    int pingError = 0;
    int rawError = 0;
    int fd = -1;
    SocketKind used = SocketKind::PingSocket;
    // With Any, the raw socket is tried only when the ping socket failed, and used becomes
    // RawSocket only on that path.
    if (m_kind != SocketKind::RawSocket)
        fd = openSocket(SOCK_DGRAM, &pingError);
    if (fd < 0 && m_kind != SocketKind::PingSocket) {
        fd = openSocket(SOCK_RAW, &rawError);
        used = SocketKind::RawSocket;
    }
    if (fd < 0)
        throw EchoError(EchoError::Kind::System, neitherSocketReason(pingError, rawError));
    // From here the socket is closed on every exit, including the throws below.
    const Socket socket(fd);
    m_lastKind = used;
    const bool raw = used == SocketKind::RawSocket;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    // Pre-increment makes the first request's sequence 1; the 16-bit counter wraps from 65535 to
    // 0.
    const quint16 sequence = ++m_sequence;
    const QByteArray request = echoRequest(m_identifier, sequence, payloadSize);
    if (::sendto(fd, request.constData(), size_t(request.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        throw EchoError(EchoError::Kind::System,
                        QStringLiteral("The echo request to %1 cannot be sent (%2).")
                            .arg(host, errnoText(errno)));

    // A ping socket puts its own port in place of the identifier; the reply carries that.
    quint16 identifier = m_identifier;
    if (!raw) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // When getsockname fails, the client's own identifier stays the one to match.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            identifier = ntohs(local.sin_port);
    }

    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    // One buffer of the largest IPv4 packet size is reused for every receive; only the received
    // bytes are copied out.
    QByteArray packet(MaxPacketSize, '\0');
    for (;;) {
        // The remaining time is recomputed on each pass, so packets that do not match cannot
        // stretch the wait beyond timeoutMs.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno != EINTR)
            throw EchoError(
                EchoError::Kind::System,
                QStringLiteral("Waiting for the echo reply failed (%1).").arg(errnoText(errno)));
        // EINTR and a poll time-out both loop back; after a time-out the next pass finds no time
        // left and returns 0.
        if (ready <= 0)
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = ::recvfrom(fd, packet.data(), size_t(packet.size()), 0,
                                            reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 0)
            continue; // an error queued by an ICMP message is no answer; keep waiting
        const QByteArray reply = packet.left(received);
        if (!isEchoReplyTo(reply, raw, ntohl(from.sin_addr.s_addr), address, identifier, sequence))
            continue;
        // For a raw socket the IP header is subtracted: 84 bytes received with first byte 0x45
        // give 64.
        return int(raw ? received - (reply[0] & 0x0f) * 4 : received);
    }
}

} // namespace vaduvizu
