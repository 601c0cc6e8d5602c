/*
 * Tests how DialogBase builds a dialog's controls: CountingDialog hands createControls a build
 * function that looks up its label, fixes the client size and sets the texts. With Creation::Now
 * the build runs in the constructor; with Creation::WhenNeeded it waits for the first show, exec
 * or ensureCreated. Either way it runs once, and the builds counter and the label noted by
 * FormShow let each test check that count and that the build comes before the show handler.
 */
#include "widgets/DialogBase.h"

#include "widgets/NamedChild.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace vaduvizu::test {
namespace {

// A dialog with one label, counting how often its controls are built and noting what its
// show handler found.
class CountingDialog : public DialogBase {
public:
    CountingDialog(Creation creation, QWidget* parent = nullptr)
        : DialogBase(QStringLiteral("CountingDialog"), parent) {
        // Set_Lang comes after L_Text is found because it dereferences the label; the builds count
        // shows how many times DialogBase ran this function.
        createControls(creation, [this] {
            ++builds;
            L_Text = namedChild<QLabel>(this, "L_Text");
            setFixedClientSize(200, 100);
            Set_Lang();
        });
    }
    void Set_Lang() override { L_Text->setText(QStringLiteral("Text")); }

    int builds = 0;
    bool labelAtShow = false;
    QLabel* L_Text = nullptr;

protected:
    // Records whether the build had already found the label when the show handler ran.
    void FormShow() override { labelAtShow = L_Text != nullptr; }
};

TEST(DialogBase, ADialogCreatedNowHasItsControlsAtOnce) {
    CountingDialog dialog(Creation::Now);
    EXPECT_TRUE(dialog.isCreated());
    EXPECT_EQ(dialog.builds, 1);
    EXPECT_NE(dialog.findChild<QLabel*>("L_Text"), nullptr);
    dialog.ensureCreated();
    EXPECT_EQ(dialog.builds, 1);
}

TEST(DialogBase, ADialogCreatedWhenNeededIsBuiltOnceBeforeItFirstShows) {
    CountingDialog dialog(Creation::WhenNeeded);
    EXPECT_EQ(dialog.objectName(), "CountingDialog");
    EXPECT_FALSE(dialog.isCreated());
    EXPECT_EQ(dialog.builds, 0);
    EXPECT_EQ(dialog.findChild<QLabel*>("L_Text"), nullptr);

    dialog.show();
    EXPECT_EQ(dialog.builds, 1);
    EXPECT_TRUE(dialog.labelAtShow) << "built before its show handler runs";
    EXPECT_EQ(dialog.size(), QSize(200, 100)) << "shown at the size its controls give it";
    EXPECT_EQ(dialog.findChild<QLabel*>("L_Text")->text(), "Text");

    dialog.hide();
    dialog.show();
    dialog.ensureCreated();
    EXPECT_EQ(dialog.builds, 1);
}

TEST(DialogBase, ADialogCreatedWhenNeededRunsModallyOnItsFirstExec) {
    QWidget owner;
    // Created on the heap with owner as its parent, so it runs as an owned dialog inside exec().
    auto* dialog = new CountingDialog(Creation::WhenNeeded, &owner);
    bool modal = false;
    // A zero-delay timer fires only once exec() has started its event loop; it notes whether the
    // dialog is the active modal widget, then rejects it so that exec() returns.
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget() == dialog;
        dialog->reject();
    });
    dialog->exec();
    EXPECT_TRUE(modal);
    EXPECT_EQ(dialog->builds, 1);
    EXPECT_TRUE(dialog->labelAtShow);
}

TEST(DialogBase, EnsureCreatedBuildsADialogCreatedWhenNeeded) {
    CountingDialog dialog(Creation::WhenNeeded);
    dialog.ensureCreated();
    EXPECT_TRUE(dialog.isCreated());
    EXPECT_EQ(dialog.builds, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("L_Text")->text(), "Text");
}

} // namespace
} // namespace vaduvizu::test
