/*
 * Runs the device check as echo requests in a loop, each followed by sleeps that pump window
 * messages, until the needed answers arrive or the time budget is spent.
 */
#include "update/DeviceCheck.h"

#include "platform/Clock.h"
#include "platform/EchoClient.h"

namespace vaduvizu {

DeviceCheck::DeviceCheck(EchoClient& echo, Clock& clock, std::function<void()> processMessages)
    : m_echo(echo), m_clock(clock), m_processMessages(std::move(processMessages)) {}

void DeviceCheck::pingReply(int bytesReceived) {
    m_pingResult = bytesReceived > 0 ? Answered : NotAnswered;
}

bool DeviceCheck::sendPing(const QString& host) {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        // The guard clears m_running on every exit, including the return from the catch.
        ~Running() { flag = false; }
    } running(m_running);

    m_pingResult = NoOutcome;
    m_errorReason.clear();
    const qint64 t0 = m_clock.nowMs();
    int answers = 0;
    try {
        for (;;) {
            const qint64 t1 = m_clock.nowMs();
            pingReply(m_echo.ping(host, PacketSize, ReceiveTimeout));
            // pingReply above has already set Answered or NotAnswered, so this loop runs one sleep
            // step per request.
            do {
                m_clock.sleepMs(SleepStep);
                if (m_processMessages)
                    m_processMessages();
            } while (m_pingResult == NoOutcome && m_clock.nowMs() - t1 <= ReceiveTimeout);
            if (m_pingResult == Answered)
                ++answers;
            // While the device stays silent, requests repeat until more than 5000 ms have passed
            // since t0.
            if (answers >= AnswersNeeded || m_clock.nowMs() - t0 > TimeBudget)
                break;
        }
    } catch (const EchoError& error) {
        if (error.kind() == EchoError::Kind::System)
            m_errorReason = error.reason();
        return false;
    }
    return m_pingResult == Answered;
}

} // namespace vaduvizu
