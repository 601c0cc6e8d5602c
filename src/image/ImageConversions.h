#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vaduvizu::image {

// How the image compiler reads the texts of the project files. Each rule is deliberately
// narrow: the device gets exactly the bytes the texts stand for, never a guess.

// Byte codes of the LoRaWAN settings; any text outside the lists gives 0. The band code and
// the data-rate number are read by parameters/RegionalPlan.h.
std::uint8_t Get_Network_Type(const QString& text);
std::uint8_t Get_Activation_Method(const QString& text);
std::uint8_t Get_Transmission_Type(const QString& text);

// "0" characters in front of text until it has digits characters; a longer text is kept.
QString Pad_Zero(const QString& text, int digits);

// Fills field from text, two characters per byte from the left, first pair first. A pair
// that is not two hexadecimal digits, or that is missing, gives 0.
void Hex_To_Bytes(const QString& text, std::span<std::uint8_t> field);

} // namespace vaduvizu::image
