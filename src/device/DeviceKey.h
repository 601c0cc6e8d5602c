#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

namespace vaduvizu {

// A pre-shared key for the device's DTLS: the identity the updater names itself with and the
// key both sides hold. The configurator keeps it in the project, the job file carries it to the
// updater, the simulator is given it on its command line.
struct DeviceKey {
    QByteArray identity; // 1 to PskIdentityMaxBytes bytes of UTF-8 text
    QByteArray key;      // 1 to PskKeyMaxBytes bytes, written as hexadecimal text
};

inline constexpr std::size_t PskIdentityMaxBytes = 128;
inline constexpr std::size_t PskKeyMaxBytes = 64;

// Why identity cannot name a device key (empty, too long, or a control character), else
// nullopt.
std::optional<QString> pskIdentityFault(const QByteArray& identity);

// The key written as hexadecimal text: an even number of hexadecimal digits (either case),
// 2 to 2 × PskKeyMaxBytes, nothing else. Sets why and returns nullopt otherwise; why never
// repeats the text, which may be a secret.
std::optional<QByteArray> pskKeyFromHex(const QString& text, QString& why);

// The key as upper-case hexadecimal text.
QString pskKeyHex(const QByteArray& key);

// Reads identity and key text into a key, or sets why.
std::optional<DeviceKey> deviceKeyFrom(const QString& identity, const QString& keyHex,
                                       QString& why);

} // namespace vaduvizu
