#pragma once

#include "updater/UpdateJobReader.h"
#include "updater/UpdateRunner.h"

#include <QDialog>
#include <QThread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vaduvizu::updater {

// The updater's progress window: one row per operation (file, device address, bytes written
// and read back, result), the final result in words, and Close, enabled once the update ends.
// The update runs on a thread of its own; its reports arrive through queued calls.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    // plan is null when the job was refused: the window then shows jobError only.
    UpdateWindow(const UpdateJobPlan* plan, const QString& jobError);
    ~UpdateWindow() override;

    // Starts the update (nothing when the job was refused); exitCode() is valid after it ends.
    void start();
    int exitCode() const { return m_exitCode; }

    void onStep(int operation, const QString& step);
    void onProgress(int operation, qulonglong done, qulonglong total);
    void onFinished(int operation, bool ok, const QString& result);
    void onDone(int exitCode, const QString& message);

    // The window stays open while the update runs.
    void reject() override;

private:
    struct Row {
        QProgressBar* bar;
        QLabel* result;
    };
    const UpdateJobPlan* m_plan;
    std::vector<Row> m_rows;
    QLabel* m_final = nullptr;
    QPushButton* m_close = nullptr;
    QThread* m_worker = nullptr;
    int m_exitCode = UpdaterBadJob;
    bool m_running = false;
};

} // namespace vaduvizu::updater
