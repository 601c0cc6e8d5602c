/*
 * Runs a checked update job against a device over CoAP, or over DTLS when the plan holds a
 * pre-shared key, one operation after another, reporting steps, progress and results to an
 * observer. runUpdate makes one CoapClient shared by every operation and, for each operation, an
 * OperationRun that reads the operation's file, reaches the boot loader and then sends protection,
 * erase, write, read-back, CSS, internal-data and go-to-application requests as the operation's
 * flags ask. A failed step leaves as StepFailure and a user stop as StopRequested; runUpdate
 * catches both, tells the observer and turns them into an UpdateOutcome with an exit code and a
 * message. The stop flag is polled before each step and from the block callbacks, so a stop takes
 * effect between requests or blocks.
 */
#include "transfer/UpdateRunner.h"

#include "transfer/CoapClient.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <coap3/coap.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vaduvizu {

namespace {

using namespace protocol;
using namespace transfer;

// Thrown between blocks and requests once the user asked to stop; never leaves this file.
struct StopRequested {};

// Packs each word least significant byte first, four bytes per word: {0x11223344} gives 44 33 22
// 11. An empty vector gives an empty array.
QByteArray littleEndianWords(const std::vector<std::uint32_t>& words) {
    QByteArray bytes;
    for (std::uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>(word >> shift & 0xFF));
    return bytes;
}

// The command byte comes first, then rest in order: toBytes(0x5A) is one byte, and toBytes(0x5A,
// {1, 2}) is 5A 01 02.
QByteArray toBytes(std::uint8_t first, const std::vector<std::uint8_t>& rest = {}) {
    QByteArray bytes(1, static_cast<char>(first));
    for (std::uint8_t byte : rest)
        bytes.append(static_cast<char>(byte));
    return bytes;
}

// Carries out one operation's requests in the order its flags imply.
class OperationRun {
public:
    // The deadline is fixed here and passed to every request of this operation, probes and
    // plainState included, so OperationTimeLimitMs bounds the whole operation rather than each
    // request.
    OperationRun(CoapClient& client, const UpdateJobPlan& plan, const JobOperation& op,
                 UpdateObserver& observer, const std::atomic<bool>& stop)
        : m_client(client), m_plan(plan), m_op(op), m_observer(observer), m_stop(stop),
          m_deadline(Clock::now() + std::chrono::milliseconds(OperationTimeLimitMs)) {}

    void run() {
        // The file's bytes, read now: a job of many operations holds one file at a time.
        begin(QStringLiteral("read file"));
        // The file is read before any request, so a file that changed since the check ends the
        // operation with UpdaterFileChanged while the device is untouched.
        OperationFile file = readOperationFile(m_op);
        if (!file.error.isEmpty())
            throw StepFailure{UpdaterFileChanged,
                              QStringLiteral("nothing of it was sent: %1 (it changed since the "
                                             "job was checked)")
                                  .arg(file.error)};
        m_data = std::move(file.data);
        // Progress is (operation, bytes written, bytes verified, total); this first call announces
        // the total with nothing done yet.
        m_observer.progress(m_op.number, 0, 0, static_cast<std::size_t>(m_data.size()));

        if (m_op.goToBootBefore)
            enterBootLoader();
        // This runs for every operation and must come before any bootRequest, because it sets
        // m_bootPort, which stays 0 until then.
        findBootLoader();
        if (m_op.protectionEnabled) {
            begin(QStringLiteral("write protection"));
            // The protection address and words come from the plan, not the operation, so every
            // operation with protection enabled writes the same words to the same place.
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                                 wordPath(ProtectionPrefix, m_plan.protectionAddress), {},
                                 littleEndianWords(m_plan.protections)));
        }
        if (m_op.eraseMemory) {
            begin(QStringLiteral("erase"));
            // Set before the request, so a stop that arrives while the erase is under way still
            // reports the region as erased.
            m_erased = true; // perhaps, even when the answer gets lost
            expectOk(bootRequest(COAP_REQUEST_CODE_POST,
                                 erasePath(m_op.region->bank, m_op.region->start)));
        }
        begin(QStringLiteral("write"));
        // Writing has no flag: every operation that gets this far writes its file.
        writeFile();
        if (m_op.readBack) {
            begin(QStringLiteral("read back"));
            readBack();
            // Set only once readBack returned without throwing, that is, after every byte compared
            // equal.
            m_verified = true;
        }
        if (m_op.writeCss) {
            begin(QStringLiteral("write CSS"));
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT, wordPath(CssPrefix, m_op.cssAddress), {},
                                 toBytes(m_op.cssCommand)));
        }
        if (m_op.writeInternalData) {
            begin(QStringLiteral("write internal data"));
            expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                                 wordPath(InternalDataPrefix, m_op.internalDataAddress), {},
                                 toBytes(m_op.internalDataCommand, m_op.internalData)));
        }
        if (m_op.goToAppAfter) {
            begin(QStringLiteral("go to application"));
            expectOk(bootRequest(COAP_REQUEST_CODE_POST, AppPath));
        }
    }

    // The name of the last step begun; runUpdate puts it into the failure message.
    QString step() const { return m_step; }

    // What the device holds of this operation once it was stopped.
    QString stoppedResult() const {
        // Each result starts with "stopped: ", which runUpdate cuts off at the first space. A stop
        // during the write leaves m_written false, so it is reported as not written, erased or
        // not.
        if (!m_written)
            return m_erased ? QStringLiteral("stopped: erased, not written (the region now "
                                             "reads as 0xFF)")
                            : QStringLiteral("stopped: not written (the region holds what it "
                                             "held before)");
        if (m_op.readBack && !m_verified)
            return QStringLiteral("stopped: written, not verified");
        return QStringLiteral("stopped: written%1, its later steps not done")
            .arg(m_verified ? QStringLiteral(" and verified") : QString());
    }

