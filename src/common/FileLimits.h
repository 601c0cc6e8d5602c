#pragma once

#include <QtGlobal>

namespace vaduvizu {

// The largest files the readers accept. No real file comes near these bounds; they keep a
// damaged or hostile file from exhausting memory. A larger file is refused with a message.

// Project files, the settings file, the update job file: every XML file.
inline constexpr qint64 MaxXmlFileSize = 16 * 1024 * 1024;

// Language files.
inline constexpr qint64 MaxLanguageFileSize = 16 * 1024 * 1024;

// The longest text a language file may give an entry, in UTF-16 code units. Captions and
// messages stay far below it; longer texts would overwhelm the text layout of the windows, so
// the line that carries one is skipped like any other line the loader ignores.
inline constexpr qsizetype MaxLanguageTextLength = 4096;

// The device images are read only when they have their exact sizes (src/device/DeviceMemoryMap.h).

} // namespace vaduvizu
