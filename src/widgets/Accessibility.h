#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vaduvizu {

// Keyboard users and screen readers: mnemonics for captions and names for inputs.

// The captions of one window's buttons, each with a mnemonic: the letter that Alt presses,
// marked with "&" at display time so that the texts of the text table stay as they are written.
// Each caption takes the first letter, among the initials of its words and then its other
// letters, that no caption before it took (letter case ignored), so no two share one; a caption
// left without a free letter gets none. An "&" of the caption itself shows as such.
QStringList withMnemonics(const QStringList& captions);

// A caption as it shows, without its mnemonic mark ("&&" is one "&").
QString withoutMnemonic(const QString& caption);

// Names every labelled input of window for screen readers: the buddy of each label gets the
// label's text, each check box and radio button its own caption. Inputs without a label are
// named by their window. Windows call it at the end of Set_Lang, so the names follow the
// language.
void nameInputsByTheirLabels(QWidget& window);

} // namespace vaduvizu