private:
    // Ends the operation here when the user asked to stop.
    void stopPoint() const {
        if (m_stop.load())
            throw StopRequested{};
    }

    void begin(const QString& step) {
        // The stop is checked before the step is named, so the observer never hears of a step that
        // will not run.
        stopPoint();
        m_step = step;
        m_observer.stepStarted(m_op.number, step);
    }

    // Writes the file, block by block when it takes more than one: each block the device
    // acknowledged moves the progress, and a stop ends the write after the block under way.
    void writeFile() {
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        // The first callback gets the bytes acknowledged so far. Returning false while the stop
        // flag is set ends the write; bootRequest then sees reply.stopped and throws StopRequested
        // before m_written is set.
        const BlockWatch watch{[&](std::size_t written) {
                                   m_observer.progress(m_op.number, written, 0, size);
                                   return !m_stop.load();
                               },
                               {}};
        expectOk(bootRequest(COAP_REQUEST_CODE_PUT,
                             memoryPath(m_op.region->bank, m_op.region->start), {}, m_data,
                             &watch));
        // Only reached once expectOk accepted the reply, so a refused or short write leaves
        // m_written false.
        m_written = true;
        m_observer.progress(m_op.number, size, 0, size);
    }

    // Reads the file back and compares it, reporting the bytes found equal block by block as
    // they arrive. A stop gives the read up after the block under way: reading changes nothing.
    void readBack() {
        const std::size_t size = static_cast<std::size_t>(m_data.size());
        // Tracking each byte keeps a block that arrives twice from being counted twice. For
        // example, 4 bytes at offset 0 with 3 equal give a count of 3; the same block again adds
        // nothing and reports no progress.
        std::vector<bool> verified(size, false);
        std::size_t verifiedCount = 0;
        const auto arrived = [&](std::size_t offset, const QByteArray& bytes) {
            const std::size_t before = verifiedCount;
            // Clamped to the file's size, so bytes past the end are ignored; a block starting at
            // or beyond size runs no iteration.
            const std::size_t end = std::min(offset + static_cast<std::size_t>(bytes.size()), size);
            const char* const got = bytes.constData();
            const char* const want = m_data.constData();
            for (std::size_t i = offset; i < end; ++i)
                if (!verified[i] && got[i - offset] == want[i]) {
                    verified[i] = true;
                    ++verifiedCount;
                }
            if (verifiedCount != before)
                m_observer.progress(m_op.number, size, verifiedCount, size);
            return !m_stop.load();
        };
        const BlockWatch watch{{}, arrived};
        const Reply reply =
            bootRequest(COAP_REQUEST_CODE_GET, memoryPath(m_op.region->bank, m_op.region->start),
                        std::string(LengthQuery) + "=" + std::to_string(size), {}, &watch);
        expectOk(reply);
        // The verdict rests on the whole body returned; the block callback only drives the
        // progress shown.
        compare(reply.body);
        m_observer.progress(m_op.number, size, size, size);
    }

    QString portName(std::uint16_t port) const {
        return QStringLiteral("%1:%2")
            .arg(QString::fromStdString(m_op.deviceAddress.dotted()))
            .arg(port);
    }

    Reply send(std::uint16_t port, coap_pdu_code_t method, const std::string& path,
               const std::string& query, const QByteArray* payload, unsigned maxRetransmit,
               bool probe = false, const BlockWatch* watch = nullptr) {
        // Every request of the operation passes through here, so checkKey sees each reply, probes
        // included.
        const Reply reply = m_client.request(m_op.deviceAddress, port, method, path, query, payload,
                                             maxRetransmit, probe, m_deadline, watch);
        checkKey(reply, port);
        return reply;
    }

    // The three ways the device and the job can disagree on the pre-shared key, each with its
    // own message. A device with a key answers plain CoAP with 4.01, so a DTLS session that
    // failed or got no answer is followed by a plain request: a device that answers it in any
    // other way speaks no DTLS; one that gives no answer at all is not there (a failed handshake
    // is also what an unreachable port looks like). The key itself is never shown.
    void checkKey(const Reply& reply, std::uint16_t port) {
        const auto unauthorized = [](const Reply& r) {
            return r.answered && r.code == COAP_RESPONSE_CODE_UNAUTHORIZED;
        };
        // Without a key, only a 4.01 answer is taken as a key problem; anything else goes back to
        // the caller unchanged.
        if (!m_plan.deviceKey) {
            if (unauthorized(reply))
                throw StepFailure{UpdaterKeyFailed,
                                  QStringLiteral("the device at %1 accepts only DTLS with a "
                                                 "pre-shared key, and the job holds none: set "
                                                 "the project's device key and write the job "
                                                 "again")
                                      .arg(portName(port))};
            return;
        }
        // With a key, only replies flagged keyRefused or noHandshake lead to the plain probe; all
        // others return unchanged.
        if (!reply.keyRefused && !reply.noHandshake)
            return;
        const Reply plain = m_client.plainState(m_op.deviceAddress, port, m_deadline);
        const QString identity = QString::fromUtf8(m_plan.deviceKey->identity);
        if (unauthorized(plain) && reply.keyRefused)
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the DTLS handshake with %1 failed: the device "
                                             "refused the pre-shared key of identity \"%2\" "
                                             "(wrong identity or key)")
                                  .arg(portName(port), identity)};
        // A device that knows the identity but holds another key drops the handshake's last
        // flight as undecryptable: the handshake just never ends.
        if (unauthorized(plain))
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the DTLS handshake with %1 did not complete, and "
                                             "the device takes only DTLS: it refused the "
                                             "pre-shared key of identity \"%2\" (wrong key), "
                                             "or the network lost the handshake")
                                  .arg(portName(port), identity)};
        // When the plain probe gets neither an answer nor a reset, nothing is thrown here and the
        // caller judges the original reply, usually as no answer.
        if (plain.answered || plain.reset)
            throw StepFailure{UpdaterKeyFailed,
                              QStringLiteral("the device at %1 answers plain CoAP without DTLS, "
                                             "but the job holds a pre-shared key: the device "
                                             "has no key, or the project's key is to be "
                                             "cleared")
                                  .arg(portName(port))};
    }

    Reply bootRequest(coap_pdu_code_t method, const std::string& path,
                      const std::string& query = {}, const QByteArray& payload = {},
                      const BlockWatch* watch = nullptr) {
        // An empty payload is sent as no payload at all. Boot loader requests use
        // TransferMaxRetransmit, while the probes in findBootLoader and enterBootLoader use
        // ProbeMaxRetransmit.
        const Reply reply =
            send(m_bootPort, method, path, query, payload.isEmpty() ? nullptr : &payload,
                 TransferMaxRetransmit, false, watch);
        if (reply.stopped)
            throw StopRequested{};
        // The second bound of missing is exclusive, hence the minus one: {512, 1024} is reported
        // as bytes 512 to 1023.
        if (reply.missing)
            throw StepFailure{UpdaterVerifyFailed,
                              QStringLiteral("read-back incomplete: the device never sent bytes "
                                             "%1 to %2")
                                  .arg(reply.missing->first)
                                  .arg(reply.missing->second - 1)};
        // A reset counts as an answer here; expectOk then reports it as a refusal.
        if (!reply.answered && !reply.reset)
            throw StepFailure{UpdaterUnreachable,
                              QStringLiteral("no answer from %1").arg(portName(m_bootPort))};
        return reply;
    }

    void expectOk(const Reply& reply) const {
        // Checked before the code, because a final block answered with continue means the write
        // was never confirmed, whatever the code's class.
        if (reply.continuedAtEnd)
            throw StepFailure{UpdaterRefused,
                              QStringLiteral("the device did not confirm the write: it answered "
                                             "%1 (continue) to the last block")
                                  .arg(codeText(reply.code))};
        // A success code together with writeEndedAt means the device answered success before every
        // block was sent, so the data size is quoted as the total.
        if (reply.ok() && reply.writeEndedAt)
            throw StepFailure{
                UpdaterRefused,
                QStringLiteral("the device did not take the whole file: it answered %1 after "
                               "%2 of %3 bytes")
                    .arg(codeText(reply.code))
                    .arg(*reply.writeEndedAt)
                    .arg(m_data.size())};
        if (reply.ok())
            return;
        if (reply.reset)
            throw StepFailure{UpdaterRefused, QStringLiteral("refused by the device (reset)")};
        QString why = QStringLiteral("refused by the device: %1").arg(codeText(reply.code));
        if (!reply.body.isEmpty())
            why += QStringLiteral(" \"%1\"").arg(QString::fromUtf8(reply.body));
        throw StepFailure{UpdaterRefused, why};
    }

    void compare(const QByteArray& back) const {
        // Reports the first offset that differs. With 4 bytes written and 2 equal bytes returned,
        // offset 2 is reported as past the end of what came back; a longer reply passes the loop
        // and fails on its size below.
        const qsizetype size = m_data.size();
        for (qsizetype i = 0; i < size; ++i)
            if (i >= back.size() || back[i] != m_data[i]) {
                QString why = QStringLiteral("read-back mismatch at offset %1").arg(i);
                if (i < back.size())
                    why += QStringLiteral(" (written 0x%1, read 0x%2)")
                               .arg(static_cast<unsigned char>(m_data[i]), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<unsigned char>(back[i]), 2, 16, QLatin1Char('0'));
                else
                    why += QStringLiteral(" (the device returned only %1 bytes)").arg(back.size());
                throw StepFailure{UpdaterVerifyFailed, why};
            }
        if (back.size() != size)
            throw StepFailure{
                UpdaterVerifyFailed,
                QStringLiteral("read-back mismatch at offset %1 (the device returned %2 bytes)")
                    .arg(size)
                    .arg(back.size())};
    }

    // Asks the running application to enter the boot loader.
    void enterBootLoader() {
        begin(QStringLiteral("go to boot loader"));
        // The application port is asked with probe set and the probe retry count; a reset passes
        // this check and is then reported by expectOk as a refusal.
        const Reply reply = send(m_plan.applicationPort, COAP_REQUEST_CODE_POST, BootPath, {},
                                 nullptr, ProbeMaxRetransmit, true);
        if (!reply.answered && !reply.reset)
            throw StepFailure{
                UpdaterUnreachable,
                QStringLiteral("no answer from %1").arg(portName(m_plan.applicationPort))};
        expectOk(reply);
    }

    // Finds the boot loader on the operation's boot port or its second port; enters it first
    // when the device reports that its application runs.
    void findBootLoader() {
        begin(QStringLiteral("contact boot loader"));
        // At most two rounds: the second only follows entering the boot loader from the
        // application state. A device still in its application, or in any other state, is refused.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<Reply> state;
            // Tries the primary port, then the secondary; the first port that answers or resets
            // becomes m_bootPort for every later bootRequest of this operation.
            for (std::uint16_t port : {m_op.bootPort, m_op.bootPortSecondary}) {
                const Reply reply = send(port, COAP_REQUEST_CODE_GET, StatePath, {}, nullptr,
                                         ProbeMaxRetransmit, true);
                if (reply.answered || reply.reset) {
                    m_bootPort = port;
                    state = reply;
                    break;
                }
                // Stops after one try when both ports are the same, so one port is never probed
                // twice in a round.
                if (m_op.bootPortSecondary == m_op.bootPort)
                    break;
            }
            if (!state)
                throw StepFailure{
                    UpdaterUnreachable,
                    QStringLiteral("device not reachable: no answer from %1 nor %2")
                        .arg(portName(m_op.bootPort), portName(m_op.bootPortSecondary))};
            expectOk(*state);
            // The state body is compared byte for byte with StateBoot, so any other text,
            // surrounding whitespace included, is not the boot loader.
            if (state->body == StateBoot)
                return;
            if (attempt == 0 && state->body == StateApplication) {
                enterBootLoader();
                begin(QStringLiteral("contact boot loader"));
                continue;
            }
            throw StepFailure{
                UpdaterRefused,
                QStringLiteral("the device stays in state \"%1\", not in its boot loader")
                    .arg(QString::fromUtf8(state->body))};
        }
    }

    CoapClient& m_client;
    const UpdateJobPlan& m_plan;
    const JobOperation& m_op;
    UpdateObserver& m_observer;
    const std::atomic<bool>& m_stop;
    Clock::time_point m_deadline;
    // Zero until findBootLoader sets it to the port that answered.
    std::uint16_t m_bootPort = 0;
    QString m_step;
    QByteArray m_data; // the file's bytes
    bool m_erased = false;
    bool m_written = false;
    bool m_verified = false;
};

} // namespace

UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer) {
    // A flag that is never set, so this run cannot be stopped.
    const std::atomic<bool> never{false};
    return runUpdate(plan, observer, never);
}

UpdateOutcome runUpdate(const UpdateJobPlan& plan, UpdateObserver& observer,
                        const std::atomic<bool>& stop) {
    // Checked before any client is made, so a keyed job on a libcoap without DTLS sends nothing.
    if (plan.deviceKey && !coap_dtls_is_supported())
        return {UpdaterUsage, QStringLiteral("Update failed: the job holds a pre-shared key, but "
                                             "this updater's libcoap has no DTLS")};
    // One client serves every operation; its timing() text ends both the failure and the success
    // messages.
    CoapClient client(plan.deviceKey);
    QStringList holds; // what the device holds of each operation, for a stop
    const auto named = [](const JobOperation& op) {
        return QStringLiteral("operation %1 (%2)")
            .arg(op.number)
            .arg(QFileInfo(op.fileName).fileName());
    };
    for (const JobOperation& op : plan.operations) {
        // The run holds references to plan, op, observer and stop, all of which outlive it within
        // this loop iteration.
        OperationRun run(client, plan, op, observer, stop);
        try {
            run.run();
        } catch (const StepFailure& failure) {
            const QString result =
                QStringLiteral("failed at step \"%1\": %2").arg(run.step(), failure.why);
            observer.operationFinished(op.number, false, result);
            // A failure ends the job at once: later operations are neither run nor reported to the
            // observer.
            return {failure.exit,
                    QStringLiteral("Update failed: operation %1 (%2) %3 (%4)")
                        .arg(op.number)
                        .arg(QFileInfo(op.fileName).fileName(), result, client.timing())};
        } catch (const StopRequested&) {
            const QString result = run.stoppedResult();
            observer.operationFinished(op.number, false, result);
            // Drops the leading "stopped:" word, giving for instance "operation 2 (a.bin) erased,
            // not written (the region now reads as 0xFF)".
            holds << named(op) + QStringLiteral(" ") + result.mid(result.indexOf(u' ') + 1);
            // Later operations are picked by a larger number, not by position, and each is listed
            // as not started.
            for (const JobOperation& later : plan.operations)
                if (later.number > op.number)
                    holds << named(later) + QStringLiteral(" not started");
            return {UpdaterStopped,
                    QStringLiteral("Update stopped by the user. The device now holds: %1.")
                        .arg(holds.join(QStringLiteral("; ")))};
        }
        const QString result =
            op.readBack ? QStringLiteral("written and verified") : QStringLiteral("written");
        observer.operationFinished(op.number, true, result);
        holds << named(op) + QStringLiteral(" ") + result;
    }
    // An operation list with no entries also yields true, so the message then reads "0
    // operation(s) written and verified".
    bool allVerified = true;
    for (const JobOperation& op : plan.operations)
        allVerified = allVerified && op.readBack;
    return {UpdaterOk,
            QStringLiteral("Update completed: %1 operation(s) written%2 (%3).")
                .arg(plan.operations.size())
                .arg(allVerified ? QStringLiteral(" and verified") : QString(), client.timing())};
}

} // namespace vaduvizu
