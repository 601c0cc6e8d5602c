/*
 * Trims characters up to U+0020 from both ends of Qt and UTF-8 texts, and upper-cases ASCII
 * letters while leaving every other character as it is.
 */
#include "common/TextReading.h"

namespace vaduvizu {

QString trimmedText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only code points 0 to 0x20 count as blanks, so DEL and U+00A0 stay.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

std::string_view trimmedText(std::string_view text) {
    // The unsigned cast keeps UTF-8 bytes of 0x80 and above from being trimmed.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

QString upperAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return result;
}

} // namespace vaduvizu
