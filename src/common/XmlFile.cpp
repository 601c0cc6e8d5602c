#include "common/XmlFile.h"

#include "common/FileError.h"
#include "common/FileLimits.h"
#include "common/RegularFile.h"
#include "common/SafeSave.h"

#include <QDir>

#include <algorithm>
#include <new>
#include <optional>

namespace vaduvizu {

namespace {

constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_declaration | pugi::parse_doctype |
                                  pugi::parse_ws_pcdata_single;

// Collects the document's bytes. pugixml puts a carriage return of a text out raw, and every
// reader turns a raw one into a line feed; the writer escapes attribute values, so a raw one in
// the output comes from a text and is written as a character reference, which reads back as
// the carriage return it was. (This system writes no comment or instruction holding one.)
class ByteArrayWriter : public pugi::xml_writer {
public:
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        const QByteArrayView chunk(static_cast<const char*>(data), static_cast<qsizetype>(size));
        for (qsizetype start = 0; start < chunk.size();) {
            const qsizetype cr = chunk.indexOf('\r', start);
            const qsizetype end = cr < 0 ? chunk.size() : cr;
            bytes.append(chunk.sliced(start, end - start));
            if (cr < 0)
                break;
            bytes.append("&#13;");
            start = cr + 1;
        }
    }
};

// Why text cannot stand in an XML 1.0 file: not valid UTF-8, or a character XML 1.0 forbids
// (a control character other than tab, line feed and carriage return, U+FFFE, U+FFFF). The
// writer would put the controls out as character references, which are ill-formed as well.
std::optional<QString> characterFault(QByteArrayView text) {
    if (!text.isValidUtf8())
        return QStringLiteral("a text is not valid UTF-8");
    const auto refused = [](unsigned codePoint) {
        return QStringLiteral("a text holds the character U+%1, which an XML file cannot hold")
            .arg(QString::number(codePoint, 16).toUpper().rightJustified(4, u'0'));
    };
    // In valid UTF-8 a C0 control is a byte of its own, U+FFFE and U+FFFF are EF BF BE and
    // EF BF BF, and there are no surrogates.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return refused(byte);
        if (byte == 0xEF && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return refused(text[i + 2] == '\xBE' ? 0xFFFEu : 0xFFFFu);
    }
    return std::nullopt;
}

// The first fault among the names and texts of every node and attribute.
class CharacterCheck : public pugi::xml_tree_walker {
public:
    std::optional<QString> fault;

    bool for_each(pugi::xml_node& node) override {
        fault = characterFault(node.name());
        if (!fault)
            fault = characterFault(node.value());
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            if (!fault)
                fault = characterFault(attribute.name());
            if (!fault)
                fault = characterFault(attribute.value());
        }
        return !fault;
    }
};

FileError cannotRead(const QString& path, const QString& reason) {
    return FileError(
        QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

bool loadXmlFile(pugi::xml_document& doc, const QString& path) {
    doc.reset();
    RegularFile file = openRegularFile(path, MaxXmlFileSize);
    switch (file.status) {
    case RegularFile::Status::Missing:
        return false;
    case RegularFile::Status::TooLarge:
    case RegularFile::Status::Refused:
        throw cannotRead(path, file.reason);
    case RegularFile::Status::Open:
        break;
    }
    // Read straight into a buffer the document takes over, so the bytes are not copied again.
    const qint64 size = file.size;
    char* buffer = static_cast<char*>(
        pugi::get_memory_allocation_function()(static_cast<size_t>(std::max<qint64>(size, 1))));
    if (!buffer)
        throw std::bad_alloc();
    if (!readContent(file, buffer)) {
        pugi::get_memory_deallocation_function()(buffer);
        throw cannotRead(path, file.reason);
    }
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace_own(buffer, static_cast<size_t>(size), ParseOptions);
    if (!result) {
        doc.reset();
        throw FileError(
            QStringLiteral("\"%1\" is not a valid XML file: %2 at offset %3")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(result.description()))
                .arg(result.offset));
    }
    return true;
}

QByteArray xmlBytes(const pugi::xml_document& doc) {
    ByteArrayWriter writer;
    doc.save(writer, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

void saveXmlFile(const pugi::xml_document& doc, const QString& path, FileAccess access) {
    CharacterCheck check;
    const_cast<pugi::xml_document&>(doc).traverse(check); // the walker changes nothing
    if (check.fault)
        throw FileError(QStringLiteral("Cannot save \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), *check.fault));
    saveFile(path, xmlBytes(doc), access);
}

XmlValue childText(const pugi::xml_node& parent, const char* name) {
    const pugi::xml_node child = parent.child(name);
    if (!child)
        return {};
    return {true, QString::fromUtf8(child.child_value())};
}

} // namespace vaduvizu
