/*
 * Provides the shared frame of the configurator's dialogs and their deferred construction.
 * createControls either runs the building work at once or stores it in m_formCreate, which
 * ensureCreated or the first setVisible(true) runs once. frameLayout lazily builds the vertical
 * frame, the stretching body and the button row, so title, body and buttons end up stacked the
 * same way in any call order.
 */
#include "widgets/DialogBase.h"

#include "widgets/NamedChild.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vaduvizu {

DialogBase::DialogBase(const QString& objectName, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
}

void DialogBase::createControls(Creation creation, std::function<void()> formCreate) {
    if (creation == Creation::Now)
        formCreate();
    else
        m_formCreate = std::move(formCreate);
}

void DialogBase::ensureCreated() {
    if (!m_formCreate)
        return;
    // Cleared first: the work may show or translate the dialog itself.
    const std::function<void()> formCreate = std::move(m_formCreate);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly,
    // which isCreated relies on.
    m_formCreate = nullptr;
    formCreate();
}

void DialogBase::setVisible(bool visible) {
    if (visible)
        ensureCreated();
    QDialog::setVisible(visible);
}

QVBoxLayout* DialogBase::frameLayout() {
    if (m_frame)
        return m_frame;
    m_frame = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_frame->addLayout(m_body, 1);
    auto* buttonPanel = namedChild<QWidget>(this, QStringLiteral("P_Button"));
    m_buttons = new QHBoxLayout(buttonPanel);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes every button added later to the right.
    m_buttons->addStretch();
    m_frame->addWidget(buttonPanel);
    return m_frame;
}

TitlePanel DialogBase::addTitlePanel() {
    const TitlePanel title = makeTitlePanel(this);
    // Index 0 keeps the title above the body, whichever was created first.
    frameLayout()->insertWidget(0, title.panel);
    return title;
}

QVBoxLayout* DialogBase::bodyLayout() {
    // Called only for its side effect: the layouts exist afterwards.
    frameLayout();
    return m_body;
}

QWidget* DialogBase::buttonPanel() {
    frameLayout();
    return m_buttons->parentWidget();
}

QPushButton* DialogBase::addButton(const QString& objectName) {
    auto* button = namedChild<QPushButton>(buttonPanel(), objectName);
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}

void DialogBase::setFixedClientSize(int width, int height) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(width, height);
}

void DialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window coming back from minimised keeps what the user typed or picked.
    if (!event->spontaneous())
        FormShow();
}

} // namespace vaduvizu
