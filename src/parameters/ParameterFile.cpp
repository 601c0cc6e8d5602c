#include "parameters/ParameterFile.h"

#include "common/WriteTarget.h"
#include "common/XmlFile.h"

#include <QFileInfo>

#include <cstring>
#include <pugixml.hpp>

namespace vaduvizu {

namespace {

// The element called name, or nullopt for a name no reader knows. The writing order is tried
// first, so a file written here needs one comparison per element.
std::optional<std::size_t> knownElement(const char* name, std::size_t expected) {
    if (expected < ParameterElementNames.size() &&
        std::strcmp(name, ParameterElementNames[expected]) == 0)
        return expected;
    for (std::size_t i = 0; i < ParameterElementNames.size(); ++i)
        if (std::strcmp(name, ParameterElementNames[i]) == 0)
            return i;
    return std::nullopt;
}

} // namespace

void writeParameterFile(const QString& path, const ParameterTexts& texts) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(ParameterRootName);
    doc.append_child(pugi::node_comment).set_value(ParameterFileComment);
    for (int i = 0; i < ParameterElementCount; ++i) {
        pugi::xml_node element =
            root.append_child(ParameterElementNames[static_cast<std::size_t>(i)]);
        const QByteArray text = texts[static_cast<std::size_t>(i)].toUtf8();
        if (!text.isEmpty())
            element.text().set(text.constData());
    }
    // The file's folder is the project folder: never write through a link out of it. It holds
    // the keys, so a new file is its owner's alone.
    saveXmlFile(doc, projectFileWriteTarget(QFileInfo(path).absolutePath(), path),
                FileAccess::OwnerOnly);
}

std::optional<QString> ParameterValues::text(const QString& elementName) const {
    const QByteArray name = elementName.toUtf8();
    if (const auto e = knownElement(name.constData(), 0))
        return m_texts[*e];
    return std::nullopt;
}

ParameterValues readParameterFile(const QString& path) {
    ParameterValues values;
    pugi::xml_document doc;
    if (!loadXmlFile(doc, path))
        return values;
    values.m_fileFound = true;
    // The first node is the root whatever its name; a comment or processing instruction
    // in its place has no children, so every value is missing.
    const pugi::xml_node root = doc.first_child();
    if (root.type() != pugi::node_element)
        return values;
    std::size_t expected = 0;
    for (const pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const auto e = knownElement(child.name(), expected);
        if (!e)
            continue;
        expected = *e + 1;
        if (!values.m_texts[*e]) // the first element of a name counts
            values.m_texts[*e] = QString::fromUtf8(child.child_value());
    }
    return values;
}

ParameterValues parameterValuesOf(const ParameterTexts& texts) {
    ParameterValues values;
    values.m_fileFound = true;
    for (std::size_t i = 0; i < texts.size(); ++i)
        values.m_texts[i] = texts[i];
    return values;
}

} // namespace vaduvizu
