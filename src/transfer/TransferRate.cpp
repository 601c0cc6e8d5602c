/*
 * Keeps a deque of (time, bytes so far) notes taken from the injected clock and trimmed to the
 * window. The rate comes from the first and last note, and the time left comes from that rate.
 * formatRate and formatDuration turn both into the text the window shows.
 */
#include "transfer/TransferRate.h"

#include "platform/Clock.h"

namespace vaduvizu {

TransferRate::TransferRate(Clock& clock, qint64 windowMs) : m_clock(clock), m_windowMs(windowMs) {}

// Trimming example with a 5000 ms window and notes at 0, 3000, 6000 and 9000: the window starts at
// 4000, so the note at 0 goes (3000 ≤ 4000), 3000 stays because 6000 > 4000, and the rate spans
// 3000 to 9000 ms.
void TransferRate::record(std::uint64_t bytesSoFar) {
    const qint64 now = m_clock.nowMs();
    // Two notes in the same millisecond merge, the later count replacing the earlier, so no
    // interval of zero length is kept.
    if (!m_samples.empty() && m_samples.back().first == now)
        m_samples.back().second = bytesSoFar;
    else
        m_samples.emplace_back(now, bytesSoFar);
    // Keep the newest note at or before the window's start, so that the rate covers the whole
    // window.
    while (m_samples.size() > 2 && m_samples[1].first <= now - m_windowMs)
        m_samples.pop_front();
}

std::optional<double> TransferRate::bytesPerSecond() const {
    if (m_samples.size() < 2)
        return std::nullopt;
    const auto& [firstTime, firstBytes] = m_samples.front();
    const auto& [lastTime, lastBytes] = m_samples.back();
    // Equal times give no rate instead of dividing by zero; a last count below the first gives no
    // rate instead of wrapping the unsigned difference.
    if (lastTime <= firstTime || lastBytes < firstBytes)
        return std::nullopt;
    // For example, 6000 bytes moved over 3000 ms give 2000 B/s.
    return static_cast<double>(lastBytes - firstBytes) * 1000.0 /
           static_cast<double>(lastTime - firstTime);
}

std::optional<qint64> TransferRate::msLeft(std::uint64_t remaining) const {
    const std::optional<double> rate = bytesPerSecond();
    if (!rate || *rate <= 0.0)
        return std::nullopt;
    // The result is rounded to the nearest millisecond: 1000 bytes at 300 B/s give 3333.3 ms, so
    // 3333.
    return static_cast<qint64>(static_cast<double>(remaining) * 1000.0 / *rate + 0.5);
}

QString TransferRate::describe(std::uint64_t remaining) const {
    const std::optional<double> rate = bytesPerSecond();
    if (!rate)
        return QString();
    const std::optional<qint64> left = msLeft(remaining);
    // A rate of 0 (nothing moved across the window) shows the rate alone.
    if (!left)
        return formatRate(*rate);
    return QStringLiteral("%1, %2 left").arg(formatRate(*rate), formatDuration(*left));
}

// Below 1024 B/s the whole bytes are shown rounded; otherwise one decimal is shown, so 1536 B/s
// gives "1.5 KiB/s".
QString formatRate(double bytesPerSecond) {
    if (bytesPerSecond < 1024.0)
        return QStringLiteral("%1 B/s").arg(static_cast<qint64>(bytesPerSecond + 0.5));
    if (bytesPerSecond < 1024.0 * 1024.0)
        return QStringLiteral("%1 KiB/s").arg(bytesPerSecond / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB/s").arg(bytesPerSecond / (1024.0 * 1024.0), 0, 'f', 1);
}

QString formatDuration(qint64 milliseconds) {
    // Negative input counts as 0, and milliseconds round up to whole seconds: 42001 ms gives 43 s,
    // "0:43", and 3723000 ms gives "1:02:03". Only the fields after the first are padded to two
    // digits.
    const qint64 seconds = (qMax<qint64>(milliseconds, 0) + 999) / 1000;
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

} // namespace vaduvizu
