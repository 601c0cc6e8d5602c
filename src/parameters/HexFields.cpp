/*
 * Checks and cleans the hexadecimal identifier and key fields of the parameter form. Each field
 * has a full length and a label text number. A pasted text is normalised or refused as a whole,
 * and the fields of the chosen activation method are listed with the kind of doubt found.
 */
#include "parameters/HexFields.h"

#include <algorithm>

namespace vaduvizu {

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

int hexFieldDigits(HexField field) {
    switch (field) {
    case HexField::JoinEui:
        return 16;
    case HexField::DeviceAddress:
        return 8;
    case HexField::NetworkSessionKey:
    case HexField::ApplicationSessionKey:
    case HexField::ApplicationKey:
        break;
    }
    // The three keys break out of the switch to this return, so they all get 32 digits.
    return 32;
}

int hexFieldLabelText(HexField field) {
    switch (field) {
    case HexField::JoinEui:
        return 415;
    case HexField::DeviceAddress:
        return 413;
    case HexField::NetworkSessionKey:
        return 417;
    case HexField::ApplicationSessionKey:
        return 419;
    case HexField::ApplicationKey:
        break;
    }
    return 421;
}

std::optional<QString> cleanPastedHex(const QString& text) {
    // An empty or all-blank text gives an empty string, not nullopt; so does "0x" alone.
    QString cleaned = text.trimmed();
    if (cleaned.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        cleaned.remove(0, 2);
    QString result;
    result.reserve(cleaned.size());
    for (const QChar c : cleaned) {
        if (c.isSpace() || c == u':' || c == u'-')
            continue;
        const bool digit =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit)
            return std::nullopt;
        // Digits are upper-cased as they are copied, so "ab" gives "AB".
        result += c.toUpper();
    }
    return result;
}

std::vector<HexFieldDoubt> doubtfulHexFields(const ParGenForm& form) {
    std::vector<std::pair<HexField, const QString*>> fields = {
        {HexField::JoinEui, &form.E_LoRa_JoinEUI}};
    // Only the fields of the selected activation method are checked; the hidden method's fields
    // are ignored.
    if (form.abpRowsVisible()) {
        fields.emplace_back(HexField::DeviceAddress, &form.E_LoRa_Device_Address);
        fields.emplace_back(HexField::NetworkSessionKey, &form.E_LoRa_Network_Session_Key);
        fields.emplace_back(HexField::ApplicationSessionKey, &form.E_LoRa_Application_Session_Key);
    } else {
        fields.emplace_back(HexField::ApplicationKey, &form.E_LoRa_Application_Key);
    }
    std::vector<HexFieldDoubt> result;
    for (const auto& [field, text] : fields) {
        // An empty text passes both tests and is not listed. With ABP, a device address "1A2B" has
        // 4 of 8 digits and is listed as Short; one holding a blank is listed as NotHexadecimal. A
        // text longer than the full length is not listed.
        if (!std::all_of(text->begin(), text->end(), isHexDigit))
            result.push_back({field, HexFieldDoubt::Kind::NotHexadecimal});
        else if (!text->isEmpty() && text->size() < hexFieldDigits(field))
            result.push_back({field, HexFieldDoubt::Kind::Short});
    }
    return result;
}

} // namespace vaduvizu
