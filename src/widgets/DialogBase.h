#pragma once

#include "widgets/TitlePanel.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

namespace vaduvizu {

// What the dialogs of the configurator share: their object name, the title panel at the top
// (L_SW_Code, L_SW_Desc), a body the dialog fills, the button row at the bottom, and the two
// hooks every dialog has: Set_Lang takes the texts from the text table again (also after a
// language switch), FormShow prepares each new showing.
//
// The title panel, the body and the button row are created on first use, stacked top to bottom
// whatever the order of the calls; a dialog that places its controls by hand uses none of them.
class DialogBase : public QDialog {
    Q_OBJECT
public:
    DialogBase(const QString& objectName, QWidget* parent);

    virtual void Set_Lang() = 0;

protected:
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

    QVBoxLayout* m_frame = nullptr;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

} // namespace vaduvizu
