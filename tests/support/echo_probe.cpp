// Pings one address with the real echo client and prints the outcome; run by the tests inside
// a network namespace of their own, which this program first prepares as asked:
//   echo_probe [--loopback-up] [--silent-loopback] [--ping-sockets=allow|forbid] [--no-raw]
//              [--socket=any|ping|raw] host
// Prints "answered BYTES KIND", "silent KIND" or "error REASON".
#include "platform/EchoClient.h"

#include <QFile>
#include <QTextStream>

#include <cstring>
#include <linux/capability.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// True only if the file opens, every byte is written and the flush succeeds. The probe uses it on
// /proc/sys settings of its own network namespace.
bool writeSetting(const char* path, const QByteArray& value) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size() && file.flush();
}

// Reads the loopback flags first and writes them back with IFF_UP added, so the other flags are
// kept. If the read fails, the write is skipped. The socket is closed on both paths.
bool bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

bool dropRawSockets() {
    // Version 3 of the capability interface uses two 32-bit words per set. data[0] covers
    // capabilities 0 to 31, which includes CAP_NET_RAW.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clearing the capability from both the effective and the permitted set means the process
    // cannot raise it again, so raw sockets stay out of reach for the ping.
    data[0].effective &= ~(1u << CAP_NET_RAW);
    data[0].permitted &= ~(1u << CAP_NET_RAW);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The word printed after the outcome. It names the socket the client actually used, not the one
// requested.
const char* kindName(vaduvizu::LinuxEchoClient::SocketKind kind) {
    using Kind = vaduvizu::LinuxEchoClient::SocketKind;
    return kind == Kind::PingSocket ? "ping" : kind == Kind::RawSocket ? "raw" : "any";
}

} // namespace

int main(int argc, char** argv) {
    using Kind = vaduvizu::LinuxEchoClient::SocketKind;
    QTextStream out(stdout);
    Kind kind = Kind::Any;
    QString host;
    // Options take effect in the order given. Any argument not recognised becomes the host, and
    // the last such argument wins.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        bool ok = true;
        // Silent loopback brings lo up and makes the kernel ignore every echo request, so a ping
        // reaches the address but gets no answer.
        if (arg == "--loopback-up")
            ok = bringLoopbackUp();
        else if (arg == "--silent-loopback")
            ok = bringLoopbackUp() && writeSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
        else if (arg == "--ping-sockets=allow")
            ok = writeSetting("/proc/sys/net/ipv4/ping_group_range", "0 0");
        else if (arg == "--ping-sockets=forbid")
            ok = true; // a fresh network namespace allows them to no group

        else if (arg == "--no-raw")
            ok = dropRawSockets();
        else if (arg == "--socket=ping")
            kind = Kind::PingSocket;
        else if (arg == "--socket=raw")
            kind = Kind::RawSocket;
        else
            host = QString::fromLocal8Bit(arg);
        // A setup step that fails stops the probe with exit code 2 before any ping, naming the
        // option that failed.
        if (!ok) {
            out << "setup failed: " << arg << "\n";
            return 2;
        }
    }

    vaduvizu::LinuxEchoClient echo(kind);
    try {
        // A 1024-byte payload with a 400 ms time-out. A result of 0 bytes is reported as "silent".
        const int bytes = echo.ping(host, 1024, 400);
        if (bytes > 0)
            out << "answered " << bytes << ' ' << kindName(echo.lastSocketKind()) << "\n";
        else
            out << "silent " << kindName(echo.lastSocketKind()) << "\n";
    } catch (const vaduvizu::EchoError& error) {
        // Errors also exit with 0: the outcome is read from standard output, and only setup
        // failures use the exit code.
        out << "error " << error.reason() << "\n";
    }
    return 0;
}
