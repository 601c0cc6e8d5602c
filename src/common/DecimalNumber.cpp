/*
 * Parses whole decimal integers strictly with std::from_chars. The QString overloads convert to
 * UTF-8 and call the string_view ones, and decimalInteger narrows decimalNumber's 64-bit result to
 * 32 bits.
 */
#include "common/DecimalNumber.h"

#include <charconv>
#include <limits>

namespace vaduvizu {

std::optional<qint64> decimalNumber(std::string_view text) {
    // from_chars takes a "-" but no "+", and stops at the first non-digit.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    qint64 value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // Empty text, a bare sign, overflow and trailing characters all fail here; "12a" stops at 'a',
    // so stop differs from end.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<qint64> decimalNumber(const QString& text) {
    const QByteArray bytes = text.toUtf8(); // a non-ASCII digit becomes non-digit bytes
    return decimalNumber(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

qint64 decimalOr(const QString& text, qint64 fallback) {
    return decimalNumber(text).value_or(fallback);
}

std::optional<std::int32_t> decimalInteger(std::string_view text) {
    const std::optional<qint64> value = decimalNumber(text);
    // Example: "2147483648" fits a qint64 but exceeds the int32 maximum, so it gives nullopt.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> decimalInteger(const QString& text) {
    const QByteArray bytes = text.toUtf8(); // a non-ASCII digit becomes non-digit bytes
    return decimalInteger(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace vaduvizu
