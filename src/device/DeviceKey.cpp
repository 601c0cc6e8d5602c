/*
 * Checks a PSK identity and a hexadecimal key. deviceKeyFrom encodes the identity as UTF-8, checks
 * it, then decodes the key, and reports the first fault through why while returning nullopt.
 */
#include "device/DeviceKey.h"

namespace vaduvizu {

std::optional<QString> pskIdentityFault(const QByteArray& identity) {
    if (identity.isEmpty())
        return QStringLiteral("the identity is empty");
    if (static_cast<std::size_t>(identity.size()) > PskIdentityMaxBytes)
        return QStringLiteral("the identity holds %1 bytes, more than %2")
            .arg(identity.size())
            .arg(PskIdentityMaxBytes);
    for (const char c : identity)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return QStringLiteral("the identity holds a control character");
    return std::nullopt;
}

std::optional<QByteArray> pskKeyFromHex(const QString& text, QString& why) {
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The digit check comes before the length check, so "ABC" passes it and then fails on its odd
    // length.
    for (const QChar c : text)
        if (!isHex(c)) {
            why = QStringLiteral("the key is not hexadecimal digits alone");
            return std::nullopt;
        }
    if (text.isEmpty() || text.size() % 2 != 0 ||
        static_cast<std::size_t>(text.size()) > 2 * PskKeyMaxBytes) {
        why = QStringLiteral("the key must be 1 to %1 bytes, an even number of 2 to %2 "
                             "hexadecimal digits")
                  .arg(PskKeyMaxBytes)
                  .arg(2 * PskKeyMaxBytes);
        return std::nullopt;
    }
    // Every digit is already checked, so "abCD" gives the bytes 0xAB 0xCD, which pskKeyHex writes
    // back as "ABCD".
    return QByteArray::fromHex(text.toLatin1());
}

QString pskKeyHex(const QByteArray& key) {
    return QString::fromLatin1(key.toHex()).toUpper();
}

std::optional<DeviceKey> deviceKeyFrom(const QString& identity, const QString& keyHex,
                                       QString& why) {
    DeviceKey result{identity.toUtf8(), {}};
    if (const auto fault = pskIdentityFault(result.identity)) {
        why = *fault;
        return std::nullopt;
    }
    const auto key = pskKeyFromHex(keyHex, why);
    if (!key)
        return std::nullopt;
    result.key = *key;
    return result;
}

} // namespace vaduvizu
