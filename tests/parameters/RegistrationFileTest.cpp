/*
 * Covers the registration file and its defaults. Reading a missing file yields an empty
 * Registration, and a written Registration reads back equal, including escaped text and an element
 * that is present but empty. A file that is not well-formed XML throws FileError naming the file.
 * withDefaults fills missing or empty values from the project folder and the band, and
 * defaultFrequencyPlan maps each band to a plan or to empty.
 */
#include "parameters/RegistrationFile.h"
#include "common/FileError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

TEST(RegistrationFile, AMissingFileHasNoValuesAndWhatIsWrittenReadsBack) {
    TempDir dir;
    const QString path = dir.file("Registration.xml");
    // A missing file is not an error; it compares equal to a default-constructed Registration.
    EXPECT_EQ(readRegistrationFile(path), Registration());

    Registration registration;
    registration[RegistrationElement::DevEUI] = QStringLiteral("0004A30B001C0530");
    registration[RegistrationElement::Name] = QStringLiteral("Boiler room; \"north\" <B>");
    // Setting a null QString still marks the element as present, and the read-back equality proves
    // that presence survives the file.
    registration[RegistrationElement::Frequency_Plan] = QString(); // present, empty
    writeRegistrationFile(path, registration);
    EXPECT_EQ(readRegistrationFile(path), registration);
    EXPECT_TRUE(TempDir::read(path).startsWith("<Registration>"));
}

TEST(RegistrationFile, ANonXmlFileIsReportedByName) {
    TempDir dir;
    // The elements are left open, so this is not well-formed XML.
    const QString path = dir.write("Registration.xml", "<Registration><DevEUI>");
    try {
        readRegistrationFile(path);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Registration.xml")));
    }
}

TEST(RegistrationFile, EachMissingOrEmptyValueTakesItsDefault) {
    Registration none;
    // The name comes from the last folder of the project path, ignoring the trailing slash:
    // "/p/PROJECTS/Plant 3/" gives "Plant 3". The lowercase "eu868" still selects the EU plan.
    const Registration defaults =
        withDefaults(none, QStringLiteral("/p/PROJECTS/Plant 3/"), QStringLiteral("eu868"));
    // With no DevEUI there is nothing to derive a Device_ID from, so both stay empty.
    EXPECT_EQ(defaults[RegistrationElement::DevEUI], QString());
    EXPECT_EQ(defaults[RegistrationElement::Device_ID], QString());
    EXPECT_EQ(defaults[RegistrationElement::Name], QStringLiteral("Plant 3"));
    EXPECT_EQ(defaults[RegistrationElement::MAC_Version], QStringLiteral("1.0.3"));
    EXPECT_EQ(defaults[RegistrationElement::Regional_Parameters], QStringLiteral("1.0.3-A"));
    EXPECT_EQ(defaults[RegistrationElement::Frequency_Plan], QStringLiteral("EU_863_870_TTN"));

    Registration some;
    some[RegistrationElement::DevEUI] = QStringLiteral("70B3D5499E5F2B01");
    some[RegistrationElement::Device_ID] = QString();
    some[RegistrationElement::MAC_Version] = QStringLiteral("1.0.2");
    const Registration filled =
        withDefaults(some, QStringLiteral("/p/Plant"), QStringLiteral("AS923"));
    // An empty Device_ID is built as "eui-" plus the lowercased DevEUI: "70B3D5499E5F2B01" becomes
    // "eui-70b3d5499e5f2b01".
    EXPECT_EQ(filled[RegistrationElement::Device_ID], QStringLiteral("eui-70b3d5499e5f2b01"));
    // A value that is already set is never overwritten by its default.
    EXPECT_EQ(filled[RegistrationElement::MAC_Version], QStringLiteral("1.0.2"));
    EXPECT_EQ(filled[RegistrationElement::Frequency_Plan], QString()); // AS923: the country's
}

TEST(RegistrationFile, EachBandHasItsUsualFrequencyPlan) {
    // A band with no usual plan (AS923) and an unknown band (XX999) both map to an empty string.
    // The two US915 variants share one plan.
    const std::pair<const char*, const char*> plans[] = {
        {"EU868", "EU_863_870_TTN"},
        {"US915", "US_902_928_FSB_2"},
        {"US915-Hybrid", "US_902_928_FSB_2"},
        {"AU915", "AU_915_928_FSB_2"},
        {"KR920", "KR_920_923_TTN"},
        {"IN865", "IN_865_867"},
        {"AS923", ""},
        {"XX999", ""},
    };
    for (const auto& [band, plan] : plans)
        EXPECT_EQ(defaultFrequencyPlan(QString::fromLatin1(band)), QString::fromLatin1(plan))
            << band;
}
