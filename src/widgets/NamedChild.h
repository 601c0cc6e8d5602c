#pragma once

#include <QString>
#include <QWidget>
#include <utility>

namespace vaduvizu {

// Creates a child control of parent under its object name, the name by which the window's code
// and the tests find it. The arguments go to the control's constructor before the parent, as in
// namedChild<QLabel>(this, "L_Begin", text).
template <class Widget, class... Args>
Widget* namedChild(QWidget* parent, const QString& objectName, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(objectName);
    return widget;
}

} // namespace vaduvizu
