/*
 * Parses and prints dotted IPv4 addresses, packing the four parts into one 32-bit value with the
 * first part in the highest byte.
 */
#include "common/Ipv4Address.h"

namespace vaduvizu {

std::optional<Ipv4Address> Ipv4Address::fromText(QStringView text) {
    std::uint32_t address = 0;
    int parts = 0;
    for (const QStringView part : text.tokenize(u'.')) {
        // Counting before the shift allows at most four parts, so the 32 bits never overflow. An
        // empty part, as in "1..2.3" or after a trailing dot, fails.
        if (++parts > 4 || part.isEmpty() || part.size() > 3)
            return std::nullopt;
        unsigned value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (parts != 4)
        return std::nullopt;
    return Ipv4Address(address);
}

std::string Ipv4Address::dotted() const {
    return std::to_string(m_value >> 24) + '.' + std::to_string((m_value >> 16) & 0xFF) + '.' +
           std::to_string((m_value >> 8) & 0xFF) + '.' + std::to_string(m_value & 0xFF);
}

} // namespace vaduvizu
