/*
 * Checks the 8192-byte rules image that ImageCompiler builds from the header elements of the
 * parameter file and the two rule lists of LoRaWAN_SetAccess.xml, and the writing of both images
 * to bin. The header sits at the start, with the uplink and downlink counts at 0x050 and 0x052,
 * and the two tables hold 12-byte entries from 0x400 and 0x1000. Tests fill a TestProject, build
 * through the fixture and compare hexBytes slices. refusal() checks that a rejected build throws
 * ImageBuildError and leaves both images empty. The last tests call Write_Images and check
 * bank1.bin and bank2.bin on disk.
 */
#include "common/FileError.h"
#include "image/ImageBuildError.h"
#include "image/ImageCompiler.h"
#include "image/TestProject.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vaduvizu;
using namespace vaduvizu::image;
using vaduvizu::test::hexBytes;
using vaduvizu::test::TempDir;
using vaduvizu::test::TestProject;

namespace {

class RulesImageBuild : public testing::Test {
protected:
    // Builds anew on each call and returns the rules image of that build.
    std::span<const std::uint8_t> build() {
        compiler.Build_Images(project.folder());
        return compiler.rulesImage();
    }

    // Runs a build that must be refused: on ImageBuildError both images must be empty and the
    // message is returned. A build that succeeds is a failure and gives an empty message, and
    // other exception types are not caught here.
    QString refusal() {
        try {
            compiler.Build_Images(project.folder());
        } catch (const ImageBuildError& error) {
            EXPECT_TRUE(compiler.rulesImage().empty());
            EXPECT_TRUE(compiler.parameterImage().empty());
            return error.message();
        }
        ADD_FAILURE() << "the build was not refused";
        return {};
    }

    // Entry index of a table is the 12 bytes at table + 12 × index, so entry(image, Uplink, 1)
    // reads 0x40C to 0x417.
    static QString entry(std::span<const std::uint8_t> image, std::size_t table,
                         std::size_t index) {
        return hexBytes(image, table + 12 * index, 12);
    }

    // Each table has room for 256 entries of 12 bytes, 0xC00 bytes. The uplink table ends at
    // 0x1000, where the downlink table starts, and that one ends at 0x1C00.
    static constexpr std::size_t Uplink = 0x400;
    static constexpr std::size_t Downlink = 0x1000;
    static constexpr const char* ZeroEntry = "00 00 00 00 00 00 00 00 00 00 00 00";

