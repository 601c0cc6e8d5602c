/*
 * Builds the About box with fixed positions, fixed English captions and the product's identity
 * values. The constructor passes FormCreate to createControls. FormCreate makes and places every
 * child and wires the picture and the address label to Label4Click and the button to accept. It
 * ends with Set_Lang, which needs all those labels to exist. FormShow fills the value labels at
 * each showing and loads the picture only once.
 */
#include "about/TFAbout.h"

#include "about/VersionCheck.h"
#include "common/ProductIdentity.h"
#include "platform/UrlOpener.h"
#include "widgets/AppContext.h"
#include "widgets/ClickableLabel.h"
#include "widgets/NamedChild.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vaduvizu {

namespace {

// Returns the label it moved so that creating and placing fit one expression; the size is left to
// the adjustSize calls in Set_Lang and FormShow.
QLabel* placed(QLabel* label, int left, int top) {
    label->move(left, top);
    return label;
}

} // namespace

TFAbout::TFAbout(AppContext& context, QWidget* parent, Creation creation)
    : DialogBase("TFAbout", parent), m_context(context) {
    createControls(creation, [this] { FormCreate(); });
}

void TFAbout::FormCreate() {
    setFixedClientSize(425, 148);

    I_Logo = namedChild<ClickableLabel>(this, "I_Logo");
    I_Logo->setGeometry(8, 8, 81, 81);
    I_Logo->setScaledContents(true);
    connect(I_Logo, &ClickableLabel::clicked, this, [this] { Label4Click(); });

    L_Software = placed(namedChild<QLabel>(this, "L_Software"), 104, 8);
    QFont titleFont = L_Software->font();
    titleFont.setBold(true);
    // The title is two points larger than the dialog's normal font.
    titleFont.setPointSize(titleFont.pointSize() + 2);
    L_Software->setFont(titleFont);
    L_SW_Desc = placed(namedChild<QLabel>(this, "L_SW_Desc"), 104, 32);

    L_Caption_SW_Code = placed(namedChild<QLabel>(this, "L_Caption_SW_Code"), 104, 56);
    L_Caption_Version = placed(namedChild<QLabel>(this, "L_Caption_Version"), 104, 74);
    L_Caption_Doc_Code = placed(namedChild<QLabel>(this, "L_Caption_Doc_Code"), 104, 92);
    // The values stand 110 pixels right of their captions, on the same rows, which are 18 pixels
    // apart.
    L_SW_Code = placed(namedChild<QLabel>(this, "L_SW_Code"), 214, 56);
    L_Version = placed(namedChild<QLabel>(this, "L_Version"), 214, 74);
    L_Doc_Code = placed(namedChild<QLabel>(this, "L_Doc_Code"), 214, 92);

    Label4 = namedChild<ClickableLabel>(this, "Label4");
    connect(Label4, &ClickableLabel::clicked, this, [this] { Label4Click(); });

    Btn_OK = namedChild<QPushButton>(this, "Btn_OK");
    Btn_OK->setGeometry(8, 114, 81, 26);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);

    // Must run last: it dereferences every label created above and places the address from the
    // dialog's final size.
    Set_Lang();
}

void TFAbout::Set_Lang() {
    setWindowTitle(QStringLiteral("About..."));
    L_Software->setText(QStringLiteral("Software Vaduvizu "));
    L_Caption_SW_Code->setText(QStringLiteral("Software Code : "));
    L_Caption_Version->setText(QStringLiteral("Version :"));
    L_Caption_Doc_Code->setText(QStringLiteral("Document Code :"));
    Btn_OK->setText(QStringLiteral("OK"));
    Label4->setText(makerHost());
    for (QLabel* label : {L_Software, L_Caption_SW_Code, L_Caption_Version, L_Caption_Doc_Code})
        label->adjustSize();
    // adjustSize has to come before the move, which uses the label's own size; a label 120 by 16
    // in a 425 by 148 box lands at 297, 124.
    Label4->adjustSize();
    // The address sits at the bottom right.
    Label4->move(width() - 8 - Label4->width(), height() - 8 - Label4->height());
}

void TFAbout::FormShow() {
    // Loaded at the first showing: the style's picture pulls in the image plugins, which
    // would otherwise slow down the start of the application.
    if (I_Logo->pixmap().isNull())
        I_Logo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(81, 81));
    // Reread from the product constants at every showing; each label is resized after its text is
    // set so that nothing is clipped.
    L_SW_Desc->setText(QString::fromLatin1(product::Description));
    L_SW_Code->setText(QString::fromLatin1(product::SoftwareCode));
    L_Version->setText(QString::fromLatin1(product::SoftwareVersion));
    L_Doc_Code->setText(QString::fromLatin1(product::ManualCode));
    for (QLabel* label : {L_SW_Desc, L_SW_Code, L_Version, L_Doc_Code})
        label->adjustSize();
}

void TFAbout::Label4Click() {
    // The address shown in Label4 and the page opened share one host, makerHost.
    m_context.urls.open(homePageUrl());
}

} // namespace vaduvizu
