#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vaduvizu {

// Why an echo request could not be made at all (as opposed to a host that does not answer).
class EchoError : public std::runtime_error {
public:
    enum class Kind {
        BadHost, // the host text is not an IPv4 address
        System,  // the system refused the echo socket or the sending; reason() says why
    };
    EchoError(Kind kind, const QString& reason)
        : std::runtime_error(reason.toStdString()), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString reason() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

// ICMP echo (ping) over IPv4. The device check reaches the network only through this interface,
// so that tests script the answers.
class EchoClient {
public:
    virtual ~EchoClient() = default;
    // Sends one echo request carrying payloadSize bytes of data to host (dotted IPv4 text) and
    // waits up to timeoutMs for its reply. Returns the size in bytes of the reply's ICMP message,
    // 0 when no reply came in time. Throws EchoError when host is not an IPv4 address or the
    // request cannot be sent.
    virtual int ping(const QString& host, int payloadSize, int timeoutMs) = 0;
};

// Whether packet, received from the address from (host byte order), is the echo reply to the
// request with identifier and sequence sent to host. A raw socket delivers the IPv4 header in
// front of the ICMP message (withIpHeader); a ping socket delivers the ICMP message alone.
bool isEchoReplyTo(const QByteArray& packet, bool withIpHeader, quint32 from, quint32 host,
                   quint16 identifier, quint16 sequence);

// The echo client of Linux. It prefers an unprivileged ping socket (SOCK_DGRAM, IPPROTO_ICMP),
// allowed for the groups in net.ipv4.ping_group_range, and falls back to a raw socket (needs
// CAP_NET_RAW). When neither can be opened, ping() throws an EchoError that says how to allow
// one of them.
class LinuxEchoClient : public EchoClient {
public:
    enum class SocketKind {
        Any,        // a ping socket where allowed, else a raw socket
        PingSocket, // only a ping socket
        RawSocket,  // only a raw socket
    };
    explicit LinuxEchoClient(SocketKind kind = SocketKind::Any);

    int ping(const QString& host, int payloadSize, int timeoutMs) override;

    // The kind of socket the last request went out on (Any before the first request).
    SocketKind lastSocketKind() const { return m_lastKind; }

private:
    SocketKind m_kind;
    SocketKind m_lastKind = SocketKind::Any;
    quint16 m_identifier;
    quint16 m_sequence = 0;
};

} // namespace vaduvizu
