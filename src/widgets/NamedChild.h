#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <type_traits>
#include <utility>

namespace vaduvizu {

// Creates a child control of parent under its object name, the name by which the window's code
// and the tests find it. The arguments go to the control's constructor before the parent, as in
// namedChild<QLabel>(this, "L_Begin", text). A label shows its text as plain text: the texts
// come from files and users (project names, language files) and never format themselves; a
// label that shows a link of its own sets Qt::RichText and escapes what it shows.
template <class Widget, class... Args>
Widget* namedChild(QWidget* parent, const QString& objectName, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(objectName);
    if constexpr (std::is_base_of_v<QLabel, Widget>)
        widget->setTextFormat(Qt::PlainText);
    return widget;
}

} // namespace vaduvizu
