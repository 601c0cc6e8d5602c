#include "updater/UpdateWindow.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu::updater {

namespace {

// Passes the runner's reports to the window on the window's thread.
class QueuedObserver : public UpdateObserver {
public:
    explicit QueuedObserver(UpdateWindow* window) : m_window(window) {}
    void stepStarted(int operation, const QString& step) override {
        QMetaObject::invokeMethod(
            m_window, [w = m_window, operation, step] { w->onStep(operation, step); },
            Qt::QueuedConnection);
    }
    void progress(int operation, std::size_t done, std::size_t total) override {
        QMetaObject::invokeMethod(
            m_window,
            [w = m_window, operation, done, total] { w->onProgress(operation, done, total); },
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

} // namespace

UpdateWindow::UpdateWindow(const UpdateJobPlan* plan, const QString& jobError) : m_plan(plan) {
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(plan && !plan->title.isEmpty() ? plan->title
                                                  : QStringLiteral("Ethernet Update"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    if (plan) {
        int row = 0;
        for (const QString& header : {QStringLiteral("File"), QStringLiteral("Device"),
                                      QStringLiteral("Progress"), QStringLiteral("Result")})
            grid->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(header)), 0, row++);
        for (const JobOperation& op : plan->operations) {
            auto* file = new QLabel(QFileInfo(op.fileName).fileName());
            file->setTextFormat(Qt::PlainText); // a name from the job file
            file->setToolTip(op.fileName);
            auto* bar = new QProgressBar;
            bar->setObjectName(QStringLiteral("Progress_%1").arg(op.number));
            bar->setFormat(QStringLiteral("%v / %m bytes"));
            auto* result = new QLabel(QStringLiteral("waiting"));
            result->setObjectName(QStringLiteral("Result_%1").arg(op.number));
            result->setTextFormat(Qt::PlainText); // messages of the device and the system
            auto* address = new QLabel(QString::fromStdString(op.deviceAddress.dotted()));
            address->setTextFormat(Qt::PlainText);
            grid->addWidget(file, op.number, 0);
            grid->addWidget(address, op.number, 1);
            grid->addWidget(bar, op.number, 2);
            grid->addWidget(result, op.number, 3);
            m_rows.push_back({bar, result});
        }
    }
    m_final = new QLabel(plan ? QStringLiteral("Updating...")
                              : QStringLiteral("Nothing was sent: ") + jobError);
    m_final->setObjectName(QStringLiteral("L_Result"));
    m_final->setTextFormat(Qt::PlainText);
    m_final->setWordWrap(true);
    layout->addWidget(m_final);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("Btn_Close"));
    m_close->setEnabled(!plan);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    resize(640, sizeHint().height());
}

UpdateWindow::~UpdateWindow() {
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void UpdateWindow::start() {
    if (!m_plan)
        return;
    m_worker = QThread::create([this] {
        QueuedObserver observer(this);
        const UpdateOutcome outcome = runUpdate(*m_plan, observer);
        QMetaObject::invokeMethod(
            this, [this, outcome] { onDone(outcome.exit, outcome.message); }, Qt::QueuedConnection);
    });
    m_running = true;
    m_worker->start();
}

void UpdateWindow::reject() {
    if (!m_running)
        QDialog::reject();
}

void UpdateWindow::onStep(int operation, const QString& step) {
    m_rows.at(static_cast<std::size_t>(operation - 1))
        .result->setText(step + QStringLiteral("..."));
}

void UpdateWindow::onProgress(int operation, qulonglong done, qulonglong total) {
    QProgressBar* bar = m_rows.at(static_cast<std::size_t>(operation - 1)).bar;
    bar->setMaximum(static_cast<int>(total));
    bar->setValue(static_cast<int>(done));
}

void UpdateWindow::onFinished(int operation, bool ok, const QString& result) {
    QLabel* label = m_rows.at(static_cast<std::size_t>(operation - 1)).result;
    label->setText(result);
    label->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000"));
}

void UpdateWindow::onDone(int exitCode, const QString& message) {
    m_running = false;
    m_exitCode = exitCode;
    m_final->setText(message);
    m_close->setEnabled(true);
    m_close->setFocus();
}

} // namespace vaduvizu::updater
