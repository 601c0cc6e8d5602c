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

// A UDP socket on 127.0.0.1, closed with the object.
class Socket {
public:
    Socket() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = address(0);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    }
    ~Socket() { close(m_fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static sockaddr_in address(std::uint16_t port) {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
        const sockaddr_in to = address(port);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
    // The next datagram within two seconds, with its sender's port; empty when none came.
    std::string receive(std::uint16_t* from = nullptr) const {
        pollfd polled{m_fd, POLLIN, 0};
        if (poll(&polled, 1, 2000) != 1)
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

} // namespace
} // namespace vaduvizu::test
