// vaduvizu-devsim: a device that speaks the update protocol (docs/update-protocol.md) on a
// loopback address and keeps its memory as files, with faults for tests.

#include "common/Ipv4Address.h"
#include "device/DeviceKey.h"
#include "devsim/DeviceServer.h"
#include "devsim/SimulatedDevice.h"
#include "devsim/UdpImpairment.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Printed to stdout for --help and exit status 0, and to stderr after every usage error. Options
// that take a value read the next argument, whatever it looks like.
constexpr char Usage[] =
    "Usage: vaduvizu-devsim --bind 127.X.Y.Z [--bind ...] --memory-dir DIR [--boot-port 2008]\n"
    "                       [--app-port 10000]\n"
    "                       [--loss P] [--duplicate P] [--reorder P] [--delay-ms N] [--seed N]\n"
    "                       [--silent | --direct]\n"
    "                       [--start-in-application] [--refuse-writes] [--corrupt-read-at OFFSET]\n"
    "                       [--psk-identity ID (--psk-key HEX | --psk-key-file FILE)]\n"
    "Simulates the device on a loopback address until SIGTERM or SIGINT, then exits 0. Prints\n"
    "\"listening on ADDRESS, ...\" once for each device when every device listens.\n"
    "  --bind ADDRESS     the device's loopback address (127.0.0.0/8). Given several times, or\n"
    "                     as an inclusive range A-B (127.0.1.1-127.0.1.64, at most 1024\n"
    "                     addresses), one process simulates a device on each address, each\n"
    "                     with its own state and memory; every fault option applies to\n"
    "                     every device\n"
    "  --memory-dir DIR   the device's memory: one file per region, named by its start address;\n"
    "                     with several addresses each device's memory is DIR/ADDRESS\n"
    "                     (DIR/127.0.1.7)\n"
    "  --loss, --duplicate, --reorder P\n"
    "                     fraction 0 to 1 of the datagrams dropped, sent twice or held back,\n"
    "                     in both directions, drawn from --seed (default 1); with several\n"
    "                     addresses each device draws from --seed and its address\n"
    "  --delay-ms N       hold every datagram N milliseconds (0 to 10000) in each direction:\n"
    "                     the round trip grows by 2N\n"
    "  --silent           answer nothing\n"
    "  --direct           serve the ports directly, without the relay in front of them that\n"
    "                     makes the faults above, counts datagrams and refuses plain CoAP\n"
    "                     under a key: less work per datagram with many devices\n"
    "  --start-in-application   start in the application instead of the boot loader\n"
    "  --refuse-writes    refuse every write with 4.03\n"
    "  --corrupt-read-at OFFSET change the byte at OFFSET of every read-back\n"
    "  --psk-identity ID, --psk-key HEX\n"
    "                     speak DTLS on both ports with this pre-shared key (1 to 64 bytes in\n"
    "                     hexadecimal) for a client of this identity, and refuse plain CoAP\n"
    "                     with 4.01; --psk-key-file FILE reads the hexadecimal key from FILE\n";

// Set only by onSignal and polled by the main loop between calls to server.process. volatile
// sig_atomic_t is the type a signal handler may write to.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing beyond setting the flag, since little else may be done inside a signal handler; the
// main loop notices it and shuts down in order.
void onSignal(int) {
    stopRequested = 1;
}

// Usage errors exit with status 2. Failures after the options are accepted, such as a folder or
// socket that cannot be opened, return 1 from main instead.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vaduvizu-devsim: %s\n\n%s", message.c_str(), Usage);
    std::exit(2);
}

// strtod leaves end at the first character it did not use, so "0.5x" is refused and "1e0" is
// accepted as 1. The negated range test also refuses NaN, for which both comparisons are false.
double fraction(const char* name, const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0 && value <= 1))
        usageError(std::string(name) + " must be a fraction from 0 to 1, not \"" + text + "\"");
    return value;
}

