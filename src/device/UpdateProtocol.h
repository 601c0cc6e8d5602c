#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaduvizu::protocol {

// The device's update protocol: CoAP over UDP with block-wise transfer. docs/update-protocol.md
// describes it for device writers; the updater and the device simulator both take their
// resource names, regions and timing from here.

// Bank types of the job file: the firmware bank and the configuration bank.
inline constexpr int FirmwareBank = 1;
inline constexpr int ConfigurationBank = 2;

// A memory region a write may target: it starts at start and holds at most size bytes.
struct Region {
    int bank;
    std::uint32_t start;
    std::size_t size;
    const char* what;
};

// The regions a device accepts writes to, and a write's region, if any. A write must start
// exactly at a region's start.
const Region* regions(std::size_t& count);
const Region* regionAt(int bank, std::uint32_t start);

// Resource paths (without the leading "/").
inline constexpr char StatePath[] = "state";   // GET: "boot" or "application"
inline constexpr char BootPath[] = "boot";     // POST on the application port: enter boot loader
inline constexpr char AppPath[] = "app";       // POST on the boot port: start the application
inline constexpr char MemoryPrefix[] = "mem";  // mem/B/AAAAAAAA: PUT write, GET read back
inline constexpr char ErasePrefix[] = "erase"; // erase/B/AAAAAAAA: POST
inline constexpr char CssPrefix[] = "css";     // css/AAAAAAAA: PUT the command byte
inline constexpr char InternalDataPrefix[] = "wid"; // wid/AAAAAAAA: PUT command + data bytes
inline constexpr char ProtectionPrefix[] = "prot";  // prot/AAAAAAAA: PUT 32-bit words
inline constexpr char LengthQuery[] = "len";        // mem GET: ?len=N bytes to read back

inline constexpr char StateBoot[] = "boot";
inline constexpr char StateApplication[] = "application";

// "mem/1/00008000", "erase/2/00007000": a bank's region by its start address.
std::string memoryPath(int bank, std::uint32_t start);
std::string erasePath(int bank, std::uint32_t start);
// "css/00007A00" and the like: a word resource by its address.
std::string wordPath(const char* prefix, std::uint32_t address);

// Eight upper-case hex digits, as in the resource paths and the simulator's file names.
std::string hex8(std::uint32_t value);
// The value of exactly eight hex digits, else nullopt.
std::optional<std::uint32_t> parseHex8(std::string_view text);

// Retransmission. The acknowledgement time-out of each device (address and port) is derived
// from its measured round trip: twice the smoothed round trip, or the smoothed round trip plus
// four times its variation if that is more, never below the floor nor above the ceiling. Until a
// round trip is measured the floor applies. The randomisation factor is in thousandths.
inline constexpr unsigned AckTimeoutFloorMs = 10;
inline constexpr unsigned AckTimeoutCeilingMs = 4000;
inline constexpr unsigned AckRandomFactorMilli = 1500;
// Looking for the device: retransmissions of the state request, and how long after its first
// sending an answer is still awaited (so that a device slow to answer is found).
inline constexpr unsigned ProbeMaxRetransmit = 6;
inline constexpr unsigned ProbeListenMs = 6000;
// During a transfer, where a lost block costs more than a wait.
inline constexpr unsigned TransferMaxRetransmit = 10;
// No operation may take longer than this in total.
inline constexpr unsigned OperationTimeLimitMs = 60000;
// Block size exponent: 2^(4+6) = 1024 bytes per block.
inline constexpr unsigned BlockSzx = 6;

} // namespace vaduvizu::protocol
