// A simulated device with a pre-shared key answers plain CoAP only to say that it wants DTLS.

#include "devsim/DeviceServer.h"
#include "support/CoapDatagram.h"

#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

using namespace coapdatagram;

std::optional<std::string> refusal(const std::string& datagram) {
    return DeviceServer::refusePlainCoap(datagram.data(), datagram.size());
}

TEST(PlainCoapRefusal, ARequestGets401WithItsIdAndTokenAndNothingElseIsAnswered) {
    const struct {
        const char* name;
        int type;
        int code;
        int answerType; // -1: no answer
    } cases[] = {
        {"confirmable request", 0, Get, 2},
        {"non-confirmable request", 1, Put, 1},
        {"acknowledgement", 2, Code(2, 5), -1},
        {"reset", 3, 0, -1},
        {"empty confirmable message (a ping)", 0, 0, -1},
        {"confirmable response", 0, Code(2, 5), -1},
    };
    for (const auto& c : cases) {
        const Message sent{c.type, c.code, 0x1234, "tok", {}, {}};
        const std::optional<std::string> answer = refusal(encodeMessage(sent));
        ASSERT_TRUE(answer) << c.name << ": plain CoAP never reaches the DTLS server";
        if (c.answerType < 0) {
            EXPECT_TRUE(answer->empty()) << c.name;
            continue;
        }
        const std::optional<Message> got = decodeMessage(*answer);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->type, c.answerType) << c.name;
        EXPECT_EQ(got->code, Code(4, 1)) << c.name;
        EXPECT_EQ(got->mid, 0x1234) << c.name;
        EXPECT_EQ(got->token, "tok") << c.name;
        EXPECT_EQ(got->payload, "this device takes only DTLS with a pre-shared key") << c.name;
    }
}

TEST(PlainCoapRefusal, DtlsRecordsPassOnToTheServer) {
    // A ClientHello's record header, an application data record, and an empty datagram.
    for (const std::string& datagram :
         {std::string("\x16\xfe\xfd\x00\x00", 5), std::string("\x17\xfe\xfd", 3), std::string()})
        EXPECT_EQ(refusal(datagram), std::nullopt);
    // Cut short after its header: plain, but not a request that can be answered.
    EXPECT_EQ(refusal(std::string("\x44\x01\x12", 3)), std::string());
}

} // namespace
} // namespace vaduvizu::test