// strtoull accepts a leading minus and wraps the value, so "-1" would parse; the text[0] check
// refuses it. The value is capped per option, for example 65535 for ports and 10000 for
// --delay-ms.
unsigned long long number(const char* name, const std::string& text, unsigned long long maximum) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || value > maximum)
        usageError(std::string(name) + " must be a number from 0 to " + std::to_string(maximum) +
                   ", not \"" + text + "\"");
    return value;
}

// Limit on addresses for the whole process, counted over every --bind value together, not per
// range.
constexpr std::uint32_t MostDevices = 1024;

// Parses one address of a --bind value. bind is the whole value, so an error in half of a range
// quotes both the value and the failing half. A non-loopback address exits with status 2 but
// without the usage text.
std::uint32_t loopbackAddress(const std::string& text, const std::string& bind) {
    const std::optional<vaduvizu::Ipv4Address> address =
        vaduvizu::Ipv4Address::fromText(QString::fromLocal8Bit(text.c_str()));
    if (!address)
        usageError("--bind \"" + bind + "\"" +
                   (text == bind ? std::string() : ": \"" + text + "\"") +
                   " is not an IPv4 address");
    if (address->firstPart() != 127) {
        std::fprintf(stderr,
                     "vaduvizu-devsim: refusing to bind %s: the simulator binds loopback addresses "
                     "(127.0.0.0/8) only\n",
                     text.c_str());
        std::exit(2);
    }
    return address->value();
}

// Adds the addresses of one --bind value (an address or a range A-B) to addresses.
void addBind(const std::string& bind, std::vector<vaduvizu::Ipv4Address>& addresses,
             std::set<std::uint32_t>& seen) {
    // Without a dash, npos makes substr return the whole value, so first and last are the same
    // address.
    const std::size_t dash = bind.find('-');
    const std::uint32_t first = loopbackAddress(bind.substr(0, dash), bind);
    const std::uint32_t last =
        dash == std::string::npos ? first : loopbackAddress(bind.substr(dash + 1), bind);
    if (last < first)
        usageError("--bind \"" + bind + "\": the range ends before it starts");
    if (last - first >= MostDevices || addresses.size() + (last - first) >= MostDevices)
        usageError("--bind \"" + bind + "\": at most " + std::to_string(MostDevices) +
                   " addresses in all");
    // The test at the end of the body includes last and also covers a single address. seen spans
    // every --bind value, so an address repeated in another range is refused as well.
    for (std::uint32_t value = first;; ++value) {
        const vaduvizu::Ipv4Address address(value);
        if (!seen.insert(value).second)
            usageError("--bind \"" + bind + "\": " + address.dotted() + " is given twice");
        addresses.push_back(address);
        if (value == last)
            break;
    }
}

