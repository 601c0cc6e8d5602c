/*
 * Builds and drives the progress dialog for an update job and runs the job on a worker thread. The
 * constructor lays out one grid row per operation: two byte bars, a result label, and a shared
 * rate label, final-result label, Stop button and Close button. start() hands the plan to
 * runUpdate on a QThread; a QueuedObserver turns each report into a queued call, so onStep,
 * onProgress, onFinished and finally onDone all run on the window's thread. Stop and closing share
 * askToStop, which only raises the atomic m_stop flag that the runner polls. A timer keeps the
 * rate and time left moving between blocks.
 */
#include "updater/UpdateWindow.h"

#include "platform/MessageBoxes.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vaduvizu::updater {

namespace {

// How often the rate and the time left are brought up to date when no block arrives.
constexpr int RateRefreshMs = 500;

// Passes the runner's reports to the window on the window's thread.
class QueuedObserver : public UpdateObserver {
public:
    // Holds a plain pointer: the window must outlive the worker thread, which the destructor
    // ensures by waiting for it.
    explicit QueuedObserver(UpdateWindow* window) : m_window(window) {}
    void stepStarted(int operation, const QString& step) override {
        // The window is the context object, so the lambda runs in the window's event loop;
        // arguments are captured by value because the worker's copies are gone by then.
        QMetaObject::invokeMethod(
            m_window, [w = m_window, operation, step] { w->onStep(operation, step); },
            Qt::QueuedConnection);
    }
    void progress(int operation, std::size_t written, std::size_t verified,
                  std::size_t total) override {
        QMetaObject::invokeMethod(
            m_window,
            [w = m_window, operation, written, verified, total] {
                w->onProgress(operation, written, verified, total);
            },
            Qt::QueuedConnection);
    }
    void operationFinished(int operation, bool ok, const QString& result) override {
        QMetaObject::invokeMethod(
            m_window,
            [w = m_window, operation, ok, result] { w->onFinished(operation, ok, result); },
            Qt::QueuedConnection);
    }

private:
    UpdateWindow* m_window;
};

// Clamps to int because QProgressBar counts in int; for example, 3221225472 bytes shows as
// 2147483647.
int barValue(qulonglong bytes) {
    return static_cast<int>(std::min<qulonglong>(bytes, std::numeric_limits<int>::max()));
}

QProgressBar* newBar(const QString& name, const QString& format, qulonglong size) {
    auto* bar = new QProgressBar;
    bar->setObjectName(name);
    bar->setFormat(format);
    bar->setMinimumWidth(180); // "491520 / 491520 bytes" on one line
    // A maximum of at least 1 keeps a zero-byte file from giving a 0..0 range, which QProgressBar
    // draws as a busy indicator.
    bar->setRange(0, std::max(barValue(size), 1));
    bar->setValue(0);
    return bar;
}

} // namespace

