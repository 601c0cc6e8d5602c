/*
 * Tests the ICMP echo client. isEchoReplyTo decides whether a received packet answers one request;
 * its packet starts either at the ICMP header or behind an IPv4 header, depending on the socket
 * kind. LinuxEchoClient::ping must report an unparsable host as BadHost and return the reply size
 * from loopback, skipping when the machine offers no echo socket. A probe program run under
 * "unshare -rn" in its own network namespace then checks socket choice, silence and the refusal
 * message.
 */
#include "platform/EchoClient.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// An ICMP message of the given type, identifier and sequence, optionally behind an IPv4 header
// naming source as the sender.
QByteArray icmpPacket(quint8 type, quint16 identifier, quint16 sequence, bool withIpHeader,
                      quint32 source = 0x7f000001, quint8 protocol = 1) {
    // An 8-byte ICMP header followed by 16 filler bytes. Bytes 2 and 3 keep the filler, yet the
    // matching cases still expect a match.
    QByteArray icmp(8 + 16, 'x');
    icmp[0] = char(type);
    icmp[1] = 0;
    // Identifier and sequence are stored in network byte order, high byte first.
    icmp[4] = char(identifier >> 8);
    icmp[5] = char(identifier);
    icmp[6] = char(sequence >> 8);
    icmp[7] = char(sequence);
    if (!withIpHeader)
        return icmp;
    QByteArray ip(20, '\0');
    // 0x45 is IPv4 with a 20-byte header, so the ICMP part starts at offset 20.
    ip[0] = char(0x45);
    // Offset 9 is the protocol field. 1 is ICMP; the "not ICMP" case passes 17.
    ip[9] = char(protocol);
    for (int i = 0; i < 4; ++i)
        ip[12 + i] = char(source >> (24 - 8 * i));
    return ip + icmp;
}

TEST(EchoReplyMatching, OnlyTheReplyToTheRequestCounts) {
    constexpr quint32 Host = 0x7f000001;
    constexpr quint32 Other = 0x7f000002;
    const struct {
        const char* name;
        QByteArray packet;
        bool withIpHeader;
        quint32 from;
        bool matches;
    } cases[] = {
        {"reply on a ping socket", icmpPacket(0, 77, 5, false), false, Host, true},
        {"reply on a raw socket", icmpPacket(0, 77, 5, true), true, Host, true},
        {"our own request seen on loopback", icmpPacket(8, 77, 5, true), true, Host, false},
        {"reply to another identifier", icmpPacket(0, 78, 5, true), true, Host, false},
        {"reply to an earlier request", icmpPacket(0, 77, 4, false), false, Host, false},
        {"another host's reply", icmpPacket(0, 77, 5, false), false, Other, false},
        {"header naming another host", icmpPacket(0, 77, 5, true, Other), true, Host, false},
        {"not ICMP", icmpPacket(0, 77, 5, true, Host, 17), true, Host, false},
        {"truncated", icmpPacket(0, 77, 5, false).left(6), false, Host, false},
        {"header only", icmpPacket(0, 77, 5, true).left(20), true, Host, false},
        {"empty", QByteArray(), true, Host, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEchoReplyTo(c.packet, c.withIpHeader, c.from, Host, 77, 5), c.matches)
            << c.name;
}

// "192.168.2.x" is not an address, so ping must throw EchoError with kind BadHost.
TEST(LinuxEchoClient, AHostTextThatIsNoAddressIsAnError) {
    LinuxEchoClient echo;
    try {
        echo.ping(QStringLiteral("192.168.2.x"), 1024, 400);
        FAIL() << "no error";
    } catch (const EchoError& error) {
        EXPECT_EQ(error.kind(), EchoError::Kind::BadHost);
    }
}

TEST(LinuxEchoClient, LoopbackAnswers) {
    LinuxEchoClient echo;
    for (int request = 0; request < 2; ++request) {
        // Two requests in a row check that the same client keeps working after its first reply. If
        // no echo socket is available, the test is skipped rather than failed.
        try {
            // The reply carries the 8-byte ICMP header and the 1024 bytes sent.
            EXPECT_EQ(echo.ping(QStringLiteral("127.0.0.1"), 1024, 400), 1032);
        } catch (const EchoError& error) {
            GTEST_SKIP() << "no echo socket here: " << error.reason().toStdString();
        }
    }
}

// The probe's output when run inside a fresh user and network namespace.
QString inOwnNetwork(const QStringList& probeArguments) {
    // Runs the probe, whose path is set at build time, with "unshare -rn", which gives it a new
    // user namespace mapped to root and a new network namespace. The result is the trimmed
    // standard output, "probe did not finish" after 20 s or a crash, or "unavailable: " plus the
    // output on a nonzero exit.
    QProcess process;
    process.start(QStringLiteral("unshare"),
                  QStringList{QStringLiteral("-rn"), QStringLiteral(VADUVIZU_ECHO_PROBE)} +
                      probeArguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("probe did not finish");
    if (process.exitCode() != 0)
        return QStringLiteral("unavailable: ") + QString::fromLocal8Bit(process.readAll());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Some systems forbid unprivileged user namespaces. Running "true" the same way shows whether the
// probe can run at all.
bool namespacesAllowed() {
    QProcess process;
    process.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Covers five cases: a silent host with a raw or a ping socket, an answering host with a ping
// socket preferred or a raw socket forced, and a setup that allows neither socket.
TEST(LinuxEchoClientInOwnNetwork, AnswersSilenceAndRefusals) {
    if (!namespacesAllowed())
        GTEST_SKIP() << "unshare -rn is not allowed here";
    const struct {
        const char* name;
        QStringList arguments;
        const char* expected; // prefix of the probe's answer
    } cases[] = {
        // Loopback of the namespace does not answer echo requests: a raw socket sees its own
        // request go by, which is no answer.
        {"silent host, raw socket",
         {"--silent-loopback", "--ping-sockets=forbid", "--socket=any", "127.0.0.1"},
         "silent raw"},
        {"silent host, ping socket",
         {"--silent-loopback", "--ping-sockets=allow", "--socket=ping", "127.0.0.1"},
         "silent ping"},
        {"answering host, ping socket preferred",
         {"--loopback-up", "--ping-sockets=allow", "--socket=any", "127.0.0.1"},
         "answered 1032 ping"},
        {"answering host, raw socket",
         {"--loopback-up", "--socket=raw", "127.0.0.1"},
         "answered 1032 raw"},
        {"neither socket allowed",
         {"--loopback-up", "--ping-sockets=forbid", "--no-raw", "127.0.0.1"},
         "error The system does not allow ICMP ping sockets for this user"},
    };
    for (const auto& c : cases) {
        const QString answer = inOwnNetwork(c.arguments);
        // Since namespaces were allowed, a probe that cannot run is a real failure, not a skip.
        // The case is reported and the prefix check is skipped.
        if (answer.startsWith(QLatin1String("unavailable"))) {
            ADD_FAILURE() << c.name << ": " << answer.toStdString();
            continue;
        }
        EXPECT_TRUE(answer.startsWith(QLatin1String(c.expected)))
            << c.name << ": " << answer.toStdString();
        // The refusal text must name both ways to grant access: the ping group sysctl and the
        // raw-socket capability.
        if (answer.startsWith(QLatin1String("error"))) {
            EXPECT_TRUE(answer.contains(QLatin1String("net.ipv4.ping_group_range")) &&
                        answer.contains(QLatin1String("CAP_NET_RAW")))
                << answer.toStdString();
        }
    }
}

} // namespace
} // namespace vaduvizu::test
