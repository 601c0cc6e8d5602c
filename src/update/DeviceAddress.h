#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vaduvizu {

// The texts of the update dialog's four address fields.
using AddressFields = std::array<QString, 4>;

// A dotted device address split for the four address fields: the text and each part are
// trimmed, the fourth part is all that follows the third "."; the split fails unless every
// part is a decimal integer from 0 to 255. The parts keep their texts ("002" stays "002").
std::optional<AddressFields> splitDeviceAddress(const QString& address);

// The four field texts joined by ".", exactly as typed.
QString joinDeviceAddress(const AddressFields& fields);

} // namespace vaduvizu
