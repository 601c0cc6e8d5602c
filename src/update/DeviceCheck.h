#pragma once

#include <QString>
#include <functional>

namespace vaduvizu {

class Clock;
class EchoClient;

// Texts of the update dialog's device check.
inline constexpr int TextDeviceNotFound = 1036; // warning: the device did not answer
inline constexpr int TextCheckAddress = 1037;   // error: the address cannot be pinged

// The device check of the update dialog: echo requests to the device until it has answered
// twice or 5000 ms have passed. Between the requests it sleeps in 10 ms steps and lets the
// caller process pending window messages, so the window stays responsive.
class DeviceCheck {
public:
    static constexpr int PacketSize = 1024;    // bytes of data in every request
    static constexpr int ReceiveTimeout = 400; // ms the echo client waits for a reply
    static constexpr int TimeBudget = 5000;    // ms for the whole check
    static constexpr int SleepStep = 10;       // ms between two looks at the outcome
    static constexpr int AnswersNeeded = 2;

    // Outcome of the last request, as kept in ping_res.
    enum PingResult { NoOutcome = 0, Answered = 1, NotAnswered = 2 };

    DeviceCheck(EchoClient& echo, Clock& clock, std::function<void()> processMessages);

    // Pings host (the four address fields joined by "."). True exactly when the last request
    // was answered. The outcome of each request overwrites pingResult() and is never cleared
    // in between, so two answers end the check at once, even with silence between them. An
    // error of the echo client (a host that is not an address, no echo socket) ends the check
    // with false, leaves pingResult() as it was and is kept in errorReason().
    bool sendPing(const QString& host);

    // The echo client's reply: more than 0 bytes received means answered.
    void pingReply(int bytesReceived);

    int pingResult() const { return m_pingResult; }
    // Why the last check ended with an error; empty when it ended without one. Empty also for
    // a host that is not an address, which the address message already covers.
    const QString& errorReason() const { return m_errorReason; }
    // True while sendPing runs (also while it processes window messages).
    bool running() const { return m_running; }

private:
    EchoClient& m_echo;
    Clock& m_clock;
    std::function<void()> m_processMessages;
    int m_pingResult = NoOutcome;
    QString m_errorReason;
    bool m_running = false;
};

} // namespace vaduvizu
