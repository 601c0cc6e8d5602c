/*
 * Checks splitting an address into four text fields and joining them back. Splitting gives fields
 * only for four dot-separated integers from 0 to 255, with the blanks around each part dropped and
 * leading zeros kept. Joining puts dots between the fields without checking them.
 */
#include "update/DeviceAddress.h"

#include <gmock/gmock.h>

namespace vaduvizu::test {
namespace {

// A blank inside a part, as in "2 5", rejects the whole address, unlike blanks around it.
TEST(SplitDeviceAddress, FillsTheFieldsOnlyFromFourPartsInRange) {
    const struct {
        const char* address;
        std::optional<AddressFields> fields;
    } cases[] = {
        {"192.168.2.205", AddressFields{"192", "168", "2", "205"}},
        {"  192 . 168 .2 . 205  ", AddressFields{"192", "168", "2", "205"}},
        {"192.168.002.205", AddressFields{"192", "168", "002", "205"}},
        {"0.0.0.0", AddressFields{"0", "0", "0", "0"}},
        {"255.255.255.255", AddressFields{"255", "255", "255", "255"}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"192168", std::nullopt},
        {"192.168.2", std::nullopt},
        {"192.168.2.256", std::nullopt},
        {"192.168.2.-1", std::nullopt},
        {"192.168.2.205.7", std::nullopt}, // the fourth part "205.7" is no integer
        {"192.168..205", std::nullopt},
        {"192.168.2.x", std::nullopt},
        {"192.168.2 5.205", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitDeviceAddress(QString::fromLatin1(c.address)), c.fields) << c.address;
}

TEST(JoinDeviceAddress, KeepsTheFieldsAsTyped) {
    EXPECT_EQ(joinDeviceAddress({"192", "168", "002", "205"}), "192.168.002.205");
    EXPECT_EQ(joinDeviceAddress({"", "a", " 1", "2"}), ".a. 1.2");
}

} // namespace
} // namespace vaduvizu::test
