/*
 * Checks three helpers for the LoRa parameter fields. newLoRaKey turns sixteen bytes from a
 * RandomBytes source into a 32-digit upper-case hexadecimal key. cleanPastedHex normalises pasted
 * hexadecimal text, and doubtfulHexFields reports short or non-hexadecimal fields for the chosen
 * activation method. Injected byte sources make the key output exact, while the system source is
 * checked only for shape and uniqueness.
 */
#include "parameters/HexFields.h"
#include "parameters/KeySource.h"
#include "parameters/ParGenForm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using namespace vaduvizu;

namespace {

// Exactly 32 upper-case hexadecimal digits, the form every key from the system source must take.
const QRegularExpression KeyPattern(QStringLiteral("^[0-9A-F]{32}$"));

} // namespace

TEST(NewLoRaKey, ShowsTheSourcesSixteenBytesAsUpperCaseDigitsFirstByteFirst) {
    // Byte i is 0x2B + 0x11*i cut to eight bits. Byte 0 is 0x2B, byte 13 is 0x108 cut to 0x08, and
    // byte 15 is 0x12A cut to 0x2A, which the expected key shows in that order.
    const RandomBytes counting = [](std::span<std::uint8_t> bytes) {
        EXPECT_EQ(bytes.size(), 16u);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(0x2B + 0x11 * i);
        return true;
    };
    EXPECT_EQ(newLoRaKey(counting), QStringLiteral("2B3C4D5E6F8091A2B3C4D5E6F708192A"));
    // Alternating 0x00 and 0xFF checks that zero bytes keep both of their digits.
    const RandomBytes extremes = [](std::span<std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = i % 2 ? 0xFF : 0x00;
        return true;
    };
    EXPECT_EQ(newLoRaKey(extremes), QStringLiteral("00FF00FF00FF00FF00FF00FF00FF00FF"));
}

TEST(NewLoRaKey, GivesNoKeyWhenTheSourceFails) {
    EXPECT_EQ(newLoRaKey([](std::span<std::uint8_t>) { return false; }), std::nullopt);
    // An empty RandomBytes also gives no key, just like a source that reports failure.
    EXPECT_EQ(newLoRaKey(RandomBytes()), std::nullopt);
}

TEST(NewLoRaKey, ComesFromTheSystemSourceAndNeverRepeatsInAThousand) {
    std::set<QString> keys;
    for (int i = 0; i < 1000; ++i) {
        const std::optional<QString> key = newLoRaKey();
        ASSERT_TRUE(key);
        ASSERT_TRUE(KeyPattern.match(*key).hasMatch()) << key->toStdString();
        keys.insert(*key);
    }
    // All 1000 keys differ, so the set keeps every one.
    EXPECT_EQ(keys.size(), 1000u);
}

TEST(CleanPastedHex, DropsPrefixAndSeparatorsAndRefusesWhatIsNoNumber) {
    const struct {
        const char* pasted;
        std::optional<QString> entered;
    } cases[] = {
        {"0x2b7e151628aed2a6abf7158809cf4f3c", QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C")},
        {"0X2B7E1516", QStringLiteral("2B7E1516")},
        {"  2b:7e:15:16 ", QStringLiteral("2B7E1516")},
        {"2B-7E-15-16", QStringLiteral("2B7E1516")},
        {"2b 7e\t15 16", QStringLiteral("2B7E1516")},
        {"", QString()},
        {"0x", QString()},
        {"2B7E15G6", std::nullopt},
        {"0x2B, 0x7E", std::nullopt}, // a C array is no key
        {"2B7E 0x16", std::nullopt},  // only a leading prefix is dropped
        {"key: 2B7E", std::nullopt},
    };
    // Whitespace, colons and dashes are dropped and the digits upper-cased. Empty input or a bare
    // prefix gives an empty string, while any other character, a second prefix or a comma gives
    // nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(cleanPastedHex(QString::fromLatin1(c.pasted)), c.entered) << c.pasted;
}

TEST(DoubtfulHexFields, ListShortAndNotHexadecimalFieldsOfTheChosenActivationMethod) {
    using Kind = HexFieldDoubt::Kind;
    // defaultParGenForm selects ABP, so only the ABP fields are checked. The short device address
    // and the 31-digit session key are reported in field order, the empty key is not, and the
    // OTAA-only application key is skipped.
    ParGenForm abp = defaultParGenForm(); // ABP
    abp.E_LoRa_JoinEUI = QStringLiteral("70B3D57ED0001234");
    abp.E_LoRa_Device_Address = QStringLiteral("1BDA"); // short
    abp.E_LoRa_Network_Session_Key = QString();         // empty is allowed
    abp.E_LoRa_Application_Session_Key = QString(31, u'A');
    abp.E_LoRa_Application_Key = QStringLiteral("12"); // OTAA only: not asked for
    EXPECT_EQ(doubtfulHexFields(abp),
              (std::vector<HexFieldDoubt>{{HexField::DeviceAddress, Kind::Short},
                                          {HexField::ApplicationSessionKey, Kind::Short}}));

    ParGenForm otaa = abp;
    // Selecting index 1 switches to OTAA. The JoinEUI and the application key are now checked, and
    // the ABP fields, including the short device address, are no longer reported.
    otaa.CB_LoRa_Activation_Method.selected = 1;
    otaa.E_LoRa_JoinEUI = QStringLiteral("70B3");
    otaa.E_LoRa_Application_Key = QStringLiteral("2B7E1516 28AED2A6ABF7158809CF4F3C"); // a blank
    EXPECT_EQ(doubtfulHexFields(otaa),
              (std::vector<HexFieldDoubt>{{HexField::JoinEui, Kind::Short},
                                          {HexField::ApplicationKey, Kind::NotHexadecimal}}));

    // Sixteen digits for the JoinEUI and 32 for the application key pass, so nothing is reported.
    otaa.E_LoRa_JoinEUI = QString(16, u'1');
    otaa.E_LoRa_Application_Key = QString(32, u'2');
    EXPECT_TRUE(doubtfulHexFields(otaa).empty());
}
