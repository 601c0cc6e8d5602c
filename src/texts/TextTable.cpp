#include "texts/TextTable.h"

namespace vaduvizu {

TextTable::TextTable() {
    fillDefaults();
}

const QString& TextTable::text(int index) const {
    return m_texts.at(index);
}

void TextTable::set(int index, const QString& text) {
    // A text equal to the one held changes nothing, so the table goes on sharing the default
    // texts while a file (the shipped English one, say) only repeats them.
    if (m_texts.at(index) != text)
        m_texts[index] = text;
}

void TextTable::fillDefaults() {
    m_texts = defaultTexts();
}

} // namespace vaduvizu
