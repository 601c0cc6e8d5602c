/*
 * Builds folding panels and a scrolling stack that holds them. A panel keeps its body height and
 * expanded flag. After each change, applyHeight fixes the body and the whole panel to header plus
 * body, or to the header alone while collapsed. A click on the header button drives setExpanded,
 * and the group keeps its panels packed at the top with a trailing stretch.
 */
#include "widgets/CollapsiblePanel.h"

#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaduvizu {

namespace {

// Room above and below the caption in the header line.
constexpr int HeaderPadding = 6;

// Font height plus padding above and below: a 16-pixel font gives a 28-pixel line.
int headerLineHeight(const QWidget& reference) {
    return reference.fontMetrics().height() + 2 * HeaderPadding;
}

} // namespace

CollapsiblePanel::CollapsiblePanel(QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_body(new QWidget(this)) {
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setCheckable(true);
    // Checked to match m_expanded, which starts true, so the first click collapses the panel.
    m_header->setChecked(true);
    m_header->setAutoRaise(true);
    // The header stays out of the keyboard order: Tab goes from input to input.
    m_header->setFocusPolicy(Qt::NoFocus);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFixedHeight(headerLineHeight(*this));
    QFont font = m_header->font();
    font.setBold(true);
    m_header->setFont(font);
    connect(m_header, &QToolButton::clicked, this, [this](bool checked) { setExpanded(checked); });

    m_body->setObjectName(QStringLiteral("body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
    // The body height is still 0 here, so a new panel is exactly its header line high.
    applyHeight();
}

void CollapsiblePanel::setCaption(const QString& caption) {
    m_header->setText(caption);
}

QString CollapsiblePanel::caption() const {
    return m_header->text();
}

int CollapsiblePanel::headerHeight() const {
    return m_header->minimumHeight();
}

void CollapsiblePanel::setBodyHeight(int height) {
    // Negative heights are clamped to 0. With a 28-pixel header and a body of 100, the panel is
    // 128 high expanded and 28 collapsed.
    m_bodyHeight = std::max(0, height);
    applyHeight();
}

void CollapsiblePanel::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
    applyHeight();
}

void CollapsiblePanel::applyHeight() {
    // The body keeps its fixed height even while hidden, so expanding it again restores the same
    // height.
    m_body->setFixedHeight(m_bodyHeight);
    setFixedHeight(headerHeight() + (m_expanded ? m_bodyHeight : 0));
}

CollapsiblePanelGroup::CollapsiblePanelGroup(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("stack"));
    m_stack = new QVBoxLayout(stack);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->addStretch(1);
    setWidget(stack);
}

void CollapsiblePanelGroup::addPanel(CollapsiblePanel* panel) {
    // Inserted before the trailing stretch, which always stays the last item.
    m_stack->insertWidget(m_stack->count() - 1, panel);
}

int CollapsiblePanelGroup::headerHeight() const {
    return headerLineHeight(*this);
}

void CollapsiblePanelGroup::scrollLines(int lines) {
    const auto action =
        lines > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    // A count of 0 moves nothing; each step is one single-step action of the scroll bar.
    for (int i = 0; i < std::abs(lines); ++i)
        verticalScrollBar()->triggerAction(action);
}

} // namespace vaduvizu
