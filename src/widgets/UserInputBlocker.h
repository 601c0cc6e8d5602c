#pragma once

#include <QObject>

namespace vaduvizu {

// While it exists, the application takes no user input: mouse, keyboard, wheel, touch and
// shortcut events and the closing of windows are dropped (not deferred), and the cursor shows
// that the application is busy. Everything else, repainting and timers included, goes on, so
// the desktop does not take the waiting application for a hung one.
class UserInputBlocker : public QObject {
public:
    UserInputBlocker();
    ~UserInputBlocker() override;
    UserInputBlocker(const UserInputBlocker&) = delete;
    UserInputBlocker& operator=(const UserInputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vaduvizu
