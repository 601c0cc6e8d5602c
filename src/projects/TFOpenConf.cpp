/*
 * A dialog that lists the project folders, preselects the active project and keeps the name of the
 * current row in m_nameConf for the caller to read through Name_Conf after OK. FormShow rebuilds
 * the list on every showing. The list's currentRowChanged signal runs ListBox1Click, which keeps
 * the name in step with the selection. OK, Enter (OK is the default button) and a double-click all
 * accept; Cancel rejects.
 */
#include "projects/TFOpenConf.h"

#include "common/AppState.h"
#include "projects/ProjectStore.h"
#include "texts/TextTable.h"
#include "widgets/Accessibility.h"
#include "widgets/AppContext.h"
#include "widgets/NamedChild.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu {

TFOpenConf::TFOpenConf(AppContext& context, QWidget* parent)
    : DialogBase("TFOpenConf", parent), m_context(context) {
    L_SW_Desc = addTitlePanel().description;
    Label1 = namedChild<QLabel>(this, "Label1");
    ListBox1 = namedChild<QListWidget>(this, "ListBox1");
    // One current row at a time is the chosen project.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(ListBox1);
    bodyLayout()->addWidget(Label1);
    bodyLayout()->addWidget(ListBox1, 1); // grows with the dialog
    Btn_OK = addButton("Btn_OK");
    Btn_OK->setDefault(true); // Enter opens the selected configuration
    Btn_Cancel = addButton("Btn_Cancel");

    // Keyboard moves as well as clicks change the current row, so both update the chosen name.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    // Accepts straight away; Name_Conf is whatever row is current at that moment.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A resize rather than a fixed size, so the list, added with stretch 1, grows when the user
    // enlarges the dialog.
    resize(ClientWidth, ClientHeight);
    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    const TextTable& texts = m_context.texts;
    setWindowTitle(texts[200]);
    L_SW_Desc->setText(texts[201]);
    Label1->setText(texts[202]);
    Btn_OK->setText(texts[203]);
    Btn_Cancel->setText(texts[204]);
    ListBox1->setToolTip(texts[205]);
    Btn_OK->setToolTip(texts[206]);
    Btn_Cancel->setToolTip(texts[207]);
    nameInputsByTheirLabels(*this);
}

void TFOpenConf::FormShow() {
    // Reloaded on each showing, so folders created since the last one appear.
    Load_Existing_Configuration();
    ListBox1->setFocus();
}

void TFOpenConf::Load_Existing_Configuration() {
    const AppState& state = m_context.state;
    // SL is kept beside the list so ListBox1Click can look a name up by row.
    SL = listProjects(state.projectsFolder);
    {
        // The blocker silences currentRowChanged while the list is cleared and refilled, so
        // ListBox1Click does not run for the rows passed through on the way.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(SL);
    }
    const int row = preselectedProject(SL, state);
    // Cleared first, so an empty list leaves Name_Conf empty. Otherwise the blocker is gone and
    // the current row is -1 after clear, so setCurrentRow always emits and ListBox1Click sets the
    // name. For example, with ["alpha", "Beta"] and active project "beta", row 1 is chosen and
    // Name_Conf is "Beta".
    m_nameConf.clear();
    if (row >= 0)
        ListBox1->setCurrentRow(row); // sets Name_Conf
}

void TFOpenConf::ListBox1Click() {
    const int row = ListBox1->currentRow();
    // A row of -1 (nothing current) gives an empty name; SL.value also gives an empty string for a
    // row beyond SL.
    m_nameConf = row >= 0 ? SL.value(row) : QString();
}

} // namespace vaduvizu