// m_exitCode starts as refusalExit, so a refused window that is closed without running reports
// that code.
UpdateWindow::UpdateWindow(const UpdateJobPlan* plan, const QString& refusal, MessageBoxes& boxes,
                           Clock& clock, int refusalExit)
    : m_plan(plan), m_boxes(boxes), m_rate(clock), m_exitCode(refusalExit) {
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(plan && !plan->title.isEmpty() ? plan->title
                                                  : QStringLiteral("Ethernet Update"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    if (plan) {
        int column = 0;
        for (const QString& header :
             {QStringLiteral("File"), QStringLiteral("Device"), QStringLiteral("Written"),
              QStringLiteral("Verified"), QStringLiteral("Result")})
            grid->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(header)), 0, column++);
        // Each operation's grid row is op.number, because row 0 holds the headers. m_rows is
        // filled in plan order, and row() later looks up operation n at index n-1; this only
        // matches when the numbers run 1, 2, 3… in that order.
        for (const JobOperation& op : plan->operations) {
            const auto size = static_cast<qulonglong>(op.size);
            auto* file = new QLabel(QFileInfo(op.fileName).fileName());
            file->setTextFormat(Qt::PlainText); // a name from the job file
            file->setToolTip(op.fileName);
            auto* address = new QLabel(QString::fromStdString(op.deviceAddress.dotted()));
            address->setTextFormat(Qt::PlainText);
            auto* written = newBar(QStringLiteral("Progress_%1").arg(op.number),
                                   QStringLiteral("%v / %m bytes"), size);
            auto* verified = newBar(QStringLiteral("Verified_%1").arg(op.number),
                                    QStringLiteral("%v / %m bytes"), size);
            if (!op.readBack) {
                verified->setFormat(QStringLiteral("no read-back"));
                verified->setEnabled(false);
            }
            auto* result = new QLabel(QStringLiteral("waiting"));
            result->setObjectName(QStringLiteral("Result_%1").arg(op.number));
            result->setTextFormat(Qt::PlainText); // messages of the device and the system
            result->setWordWrap(true);
            grid->addWidget(file, op.number, 0);
            grid->addWidget(address, op.number, 1);
            grid->addWidget(written, op.number, 2);
            grid->addWidget(verified, op.number, 3);
            grid->addWidget(result, op.number, 4);
            grid->setColumnStretch(4, 1);
            Row row{written, verified, result};
            // With read-back, every byte moves twice. A 491520-byte file then counts 983040 bytes
            // toward the rate and the time left.
            row.totalBytes = op.readBack ? 2 * size : size;
            m_rows.push_back(row);
        }
    }
    m_rateLabel = new QLabel;
    m_rateLabel->setObjectName(QStringLiteral("L_Rate"));
    layout->addWidget(m_rateLabel);
    m_final = new QLabel(plan ? QStringLiteral("Updating...")
                              : QStringLiteral("Nothing was sent: ") + refusal);
    m_final->setObjectName(QStringLiteral("L_Result"));
    m_final->setTextFormat(Qt::PlainText);
    m_final->setWordWrap(true);
    layout->addWidget(m_final);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_stopButton = new QPushButton(QStringLiteral("Stop"));
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setToolTip(QStringLiteral("Stop the update after the block being sent"));
    m_stopButton->setEnabled(false);
    connect(m_stopButton, &QPushButton::clicked, this, &UpdateWindow::askToStop);
    buttons->addWidget(m_stopButton);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("Btn_Close"));
    // Close is usable at once only when nothing will run; otherwise onDone enables it.
    m_close->setEnabled(!plan);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    m_rateTimer = new QTimer(this);
    m_rateTimer->setInterval(RateRefreshMs);
    connect(m_rateTimer, &QTimer::timeout, this, &UpdateWindow::showRate);
    // Only the height follows the layout; fitHeight later grows it when wrapped results need more
    // lines.
    resize(900, sizeHint().height());
}

void UpdateWindow::fitHeight() {
    // Layouts with word-wrapped labels report a height for a given width, and that height is used
    // in preference to the plain size hint.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    // The window only ever grows here, so it never shrinks under the user.
    if (needed > height())
        resize(width(), needed);
}

UpdateWindow::~UpdateWindow() {
    if (m_worker) {
        m_stop = true; // a window closed by the system ends the update after the current block
        // The worker reads m_plan and m_stop through this, so it must finish before the window's
        // members go away. Waiting also keeps the QThread from being deleted while it runs.
        m_worker->wait();
        delete m_worker;
    }
}

void UpdateWindow::start() {
    if (!m_plan)
        return;
    // The worker builds its own observer on its own stack. It reports the outcome through one last
    // queued call, so onDone runs after every earlier report.
    m_worker = QThread::create([this] {
        QueuedObserver observer(this);
        const UpdateOutcome outcome = runUpdate(*m_plan, observer, m_stop);
        QMetaObject::invokeMethod(
            this, [this, outcome] { onDone(outcome.exit, outcome.message); }, Qt::QueuedConnection);
    });
    m_running = true;
    m_stopButton->setEnabled(true);
    // Records zero bytes at the start time, so the first rate is measured from the moment the
    // update begins.
    m_rate.record(0);
    m_rateTimer->start();
    m_worker->start();
}

