#pragma once

#include "common/Ipv4Address.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vaduvizu {

// Faults applied to every datagram, each a fraction from 0 to 1.
struct Impairment {
    double loss = 0;      // dropped
    double duplicate = 0; // sent twice
    double reorder = 0;   // held back a few milliseconds, so that later datagrams overtake it
    std::uint64_t seed = 1;
    bool silent = false; // nothing reaches the server, nothing is answered
    // Every datagram is held this long on its way, in each direction: the round trip grows by
    // twice as much, as over a slow or distant link.
    std::uint64_t delayUs = 0;
};

// A UDP relay in front of a server: it listens on the public ports, passes each client's
// datagrams to the server's internal port through a socket of its own and the server's answers
// back, applying the impairment in both directions. Each direction draws from its own random
// sequence seeded from the seed, so a run without timing effects repeats exactly. It may stand
// in front of several devices, each on its own loopback address: then each address draws
// sequences seeded from the seed and the address, so a device's run repeats whatever the other
// devices' traffic (one address keeps the seed's own). One thread serves every address; a held
// datagram waits in a queue, never in the thread, so a delayed device holds up no other.
// It runs on that thread until destroyed.
class UdpImpairment {
public:
    UdpImpairment(const Impairment& impairment, Ipv4Address bindAddress);
    ~UdpImpairment();
    UdpImpairment(const UdpImpairment&) = delete;
    UdpImpairment& operator=(const UdpImpairment&) = delete;

    // How long a client's relay socket stays open without traffic, and how many stay open at
    // once (a further client closes the one unused longest). Set before start().
    struct ClientLimits {
        std::uint64_t idleUs = 60'000'000;
        std::size_t maxClients = 256;
    };
    void setClientLimits(const ClientLimits& limits) { m_limits = limits; }

    // A client's datagram that answer() answers goes no further: its answer, when not empty,
    // goes back to the client from the public port (through the impairment). nullopt passes the
    // datagram on to the server. Set before start().
    using DirectAnswer = std::function<std::optional<std::string>(const char*, std::size_t)>;
    void setDirectAnswer(DirectAnswer answer) { m_directAnswer = std::move(answer); }

    // Listens on publicPort and relays to internalPort of the same address (the bind address,
    // or the address given). False with error. Set before start().
    bool addPort(std::uint16_t publicPort, std::uint16_t internalPort, std::string& error);
    bool addPort(Ipv4Address address, std::uint16_t publicPort, std::uint16_t internalPort,
                 std::string& error);
    void start();

    // Datagrams received from clients so far.
    std::uint64_t datagramsReceived() const { return m_received.load(); }
    // Clients whose relay socket is open.
    std::size_t clientsOpen() const { return m_clientsOpen.load(); }

private:
    struct Held {
        std::uint64_t releaseAtUs;
        int fd;
        sockaddr_in to;
        bool toClient;
        std::vector<char> bytes;
    };
    struct Direction {
        std::mt19937_64 random;
        std::uniform_real_distribution<double> fraction{0.0, 1.0};
    };
    // The random sequences of one address, one for each direction.
    struct Streams {
        Direction toServer;
        Direction toClient;
    };
    struct Public {
        in_addr address;
        std::uint16_t internalPort;
        Streams* streams;
    };
    struct Upstream {
        int fd;
        int publicFd;
        sockaddr_in client;
        std::uint64_t lastUsedUs;
        Streams* streams;
    };

    void run();
    void pass(Direction& direction, int fd, const sockaddr_in* to, const char* bytes,
              std::size_t size);
    static void sendTo(int fd, const sockaddr_in* to, const char* bytes, std::size_t size);
    // Closes the relay sockets idle since before now minus the idle time; returns how long until
    // the next one is due, in microseconds (or nothing when none is open).
    std::optional<std::uint64_t> closeIdle(std::uint64_t now);
    void closeUpstream(std::vector<Upstream>::iterator upstream);

    Impairment m_impairment;
    ClientLimits m_limits;
    DirectAnswer m_directAnswer;
    Ipv4Address m_address;
    std::map<int, Public> m_public;             // by listening socket
    std::map<std::uint32_t, Streams> m_streams; // by address
    std::vector<Upstream> m_upstreams;
    std::vector<Held> m_held;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::size_t> m_clientsOpen{0};
    std::thread m_thread;
};

} // namespace vaduvizu
