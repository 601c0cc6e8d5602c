/*
 * Paints a check box label as word-wrapped text and sizes the box to match. The size hints add the
 * indicator width to text measured with the same flags that paintEvent draws with.
 * Height-for-width then lets a layout make the box taller rather than wider.
 */
#include "widgets/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <climits>

namespace vaduvizu {

namespace {

// Shared by heightForWidth and paintEvent, so the measured text and the drawn text wrap alike.
constexpr int TextFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(QWidget* parent) : QCheckBox(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::indicatorWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // As narrow as the longest word.
    int longestWord = 0;
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, fontMetrics().horizontalAdvance(word));
    return {indicatorWidth() + longestWord, QCheckBox::minimumSizeHint().height()};
}

bool WrappingCheckBox::hasHeightForWidth() const {
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const {
    // Kept at least 1 so a row narrower than the indicator still measures; the INT_MAX height
    // leaves the wrapping unbounded downward.
    const int textWidth = std::max(1, width - indicatorWidth());
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, INT_MAX), TextFlags, text()).height();
    // The margins the style adds around one line are kept around the wrapped lines.
    const int oneLine = QCheckBox::sizeHint().height();
    // Example: one line is 20 px with a 16 px font line, so the margin is 4 px; three wrapped
    // lines of 48 px give 48 + 20 - 16 = 52.
    return std::max(oneLine, textHeight + oneLine - fontMetrics().height());
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // With the text cleared the style cannot draw it on one line; it is drawn wrapped afterwards
    // inside the contents rectangle.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option); // indicator and focus frame
    const QRect textArea = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.drawItemText(textArea, TextFlags, palette(), isEnabled(), label, QPalette::WindowText);
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace vaduvizu
