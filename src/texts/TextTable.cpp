#include "texts/TextTable.h"

namespace vaduvizu {

TextTable::TextTable() {
    fillDefaults();
}

const QString& TextTable::text(int index) const {
    return m_texts.at(index);
}

void TextTable::set(int index, const QString& text) {
    m_texts[index] = text;
}

void TextTable::fillDefaults() {
    m_texts = defaultTexts();
}

} // namespace vaduvizu
