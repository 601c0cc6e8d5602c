#pragma once

#include <QString>
#include <string_view>

namespace vaduvizu {

// Narrow readings of the texts of project files, shared by the readers that take a text as
// the device will (the image compiler and the payload check).

// Removes blanks, TABs, line breaks and other control characters from both ends.
QString trimmedText(const QString& text);

// UTF-8 bytes without the blanks, TABs, line breaks and control characters at both ends.
std::string_view trimmedText(std::string_view text);

// Upper-cases the ASCII letters a-z and leaves every other character alone.
QString upperAscii(const QString& text);

} // namespace vaduvizu
