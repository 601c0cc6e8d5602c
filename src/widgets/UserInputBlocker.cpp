/*
 * Makes the whole application deaf to the user. Construction installs an application-wide event
 * filter and a wait cursor, and destruction removes both. The filter swallows closes, shortcuts
 * and input events.
 */
#include "widgets/UserInputBlocker.h"

#include <QApplication>
#include <QEvent>

namespace vaduvizu {

UserInputBlocker::UserInputBlocker() {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

UserInputBlocker::~UserInputBlocker() {
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

bool UserInputBlocker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Close:
        event->ignore(); // the window stays open
        return true;
    // ShortcutOverride is eaten too, so no focused widget can claim the key instead.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return event->isInputEvent() || QObject::eventFilter(watched, event);
    }
}

} // namespace vaduvizu
