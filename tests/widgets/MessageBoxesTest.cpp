/*
 * Checks QtMessageBoxes against real modal QMessageBox windows. A 10 ms QTimer polls for the
 * active modal widget while the blocking call runs, then reads or answers the box so the call
 * returns. A QApplication must exist for activeModalWidget to find anything.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vaduvizu;

// The real boxes show a file name, a project name or a language text as it is, never as markup.
TEST(QtMessageBoxesTest, ShowTheirTextAsPlainText) {
    // The quotes, tags and slashes could be taken as markup under Qt::AutoText, so getting this
    // exact text back shows it was displayed as plain text.
    const QString text = QStringLiteral("Cannot write \"<b>Bold<br>Two/ParGen.xml\"");
    QtMessageBoxes boxes;
    const std::function<void()> kinds[] = {
        [&] { boxes.error(nullptr, text); },
        [&] { boxes.warning(nullptr, text); },
        [&] { EXPECT_FALSE(boxes.confirm(nullptr, text)); },
    };
    for (const auto& show : kinds) {
        // Starting at AutoText means a box that never appears fails the format check instead of
        // passing it.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            shown = box->text();
            // done(No) ends the box's own event loop so show() returns; for confirm, No is the
            // answer EXPECT_FALSE checks.
            box->done(QMessageBox::No);
        });
        // The timer starts before show() because show() blocks in the box's event loop, and that
        // loop is what fires the timeouts.
        poll.start(10);
        show();
        poll.stop();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, text);
    }
}

// Enter presses a question's default button: No where the caller asks for it, Yes otherwise.
TEST(QtMessageBoxesTest, EnterGivesTheDefaultAnswer) {
    QtMessageBoxes boxes;
    // Each pair holds the default answer passed to confirm and the result that Enter should give.
    const std::pair<MessageBoxes::Answer, bool> cases[] = {{MessageBoxes::Answer::No, false},
                                                           {MessageBoxes::Answer::Yes, true}};
    for (const auto& [defaultAnswer, expected] : cases) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(10);
        EXPECT_EQ(boxes.confirm(nullptr, QStringLiteral("Save anyway?"), defaultAnswer), expected);
        poll.stop();
    }
}
