/*
 * Converts between a dotted address and the update dialog's four field texts. The split checks the
 * range of each part, and the join checks nothing.
 */
#include "update/DeviceAddress.h"

#include "common/DecimalNumber.h"

namespace vaduvizu {

namespace {

constexpr qint64 NotAnInteger = 1000; // out of range, so the split fails

} // namespace

std::optional<AddressFields> splitDeviceAddress(const QString& address) {
    QString rest = address.trimmed();
    AddressFields parts;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return std::nullopt;
        parts[i] = rest.left(dot).trimmed();
        rest = rest.mid(dot + 1).trimmed();
    }
    // Everything after the third dot stays in the fourth part, so "1.2.3.4.5" gives "4.5", which
    // is no decimal integer and fails.
    parts[3] = rest;
    for (const QString& part : parts) {
        // A part that is not a number becomes 1000 and fails the same test as 256.
        const qint64 value = decimalOr(part, NotAnInteger);
        if (value < 0 || value > 255)
            return std::nullopt;
    }
    return parts;
}

QString joinDeviceAddress(const AddressFields& fields) {
    return fields[0] + QLatin1Char('.') + fields[1] + QLatin1Char('.') + fields[2] +
           QLatin1Char('.') + fields[3];
}

} // namespace vaduvizu
