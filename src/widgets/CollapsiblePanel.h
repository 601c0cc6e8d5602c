#pragma once

#include <QScrollArea>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace vaduvizu {

// One panel of a CollapsiblePanelGroup: a header line with the caption and an expand/collapse
// marker, the body below it. A click on the header folds the body away or shows it again.
// The owner places the body's children itself and tells the panel how high the body is; the
// panel is then exactly the header plus that height (only the header while collapsed).
class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    explicit CollapsiblePanel(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const;

    QWidget* body() const { return m_body; }
    int headerHeight() const;

    void setBodyHeight(int height);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

private:
    void applyHeight();

    QToolButton* m_header;
    QWidget* m_body;
    int m_bodyHeight = 0;
    bool m_expanded = true;
};

// A vertically scrolling stack of collapsible panels, top to bottom in the order added; the
// room below the last panel stays empty.
class CollapsiblePanelGroup : public QScrollArea {
    Q_OBJECT
public:
    explicit CollapsiblePanelGroup(QWidget* parent = nullptr);

    // Puts panel directly below the panels added before it.
    void addPanel(CollapsiblePanel* panel);

    // The height of every panel's header line.
    int headerHeight() const;

    // Scrolls by lines lines of the scroll bar, up for a positive count, down for a negative one.
    void scrollLines(int lines);

private:
    QVBoxLayout* m_stack;
};

} // namespace vaduvizu
