// The fault relay in front of the simulator: its sockets per client on loopback.

#include "devsim/UdpImpairment.h"

#include <QString>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vaduvizu::test {
namespace {

// A UDP socket on 127.0.0.1 (or another loopback address), closed with the object.
class Socket {
public:
    explicit Socket(std::uint32_t host = INADDR_LOOPBACK) : m_host(host) {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = address(0, host);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    }
    ~Socket() { close(m_fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static sockaddr_in address(std::uint16_t port, std::uint32_t host = INADDR_LOOPBACK) {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_addr.s_addr = htonl(host);
        result.sin_port = htons(port);
        return result;
    }
    std::uint16_t port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    void sendTo(std::uint16_t port, const std::string& bytes) const {
        const sockaddr_in to = address(port, m_host);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
    // The next datagram within timeoutMs, with its sender's port; empty when none came.
    std::string receive(std::uint16_t* from = nullptr, int timeoutMs = 2000) const {
        pollfd polled{m_fd, POLLIN, 0};
        if (poll(&polled, 1, timeoutMs) != 1)
            return {};
        char buffer[512];
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t size =
            recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (from)
            *from = ntohs(sender.sin_port);
        return size < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(size));
    }

private:
    std::uint32_t m_host;
    int m_fd = -1;
};

// An echo server behind a relay on a free public port of 127.0.0.1.
struct RelayRig {
    Socket server;
    std::unique_ptr<UdpImpairment> relay;
    std::uint16_t publicPort = 0;

    explicit RelayRig(const UdpImpairment::ClientLimits& limits,
                      const Impairment& impairment = {}) {
        for (int attempt = 0; attempt < 20 && !relay; ++attempt) {
            publicPort = Socket().port(); // a port that was free a moment ago
            auto candidate = std::make_unique<UdpImpairment>(
                impairment, *Ipv4Address::fromText(QStringLiteral("127.0.0.1")));
            std::string error;
            if (candidate->addPort(publicPort, server.port(), error))
                relay = std::move(candidate);
        }
        EXPECT_TRUE(relay);
        relay->setClientLimits(limits);
        relay->start();
    }

    // The client's datagram through the relay to the server and its echo back.
    bool roundTrip(const Socket& client, const std::string& text) {
        client.sendTo(publicPort, text);
        std::uint16_t relayPort = 0;
        if (server.receive(&relayPort) != text)
            return false;
        server.sendTo(relayPort, text);
        return client.receive() == text;
    }
};

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(UdpImpairment, ClosesAClientsSocketWhenItFallsIdleWithoutFurtherTraffic) {
    RelayRig rig({200'000, 1024});
    std::vector<std::unique_ptr<Socket>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<Socket>());
        ASSERT_TRUE(rig.roundTrip(*clients.back(), "hello " + std::to_string(i)));
    }
    EXPECT_EQ(rig.relay->clientsOpen(), 20u);
    // Nothing more arrives: the relay's own timer closes them all.
    EXPECT_TRUE(waitFor([&] { return rig.relay->clientsOpen() == 0; }))
        << rig.relay->clientsOpen() << " sockets still open";
    // A client that comes back gets a fresh socket and is relayed as before.
    EXPECT_TRUE(rig.roundTrip(*clients.front(), "again"));
    EXPECT_EQ(rig.relay->clientsOpen(), 1u);
}

TEST(UdpImpairment, KeepsAtMostItsLimitOfClientsClosingTheOneUnusedLongest) {
    RelayRig rig({60'000'000, 4});
    std::vector<std::unique_ptr<Socket>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Socket>());
        ASSERT_TRUE(rig.roundTrip(*clients.back(), "client " + std::to_string(i)));
        EXPECT_LE(rig.relay->clientsOpen(), 4u);
    }
    // The most recent clients are still relayed both ways.
    EXPECT_TRUE(rig.roundTrip(*clients.back(), "still here"));
    EXPECT_EQ(rig.relay->clientsOpen(), 4u);
}

TEST(UdpImpairment, DelayHoldsEveryDatagramEachWayInTheOrderSent) {
    Impairment delayed;
    delayed.delayUs = 150'000;
    RelayRig rig({60'000'000, 4}, delayed);
    Socket client;
    const auto start = std::chrono::steady_clock::now();
    for (const char* text : {"one", "two", "three"})
        client.sendTo(rig.publicPort, text);
    std::uint16_t relayPort = 0;
    for (const char* text : {"one", "two", "three"})
        EXPECT_EQ(rig.server.receive(&relayPort), text);
    rig.server.sendTo(relayPort, "back");
    EXPECT_EQ(client.receive(), "back");
    // Held on the way there and on the way back.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// Which of count numbered datagrams sent to the first of the devices reach its server; with
// othersToo each of the other devices gets one datagram between two of them.
std::string arrivals(const Impairment& impairment, const std::vector<std::uint32_t>& hosts,
                     int count, bool othersToo) {
    std::vector<std::unique_ptr<Socket>> servers;
    std::vector<std::unique_ptr<Socket>> clients;
    std::unique_ptr<UdpImpairment> relay;
    std::uint16_t publicPort = 0;
    for (int attempt = 0; attempt < 20 && !relay; ++attempt) {
        publicPort = Socket().port(); // a port that was free a moment ago
        relay = std::make_unique<UdpImpairment>(impairment, Ipv4Address(hosts.front()));
        servers.clear();
        std::string error;
        for (std::uint32_t host : hosts) {
            servers.push_back(std::make_unique<Socket>(host));
            if (!relay->addPort(Ipv4Address(host), publicPort, servers.back()->port(), error))
                relay.reset();
            if (!relay)
                break;
        }
    }
    EXPECT_TRUE(relay);
    if (!relay)
        return {};
    relay->start();
    for (std::uint32_t host : hosts)
        clients.push_back(std::make_unique<Socket>(host));
    for (int i = 0; i < count; ++i)
        for (std::size_t c = 0; c < (othersToo ? clients.size() : 1); ++c)
            clients[c]->sendTo(publicPort, std::to_string(i));
    std::string arrived(static_cast<std::size_t>(count), '-');
    for (std::string got; !(got = servers.front()->receive(nullptr, 300)).empty();)
        arrived[static_cast<std::size_t>(std::stoi(got))] = '+';
    return arrived;
}

// Each device draws its faults from its own sequence, made from the seed and its address: its
// losses are the same whether or not other devices' traffic passes the same relay, and two
// devices lose different datagrams.
TEST(UdpImpairment, EachAddressDrawsItsOwnSequenceFromTheSeed) {
    Impairment lossy;
    lossy.loss = 0.5;
    lossy.seed = 11;
    constexpr std::uint32_t First = 0x7F000001;  // 127.0.0.1
    constexpr std::uint32_t Second = 0x7F000002; // 127.0.0.2
    const std::string quiet = arrivals(lossy, {First, Second}, 40, false);
    const std::string busy = arrivals(lossy, {First, Second}, 40, true);
    const std::string otherDevice = arrivals(lossy, {Second, First}, 40, false);
    EXPECT_EQ(busy, quiet);
    EXPECT_NE(otherDevice, quiet);
    EXPECT_NE(quiet.find('+'), std::string::npos);
    EXPECT_NE(quiet.find('-'), std::string::npos);
    // A relay of one device keeps the sequence the seed alone gives.
    lossy.seed = 12;
    EXPECT_EQ(arrivals(lossy, {First}, 40, false), arrivals(lossy, {Second}, 40, false));
}

} // namespace
} // namespace vaduvizu::test