    TestProject project;
    ImageCompiler compiler;
};

// Tells whether every byte in the half-open range [from, to) is zero; from and to must lie within
// the image.
bool zeroFrom(std::span<const std::uint8_t> image, std::size_t from, std::size_t to) {
    return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(from),
                       image.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST_F(RulesImageBuild, WithoutAnyFileHoldsTheDefaultHeaderAndEmptyTables) {
    const auto image = build();
    ASSERT_EQ(image.size(), 8192u);
    // In a project without a parameter file, band, network type and activation are 0 and the data
    // rate is 6.
    EXPECT_EQ(hexBytes(image, 0, 4), "00 00 00 06");
    EXPECT_TRUE(zeroFrom(image, 4, 0x40));
    // The 20 bytes from 0x040 are expected as they stand. From 0x054 on, past the two zero counts
    // at 0x050 and 0x052, everything is zero.
    EXPECT_EQ(hexBytes(image, 0x40, 20),
              "00 00 01 00 01 00 00 00 00 04 08 00 00 10 08 00 00 00 00 00");
    EXPECT_TRUE(zeroFrom(image, 0x54, 8192));
}

struct HeaderCase {
    const char* element;
    const char* text; // nullptr: the file exists without the element
    std::size_t offset;
    const char* expected;
};

class HeaderValue : public RulesImageBuild, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderValue, ComesFromTheElementText) {
    const HeaderCase& c = GetParam();
    // A null text writes a file without the element, which gives the existing file's default
    // rather than the no-file value.
    if (c.text)
        project.writeParameters({{c.element, c.text}});
    else
        project.writeParameters({});
    const auto image = build();
    EXPECT_EQ(hexBytes(image, c.offset, QString(c.expected).split(' ').size()), c.expected)
        << c.element << " = \"" << (c.text ? c.text : "(missing)") << "\"";
}

// Band names are trimmed and compared without case. Unknown names such as "US 915" or "EU433" give
// 00, the same byte as AS923.
INSTANTIATE_TEST_SUITE_P(Band, HeaderValue,
                         testing::Values(HeaderCase{"LoRa_RF_Band", "AS923", 0x000, "00"},
                                         HeaderCase{"LoRa_RF_Band", "AU915", 0x000, "01"},
                                         HeaderCase{"LoRa_RF_Band", "eu868", 0x000, "05"},
                                         HeaderCase{"LoRa_RF_Band", " Kr920\t", 0x000, "06"},
                                         HeaderCase{"LoRa_RF_Band", "IN865", 0x000, "07"},
                                         HeaderCase{"LoRa_RF_Band", "us915", 0x000, "08"},
                                         HeaderCase{"LoRa_RF_Band", "US915-Hybrid", 0x000, "09"},
                                         HeaderCase{"LoRa_RF_Band", "us915-HYBRID", 0x000, "09"},
                                         HeaderCase{"LoRa_RF_Band", "US 915", 0x000, "00"},
                                         HeaderCase{"LoRa_RF_Band", "EU433", 0x000, "00"}));

// The data rate is the integer before a dash with whitespace around it. "12 - any words" gives
// 0x0C with no range check, while a bare "6", "x - LoRa" and "-3" give 0.
INSTANTIATE_TEST_SUITE_P(
    DataRate, HeaderValue,
    testing::Values(HeaderCase{"LoRa_DataRate", "5  - LoRa: SF7/125kHz 5470 [bit/s]", 0x003, "05"},
                    HeaderCase{"LoRa_DataRate", "0\t- LoRa: SF12/125kHz 250 [bit/s]", 0x003, "00"},
                    HeaderCase{"LoRa_DataRate", "7 -\tFSK: 50kbps 50000 [bit/s]", 0x003, "07"},
                    HeaderCase{"LoRa_DataRate", "12 - any words", 0x003, "0C"},
                    HeaderCase{"LoRa_DataRate", "6", 0x003, "00"},
                    HeaderCase{"LoRa_DataRate", "x - LoRa", 0x003, "00"},
                    HeaderCase{"LoRa_DataRate", "-3", 0x003, "00"},
                    // Missing in an existing file: 0, not the 6 of a project without a file.
                    HeaderCase{"LoRa_DataRate", nullptr, 0x003, "00"}));

// Network type, activation and frame port are trimmed and compared without case. Adaptive data
// rate needs exactly "1" and transmission type exactly "Confirmed". Payload size 230 = 0xE6 and
// interval 86400 = 0x015180 are stored low byte first; unusable or missing values give 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, HeaderValue,
    testing::Values(
        HeaderCase{"LoRa_Network_Type", "Public", 0x001, "01"},
        HeaderCase{"LoRa_Network_Type", " PUBLIC ", 0x001, "01"},
        HeaderCase{"LoRa_Network_Type", "Private", 0x001, "00"},
        HeaderCase{"LoRa_Network_Type", "Open", 0x001, "00"},
        HeaderCase{"LoRa_Activation_Method", "Over-the-Air Activation [OTAA]", 0x002, "01"},
        HeaderCase{"LoRa_Activation_Method", " over-the-air activation [otaa]", 0x002, "01"},
        HeaderCase{"LoRa_Activation_Method", "Activation by Personalization [ABP]", 0x002, "00"},
        HeaderCase{"LoRa_Activation_Method", "OTAA", 0x002, "00"},
        HeaderCase{"LoRa_Adaptive_DataRate", "1", 0x040, "01"},
        HeaderCase{"LoRa_Adaptive_DataRate", "true", 0x040, "00"},
        HeaderCase{"LoRa_Transmission_Type", "Confirmed", 0x041, "01"},
        HeaderCase{"LoRa_Transmission_Type", "confirmed", 0x041, "00"},
        HeaderCase{"LoRa_Transmission_Type", "Confirmed ", 0x041, "00"},
        HeaderCase{"LoRa_Transmission_Type", "Unconfirmed", 0x041, "00"},
        HeaderCase{"LoRa_Payload_Size", "230", 0x042, "E6"},
        HeaderCase{"LoRa_Payload_Size", "abc", 0x042, "01"},
        HeaderCase{"LoRa_Payload_Size", nullptr, 0x042, "01"},
        HeaderCase{"LoRa_FPort", "Variable", 0x043, "01"},
        HeaderCase{"LoRa_FPort", " variable\t", 0x043, "01"},
        HeaderCase{"LoRa_FPort", "Fixed", 0x043, "00"},
        HeaderCase{"LoRa_Transmit_Interval", "86400", 0x044, "80 51 01 00"},
        HeaderCase{"LoRa_Transmit_Interval", nullptr, 0x044, "01 00 00 00"}));

