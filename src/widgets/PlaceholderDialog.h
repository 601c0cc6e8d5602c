#pragma once

#include <QDialog>
#include <functional>

namespace vaduvizu {

// Stands in for a dialog whose controls are not built yet: created at start-up and shown by the
// main window like the real one, with its object name, its caption and a Close button.
class PlaceholderDialog : public QDialog {
    Q_OBJECT
public:
    PlaceholderDialog(const QString& objectName, std::function<QString()> caption, QWidget* parent);
    void Set_Lang();

private:
    std::function<QString()> m_caption;
};

} // namespace vaduvizu
