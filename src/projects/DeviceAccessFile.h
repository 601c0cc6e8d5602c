#pragma once

#include "device/DeviceKey.h"

#include <QString>
#include <optional>

namespace vaduvizu {

// The device's pre-shared key of a project, kept in a file of its own beside the parameter
// file so that the parameter file keeps exactly its own elements. The file is created readable
// by its owner only; an existing file keeps its owner and permissions.
//
//   <DeviceAccess>
//     <Identity>plant-7-updater</Identity>
//     <Key>00112233445566778899AABBCCDDEEFF</Key>
//   </DeviceAccess>
//   <!--SW_VERSION = 1.002-->
inline constexpr char DeviceAccessFileName[] = "DeviceAccess.xml";
inline constexpr char DeviceAccessRootName[] = "DeviceAccess";
inline constexpr char DeviceAccessIdentityName[] = "Identity";
inline constexpr char DeviceAccessKeyName[] = "Key";

// The file in projectFolder.
QString deviceAccessFilePath(const QString& projectFolder);

// The project's key; nullopt when the project has no such file (plain CoAP). Throws FileError
// naming the file when it cannot be read or holds no valid identity and key; the message never
// shows the key.
std::optional<DeviceKey> readDeviceAccess(const QString& projectFolder);

// Replaces the project's file with key. Throws FileError when it cannot be written.
void writeDeviceAccess(const QString& projectFolder, const DeviceKey& key);

// Removes the project's file, so that its updates speak plain CoAP; true when there was one.
// Throws FileError when it is there but may not or cannot be removed (a read-only file stays).
bool clearDeviceAccess(const QString& projectFolder);

} // namespace vaduvizu
