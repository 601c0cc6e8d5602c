#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace vaduvizu {

class Clock;

// The rate of a transfer over its last few seconds, and the time left at that rate: what the
// updater's window shows as "12.3 KiB/s, 0:42 left".
class TransferRate {
public:
    static constexpr qint64 DefaultWindowMs = 5000;

    explicit TransferRate(Clock& clock, qint64 windowMs = DefaultWindowMs);

    // The bytes moved in all so far, noted at the clock's present time; the count never goes
    // back. Noting the same count again (nothing moved) lets the rate fall.
    void record(std::uint64_t bytesSoFar);
    // Starts again with nothing noted.
    void clear() { m_samples.clear(); }

    // Bytes per second over the window; none before two notes at different times.
    std::optional<double> bytesPerSecond() const;
    // Milliseconds needed for remaining bytes at the present rate; none while the rate is
    // unknown or 0.
    std::optional<qint64> msLeft(std::uint64_t remaining) const;
    // "12.3 KiB/s, 0:42 left"; only the rate while no time can be told; empty while no rate.
    QString describe(std::uint64_t remaining) const;

private:
    Clock& m_clock;
    qint64 m_windowMs;
    std::deque<std::pair<qint64, std::uint64_t>> m_samples; // time (ms), bytes so far
};

// "512 B/s", "12.3 KiB/s", "1.5 MiB/s".
QString formatRate(double bytesPerSecond);
// "0:42", "12:05", "1:02:03", whole seconds rounded up.
QString formatDuration(qint64 milliseconds);

} // namespace vaduvizu