void UpdateWindow::askToStop() {
    // A second click while the question is open, or once a stop is requested, does nothing.
    if (!m_running || m_stop)
        return;
    if (!m_boxes.confirm(this, QStringLiteral("Stop the update?\n\nIt ends after the block being "
                                              "sent. A file whose write is cut short is not "
                                              "taken by the device: its region keeps what it "
                                              "held. Later operations are not started.")))
        return;
    m_stop = true;
    m_stopButton->setEnabled(false);
    // The question box runs its own event loop, so onDone may already have run while it was open.
    // The text is changed only if the update is still running, so the final result is not
    // overwritten.
    if (m_running)
        m_final->setText(QStringLiteral("Stopping after the block being sent..."));
}

// QDialog routes Escape and the window's close button through reject, so while the update runs
// these ask to stop instead of closing.
void UpdateWindow::reject() {
    if (m_running)
        askToStop();
    else
        QDialog::reject();
}

void UpdateWindow::onStep(int operation, const QString& step) {
    Row& r = row(operation);
    r.state = RowState::Running;
    r.result->setText(step + QStringLiteral("..."));
}

void UpdateWindow::onProgress(int operation, qulonglong written, qulonglong verified,
                              qulonglong total) {
    Row& r = row(operation);
    // The maximum of both bars is reset from each report's total, which may differ from the size
    // the plan gave the constructor.
    for (QProgressBar* bar : {r.written, r.verified})
        bar->setMaximum(std::max(barValue(total), 1));
    r.written->setValue(barValue(written));
    // A disabled bar means no read-back was asked, and it keeps its "no read-back" text.
    if (r.verified->isEnabled())
        r.verified->setValue(barValue(verified));
    // Bytes moved are summed over all rows, so the rate covers the whole job and not just the
    // current file.
    r.movedBytes = written + verified;
    qulonglong moved = 0;
    for (const Row& each : m_rows)
        moved += each.movedBytes;
    m_rate.record(moved);
    showRate();
}

void UpdateWindow::showRate() {
    if (!m_running)
        return;
    qulonglong moved = 0;
    qulonglong remaining = 0;
    for (const Row& each : m_rows) {
        moved += each.movedBytes;
        // The std::min keeps the unsigned subtraction from wrapping: if a row reports 1000000
        // bytes moved against 983040 total, it adds 0 remaining.
        remaining += each.totalBytes - std::min(each.movedBytes, each.totalBytes);
    }
    // onProgress has already recorded the count when it calls this directly. Only the timer's
    // ticks add a sample, so the rate falls while no block arrives.
    if (sender() == m_rateTimer)
        m_rate.record(moved);
    m_rateLabel->setText(m_rate.describe(remaining));
}

void UpdateWindow::onFinished(int operation, bool ok, const QString& result) {
    Row& r = row(operation);
    r.state = RowState::Ended;
    r.result->setText(result);
    // Clearing the style on success drops any colour a label had before.
    r.result->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000"));
    fitHeight();
}

void UpdateWindow::onDone(int exitCode, const QString& message) {
    m_running = false;
    m_rateTimer->stop();
    m_rateLabel->clear();
    m_exitCode = exitCode;
    // Rows that never got a step were not reached before the failure or stop.
    for (Row& r : m_rows)
        if (r.state == RowState::Waiting) {
            r.result->setText(QStringLiteral("not started"));
            r.result->setStyleSheet(QStringLiteral("color: gray"));
        }
    m_final->setText(message);
    m_stopButton->setEnabled(false);
    m_close->setEnabled(true);
    m_close->setFocus();
    fitHeight();
}

} // namespace vaduvizu::updater
