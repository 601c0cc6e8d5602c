/*
 * Tests TransferRate, which records cumulative byte counts against a FakeClock and derives a rate
 * over a time window, together with the helpers formatRate and formatDuration. The rate stays
 * empty until there are records at two different times, and it counts only the records inside the
 * window. describe joins the rate with the time left for a given number of remaining bytes, and
 * omits the time when nothing moved.
 */
#include "transfer/TransferRate.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

TEST(TransferRate, UnknownUntilTwoNotesAtDifferentTimes) {
    FakeClock clock;
    TransferRate rate(clock);
    EXPECT_EQ(rate.describe(1000), QString());
    rate.record(0);
    rate.record(500); // the same moment
    EXPECT_FALSE(rate.bytesPerSecond());
    clock.advance(1000);
    rate.record(1524);
    ASSERT_TRUE(rate.bytesPerSecond());
    // The count 500 recorded at time 0 is used, not 0. A second later 1524 bytes give (1524 - 500)
    // / 1 s = 1024 bytes per second.
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 1024.0); // from the later note of the first moment
}

TEST(TransferRate, CountsOnlyTheLastWindow) {
    FakeClock clock;
    // The window is 5000 ms. The 15 simulated seconds send 100 KiB each for the first ten and 10
    // KiB each for the last five, so only the slow part counts.
    TransferRate rate(clock, 5000);
    // 10 s at 100 KiB/s, then 5 s at 10 KiB/s: the rate is the slow one only.
    std::uint64_t bytes = 0;
    for (int second = 0; second < 15; ++second) {
        rate.record(bytes);
        clock.advance(1000);
        bytes += second < 10 ? 100 * 1024 : 10 * 1024;
    }
    rate.record(bytes);
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 10 * 1024.0);
    // 42 s left for 420 KiB.
    EXPECT_EQ(rate.describe(420 * 1024), QStringLiteral("10.0 KiB/s, 0:42 left"));
}

TEST(TransferRate, AStallShowsNoTimeLeft) {
    FakeClock clock;
    // With a 2000 ms window, the last two seconds move no bytes. The rate is 0, and no time left
    // can be given.
    TransferRate rate(clock, 2000);
    rate.record(0);
    clock.advance(1000);
    rate.record(4096);
    for (int i = 0; i < 3; ++i) {
        clock.advance(1000);
        rate.record(4096); // nothing moved
    }
    EXPECT_EQ(rate.describe(1000), QStringLiteral("0 B/s"));
    EXPECT_FALSE(rate.msLeft(1000));
}

TEST(TransferRate, Formats) {
    struct Case {
        double rate;
        const char* text;
    };
    // Rates below 1024 are shown in whole bytes, so 0.4 becomes "0 B/s". From 1024 on, KiB and MiB
    // are shown with one decimal.
    for (const Case& c : {Case{0.4, "0 B/s"}, Case{1023, "1023 B/s"}, Case{1024, "1.0 KiB/s"},
                          Case{12.34 * 1024, "12.3 KiB/s"}, Case{1.5 * 1024 * 1024, "1.5 MiB/s"}})
        EXPECT_EQ(formatRate(c.rate), QLatin1String(c.text)) << c.rate;
    struct Duration {
        qint64 ms;
        const char* text;
    };
    // A single millisecond already shows as one second. Hours appear only past 59:59: 3723000 ms
    // is 1 h 2 min 3 s.
    for (const Duration& d : {Duration{0, "0:00"}, Duration{1, "0:01"}, Duration{42000, "0:42"},
                              Duration{725000, "12:05"}, Duration{3723000, "1:02:03"}})
        EXPECT_EQ(formatDuration(d.ms), QLatin1String(d.text)) << d.ms;
}

} // namespace
} // namespace vaduvizu::test