// Each device of the process needs four sockets; allow as many files as the system lets us.
void allowFilesFor(std::size_t devices) {
    // Only the soft limit is raised, up to the hard limit, and only with several devices. A
    // failing getrlimit or setrlimit is ignored and the current limit stays.
    rlimit limit{};
    if (devices > 1 && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The hexadecimal key that a file holds, blanks and line ends around it left out.
std::string keyFromFile(const std::string& path) {
    // At most 1024 bytes are read. trimmed drops whitespace at both ends, so a trailing newline in
    // the file does not become part of the key.
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        usageError("cannot read the key file \"" + path + "\"");
    return file.read(1024).trimmed().toStdString();
}

} // namespace

// Parses and checks every option first, then creates the memory folders and devices, opens the
// server, starts the relay unless --direct, and serves until a signal. It prints the totals on the
// way out.
int main(int argc, char** argv) {
    std::vector<std::string> binds;
    std::string memoryDir;
    unsigned bootPort = 2008;
    unsigned appPort = 10000;
    vaduvizu::Impairment impairment;
    bool direct = false;
    bool startInApplication = false;
    bool refuseWrites = false;
    std::optional<std::size_t> corruptAt;
    std::optional<std::string> pskIdentity;
    std::optional<std::string> pskKey;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // Takes the argument after the option and advances i past it, so the loop skips it. When
        // the option is the last argument this is a usage error.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--bind")
            binds.push_back(value());
        else if (arg == "--memory-dir")
            memoryDir = value();
        else if (arg == "--boot-port")
            bootPort = static_cast<unsigned>(number("--boot-port", value(), 65535));
        else if (arg == "--app-port")
            appPort = static_cast<unsigned>(number("--app-port", value(), 65535));
        else if (arg == "--loss")
            impairment.loss = fraction("--loss", value());
        else if (arg == "--duplicate")
            impairment.duplicate = fraction("--duplicate", value());
        else if (arg == "--reorder")
            impairment.reorder = fraction("--reorder", value());
        else if (arg == "--delay-ms")
            impairment.delayUs = number("--delay-ms", value(), 10000) * 1000;
        else if (arg == "--seed")
            impairment.seed = number("--seed", value(), ~0ULL);
        else if (arg == "--silent")
            impairment.silent = true;
        else if (arg == "--direct")
            direct = true;
        else if (arg == "--start-in-application")
            startInApplication = true;
        else if (arg == "--refuse-writes")
            refuseWrites = true;
        else if (arg == "--corrupt-read-at")
            corruptAt = static_cast<std::size_t>(number("--corrupt-read-at", value(), 0xFFFFFFFF));
        else if (arg == "--psk-identity")
            pskIdentity = value();
        else if (arg == "--psk-key" || arg == "--psk-key-file") {
            // The key may come only once, whichever of the two forms gives it.
            if (pskKey)
                usageError("give the key once, with --psk-key or --psk-key-file");
            pskKey = arg == "--psk-key" ? value() : keyFromFile(value());
        } else
            usageError("unknown argument \"" + arg + "\"");
    }
    // Both the identity and the key are required before deviceKeyFrom is asked to build the key.
    // Its reason for refusing is shown as a usage error.
    std::optional<vaduvizu::DeviceKey> deviceKey;
    if (pskIdentity || pskKey) {
        if (!pskIdentity || !pskKey)
            usageError("--psk-identity and a key (--psk-key or --psk-key-file) go together");
        QString why;
        deviceKey = vaduvizu::deviceKeyFrom(QString::fromLocal8Bit(pskIdentity->c_str()),
                                            QString::fromLocal8Bit(pskKey->c_str()), why);
        if (!deviceKey)
            usageError(why.toStdString());
    }
    // Without the relay, nothing applies faults or answers plain CoAP under a key, so these
    // options are refused rather than silently ignored.
    if (direct && (impairment.loss > 0 || impairment.duplicate > 0 || impairment.reorder > 0 ||
                   impairment.delayUs > 0 || impairment.silent || deviceKey))
        usageError("--direct serves without the relay that makes the network's faults and "
                   "refuses plain CoAP: it goes with none of --loss, --duplicate, --reorder, "
                   "--delay-ms, --silent and the pre-shared key");
    if (binds.empty())
        usageError("--bind is missing");
    std::vector<vaduvizu::Ipv4Address> addresses;
    std::set<std::uint32_t> seen;
    for (const std::string& bind : binds)
        addBind(bind, addresses, seen);
    if (memoryDir.empty())
        usageError("--memory-dir is missing");
    // Both ports are needed on every address, so they must differ. Zero is refused as well.
    if (bootPort == 0 || appPort == 0 || bootPort == appPort)
        usageError(
            "the boot port and the application port must be two different ports from 1 to 65535");
    // Runs before any socket is opened, so the larger limit applies to all of them.
    allowFilesFor(addresses.size());

    // One address: its memory is the folder itself; several: a folder per address below it.
    const bool several = addresses.size() > 1;
    // These vectors run parallel to addresses, by index. served holds raw pointers into devices,
    // which is declared before the server and is therefore destroyed after it.
    std::vector<std::string> folders;
    std::vector<std::unique_ptr<vaduvizu::SimulatedDevice>> devices;
    std::vector<vaduvizu::DeviceServer::Served> served;
    for (const vaduvizu::Ipv4Address& address : addresses) {
        const std::string folder = several ? memoryDir + "/" + address.dotted() : memoryDir;
        if (!QDir().mkpath(QString::fromLocal8Bit(folder.c_str()))) {
            std::fprintf(stderr, "vaduvizu-devsim: cannot create the memory folder %s\n",
                         folder.c_str());
            return 1;
        }
        auto device =
            std::make_unique<vaduvizu::SimulatedDevice>(QString::fromLocal8Bit(folder.c_str()));
        if (startInApplication)
            device->startApplication();
        device->setRefuseWrites(refuseWrites);
        device->setCorruptReadAt(corruptAt);
        served.push_back({device.get(), address});
        devices.push_back(std::move(device));
        folders.push_back(folder);
    }

    vaduvizu::DeviceServer server(served, deviceKey);
    std::string error;
    // With --direct the server binds the public ports itself. Otherwise it opens ports of its own,
    // which the relay reads back through bootPort(i) and applicationPort(i) as its internal ports.
    if (direct ? !server.open(static_cast<std::uint16_t>(bootPort),
                              static_cast<std::uint16_t>(appPort), error)
               : !server.open(error)) {
        std::fprintf(stderr, "vaduvizu-devsim: %s\n", error.c_str());
        return 1;
    }

    // Signals reach the main thread only, where they end the server's wait.
    struct sigaction action {};
    // No SA_RESTART flag is set in sa_flags.
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The mask is blocked before the relay thread starts, and the thread inherits it. A signal
    // that arrives before the unblock stays pending and is delivered once the unblock happens.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    // One relay thread in front of every device, unless they are served directly.
    vaduvizu::UdpImpairment relay(impairment, addresses.front());
    // The relay's sockets to the server are shared by every device: room for 8 clients of each.
    vaduvizu::UdpImpairment::ClientLimits limits;
    // The default of 256 holds up to 32 devices; 64 devices get 512.
    limits.maxClients = std::max<std::size_t>(limits.maxClients, 8 * addresses.size());
    relay.setClientLimits(limits);
    // With a key, the relay answers plain CoAP itself through refusePlainCoap, and the datagram
    // never reaches the server.
    if (deviceKey)
        relay.setDirectAnswer(&vaduvizu::DeviceServer::refusePlainCoap);
    // The !direct condition means that with --direct no port is added and the relay is constructed
    // but never started.
    for (std::size_t i = 0; i < addresses.size() && !direct; ++i)
        if (!relay.addPort(addresses[i], static_cast<std::uint16_t>(bootPort), server.bootPort(i),
                           error) ||
            !relay.addPort(addresses[i], static_cast<std::uint16_t>(appPort),
                           server.applicationPort(i), error)) {
            std::fprintf(stderr, "vaduvizu-devsim: %s\n", error.c_str());
            return 1;
        }
    if (!direct)
        relay.start();
    // From here on SIGTERM and SIGINT go to this thread, whose loop polls stopRequested.
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);

    // One line per device, once every device listens.
    for (std::size_t i = 0; i < addresses.size(); ++i)
        std::printf("vaduvizu-devsim: listening on %s, boot loader port %u, application port %u, "
                    "memory in %s%s\n",
                    addresses[i].dotted().c_str(), bootPort, appPort, folders[i].c_str(),
                    deviceKey ? ", DTLS with a pre-shared key only" : "");
    std::fflush(stdout);
    // The flag is checked only between calls, so a stop takes effect once the call in progress
    // returns.
    while (!stopRequested)
        server.process(100);

    // A relay that was never started has counted nothing, so the direct case reports requests
    // only.
    if (direct)
        std::printf("vaduvizu-devsim: %llu requests handled (served directly: datagrams not "
                    "counted)\n",
                    static_cast<unsigned long long>(server.requestsHandled()));
    else
        std::printf("vaduvizu-devsim: %llu datagrams received, %llu requests handled\n",
                    static_cast<unsigned long long>(relay.datagramsReceived()),
                    static_cast<unsigned long long>(server.requestsHandled()));
    // Flushed before returning. At scope exit the relay is destroyed first, then the server, then
    // the devices, the reverse of their declaration order.
    std::fflush(stdout);
    return 0;
}
