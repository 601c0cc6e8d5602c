/*
 * Tests a scroll group of collapsible panels: the fixture builds a 300 by 200 group holding two
 * panels with body heights 150 and 90, shows it and lets it lay them out. Each test then checks
 * panel geometry in the order added, folding through the header button named "header", or line
 * scrolling. The two bodies plus two headers are taller than 200, so the group always needs a
 * vertical scroll bar.
 */
#include "widgets/CollapsiblePanel.h"

#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

class CollapsiblePanelTest : public testing::Test {
protected:
    CollapsiblePanelTest() {
        group.resize(300, 200);
        first->setCaption("First");
        second->setCaption("Second");
        first->setBodyHeight(150);
        second->setBodyHeight(90);
        group.addPanel(first);
        group.addPanel(second);
        group.show();
        // Processes pending events so the shown group has its final geometry before any test reads
        // it.
        QApplication::processEvents();
    }
    // Clicks the panel's tool button named "header" and processes events so that the fold and the
    // relayout of the next panel have happened before the checks.
    static void clickHeader(CollapsiblePanel* panel) {
        QTest::mouseClick(panel->findChild<QToolButton*>("header"), Qt::LeftButton);
        QApplication::processEvents();
    }

    CollapsiblePanelGroup group;
    CollapsiblePanel* first = new CollapsiblePanel;
    CollapsiblePanel* second = new CollapsiblePanel;
};

TEST_F(CollapsiblePanelTest, PanelsStackInTheOrderAddedWithTheirHeaderAboveTheBody) {
    const int header = group.headerHeight();
    EXPECT_GT(header, 0);
    EXPECT_EQ(first->headerHeight(), header);
    EXPECT_EQ(first->height(), header + 150);
    EXPECT_EQ(first->body()->y(), header);
    EXPECT_EQ(second->y(), first->y() + first->height());
    EXPECT_EQ(second->height(), header + 90);
    EXPECT_EQ(first->caption(), "First");
    EXPECT_EQ(first->findChild<QToolButton*>("header")->text(), "First");
}

TEST_F(CollapsiblePanelTest, TheHeaderFoldsTheBodyAwayAndBringsItBack) {
    const int header = group.headerHeight();
    clickHeader(first);
    EXPECT_FALSE(first->isExpanded());
    EXPECT_FALSE(first->body()->isVisible());
    EXPECT_EQ(first->height(), header);
    EXPECT_EQ(second->y(), first->y() + header) << "the next panel moves up";

    first->setBodyHeight(120); // the body may change size while folded away
    EXPECT_EQ(first->height(), header);

    clickHeader(first);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_TRUE(first->body()->isVisible());
    EXPECT_EQ(first->height(), header + 120);
}

TEST_F(CollapsiblePanelTest, TheGroupScrollsByLinesWhenThePanelsDoNotFit) {
    QScrollBar* bar = group.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setSingleStep(10);
    // With a single step of 10, -3 lines scrolls down to 30 and +1 back up to 20; +100 would reach
    // -980, which the bar clamps to its minimum of 0.
    group.scrollLines(-3);
    EXPECT_EQ(bar->value(), 30);
    group.scrollLines(1);
    EXPECT_EQ(bar->value(), 20);
    group.scrollLines(100);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace vaduvizu::test
