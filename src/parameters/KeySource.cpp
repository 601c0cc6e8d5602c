#include "parameters/KeySource.h"

#include <array>
#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/random.h>
#else
#include <QRandomGenerator>
#endif

namespace vaduvizu {

bool systemRandomBytes(std::span<std::uint8_t> bytes) {
#ifdef Q_OS_LINUX
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A request of at most 256 bytes is never cut short once the source is ready, but a
        // signal may still interrupt the wait for it.
        const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
#else
    // The system's source as Qt reaches it elsewhere.
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
    return true;
#endif
}

std::optional<QString> newLoRaKey(const RandomBytes& source) {
    std::array<std::uint8_t, LoRaKeyBytes> bytes{};
    if (!source || !source(bytes))
        return std::nullopt;
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString key;
    key.reserve(LoRaKeyDigits);
    for (const std::uint8_t byte : bytes) {
        key += QLatin1Char(Digits[byte >> 4]);
        key += QLatin1Char(Digits[byte & 0x0F]);
    }
    bytes.fill(0);
    return key;
}

} // namespace vaduvizu
