/*
 * Tests the line-edit key filters: a hex box that upper-cases its input and keeps only hex digits
 * and blanks from typed keys, and a chain that moves the focus to the next box on a dot. The hex
 * tests send raw key events carrying each character. The chain fixture lays three boxes out in a
 * shown, active window, so focus changes behave as they do for a user.
 */
#include "widgets/KeyFilters.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// Types every character of text as one key press carrying it (also characters no key of the
// test keyboard has).
void type(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as its text makes the filters judge the text alone,
        // whatever key would produce it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

TEST(KeyFiltersTest, AHexBoxTakesTypedHexDigitsAndBlanksInUpperCase) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // For example, "0aF9gZ-x b" keeps 0, A, F, 9, the blank and B and drops g, Z, - and x, which
    // gives "0AF9 B".
    const Case cases[] = {
        {"0123456789", "0123456789"},
        {"abcdef", "ABCDEF"},
        {"ABCDEF", "ABCDEF"},
        {"0aF9gZ-x b", "0AF9 B"},
        {"g.h:z/_", ""},
        {"  ", "  "},
        {"\xc3\xa9"
         "a",
         "A"}, // a letter beyond ASCII is discarded
    };
    for (const Case& c : cases) {
        QLineEdit box;
        upperCaseInput(&box);
        filterHexKeys(&box);
        type(&box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.text().toStdString(), c.shown) << c.typed;
    }
}

TEST(KeyFiltersTest, PastedTextIsUpperCasedButNotFiltered) {
    QLineEdit box;
    upperCaseInput(&box);
    filterHexKeys(&box);
    box.setMaxLength(8);
    QApplication::clipboard()->setText("xy-12ab cdef");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); // the shortcut passes the filter
    // The paste is upper-cased but keeps the dash and the 'x'/'y' letters; the maximum length of 8
    // cuts "XY-12AB CDEF" to its first 8 characters, ending in the blank.
    EXPECT_EQ(box.text().toStdString(), "XY-12AB ");
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text().toStdString(), "XY-12AB");
}

class ChainTest : public testing::Test {
protected:
    ChainTest() {
        auto* layout = new QHBoxLayout(&window);
        for (QLineEdit*& box : boxes) {
            box = new QLineEdit(&window);
            layout->addWidget(box);
        }
        // The dot is the chaining key for the three boxes in this order; it is never inserted, and
        // in the last box it is only discarded.
        chainOnKey({boxes[0], boxes[1], boxes[2]}, '.');
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        boxes[0]->setFocus();
    }
    QWidget window;
    std::array<QLineEdit*, 3> boxes{};
};

TEST_F(ChainTest, TheDotMovesToTheNextBoxAndNeverEntersABox) {
    QTest::keyClicks(boxes[0], "192.");
    EXPECT_EQ(boxes[0]->text(), "192");
    EXPECT_TRUE(boxes[1]->hasFocus());
    QTest::keyClicks(boxes[1], "16a8.");
    EXPECT_EQ(boxes[1]->text(), "16a8") << "other keys pass unchanged";
    EXPECT_TRUE(boxes[2]->hasFocus());
    QTest::keyClicks(boxes[2], "0.");
    EXPECT_EQ(boxes[2]->text(), "0") << "in the last box the dot is only discarded";
    EXPECT_TRUE(boxes[2]->hasFocus());
}

// A disabled next box cannot take the focus, so the dot is still swallowed but the focus stays in
// the first box.
TEST_F(ChainTest, ANextBoxThatCannotTakeTheFocusKeepsItWhereItIs) {
    boxes[1]->setEnabled(false);
    QTest::keyClicks(boxes[0], "10.");
    EXPECT_EQ(boxes[0]->text(), "10");
    EXPECT_TRUE(boxes[0]->hasFocus());
}

// The next box's text is selected when it gains the focus, so "20" replaces "168" instead of being
// added to it.
TEST_F(ChainTest, TheNextBoxIsSelectedSoTypingReplacesIt) {
    boxes[1]->setText("168");
    QTest::keyClicks(boxes[0], "1.");
    QTest::keyClicks(boxes[1], "20");
    EXPECT_EQ(boxes[1]->text(), "20");
}

} // namespace
} // namespace vaduvizu::test
