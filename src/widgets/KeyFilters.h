#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QMenu;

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

// Text pasted into box (the paste shortcut, the context menu, a drop, the middle button) passes
// through clean first: what it returns is inserted as if typed; nullopt, or a text the box
// cannot take whole within its maximum length, refuses the paste, leaves the box unchanged and
// calls refused.
using PasteCleaner = std::function<std::optional<QString>(const QString&)>;
void filterPastes(QLineEdit* box, PasteCleaner clean, std::function<void()> refused);

// The context menu of a box that filterPastes watches: the box's standard menu, its paste
// going through the cleaner, followed by the actions added to the box (addAction). The caller
// owns the menu.
QMenu* pasteFilteredMenu(QLineEdit* box);

} // namespace vaduvizu
