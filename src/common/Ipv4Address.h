#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>

namespace vaduvizu {

// An IPv4 address. Every program reads dotted addresses through fromText, so the configurator,
// the updater and the simulator agree on what an address is.
class Ipv4Address {
public:
    // Four decimal numbers from 0 to 255 of one to three digits each, joined by "." (leading
    // zeros allowed and read as decimal: "192.168.002.205" is 192.168.2.205); nullopt for any
    // other text, blanks included.
    static std::optional<Ipv4Address> fromText(QStringView text);

    constexpr explicit Ipv4Address(std::uint32_t value) : m_value(value) {}

    // In host byte order.
    constexpr std::uint32_t value() const { return m_value; }
    // The first of the four numbers (127 for a loopback address).
    constexpr unsigned firstPart() const { return m_value >> 24; }
    // Dotted, without leading zeros: "192.168.2.205".
    std::string dotted() const;

    friend constexpr bool operator==(Ipv4Address, Ipv4Address) = default;

private:
    std::uint32_t m_value;
};

} // namespace vaduvizu
