#pragma once

#include "parameters/ParGenForm.h"

#include <QString>
#include <optional>
#include <vector>

namespace vaduvizu {

// The hexadecimal boxes of the communication parameters dialog that hold an identifier or a key.
enum class HexField {
    JoinEui,
    DeviceAddress,
    NetworkSessionKey,
    ApplicationSessionKey,
    ApplicationKey
};

// Full length of the field in hexadecimal digits (16, 8 or 32).
int hexFieldDigits(HexField field);

// The text of the table that labels the field in the dialog (415, 413, 417, 419, 421).
int hexFieldLabelText(HexField field);

// What a paste into a hexadecimal box puts there: the text with a leading "0x" (either case),
// blanks, ":" and "-" dropped, in upper case; nullopt when what is left holds a character that
// is not a hexadecimal digit. "0x2b7e 15:16" gives "2B7E1516".
std::optional<QString> cleanPastedHex(const QString& text);

// A field OK asks about before saving: one shorter than its full length, which the image pads
// with zeros on the left, or one holding a character that is no hexadecimal digit (a blank the
// key filter let through), whose pair the image takes as 00.
struct HexFieldDoubt {
    enum class Kind { Short, NotHexadecimal };
    HexField field;
    Kind kind;
    bool operator==(const HexFieldDoubt&) const = default;
};

// The doubtful fields of the chosen activation method (the JoinEUI always; with ABP the device
// address and both session keys, otherwise the application key), in the dialog's order. An
// empty field is not listed.
std::vector<HexFieldDoubt> doubtfulHexFields(const ParGenForm& form);

} // namespace vaduvizu
