#pragma once

#include <QCheckBox>

namespace vaduvizu {

// A check box whose text wraps at word boundaries when its row is narrower than the text, so
// that a long translation makes the box taller instead of its dialog wider. A click anywhere on
// it toggles it.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Width of the indicator and the gap before the text.
    int indicatorWidth() const;
};

} // namespace vaduvizu