struct KeyCase {
    const char* element;
    const char* text;
    std::size_t offset;
    const char* expected;
};

class KeyBytes : public RulesImageBuild, public testing::WithParamInterface<KeyCase> {};

// Digits are right-aligned in the field and read two at a time. "ABC" becomes 0A BC, and in
// "12G4AB" the pair G4 gives 00 while 12 and AB are kept.
TEST_P(KeyBytes, AreTheHexDigitsPaddedOnTheLeft) {
    const KeyCase& c = GetParam();
    project.writeParameters({{c.element, c.text}});
    const auto image = build();
    EXPECT_EQ(hexBytes(image, c.offset, QString(c.expected).split(' ').size()), c.expected)
        << c.element << " = \"" << c.text << "\"";
}

// The fields are the device address (4 bytes at 0x004), the JoinEUI (8 at 0x008) and the two
// session keys (16 at 0x010 and 0x020). Shorter texts are padded with zeros on the left, and lower
// case is accepted.
INSTANTIATE_TEST_SUITE_P(
    HexTexts, KeyBytes,
    testing::Values(KeyCase{"LoRa_Device_Address", "26011BDA", 0x004, "26 01 1B DA"},
                    KeyCase{"LoRa_Device_Address", "1BDA", 0x004, "00 00 1B DA"},
                    KeyCase{"LoRa_Device_Address", "1bda", 0x004, "00 00 1B DA"},
                    KeyCase{"LoRa_Device_Address", "ABC", 0x004, "00 00 0A BC"},
                    KeyCase{"LoRa_Device_Address", "12G4AB", 0x004, "00 12 00 AB"},
                    KeyCase{"LoRa_Device_Address", "", 0x004, "00 00 00 00"},
                    KeyCase{"LoRa_JoinEUI", "0102030405060708", 0x008, "01 02 03 04 05 06 07 08"},
                    KeyCase{"LoRa_JoinEUI", "F", 0x008, "00 00 00 00 00 00 00 0F"},
                    KeyCase{"LoRa_Network_Session_Key", "00112233445566778899AABBCCDDEEFF", 0x010,
                            "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
                    KeyCase{"LoRa_Application_Session_Key", "aBcD", 0x020,
                            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD"}));

TEST_F(RulesImageBuild, OnlyTheKeysOfTheChosenActivationAreRead) {
    const std::vector<std::pair<QString, QString>> keys = {
        {"LoRa_Device_Address", "26011BDA"},
        {"LoRa_JoinEUI", "0102030405060708"},
        {"LoRa_Network_Session_Key", "11111111111111111111111111111111"},
        {"LoRa_Application_Session_Key", "22222222222222222222222222222222"},
        {"LoRa_Application_Key", "33333333333333333333333333333333"},
    };
    // ABP reads the device address and both session keys; the application key field, 0x030 to
    // 0x03F, stays zero.
    auto abp = keys;
    abp.emplace_back("LoRa_Activation_Method", "Activation by Personalization [ABP]");
    project.writeParameters(abp);
    auto image = build();
    EXPECT_EQ(hexBytes(image, 0x004, 4), "26 01 1B DA");
    // The JoinEUI is stored under either activation.
    EXPECT_EQ(hexBytes(image, 0x008, 1), "01");
    EXPECT_EQ(hexBytes(image, 0x010, 1), "11");
    EXPECT_EQ(hexBytes(image, 0x020, 1), "22");
    EXPECT_TRUE(zeroFrom(image, 0x030, 0x040));

    auto otaa = keys;
    otaa.emplace_back("LoRa_Activation_Method", "Over-the-Air Activation [OTAA]");
    project.writeParameters(otaa);
    image = build();
    // OTAA reads only the JoinEUI and the application key; the address and session key fields stay
    // zero.
    EXPECT_TRUE(zeroFrom(image, 0x004, 0x008));
    EXPECT_EQ(hexBytes(image, 0x008, 1), "01");
    EXPECT_TRUE(zeroFrom(image, 0x010, 0x030));
    EXPECT_EQ(hexBytes(image, 0x030, 16), "33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33");
}

struct LongKeyCase {
    const char* element;
    const char* text;
    const char* activation;
};

class LongKey : public RulesImageBuild, public testing::WithParamInterface<LongKeyCase> {};

TEST_P(LongKey, RefusesTheBuildNamingTheElement) {
    const LongKeyCase& c = GetParam();
    // Each key has one character more than its field holds. The trailing space of the last case
    // counts too, so the length is taken from the untrimmed text.
    project.writeParameters({{c.element, c.text}, {"LoRa_Activation_Method", c.activation}});
    const QString message = refusal();
    EXPECT_TRUE(message.contains(c.element)) << message.toStdString();
    EXPECT_TRUE(message.contains("ParGen.xml")) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    TooManyDigits, LongKey,
    testing::Values(
        LongKeyCase{"LoRa_Device_Address", "126011BDA", "Activation by Personalization [ABP]"},
        LongKeyCase{"LoRa_JoinEUI", "01020304050607080", "Over-the-Air Activation [OTAA]"},
        LongKeyCase{"LoRa_Application_Key", "00112233445566778899AABBCCDDEEFF0",
                    "Over-the-Air Activation [OTAA]"},
        LongKeyCase{"LoRa_Network_Session_Key", "00112233445566778899AABBCCDDEEFF ",
                    "Activation by Personalization [ABP]"}));

TEST_F(RulesImageBuild, LongKeyOfTheOtherActivationIsNotRead) {
    project.writeParameters({{"LoRa_Device_Address", "126011BDA"},
                             {"LoRa_Activation_Method", "Over-the-Air Activation [OTAA]"}});
    // Under OTAA the nine-digit device address is not read, so it neither fails the build nor
    // fills 0x004.
    EXPECT_TRUE(zeroFrom(build(), 0x004, 0x008));
}

TEST_F(RulesImageBuild, UplinkAndDownlinkEntriesHaveTheirLayout) {
    project.writeRules(TestProject::uplinkRow("Y", 10, 4, "Y", "N", "Y", "60"),
                       TestProject::downlinkRow("Y", 100, 2));
    const auto image = build();
    // One enabled uplink row and one downlink row, each count stored in 16 bits with the low byte
    // first.
    EXPECT_EQ(hexBytes(image, 0x050, 4), "01 00 01 00");
    // The entry holds StartByte 10 and NumByte 4 as 16-bit values, the trigger byte 05, frame port
    // 02, two zero bytes, then Time 60 = 0x3C in 32 bits.
    EXPECT_EQ(entry(image, Uplink, 0), "0A 00 04 00 05 02 00 00 3C 00 00 00");
    EXPECT_EQ(entry(image, Downlink, 0), "64 00 02 00 00 02 00 00 00 00 00 00");
    EXPECT_EQ(entry(image, Uplink, 1), ZeroEntry);
    EXPECT_EQ(entry(image, Downlink, 1), ZeroEntry);
    // Nothing is written past the downlink table's end at 0x1C00.
    EXPECT_TRUE(zeroFrom(image, 0x1C00, 0x2000));
}

TEST_F(RulesImageBuild, DisabledRulesAreSkippedAndTheOthersMoveUp) {
    project.writeRules(TestProject::uplinkRow("Y", 1, 1, "N", "N", "N", "30") +
                       TestProject::uplinkRow("N", 2, 2, "N", "N", "N", "30") +
                       TestProject::uplinkRow("Y", 3, 3, "N", "N", "N", "30"));
    const auto image = build();
    // The disabled middle row is not counted and the third row takes entry 1, so no gap is left.
    EXPECT_EQ(hexBytes(image, 0x050, 2), "02 00");
    EXPECT_EQ(entry(image, Uplink, 0), "01 00 01 00 00 02 00 00 1E 00 00 00");
    EXPECT_EQ(entry(image, Uplink, 1), "03 00 03 00 00 02 00 00 1E 00 00 00");
    EXPECT_EQ(entry(image, Uplink, 2), ZeroEntry);
}

struct RowCase {
    const char* row; // one uplink row element
    const char* expected;
};

class UplinkRow : public RulesImageBuild, public testing::WithParamInterface<RowCase> {};

TEST_P(UplinkRow, BecomesItsEntry) {
    project.writeRules(GetParam().row);
    const auto image = build();
    EXPECT_EQ(entry(image, Uplink, 0), GetParam().expected) << GetParam().row;
}

// From these rows the trigger bits are OnChange 1, OnCMD 2 and OnTimer 4, so y, Y, n gives 03.
// Numbers keep their low 16 bits (65537 gives 1), and texts that are not integers give 0. A Time
// that is missing, empty or not an integer gives 30 = 0x1E, while 86400 gives 80 51 01 00.
INSTANTIATE_TEST_SUITE_P(
    AttributeTexts, UplinkRow,
    testing::Values(
        // Enable: trimmed and upper-cased, or missing.
        RowCase{R"(<row Enable="y" StartByte="1" NumByte="2" Time="30"/>)",
                "01 00 02 00 00 02 00 00 1E 00 00 00"},
        RowCase{R"(<row Enable=" Y " StartByte="1" NumByte="2" Time="30"/>)",
                "01 00 02 00 00 02 00 00 1E 00 00 00"},
        RowCase{R"(<row StartByte="1" NumByte="2"/>)", "01 00 02 00 00 02 00 00 1E 00 00 00"},
        RowCase{R"(<row Enable="N" StartByte="1" NumByte="2"/>)",
                "00 00 00 00 00 00 00 00 00 00 00 00"},
        RowCase{R"(<row Enable="" StartByte="1" NumByte="2"/>)",
                "00 00 00 00 00 00 00 00 00 00 00 00"},
        RowCase{R"(<row Enable="YES" StartByte="1" NumByte="2"/>)",
                "00 00 00 00 00 00 00 00 00 00 00 00"},
        // Triggers: upper-cased but not trimmed.
        RowCase{R"(<row Enable="Y" OnChange="y" OnCMD="Y" OnTimer="n"/>)",
                "00 00 00 00 03 02 00 00 1E 00 00 00"},
        RowCase{R"(<row Enable="Y" OnChange="Y " OnCMD=" Y" OnTimer="Y"/>)",
                "00 00 00 00 04 02 00 00 1E 00 00 00"},
        // Numbers: missing, empty or not an integer.
        RowCase{R"(<row Enable="Y" StartByte="abc" NumByte="" Time=""/>)",
                "00 00 00 00 00 02 00 00 1E 00 00 00"},
        RowCase{R"(<row Enable="Y" StartByte="1536" NumByte="240" Time="86400"/>)",
                "00 06 F0 00 00 02 00 00 80 51 01 00"},
        RowCase{R"(<row Enable="Y" StartByte="65537" NumByte="2" OnTimer="Y" Time="x"/>)",
                "01 00 02 00 04 02 00 00 1E 00 00 00"},
        // With a fixed frame port every rule gets 2, whatever it holds.
        RowCase{R"(<row Enable="Y" FPort="5"/>)", "00 00 00 00 00 02 00 00 1E 00 00 00"}));

TEST_F(RulesImageBuild, VariableFramePortIsTakenFromEachRule) {
    // With a variable frame port each rule's FPort is stored: 5 in uplink entry 0 and 223 = 0xDF
    // in downlink entry 0. Missing or unusable values give 2.
    project.writeParameters({{"LoRa_FPort", "Variable"}});
    project.writeRules(R"(<row Enable="Y" FPort="5"/><row Enable="Y"/><row Enable="Y" FPort="x"/>)",
                       R"(<row Enable="Y" FPort="223"/><row Enable="Y"/>)");
    const auto image = build();
    // 0x400 + 5 is the frame port byte of uplink entry 0, and each further 12 bytes moves to the
    // next entry.
    EXPECT_EQ(hexBytes(image, 0x400 + 5, 1), "05");
    EXPECT_EQ(hexBytes(image, 0x400 + 12 + 5, 1), "02");
    EXPECT_EQ(hexBytes(image, 0x400 + 24 + 5, 1), "02");
    EXPECT_EQ(entry(image, Downlink, 0), "00 00 00 00 00 DF 00 00 00 00 00 00");
    EXPECT_EQ(entry(image, Downlink, 1), "00 00 00 00 00 02 00 00 00 00 00 00");
}

TEST_F(RulesImageBuild, DownlinkRulesCarryNoTriggersAndNoTime) {
    project.writeRules({}, R"(<row Enable="Y" StartByte="7" NumByte="3" OnChange="Y" Time="60"/>)");
    // A downlink entry keeps StartByte, NumByte and the frame port. OnChange and Time in the row
    // are ignored, so those bytes stay zero.
    EXPECT_EQ(entry(build(), Downlink, 0), "07 00 03 00 00 02 00 00 00 00 00 00");
}

TEST_F(RulesImageBuild, CommentsAndTextBetweenRulesAreNotRules) {
    project.writeRules("\n  <!-- first --><row Enable=\"Y\" StartByte=\"1\"/>text<?pi x?>");
    // Only row elements count; the comment, the text and the processing instruction add no entry.
    EXPECT_EQ(hexBytes(build(), 0x050, 2), "01 00");
}

TEST_F(RulesImageBuild, ASecondBuildWithFewerRulesLeavesNoOldEntries) {
    const auto rows = [](int count) {
        QString xml;
        for (int i = 0; i < count; ++i)
            xml += TestProject::uplinkRow("Y", 100 + i, 4, "Y", "Y", "Y", "60");
        return xml;
    };
    // Ten uplink rows and one downlink row first, then five uplink rows and an empty downlink
    // list.
    project.writeRules(rows(10), TestProject::downlinkRow("Y", 1, 1));
    EXPECT_EQ(hexBytes(build(), 0x050, 4), "0A 00 01 00");
    project.writeRules(rows(5));
    const auto image = build();
    EXPECT_EQ(hexBytes(image, 0x050, 4), "05 00 00 00");
    // Entry 4 is the fifth row: StartByte 100 + 4 = 0x68, all three triggers set (07) and Time 60.
    EXPECT_EQ(entry(image, Uplink, 4), "68 00 04 00 07 02 00 00 3C 00 00 00");
    // The old entries 5 to 9 and the old downlink entry must be gone, so everything from 0x43C to
    // the end is zero.
    EXPECT_TRUE(zeroFrom(image, Uplink + 5 * 12, 0x2000));
}

TEST_F(RulesImageBuild, FullTablesAreTakenAndOneMoreRuleIsRefused) {
    QString rows;
    // downlinkRow rows go into both lists; in the uplink table they get the default Time 30, seen
    // as 1E in entry 255.
    for (int i = 0; i < 256; ++i)
        rows += TestProject::downlinkRow("Y", i, 1);
    // Disabled rules beyond the table are no surplus.
    const QString disabled = TestProject::downlinkRow("N", 0, 1);
    project.writeRules(rows + disabled, rows + disabled);
    const auto image = build();
    // 256 = 0x0100 in each count, so both tables are full.
    EXPECT_EQ(hexBytes(image, 0x050, 4), "00 01 00 01");
    EXPECT_EQ(entry(image, Uplink, 255), "FF 00 01 00 00 02 00 00 1E 00 00 00");
    EXPECT_EQ(entry(image, Downlink, 255), "FF 00 01 00 00 02 00 00 00 00 00 00");

    for (const char* list : {"LoRaWAN_Uplink", "LoRaWAN_Downlink"}) {
        const bool uplink = QLatin1String(list) == QLatin1String("LoRaWAN_Uplink");
        const QString extra = TestProject::downlinkRow("Y", 0, 1);
        // One enabled row more in one list at a time; the message must name that list and the
        // rules file.
        project.writeRules(uplink ? rows + extra : rows, uplink ? rows : rows + extra);
        const QString message = refusal();
        EXPECT_TRUE(message.contains(list)) << message.toStdString();
        EXPECT_TRUE(message.contains("LoRaWAN_SetAccess.xml")) << message.toStdString();
    }
}

struct MissingListCase {
    const char* xml;
    const char* list;
    // Text expected in the refusal besides the list's name; cases that don't set it use this
    // default.
    const char* where = "below its root element";
};

class MissingList : public RulesImageBuild, public testing::WithParamInterface<MissingListCase> {};

TEST_P(MissingList, RefusesTheBuildNamingTheList) {
    project.writeRulesXml(GetParam().xml);
    const QString message = refusal();
    EXPECT_TRUE(message.contains(GetParam().list)) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().where)) << message.toStdString();
}

// A comment before the root makes the first node something other than an element, which is refused
// with its own wording. Under <Other>, an <Uplink> list is not taken for LoRaWAN_Uplink.
INSTANTIATE_TEST_SUITE_P(
    RulesFiles, MissingList,
    testing::Values(
        MissingListCase{"<LoRaWAN_Set_Access><LoRaWAN_Uplink/></LoRaWAN_Set_Access>",
                        "LoRaWAN_Downlink"},
        MissingListCase{"<LoRaWAN_Set_Access><LoRaWAN_Downlink/></LoRaWAN_Set_Access>",
                        "LoRaWAN_Uplink"},
        MissingListCase{"<!-- c --><LoRaWAN_Set_Access><LoRaWAN_Uplink/><LoRaWAN_Downlink/>"
                        "</LoRaWAN_Set_Access>",
                        "LoRaWAN_Uplink", "first node is not the root element"},
        MissingListCase{"<Other><Uplink/><LoRaWAN_Downlink/></Other>", "LoRaWAN_Uplink"}));

TEST_F(RulesImageBuild, ListsInAnyOrderBelowAnyRootAreRead) {
    project.writeRulesXml("<Other><LoRaWAN_Downlink><row/></LoRaWAN_Downlink>"
                          "<LoRaWAN_Uplink><row/><row/></LoRaWAN_Uplink></Other>");
    // Rows without attributes count as enabled: two uplink entries and one downlink entry.
    EXPECT_EQ(hexBytes(build(), 0x050, 4), "02 00 01 00");
}

TEST_F(RulesImageBuild, UnparsableRulesFileEndsTheBuildNamingTheFile) {
    // The list and the root are never closed, so the XML cannot be parsed.
    project.writeRulesXml("<LoRaWAN_Set_Access><LoRaWAN_Uplink>");
    try {
        compiler.Build_Images(project.folder());
        FAIL() << "an unparsable rules file must end the build";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("LoRaWAN_SetAccess.xml")) << error.what();
    }
    // A failed build leaves no rules image.
    EXPECT_TRUE(compiler.rulesImage().empty());
}

class ImageFiles : public RulesImageBuild {};

TEST_F(ImageFiles, AreWrittenWithTheirExactLengths) {
    project.writeParameters({{"LoRa_RF_Band", "EU868"}});
    project.writeRules(TestProject::uplinkRow("Y", 10, 4, "Y", "N", "Y", "60"));
    compiler.Build_Images(project.folder());
    compiler.Write_Images();
    // bank1.bin holds the parameter image and bank2.bin the rules image, each at its exact length.
    const QByteArray parameterImage = TempDir::read(project.bin("bank1.bin"));
    const QByteArray rulesImage = TempDir::read(project.bin("bank2.bin"));
    ASSERT_EQ(parameterImage.size(), 2048);
    ASSERT_EQ(rulesImage.size(), 8192);
    // QByteArray holds char, so each byte is compared as an unsigned 8-bit value.
    EXPECT_TRUE(std::equal(parameterImage.begin(), parameterImage.end(),
                           compiler.parameterImage().begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    EXPECT_TRUE(std::equal(rulesImage.begin(), rulesImage.end(), compiler.rulesImage().begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));

    // Two builds in a row give identical files.
    compiler.Build_Images(project.folder());
    compiler.Write_Images();
    // The second write replaces both files with the same bytes.
    EXPECT_EQ(TempDir::read(project.bin("bank1.bin")), parameterImage);
    EXPECT_EQ(TempDir::read(project.bin("bank2.bin")), rulesImage);
}

TEST_F(ImageFiles, MissingBinFolderIsReportedAndNotCreated) {
    // Without bin, Write_Images must fail with a message naming bank1.bin and must not create the
    // folder.
    QDir(project.file("bin")).removeRecursively();
    compiler.Build_Images(project.folder());
    try {
        compiler.Write_Images();
        FAIL() << "a missing bin folder must be reported";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("bank1.bin")) << error.what();
        EXPECT_TRUE(error.message().contains("does not exist")) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(project.file("bin")));
}

TEST_F(ImageFiles, FileThatCannotBeWrittenIsReportedByName) {
    // A folder where the rules image should go cannot be replaced by a file.
    QDir(project.file("bin")).mkdir("bank2.bin");
    compiler.Build_Images(project.folder());
    try {
        compiler.Write_Images();
        FAIL() << "a file that cannot be written must be reported";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("bank2.bin")) << error.what();
    }
}

// The images are written as a unit: when the rules image cannot be written, the parameter
// image keeps its old bytes too, and the message says that neither was replaced.
TEST_F(ImageFiles, FailureBeforeTheRenamesLeavesBothOldImages) {
    // Old bytes that must still be there after the failed write.
    project.writeFile("bin/bank1.bin", "old parameter image");
    QDir(project.file("bin")).mkdir("bank2.bin"); // cannot be replaced by a file
    compiler.Build_Images(project.folder());
    try {
        compiler.Write_Images();
        FAIL() << "the rules image cannot be written";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("bank2.bin")) << error.what();
        EXPECT_TRUE(error.message().contains("Nothing was written")) << error.what();
    }
    EXPECT_EQ(TempDir::read(project.bin("bank1.bin")), "old parameter image");
    EXPECT_TRUE(QFileInfo(project.bin("bank2.bin")).isDir());
    // Only the two original entries remain, so no extra file is left in bin after the failure.
    EXPECT_EQ(
        QDir(project.file("bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"bank1.bin", "bank2.bin"}));
}
