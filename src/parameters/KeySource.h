#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace vaduvizu {

// Fills bytes completely, or returns false. The product's keys come from such a source.
using RandomBytes = std::function<bool(std::span<std::uint8_t> bytes)>;

// The operating system's cryptographic random source (getrandom): false only when the system
// cannot give the bytes.
bool systemRandomBytes(std::span<std::uint8_t> bytes);

// How many bytes a LoRaWAN key has, and how many hexadecimal digits show it.
inline constexpr int LoRaKeyBytes = 16;
inline constexpr int LoRaKeyDigits = 2 * LoRaKeyBytes;

// A new LoRaWAN key: 16 bytes of source as 32 upper-case hexadecimal digits, first byte first.
// The only place keys are made; nullopt when the source fails.
std::optional<QString> newLoRaKey(const RandomBytes& source = systemRandomBytes);

} // namespace vaduvizu
