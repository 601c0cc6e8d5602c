#pragma once

#include "transfer/TransferRate.h"
#include "transfer/UpdateJobReader.h"
#include "transfer/UpdateRunner.h"

#include <QDialog>
#include <QThread>
#include <atomic>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vaduvizu {
class Clock;
class MessageBoxes;
} // namespace vaduvizu

namespace vaduvizu::updater {

// The updater's progress window: one row per operation (file, device address, bytes written and
// bytes verified as they happen, result), the transfer rate and the time left, the final result
// in words, Stop while the update runs and Close once it ended. Stop, and closing the window
// while the update runs, ask first; Yes ends the update after the block under way, and the
// window then says what the device holds. Operations that never began read "not started".
// The update runs on a thread of its own; its reports arrive through queued calls.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    // plan is null when nothing may be sent: the window then shows refusal only, and the update
    // ends with refusalExit.
    UpdateWindow(const UpdateJobPlan* plan, const QString& refusal, MessageBoxes& boxes,
                 Clock& clock, int refusalExit = UpdaterBadJob);
    ~UpdateWindow() override;

    // Starts the update (nothing when refused); exitCode() is valid after it ends.
    void start();
    int exitCode() const { return m_exitCode; }

    void onStep(int operation, const QString& step);
    void onProgress(int operation, qulonglong written, qulonglong verified, qulonglong total);
    void onFinished(int operation, bool ok, const QString& result);
    void onDone(int exitCode, const QString& message);

    // Asks whether to stop the running update; Yes stops it after the block under way.
    void askToStop();
    // While the update runs, closing the window asks to stop it instead.
    void reject() override;

private:
    enum class RowState { Waiting, Running, Ended };
    struct Row {
        QProgressBar* written;
        QProgressBar* verified;
        QLabel* result;
        RowState state = RowState::Waiting;
        qulonglong movedBytes = 0; // written plus verified
        qulonglong totalBytes = 0; // to write plus to verify
    };
    Row& row(int operation) { return m_rows.at(static_cast<std::size_t>(operation - 1)); }
    void showRate();
    // Grows the window when wrapped texts need more lines.
    void fitHeight();

    const UpdateJobPlan* m_plan;
    MessageBoxes& m_boxes;
    TransferRate m_rate;
    std::vector<Row> m_rows;
    QLabel* m_rateLabel = nullptr;
    QLabel* m_final = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_rateTimer = nullptr;
    QThread* m_worker = nullptr;
    std::atomic<bool> m_stop{false};
    int m_exitCode;
    bool m_running = false;
};

} // namespace vaduvizu::updater
