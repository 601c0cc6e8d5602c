#pragma once

#include "widgets/TitlePanel.h"

#include <QDialog>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

namespace vaduvizu {

// When a dialog builds its controls: in its constructor, or the first time they are needed (a
// dialog the application creates at start-up but shows only later).
enum class Creation { Now, WhenNeeded };

// What the dialogs of the configurator share: their object name, the title panel at the top
// (L_SW_Code, L_SW_Desc), a body the dialog fills, the button row at the bottom, and the two
// hooks every dialog has: Set_Lang takes the texts from the text table again (also after a
// language switch), FormShow prepares each new showing.
//
// The title panel, the body and the button row are created on first use, stacked top to bottom
// whatever the order of the calls; a dialog that places its controls by hand uses none of them.
//
// A dialog created with Creation::WhenNeeded exists, under its name, from its constructor on,
// but builds its controls only when it is first shown or ensureCreated is called; until then
// it has no controls, and Set_Lang must not run.
class DialogBase : public QDialog {
    Q_OBJECT
public:
    DialogBase(const QString& objectName, QWidget* parent);

    virtual void Set_Lang() = 0;

    // Builds the controls now if they are still to be built.
    void ensureCreated();
    bool isCreated() const { return !m_formCreate; }

    // Builds the controls, if still to be built, before the dialog first shows.
    void setVisible(bool visible) override;

protected:
    // Called by the constructor with the work that builds the dialog's controls (its FormCreate):
    // runs it at once, or keeps it for the first showing or ensureCreated.
    void createControls(Creation creation, std::function<void()> formCreate);

    // Runs at every showing of the dialog, not when it comes back from minimised.
    virtual void FormShow() {}

    // The title panel at the top; its description label is for Set_Lang to fill.
    TitlePanel addTitlePanel();
    // The area between title and buttons, for the dialog's own controls; it takes the height
    // the other two leave.
    QVBoxLayout* bodyLayout();
    // A button at the right of the button row (named P_Button), after those added before. No
    // button is the dialog's default, nor becomes it by taking the focus: a dialog that wants
    // Enter to press one calls setDefault(true) on it.
    QPushButton* addButton(const QString& objectName);
    // The panel of the button row, e.g. to give it a fixed height.
    QWidget* buttonPanel();

    // A dialog the user cannot resize, with only the close box in its title bar.
    void setFixedClientSize(int width, int height);

    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* frameLayout();

    std::function<void()> m_formCreate; // set until the controls are built
    QVBoxLayout* m_frame = nullptr;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

} // namespace vaduvizu
