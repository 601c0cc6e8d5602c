/*
 * Tests how an IPv4 address is read from dotted text into one 32-bit value and written back as
 * dotted text. A text that cannot be read gives an empty optional.
 */
#include "common/Ipv4Address.h"

#include <QString>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// Turns the optional address into an optional number, so EXPECT_EQ can compare it with the table's
// values and empty entries.
std::optional<std::uint32_t> value(std::optional<Ipv4Address> address) {
    return address ? std::optional(address->value()) : std::nullopt;
}

TEST(Ipv4Address, ReadsFourDecimalNumbersOnly) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"127.0.0.1", 0x7f000001},
        {"192.168.002.205", 0xc0a802cd}, // leading zeros are decimal, not octal
        {"255.255.255.255", 0xffffffff},
        {"010.0.0.8", 0x0a000008},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3.a", std::nullopt},
        {"19a.168.2.205", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1..3.4", std::nullopt},
        {"0001.2.3.4", std::nullopt},
        {"-1.2.3.4", std::nullopt},
        {"localhost", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(Ipv4Address::fromText(QString::fromLatin1(c.text))), c.address) << c.text;
}

// dotted() prints each of the four bytes in decimal without padding. Every text in the loop is
// refused, including one with a trailing dot.
TEST(Ipv4Address, IsWrittenWithoutLeadingZeros) {
    EXPECT_EQ(Ipv4Address::fromText(u"192.168.002.205")->dotted(), "192.168.2.205");
    EXPECT_EQ(Ipv4Address::fromText(u"0.0.0.0")->dotted(), "0.0.0.0");
    EXPECT_EQ(Ipv4Address::fromText(u"255.255.255.255")->dotted(), "255.255.255.255");
    for (const char16_t* bad : {u"", u"1.2.3", u"1.2.3.4.5", u"1.2.3.256", u"1.2.3.-1", u"a.b.c.d",
                                u"1..3.4", u"0001.2.3.4", u"1.2.3.4."})
        EXPECT_FALSE(Ipv4Address::fromText(bad)) << QString::fromUtf16(bad).toStdString();
}

} // namespace
} // namespace vaduvizu::test
