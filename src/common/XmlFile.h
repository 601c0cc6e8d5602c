#pragma once

#include "common/SafeSave.h"

#include <QString>
#include <pugixml.hpp>

namespace vaduvizu {

// Loads path into doc, keeping comments, processing instructions and declarations as nodes:
// readers take the document's first node as the root, whatever it is.
// Returns false, leaving doc empty, when the name has no directory entry at all.
// Throws FileError naming the file when it is not a readable regular file (a folder, a FIFO, a
// device node, a link to nothing), is larger than MaxXmlFileSize or is not well-formed.
bool loadXmlFile(pugi::xml_document& doc, const QString& path);

// The document as this system writes it: UTF-8, indented, no XML declaration; a carriage
// return in a text is written as "&#13;", so that it reads back unchanged.
QByteArray xmlBytes(const pugi::xml_document& doc);

// Writes doc to path through the safe-save helper. Throws FileError naming the file when a
// name or text of the document is not valid UTF-8 or holds a character XML 1.0 forbids (a
// control character other than tab, line feed and carriage return, U+FFFE, U+FFFF; nothing is
// written then), or when the save fails.
void saveXmlFile(const pugi::xml_document& doc, const QString& path,
                 FileAccess access = FileAccess::Inherit);

// Text of the first child element of parent called name; nullopt-like: found is false
// when the element is missing.
struct XmlValue {
    bool found = false;
    QString text;
};
XmlValue childText(const pugi::xml_node& parent, const char* name);

} // namespace vaduvizu
