#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace vaduvizu::device {

// Where the converter keeps what an update writes, and how large each region is. The image
// compiler, the update job file, the image inspection, the updater and the device simulator
// all take their addresses and sizes from here.

// Firmware, written from MASTER/SimV3U58.sim.
inline constexpr std::uint32_t FirmwareAddress = 0x8000;
inline constexpr std::size_t FirmwareRegionSize = 0x78000; // up to the rules image

// The parameter image bank1.bin.
inline constexpr std::uint32_t ParameterImageAddress = 0x07000;
inline constexpr std::size_t ParameterImageSize = 2048;

// The rules image bank2.bin; the parameter image carries this address too.
inline constexpr std::uint32_t RulesImageAddress = 0x80000;
inline constexpr std::size_t RulesImageSize = 8192;

// The write-protection word and its value, the CSS word and the internal-data word that the
// update job names beside the operations.
inline constexpr std::uint32_t ProtectionAddress = 0x07800;
inline constexpr std::uint32_t ProtectionValue = 0x409;
inline constexpr std::uint32_t CssAddress = 0x07A00;
inline constexpr std::uint8_t CssCommand = 0x02;
inline constexpr std::uint32_t InternalDataAddress = 0x07810;
inline constexpr std::uint8_t InternalDataCommand = 0x02;

// A number of the map as the update job file and the image inspection write it: "0x", then at
// least digits upper-case hexadecimal digits (FirmwareAddress with 4 gives "0x8000",
// ParameterImageAddress with 5 gives "0x07000").
inline QString hexText(std::uint32_t value, int digits) {
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

// The device's UDP ports: the running application, the boot loader and its second port.
inline constexpr std::uint16_t ApplicationPort = 10000;
inline constexpr std::uint16_t BootPort = 2008;
inline constexpr std::uint16_t BootPortSecondary = 2007;

} // namespace vaduvizu::device
