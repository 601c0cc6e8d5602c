/*
 * A dialog that asks for a project name, hands the typed text to createProject and closes with
 * accept only once the folder exists and is the active project. The constructor builds the title
 * panel, the labelled name box and two buttons. Set_Lang fills every visible text from text
 * indexes 100 to 110. FormShow empties the box on every showing. OK and Enter in the box both run
 * Btn_OKClick, which shows createProject's message text and keeps the dialog open on any refusal.
 */
#include "projects/TFNew_Project.h"

#include "platform/MessageBoxes.h"
#include "projects/ProjectStore.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/NamedChild.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu {

TFNew_Project::TFNew_Project(AppContext& context, QWidget* parent)
    : DialogBase(QStringLiteral("TFNew_Project"), parent), m_context(context) {
    L_SW_Desc = addTitlePanel().description;
    Label1 = namedChild<QLabel>(this, "Label1");
    E_New_Proj = namedChild<QLineEdit>(this, "E_New_Proj");
    // The label's mnemonic moves the focus to the name box.
    Label1->setBuddy(E_New_Proj);
    QVBoxLayout* body = bodyLayout();
    body->addWidget(Label1);
    body->addWidget(E_New_Proj);
    body->addStretch();
    // Enter in the name box is handled by the box itself: no button is the dialog's default.
    Btn_OK = addButton("Btn_OK");
    Btn_Cancel = addButton("Btn_Cancel");

    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the box runs the same creation and check as a click on OK.
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::E_New_ProjKeyPress);

    setFixedClientSize(ClientWidth, ClientHeight);
    // Called last because Set_Lang dereferences every widget pointer set above.
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    const TextTable& texts = m_context.texts;
    setWindowTitle(texts[100]);
    L_SW_Desc->setText(texts[101]);
    Label1->setText(texts[102]);
    Btn_OK->setText(texts[103]);
    Btn_Cancel->setText(texts[104]);
    E_New_Proj->setToolTip(texts[108]);
    Btn_OK->setToolTip(texts[109]);
    Btn_Cancel->setToolTip(texts[110]);
    // Runs after the label texts are set, so the inputs take the texts of the current language.
    nameInputsByTheirLabels(*this);
}

void TFNew_Project::FormShow() {
    // Cleared on each showing, so a name typed during an earlier use of the dialog is gone.
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick() {
    // The name is taken exactly as typed.
    const int message = createProject(m_context.state, E_New_Proj->text());
    // Any value other than 0 is the index of the text to show (105, 106 or 107). The dialog stays
    // open so the name can be corrected.
    if (message != 0) {
        m_context.boxes.error(this, m_context.texts[message]);
        return;
    }
    // Reached only on success, so a caller that sees Accepted can rely on the new project being
    // active.
    accept();
}

void TFNew_Project::E_New_ProjKeyPress() {
    Btn_OKClick();
}

} // namespace vaduvizu
