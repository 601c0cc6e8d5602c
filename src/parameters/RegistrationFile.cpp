/*
 * Reads, writes and completes the project's registration file, whose six optional values sit under
 * one root element. Reading records only the elements it finds, so absent values stay nullopt, and
 * writing leaves those out again. withDefaults fills whatever is missing from the DevEUI, the
 * project folder and the band.
 */
#include "parameters/RegistrationFile.h"

#include "common/WriteTarget.h"
#include "common/XmlFile.h"

#include <QDir>
#include <QFileInfo>
#include <pugixml.hpp>

namespace vaduvizu {

Registration readRegistrationFile(const QString& path) {
    Registration registration;
    pugi::xml_document doc;
    if (!loadXmlFile(doc, path))
        return registration;
    // The first node is taken as the root whatever its name; a comment or processing instruction
    // in its place leaves every value missing.
    const pugi::xml_node root = doc.first_child();
    if (root.type() != pugi::node_element)
        return registration;
    for (int i = 0; i < RegistrationElementCount; ++i) {
        const XmlValue value =
            childText(root, RegistrationElementNames[static_cast<std::size_t>(i)]);
        if (value.found)
            registration.values[static_cast<std::size_t>(i)] = value.text;
    }
    return registration;
}

void writeRegistrationFile(const QString& path, const Registration& registration) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(RegistrationRootName);
    doc.append_child(pugi::node_comment).set_value(RegistrationFileComment);
    for (int i = 0; i < RegistrationElementCount; ++i) {
        const std::optional<QString>& value = registration.values[static_cast<std::size_t>(i)];
        // A missing value writes no element, while an empty value still writes an element with no
        // text.
        if (!value)
            continue;
        pugi::xml_node element =
            root.append_child(RegistrationElementNames[static_cast<std::size_t>(i)]);
        const QByteArray text = value->toUtf8();
        if (!text.isEmpty())
            element.text().set(text.constData());
    }
    // The folder of path is passed as the project folder the write must stay inside. A newly
    // created file is readable by its owner only.
    saveXmlFile(doc, projectFileWriteTarget(QFileInfo(path).absolutePath(), path),
                FileAccess::OwnerOnly);
}

QString defaultFrequencyPlan(const QString& band) {
    // For example, " us915-hybrid " becomes "US915-HYBRID" and gives "US_902_928_FSB_2". AS923
    // falls through to an empty text.
    const QString name = band.trimmed().toUpper();
    if (name == u"EU868")
        return QStringLiteral("EU_863_870_TTN");
    if (name == u"US915" || name == u"US915-HYBRID")
        return QStringLiteral("US_902_928_FSB_2");
    if (name == u"AU915")
        return QStringLiteral("AU_915_928_FSB_2");
    if (name == u"KR920")
        return QStringLiteral("KR_920_923_TTN");
    if (name == u"IN865")
        return QStringLiteral("IN_865_867");
    return {};
}

Registration withDefaults(Registration registration, const QString& projectFolder,
                          const QString& band) {
    // A missing DevEUI becomes an empty text, so the dereference when building the device id is
    // always valid; this step must come first.
    auto& devEui = registration[RegistrationElement::DevEUI];
    if (!devEui)
        devEui = QString();
    auto& id = registration[RegistrationElement::Device_ID];
    if (!id || id->isEmpty())
        id = devEui->isEmpty() ? QString() : QStringLiteral("eui-") + devEui->toLower();
    auto& name = registration[RegistrationElement::Name];
    // cleanPath drops a trailing slash, so "/p/Tank/" gives "Tank" rather than an empty name.
    if (!name || name->isEmpty())
        name = QFileInfo(QDir::cleanPath(projectFolder)).fileName();
    auto& mac = registration[RegistrationElement::MAC_Version];
    if (!mac || mac->isEmpty())
        mac = QString::fromLatin1(DefaultMacVersion);
    auto& phy = registration[RegistrationElement::Regional_Parameters];
    if (!phy || phy->isEmpty())
        phy = QString::fromLatin1(DefaultRegionalParameters);
    auto& plan = registration[RegistrationElement::Frequency_Plan];
    // For AS923 or an unknown band the plan becomes an empty text, so a later call fills it again
    // from the band.
    if (!plan || plan->isEmpty())
        plan = defaultFrequencyPlan(band);
    return registration;
}

} // namespace vaduvizu
