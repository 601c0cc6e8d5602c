/*
 * Turns setting texts of the project files into the byte values written into the images. Named
 * settings are looked up in small tables after trimming and upper-casing, identifiers are
 * zero-padded, and hexadecimal texts are unpacked two digits per byte into fixed-length fields.
 */
#include "image/ImageConversions.h"

#include "common/TextReading.h"

#include <array>

namespace vaduvizu::image {

namespace {

struct NamedCode {
    const char* name;
    std::uint8_t code;
};

// The text is trimmed and upper-cased before comparing, so " private " matches PRIVATE. No match
// gives 0, the same code as each table's first entry.
std::uint8_t codeOf(std::span<const NamedCode> table, const QString& text) {
    const QString key = upperAscii(trimmedText(text));
    for (const NamedCode& entry : table)
        if (key == QLatin1String(entry.name))
            return entry.code;
    return 0;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::uint8_t Get_Network_Type(const QString& text) {
    static constexpr std::array<NamedCode, 2> Types{{{"PRIVATE", 0}, {"PUBLIC", 1}}};
    return codeOf(Types, text);
}

std::uint8_t Get_Activation_Method(const QString& text) {
    static constexpr std::array<NamedCode, 2> Methods{{
        {"ACTIVATION BY PERSONALIZATION [ABP]", 0},
        {"OVER-THE-AIR ACTIVATION [OTAA]", 1},
    }};
    return codeOf(Methods, text);
}

std::uint8_t Get_Transmission_Type(const QString& text) {
    // Compared exactly: letter case and blanks count.
    return text == QLatin1String("Confirmed") ? 1 : 0;
}

QString Pad_Zero(const QString& text, int digits) {
    if (text.size() >= digits)
        return text;
    return QString(digits - text.size(), u'0') + text;
}

// Example: "A1B" into two bytes gives 0xA1 and then 0, because the second pair lacks its second
// character. A text longer than twice the field has its tail ignored.
void Hex_To_Bytes(const QString& text, std::span<std::uint8_t> field) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const qsizetype at = static_cast<qsizetype>(2 * i);
        int high = -1;
        int low = -1;
        if (at + 1 < text.size()) {
            high = hexDigit(text[at]);
            low = hexDigit(text[at + 1]);
        }
        field[i] = (high < 0 || low < 0) ? 0 : static_cast<std::uint8_t>(high * 16 + low);
    }
}

} // namespace vaduvizu::image
