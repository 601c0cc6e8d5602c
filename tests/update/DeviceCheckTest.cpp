#include "update/DeviceCheck.h"
#include "support/FakeClock.h"
#include "support/FakeEchoClient.h"

#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

using Answer = FakeEchoClient::Answer;

// A scripted device: the check's requests, outcome and the time it took on the fake clock.
struct CheckCase {
    const char* name;
    std::vector<Answer> script; // the last entry repeats
    bool result;
    int pingResult;
    int requests;
    qint64 elapsedMs;
};

// Each request takes its round trip (a silent one its 400 ms time-out) plus one 10 ms sleep.
const CheckCase Cases[] = {
    {"AnswersEveryRequest", {FakeEchoClient::reply(1)}, true, 1, 2, 2 * 11},
    // 11 ms for the answer, then 410 ms per silent request until more than 5000 ms are gone.
    {"AnswersOnceThenFallsSilent",
     {FakeEchoClient::reply(1), FakeEchoClient::silence()},
     false,
     2,
     14,
     11 + 13 * 410},
    {"NeverAnswers", {FakeEchoClient::silence()}, false, 2, 13, 13 * 410},
    // The answers need not follow each other: the silence between them does not clear them.
    {"TwoAnswersWithSilenceBetween",
     {FakeEchoClient::reply(1), FakeEchoClient::silence(), FakeEchoClient::reply(1)},
     true,
     1,
     3,
     11 + 410 + 11},
    // Time runs out with one answer only, but the last request was answered.
    {"LastRequestAnsweredWhenTimeRunsOut",
     {FakeEchoClient::silence(), FakeEchoClient::silence(), FakeEchoClient::silence(),
      FakeEchoClient::silence(), FakeEchoClient::silence(), FakeEchoClient::silence(),
      FakeEchoClient::silence(), FakeEchoClient::silence(), FakeEchoClient::silence(),
      FakeEchoClient::silence(), FakeEchoClient::silence(), FakeEchoClient::silence(),
      FakeEchoClient::reply(399), FakeEchoClient::silence()},
     true,
     1,
     13,
     12 * 410 + 409},
};

class DeviceCheckTest : public testing::TestWithParam<CheckCase> {
protected:
    FakeClock clock;
    FakeEchoClient echo{&clock};
    int messageRounds = 0;
    DeviceCheck check{echo, clock, [this] { ++messageRounds; }};
};

TEST_P(DeviceCheckTest, FollowsTheDevicesAnswers) {
    const CheckCase& c = GetParam();
    echo.script.assign(c.script.begin(), c.script.end());
    const qint64 start = clock.now;

    EXPECT_EQ(check.sendPing(QStringLiteral("192.168.2.205")), c.result);

    EXPECT_EQ(check.pingResult(), c.pingResult);
    EXPECT_EQ(echo.hosts.size(), c.requests);
    EXPECT_EQ(clock.now - start, c.elapsedMs);
    EXPECT_EQ(messageRounds, clock.sleeps) << "window messages after every sleep";
    EXPECT_EQ(echo.hosts.value(0), "192.168.2.205");
    EXPECT_EQ(echo.payloadSize, 1024);
    EXPECT_EQ(echo.timeoutMs, 400);
    EXPECT_TRUE(check.errorReason().isEmpty());
    EXPECT_FALSE(check.running());
}

INSTANTIATE_TEST_SUITE_P(Scripts, DeviceCheckTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<CheckCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(DeviceCheckErrors, AnAddressThatCannotBePingedEndsTheCheckWithoutOutcome) {
    FakeClock clock;
    FakeEchoClient echo{&clock};
    DeviceCheck check{echo, clock, {}};
    echo.failure = EchoError(EchoError::Kind::BadHost, QStringLiteral("not an address"));

    EXPECT_FALSE(check.sendPing(QStringLiteral("19a.168.2.205")));
    EXPECT_EQ(check.pingResult(), DeviceCheck::NoOutcome);
    EXPECT_TRUE(check.errorReason().isEmpty()) << "the address message says it all";
    EXPECT_EQ(echo.hosts.size(), 1);
}

TEST(DeviceCheckErrors, ASystemRefusalKeepsItsReason) {
    FakeClock clock;
    FakeEchoClient echo{&clock};
    DeviceCheck check{echo, clock, {}};
    echo.script = {FakeEchoClient::reply(1)};
    ASSERT_TRUE(check.sendPing(QStringLiteral("127.0.0.1")));

    echo.failure = EchoError(EchoError::Kind::System, QStringLiteral("ping sockets not allowed"));
    EXPECT_FALSE(check.sendPing(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(check.pingResult(), DeviceCheck::NoOutcome) << "a new check starts from nothing";
    EXPECT_EQ(check.errorReason(), "ping sockets not allowed");
}

} // namespace
} // namespace vaduvizu::test
