// The language-file reader: decoding, the line interpreter applied to a text table, and the
// lint that explains each line. Any input must load without a crash, the table keeps its size,
// and decoding line by line agrees with decoding the whole file.

#include "texts/LanguageFile.h"
#include "texts/LanguageFileFormat.h"
#include "texts/LanguageLint.h"
#include "texts/TextTable.h"

#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace vaduvizu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TextTable table;
    applyLanguageFile(table, bytes);
    if (table.entries().size() != TextTable::Size)
        std::abort();

    // Decoding line by line, as the loader does, must give the lines of the file decoded
    // as a whole.
    const LanguageFileText decoded = decodeLanguageFile(bytes);
    QStringList wholeLines;
    forEachLine(QStringView(decoded.text),
                [&](QStringView line, int) { wholeLines.append(line.toString()); });
    QStringList streamedLines;
    const LanguageFileEncoding encoding = forEachLanguageLine(
        bytes, [&](QStringView line, int) { streamedLines.append(line.toString()); });
    if (encoding != decoded.encoding || encoding != detectLanguageFileEncoding(bytes) ||
        wholeLines != streamedLines)
        std::abort();

    (void)lintLanguageFile(bytes);
    return 0;
}
