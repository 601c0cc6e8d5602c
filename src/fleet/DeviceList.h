#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vaduvizu::fleet {

// The columns of a device list: one converter per row, made from one template project.
enum class DeviceColumn {
    Name,          // the project folder's name
    UpdateIp,      // the address the device answers on now, for its update
    DevEui,        // overrides of the template, each optional
    DeviceId,      //
    DevAddr,       //
    AppKey,        // an empty key is generated
    NwkSKey,       //
    AppSKey,       //
    JoinEui,       //
    ModbusIp,      //
    ModbusMask,    //
    ModbusGateway, // a gateway given is also enabled
    ModbusPort,    //
};
inline constexpr int DeviceColumnCount = 13;

// The header names, indexed by DeviceColumn. No other place spells them.
inline constexpr std::array<const char*, DeviceColumnCount> DeviceColumnNames = {
    "name",        "update_ip",      "dev_eui",     "device_id", "dev_addr",
    "app_key",     "nwk_s_key",      "app_s_key",   "join_eui",  "modbus_ip",
    "modbus_mask", "modbus_gateway", "modbus_port",
};

inline QString deviceColumnName(DeviceColumn column) {
    return QString::fromLatin1(DeviceColumnNames[static_cast<std::size_t>(column)]);
}

// A problem of the list: the physical line it lies on (1 is the header; 0 for the list as a
// whole), the column it concerns (empty when none) and what is wrong.
struct ListError {
    int line = 0;
    QString field;
    QString message;
    bool operator==(const ListError&) const = default;
};

// "LINE: FIELD: MESSAGE", leaving out what the error has not.
QString listErrorText(const ListError& error);

// One row: where it starts and its values, trimmed of blanks; a column the list lacks gives an
// empty value.
struct DeviceRow {
    int line = 0;
    std::array<QString, DeviceColumnCount> values;

    const QString& operator[](DeviceColumn column) const {
        return values[static_cast<std::size_t>(column)];
    }
};

struct DeviceList {
    std::vector<DeviceRow> rows;
    // Problems of the list's form (encoding, header, quotes, field counts). Rows with such a
    // problem are not in rows.
    std::vector<ListError> errors;
};

// Reads a device list as spreadsheets write it: UTF-8 with or without a byte-order mark; a
// header line naming the columns (letter case ignored, each at most once, name and update_ip
// required, an unknown name refused so that a mistyped key column never leaves its key to be
// generated); fields separated by commas or by semicolons, whichever the header line uses;
// fields in double quotes may hold the separator, line breaks and doubled quotes. Lines are
// counted as the file has them, so a row whose quoted field holds a line break is named by the
// line it starts on. Rows without any value are skipped.
DeviceList parseDeviceList(const QByteArray& bytes);

// Reads the file at path. Throws FileError naming the file when it cannot be read or is larger
// than MaxDeviceListBytes: thousands of devices, while a plant has tens, and every device is
// checked in memory before anything is written.
DeviceList readDeviceList(const QString& path);
inline constexpr qint64 MaxDeviceListBytes = 1024 * 1024;

} // namespace vaduvizu::fleet
