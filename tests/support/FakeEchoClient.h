#pragma once

#include "common/Ipv4Address.h"
#include "platform/EchoClient.h"
#include "support/FakeClock.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace vaduvizu::test {

// Answers echo requests to an IPv4 address from a script, spending the round trip on a fake clock.
// A request beyond the script is answered like the last entry (silence when there is none).
class FakeEchoClient : public EchoClient {
public:
    struct Answer {
        int bytes;       // 0: no reply
        int roundTripMs; // time the request takes; a silent one waits out its time-out
    };
    static Answer reply(int roundTripMs = 1) { return {1032, roundTripMs}; }
    static Answer silence() { return {0, -1}; }

    explicit FakeEchoClient(FakeClock* clock = nullptr) : m_clock(clock) {}

    std::deque<Answer> script;
    std::optional<EchoError> failure;    // thrown by every request when set
    std::function<void()> duringRequest; // runs inside every request, e.g. to press a button

    QStringList hosts;    // of every request
    int payloadSize = -1; // of the last request
    int timeoutMs = -1;   // of the last request

    int ping(const QString& host, int payload, int timeout) override {
        hosts << host;
        payloadSize = payload;
        timeoutMs = timeout;
        if (duringRequest)
            duringRequest();
        if (failure)
            throw *failure;
        if (!Ipv4Address::fromText(host)) // as the real client
            throw EchoError(EchoError::Kind::BadHost, host);
        Answer answer = script.empty() ? (m_last ? *m_last : silence()) : script.front();
        if (!script.empty()) {
            script.pop_front();
            m_last = answer;
        }
        if (m_clock)
            m_clock->advance(answer.bytes > 0 ? answer.roundTripMs : timeout);
        return answer.bytes;
    }

private:
    FakeClock* m_clock;
    std::optional<Answer> m_last;
};

} // namespace vaduvizu::test
