/*
 * Builds the title band for a dialog: a panel parented to the dialog, holding a label with the
 * fixed software code and an empty description label, both bold and grey and stacked with no
 * spacing. The caller gets all three pointers back and fills in the description itself.
 */
#include "widgets/TitlePanel.h"

#include "common/ProductIdentity.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaduvizu {

TitlePanel makeTitlePanel(QWidget* dialog) {
    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("P_Title"));
    auto* code = new QLabel(QString::fromUtf8(product::SoftwareCode), panel);
    code->setObjectName(QStringLiteral("L_SW_Code"));
    auto* description = new QLabel(panel);
    description->setObjectName(QStringLiteral("L_SW_Desc"));

    // The code label alone is enlarged to 16 points; both fonts start from each label's inherited
    // font.
    QFont codeFont = code->font();
    codeFont.setPointSize(16);
    codeFont.setBold(true);
    code->setFont(codeFont);
    QFont descriptionFont = description->font();
    descriptionFont.setBold(true);
    description->setFont(descriptionFont);
    for (QLabel* label : {code, description}) {
        label->setTextFormat(Qt::PlainText); // the description comes from the language file
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::gray);
        label->setPalette(palette);
    }

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);
    layout->addWidget(code);
    layout->addWidget(description);
    return {panel, code, description};
}

} // namespace vaduvizu
