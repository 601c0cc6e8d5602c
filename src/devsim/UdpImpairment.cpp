/*
 * Relays UDP between clients and a server's internal ports while losing, duplicating, delaying and
 * reordering datagrams. addPort binds a public socket per port and links it to per-address random
 * streams; start seeds those streams and starts the relay thread. The thread polls all sockets,
 * releases held datagrams when due, and gives each new client its own socket connected to the
 * internal port, so the server sees each client as a distinct source. Client-bound and
 * server-bound traffic draw from separate streams, and idle or excess client sockets are closed.
 * The destructor stops the thread before closing any socket it might use.
 */
#include "devsim/UdpImpairment.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vaduvizu {

namespace {

std::uint64_t nowUs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

sockaddr_in socketAddress(in_addr address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr = address;
    result.sin_port = htons(port);
    return result;
}

bool sameClient(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A 64-bit mix (splitmix64's finaliser): nearby seeds and addresses give unrelated sequences.
std::uint64_t mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// How long a reordered datagram is held back.
constexpr std::uint64_t HoldMinUs = 2000;
constexpr std::uint64_t HoldSpreadUs = 8000;

} // namespace

UdpImpairment::UdpImpairment(const Impairment& impairment, Ipv4Address bindAddress)
    : m_impairment(impairment), m_address(bindAddress) {
    if (pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
}

UdpImpairment::~UdpImpairment() {
    // The flag and a byte on the wake pipe make a blocking poll return, so join does not wait for
    // traffic; joining before the closes keeps the thread from touching a closed descriptor.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto written = write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (const auto& [fd, port] : m_public)
        close(fd);
    for (const Upstream& upstream : m_upstreams)
        close(upstream.fd);
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

bool UdpImpairment::addPort(std::uint16_t publicPort, std::uint16_t internalPort,
                            std::string& error) {
    return addPort(m_address, publicPort, internalPort, error);
}

bool UdpImpairment::addPort(Ipv4Address bindAddress, std::uint16_t publicPort,
                            std::uint16_t internalPort, std::string& error) {
    in_addr where{};
    where.s_addr = htonl(bindAddress.value());
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in address = socketAddress(where, publicPort);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot listen on UDP port " + std::to_string(publicPort) + " of " +
                bindAddress.dotted() + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    // All public ports of one address share that address's streams, so the boot-loader and
    // application ports of a device draw from one sequence per direction.
    Streams& streams = m_streams[bindAddress.value()];
    m_public.emplace(fd, Public{where, internalPort, &streams});
    return true;
}

void UdpImpairment::start() {
    // One address draws the seed's own sequences, as a relay of one device always has; each of
    // several draws sequences made from the seed and its address.
    const bool several = m_streams.size() > 1;
    for (auto& [address, streams] : m_streams) {
        const std::uint64_t base =
            several ? mixed(mixed(m_impairment.seed) ^ mixed(address)) : m_impairment.seed;
        // The two directions get different seeds from the same base (2b+1 and 2b+2), so their loss
        // and reordering are not the same sequence.
        streams.toServer.random.seed(base * 2 + 1);
        streams.toClient.random.seed(base * 2 + 2);
    }
    m_thread = std::thread([this] { run(); });
}

void UdpImpairment::sendTo(int fd, const sockaddr_in* to, const char* bytes, std::size_t size) {
    // Without a destination the datagram goes out on a connected upstream socket, toward the
    // server.
    if (to)
        sendto(fd, bytes, size, 0, reinterpret_cast<const sockaddr*>(to), sizeof *to);
    else
        send(fd, bytes, size, 0);
}

void UdpImpairment::closeUpstream(std::vector<Upstream>::iterator upstream) {
    // Datagrams held back on their way to the server through this socket go with it.
    const int fd = upstream->fd;
    // Only server-bound datagrams are sent on the upstream socket; client-bound ones use the
    // public socket and stay. Dropping these before close means a later socket reusing the
    // descriptor number never sends them.
    std::erase_if(m_held, [fd](const Held& held) { return !held.toClient && held.fd == fd; });
    close(fd);
    m_upstreams.erase(upstream);
    m_clientsOpen = m_upstreams.size();
}

std::optional<std::uint64_t> UdpImpairment::closeIdle(std::uint64_t now) {
    std::optional<std::uint64_t> next;
    for (auto it = m_upstreams.begin(); it != m_upstreams.end();) {
        // The clamp keeps a lastUsedUs later than now from wrapping into a huge idle time.
        const std::uint64_t idle = now > it->lastUsedUs ? now - it->lastUsedUs : 0;
        if (idle >= m_limits.idleUs) {
            closeUpstream(it);
            continue;
        }
        // Time left before this socket idles out; with idleUs of 30 s and 10 s idle it is due in
        // 20 s, and the smallest such value bounds poll's wait.
        const std::uint64_t due = m_limits.idleUs - idle;
        next = next ? std::min(*next, due) : due;
        ++it;
    }
    return next;
}

void UdpImpairment::pass(Direction& direction, int fd, const sockaddr_in* to, const char* bytes,
                         std::size_t size) {
    // Three draws for every datagram keep each direction's sequence independent of the outcomes.
    const double lose = direction.fraction(direction.random);
    const double twice = direction.fraction(direction.random);
    const double hold = direction.fraction(direction.random);
    if (m_impairment.silent || lose < m_impairment.loss)
        return;
    // A duplicated datagram makes two copies, both subject to the same reordering draw; loss above
    // drops the datagram before any copy is made.
    const int copies = twice < m_impairment.duplicate ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        const bool reordered = hold < m_impairment.reorder;
        if (reordered || m_impairment.delayUs > 0) {
            // The hold spreads over 2000 to 10000 µs in proportion to the draw: with reorder 0.2
            // and a draw of 0.1, the first copy waits 2000 + 4000 = 6000 µs and the second copy
            // 1000 µs more, each plus delayUs.
            const auto delay =
                m_impairment.delayUs +
                (reordered
                     ? HoldMinUs +
                           static_cast<std::uint64_t>(hold / m_impairment.reorder * HoldSpreadUs) +
                           static_cast<std::uint64_t>(copy) * 1000
                     : 0);
            // The bytes and destination are copied because the receive buffer is reused for the
            // next datagram.
            m_held.push_back({nowUs() + delay, fd, to ? *to : sockaddr_in{}, to != nullptr,
                              std::vector<char>(bytes, bytes + size)});
        } else {
            sendTo(fd, to, bytes, size);
        }
    }
}

void UdpImpairment::run() {
    char buffer[65536];
    while (!m_stop) {
        // Wake for the next held datagram or the next relay socket to close, whichever is first.
        const std::uint64_t before = nowUs();
        std::optional<std::uint64_t> waitUs = closeIdle(before);
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        for (const auto& [fd, port] : m_public)
            fds.push_back({fd, POLLIN, 0});
        for (const Upstream& upstream : m_upstreams)
            fds.push_back({upstream.fd, POLLIN, 0});
        for (const Held& held : m_held) {
            const std::uint64_t due = held.releaseAtUs > before ? held.releaseAtUs - before : 0;
            waitUs = waitUs ? std::min(*waitUs, due) : due;
        }
        // Rounding up keeps a held datagram from being polled for again before it is due: 1500 µs
        // waits 2 ms. The wait is capped at 60 s, and with nothing pending poll waits until a
        // socket or the wake pipe is ready.
        const int timeoutMs =
            waitUs ? static_cast<int>(std::min<std::uint64_t>((*waitUs + 999) / 1000, 60'000)) : -1;
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            break;

        // Release what is due, in the order it was held.
        const std::uint64_t now = nowUs();
        // The held list is kept in the order datagrams were held, so datagrams due at the same
        // pass leave in that order even when their release times differ.
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (it->releaseAtUs <= now) {
                sendTo(it->fd, it->toClient ? &it->to : nullptr, it->bytes.data(),
                       it->bytes.size());
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }

        for (const pollfd& polled : fds) {
            // The wake pipe only ends the poll; the loop condition then sees the stop flag.
            if (!(polled.revents & POLLIN) || polled.fd == m_wake[0])
                continue;
            const auto isPublic = m_public.find(polled.fd);
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t size = recvfrom(polled.fd, buffer, sizeof buffer, 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (size < 0)
                continue;
            if (isPublic != m_public.end()) {
                ++m_received;
                // The direct answer sees every datagram arriving on a public port. nullopt
                // forwards it to the server, an empty answer drops it, and anything else goes back
                // to the sender through the client-bound stream, impaired like any reply.
                if (m_directAnswer) {
                    if (const auto answer =
                            m_directAnswer(buffer, static_cast<std::size_t>(size))) {
                        if (!answer->empty())
                            pass(isPublic->second.streams->toClient, polled.fd, &from,
                                 answer->data(), answer->size());
                        continue;
                    }
                }
                auto upstream =
                    std::find_if(m_upstreams.begin(), m_upstreams.end(), [&](const Upstream& u) {
                        return u.publicFd == polled.fd && sameClient(u.client, from);
                    });
                if (upstream == m_upstreams.end()) {
                    // At the client limit the least recently used client socket is closed to make
                    // room; the emptiness test keeps a limit of zero from searching an empty list.
                    if (!m_upstreams.empty() && m_upstreams.size() >= m_limits.maxClients)
                        closeUpstream(std::min_element(m_upstreams.begin(), m_upstreams.end(),
                                                       [](const Upstream& a, const Upstream& b) {
                                                           return a.lastUsedUs < b.lastUsedUs;
                                                       }));
                    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    const Public& device = isPublic->second;
                    // Binding to the device's own address at a port the system chooses makes the
                    // server see a source on that address and a distinct port per client.
                    const sockaddr_in local = socketAddress(device.address, 0);
                    const sockaddr_in server = socketAddress(device.address, device.internalPort);
                    if (fd < 0 ||
                        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
                        connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) !=
                            0) {
                        if (fd >= 0)
                            close(fd);
                        // When no socket can be set up, the datagram is dropped and a later one
                        // from that client tries again.
                        continue;
                    }
                    m_upstreams.push_back({fd, polled.fd, from, now, device.streams});
                    m_clientsOpen = m_upstreams.size();
                    upstream = m_upstreams.end() - 1;
                }
                upstream->lastUsedUs = now;
                pass(upstream->streams->toServer, upstream->fd, nullptr, buffer,
                     static_cast<std::size_t>(size));
            } else {
                // A datagram on an upstream socket is the server's answer; it goes out through the
                // public socket the client wrote to, so the client sees it come from the public
                // port.
                const auto upstream =
                    std::find_if(m_upstreams.begin(), m_upstreams.end(),
                                 [&](const Upstream& u) { return u.fd == polled.fd; });
                if (upstream != m_upstreams.end()) {
                    upstream->lastUsedUs = now;
                    pass(upstream->streams->toClient, upstream->publicFd, &upstream->client, buffer,
                         static_cast<std::size_t>(size));
                }
            }
        }
    }
}

} // namespace vaduvizu
