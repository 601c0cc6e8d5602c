/*
 * Keeps the one table of writable regions and spells the protocol's resource paths and eight-digit
 * hexadecimal addresses. regions and regionAt both read the constant three-entry table, so a
 * write's region is found only by an exact bank and start. memoryPath, erasePath and wordPath all
 * build on hex8, and parseHex8 reverses hex8.
 */
#include "device/UpdateProtocol.h"

#include "device/DeviceMemoryMap.h"

#include <array>
#include <cstdio>

namespace vaduvizu::protocol {

namespace {

// Both the parameter image and the rules image lie in the configuration bank, so regionAt tells
// them apart only by their start address.
constexpr std::array<Region, 3> Regions{{
    {FirmwareBank, device::FirmwareAddress, device::FirmwareRegionSize, "firmware"},
    {ConfigurationBank, device::ParameterImageAddress, device::ParameterImageSize,
     "parameter image"},
    {ConfigurationBank, device::RulesImageAddress, device::RulesImageSize, "rules image"},
}};

} // namespace

const Region* regions(std::size_t& count) {
    count = Regions.size();
    return Regions.data();
}

const Region* regionAt(int bank, std::uint32_t start) {
    for (const Region& region : Regions)
        if (region.bank == bank && region.start == start)
            return &region;
    return nullptr;
}

std::string hex8(std::uint32_t value) {
    // Nine bytes hold eight digits and the terminator. A 32-bit value never needs more than eight
    // hexadecimal digits.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

std::optional<std::uint32_t> parseHex8(std::string_view text) {
    // Only exactly eight digits are accepted, so the value always fits 32 bits: "00007A00" gives
    // 0x7A00, while "7A00" or "0x007A00" give nullopt.
    if (text.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the value left by four bits. For "0000800F" the last two steps are
        // 0x800 to 0x8000 to 0x800F.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string memoryPath(int bank, std::uint32_t start) {
    return std::string(MemoryPrefix) + "/" + std::to_string(bank) + "/" + hex8(start);
}

std::string erasePath(int bank, std::uint32_t start) {
    return std::string(ErasePrefix) + "/" + std::to_string(bank) + "/" + hex8(start);
}

std::string wordPath(const char* prefix, std::uint32_t address) {
    return std::string(prefix) + "/" + hex8(address);
}

} // namespace vaduvizu::protocol
