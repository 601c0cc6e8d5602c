/*
 * Shows modal Qt message boxes through one helper, ask. It builds a QMessageBox, forces plain-text
 * display, sets the default button and returns the button that closed the box.
 */
#include "platform/MessageBoxes.h"

#include <QMessageBox>

namespace vaduvizu {

namespace {

// The texts come from files, users and the system (file names, project names, language
// files): shown as plain text, never as markup.
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // exec() returns the pressed standard button's value, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtMessageBoxes::error(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

void QtMessageBoxes::warning(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

bool QtMessageBoxes::confirm(QWidget* parent, const QString& text, Answer defaultAnswer) {
    // Only Yes gives true; the default button is No only when defaultAnswer is No.
    return ask(parent, QMessageBox::Question, QStringLiteral("Confirm"), text,
               QMessageBox::Yes | QMessageBox::No,
               defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes) ==
           QMessageBox::Yes;
}

} // namespace vaduvizu
