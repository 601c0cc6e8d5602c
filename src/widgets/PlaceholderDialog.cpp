/*
 * A titled dialog with only a Close button, which rejects it. The caption function is called again
 * by each Set_Lang, the first time from the constructor, so the title is read afresh each time.
 */
#include "widgets/PlaceholderDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaduvizu {

PlaceholderDialog::PlaceholderDialog(const QString& objectName, std::function<QString()> caption,
                                     QWidget* parent)
    : QDialog(parent), m_caption(std::move(caption)) {
    setObjectName(objectName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buttons);
    Set_Lang();
}

void PlaceholderDialog::Set_Lang() {
    setWindowTitle(m_caption());
}

} // namespace vaduvizu
