#pragma once

#include <QChar>
#include <vector>

class QLineEdit;

namespace vaduvizu {

// True for a character the hexadecimal boxes let through when typed: 0-9, A-F, a-f, and every
// character whose code is 32 or below (Backspace, the clipboard shortcuts, the blank).
bool isHexKey(QChar character);

// Every letter typed, pasted or set into box becomes upper case.
void upperCaseInput(QLineEdit* box);

// Typed characters other than those isHexKey lets through are discarded. Pasted text is not
// filtered.
void filterHexKeys(QLineEdit* box);

// Typing key in a box of chain moves the focus to the next box of the chain, provided that box
// can take the focus; the key itself never enters a box (in the last box it is only discarded).
// Every other key passes unchanged.
void chainOnKey(const std::vector<QLineEdit*>& chain, QChar key);

} // namespace vaduvizu
