/*
 * Tests device export: exportDevice turns a Project and a Registration into bytes in one
 * ExportFormat, or into an ExportRefusal with empty bytes, which refusalMessage words through a
 * TextTable. Fixture projects under the test data folder are compared field by field with expected
 * JSON, and byte for byte with the expected CSV. Each refusal case starts from a complete form and
 * registration, breaks one value, saves the form and expects one problem and field. It then
 * restores the form to show that the change alone caused the refusal. The `export` command is run
 * as a child process to check outputs, option overrides, exit codes and file modes, and
 * uplinkIntervalSeconds is checked on small rule files.
 */
#include "image/NetworkServerExport.h"
#include "common/FileLimits.h"
#include "parameters/ParGenForm.h"
#include "parameters/ParameterFile.h"
#include "parameters/RegistrationFile.h"
#include "rules/Project.h"
#include "rules/RulesFile.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "texts/TextTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace vaduvizu;
using namespace vaduvizu::image;
using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

QString fixture(const QString& name) {
    // VADUVIZU_TEST_DATA is a string literal macro joined at compile time with the export
    // subfolder.
    return QStringLiteral(VADUVIZU_TEST_DATA "/export/") + name;
}

QByteArray expected(const QString& name) {
    return TempDir::read(fixture(QStringLiteral("expected/") + name));
}

// Every member of expected, at any depth, is in actual with the same value, and actual has no
// member expected lacks; the first difference is named by its path.
void expectSameFields(const QJsonObject& actual, const QJsonObject& expected, const QString& at) {
    // Recurses only into objects; arrays and scalars are compared as whole values. The path grows
    // as ".key.subkey" for the failure message.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString path = at + u'.' + it.key();
        // An ASSERT failure returns from this call only, so the rest of this object level is
        // skipped but the caller's loop goes on.
        ASSERT_TRUE(actual.contains(it.key())) << "missing " << path.toStdString();
        if (it->isObject())
            expectSameFields(actual[it.key()].toObject(), it->toObject(), path);
        else
            EXPECT_EQ(actual[it.key()], *it) << path.toStdString();
    }
    // The second pass catches extra members. With the first pass, this makes the comparison exact
    // without depending on key order or formatting.
    for (auto it = actual.begin(); it != actual.end(); ++it)
        EXPECT_TRUE(expected.contains(it.key()))
            << "unexpected " << (at + u'.' + it.key()).toStdString();
}

void expectSameJson(const QByteArray& actual, const QByteArray& expectedBytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(actual, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << actual.toStdString();
    // An empty starting path makes every reported path begin with ".".
    expectSameFields(document.object(), QJsonDocument::fromJson(expectedBytes).object(), {});
}

ExportResult exportFixture(const char* project, ExportFormat format) {
    const Project p(fixture(QString::fromLatin1(project)));
    // Exports with the registration the project read from its own folder.
    return exportDevice(p, p.registration(), format);
}

} // namespace

TEST(NetworkServerExport, EachFormatOfTheOtaaAndAbpFixturesHasTheExpectedFields) {
    const struct {
        const char* project;
        ExportFormat format;
        const char* expectedFile;
    } cases[] = {
        {"otaa", ExportFormat::TtsJson, "otaa-tts.json"},
        {"abp", ExportFormat::TtsJson, "abp-tts.json"},
        {"otaa", ExportFormat::ChirpStack, "otaa-chirpstack.json"},
        {"abp", ExportFormat::ChirpStack, "abp-chirpstack.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedFile);
        const ExportResult result = exportFixture(c.project, c.format);
        ASSERT_FALSE(result.refusal);
        expectSameJson(result.bytes, expected(QString::fromLatin1(c.expectedFile)));
    }
}

TEST(NetworkServerExport, TheCsvHasTheImportsHeaderAndQuotesOnlyWhereItMust) {
    const ExportResult result = exportFixture("otaa", ExportFormat::TtsCsv);
    ASSERT_FALSE(result.refusal);
    // The CSV is compared byte for byte, because its quoting and header are what the test fixes.
    EXPECT_EQ(result.bytes, expected(QStringLiteral("otaa-tts.csv")));
}

TEST(NetworkServerExport, ChirpStacksRequestsComeInTheOrderTheyAreSent) {
    for (const char* project : {"otaa", "abp"}) {
        const QByteArray bytes = exportFixture(project, ExportFormat::ChirpStack).bytes;
        // The quoted `"device"` cannot match inside `"device_profile"`, because its closing quote
        // must follow directly. indexOf returns -1 when a name is absent, so std::max picks
        // whichever of `keys` and `activation` is present.
        const qsizetype profile = bytes.indexOf("\"device_profile\"");
        const qsizetype device = bytes.indexOf("\"device\"");
        const qsizetype last = std::max(bytes.indexOf("\"keys\""), bytes.indexOf("\"activation\""));
        EXPECT_TRUE(profile >= 0 && profile < device && device < last) << project;
    }
}

TEST(NetworkServerExport, TheUplinkIntervalIsTheShortestTimerOfTheEnabledUplinkRules) {
    TempDir dir;
    const auto interval = [&](const QByteArray& rows) {
        const QString path =
            dir.write("LoRaWAN_SetAccess.xml", "<LoRaWAN_Set_Access><LoRaWAN_Uplink>" + rows +
                                                   "</LoRaWAN_Uplink></LoRaWAN_Set_Access>");
        return uplinkIntervalSeconds(readRulesFileTexts(path));
    };
    // Traces: no rows gives the 3600 default, and a rule without OnTimer is ignored. The disabled
    // 5 s rule is skipped while a row with no Enable attribute counts, giving 700. The shortest of
    // 900 and 120 wins. A missing Time counts as 30, and Time 0 is ignored, giving 3600.
    EXPECT_EQ(interval(""), 3600);
    EXPECT_EQ(interval(R"(<row Enable="Y" OnTimer="N" Time="5"/>)"), 3600);
    EXPECT_EQ(interval(R"(<row Enable="N" OnTimer="Y" Time="5"/><row OnTimer="Y" Time="700"/>)"),
              700);
    EXPECT_EQ(
        interval(
            R"(<row Enable="Y" OnTimer="y" Time="900"/><row Enable="Y" OnTimer="Y" Time="120"/>)"),
        120);
    EXPECT_EQ(interval(R"(<row Enable="Y" OnTimer="Y"/>)"), 30); // the image's time without one
    EXPECT_EQ(interval(R"(<row Enable="Y" OnTimer="Y" Time="0"/>)"), 3600);
}

namespace {

// A project of a parameter form and registration values, for the refusals.
struct Case {
    // Fields of a refusal case: its label, the activation for completeForm, one change applied to
    // the form or registration, the format asked for, and the refusal and message expected.
    const char* what;
    bool overTheAir;
    std::function<void(ParGenForm&, Registration&)> change;
    ExportFormat format;
    ExportRefusal refusal;
    const char* message;
};

// Selects EU868 by its index in the items list, then calls bandChanged so fields that depend on
// the band follow. Activation index 1 is used for OTAA and 0 for ABP. Each key is 32 copies of one
// hex digit, so only length and digits matter.
ParGenForm completeForm(bool overTheAir) {
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_RF_Band.selected = static_cast<int>(form.CB_LoRa_RF_Band.items.indexOf("EU868"));
    bandChanged(form);
    form.CB_LoRa_Activation_Method.selected = overTheAir ? 1 : 0;
    form.E_LoRa_JoinEUI = QStringLiteral("70B3D57ED0001234");
    form.E_LoRa_Device_Address = QStringLiteral("26011BDA");
    form.E_LoRa_Network_Session_Key = QString(32, u'A');
    form.E_LoRa_Application_Session_Key = QString(32, u'B');
    form.E_LoRa_Application_Key = QString(32, u'C');
    return form;
}

// Sets only DevEUI; the loop below shows that the other registration elements left as they are
// still export without refusal.
Registration completeRegistration() {
    Registration registration;
    registration[RegistrationElement::DevEUI] = QStringLiteral("0004A30B001C0530");
    return registration;
}

} // namespace

TEST(NetworkServerExport, RefusesMissingOrMalformedKeysAndIdentifiersNamingTheField) {
    using P = ExportRefusal::Problem;
    using F = ExportField;
    // Builds a change that writes `text` into the form's string member `box`, chosen by pointer to
    // member.
    const auto set = [](QString ParGenForm::*box, const char* text) {
        return
            [box, text](ParGenForm& form, Registration&) { form.*box = QString::fromLatin1(text); };
    };
    // Builds a change that writes `text` into one registration element.
    const auto reg = [](RegistrationElement e, const char* text) {
        return [e, text](ParGenForm&, Registration& r) { r[e] = QString::fromLatin1(text); };
    };
    const Case cases[] = {
        {"no DevEUI",
         true,
         reg(RegistrationElement::DevEUI, ""),
         ExportFormat::TtsJson,
         {P::Missing, F::DevEui},
         "Error! DevEUI is missing"},
        {"short DevEUI",
         true,
         reg(RegistrationElement::DevEUI, "0004A30B001C053"),
         ExportFormat::ChirpStack,
         {P::NotHexDigits, F::DevEui},
         "Error! DevEUI must be 16 hexadecimal digits"},
        {"device id in capitals",
         true,
         reg(RegistrationElement::Device_ID, "Plant-3"),
         ExportFormat::TtsCsv,
         {P::BadDeviceId, F::DeviceId},
         "Error! Device ID must be 3 to 36 lower-case letters and digits, with single hyphens "
         "between them"},
        {"device id of two characters",
         true,
         reg(RegistrationElement::Device_ID, "b1"),
         ExportFormat::TtsJson,
         {P::BadDeviceId, F::DeviceId},
         "Error! Device ID must be 3 to 36 lower-case letters and digits, with single hyphens "
         "between them"},
        {"unknown MAC version",
         true,
         reg(RegistrationElement::MAC_Version, "1.1"),
         ExportFormat::TtsJson,
         {P::UnknownValue, F::MacVersion},
         "Error! MAC Version is not a value this configurator knows"},
        {"unknown regional parameters",
         false,
         reg(RegistrationElement::Regional_Parameters, "1.0.3-C"),
         ExportFormat::ChirpStack,
         {P::UnknownValue, F::RegionalParameters},
         "Error! Regional Parameters is not a value this configurator knows"},
        {"AS923 without a plan",
         true,
         [](ParGenForm& form, Registration&) {
             // Band index 0 followed by bandChanged is expected to leave no frequency plan, so the
             // export is refused for that field.
             form.CB_LoRa_RF_Band.selected = 0;
             bandChanged(form);
         },
         ExportFormat::TtsJson,
         {P::Missing, F::FrequencyPlan},
         "Error! Frequency Plan is missing"},
        {"OTAA without JoinEUI",
         true,
         set(&ParGenForm::E_LoRa_JoinEUI, ""),
         ExportFormat::TtsCsv,
         {P::Missing, F::JoinEui},
         "Error! JoinEUI is missing"},
        {"ABP with a short JoinEUI",
         false,
         set(&ParGenForm::E_LoRa_JoinEUI, "70B3"),
         ExportFormat::TtsJson,
         {P::NotHexDigits, F::JoinEui},
         "Error! JoinEUI must be 16 hexadecimal digits"},
        {"OTAA without AppKey",
         true,
         set(&ParGenForm::E_LoRa_Application_Key, ""),
         ExportFormat::ChirpStack,
         {P::Missing, F::ApplicationKey},
         "Error! Application Key is missing"},
        {"AppKey with a blank",
         true,
         set(&ParGenForm::E_LoRa_Application_Key, "2B7E151628AED2A6ABF7158809CF4F3 "),
         ExportFormat::TtsJson,
         {P::NotHexDigits, F::ApplicationKey},
         "Error! Application Key must be 32 hexadecimal digits"},
        {"ABP without address",
         false,
         set(&ParGenForm::E_LoRa_Device_Address, ""),
         ExportFormat::TtsJson,
         {P::NoDeviceAddress, F::DeviceAddress},
         "Error! The Device Address is empty: an ABP device needs the address that the network "
         "server gives it from its address range. Insert it in \"Set Communication\""},
        {"ABP short address",
         false,
         set(&ParGenForm::E_LoRa_Device_Address, "1BDA"),
         ExportFormat::ChirpStack,
         {P::NotHexDigits, F::DeviceAddress},
         "Error! Device Address must be 8 hexadecimal digits"},
        {"ABP short NwkSKey",
         false,
         set(&ParGenForm::E_LoRa_Network_Session_Key, "2B7E"),
         ExportFormat::TtsJson,
         {P::NotHexDigits, F::NetworkSessionKey},
         "Error! Network Session Key must be 32 hexadecimal digits"},
        {"ABP without AppSKey",
         false,
         set(&ParGenForm::E_LoRa_Application_Session_Key, ""),
         ExportFormat::ChirpStack,
         {P::Missing, F::ApplicationSessionKey},
         "Error! Application Session Key is missing"},
        {"ABP as CSV",
         false,
         [](ParGenForm&, Registration&) {},
         ExportFormat::TtsCsv,
         {P::CsvNeedsOverTheAir, F::DeviceAddress},
         "Error! The CSV file registers only devices that join over the air: export this ABP "
         "device as \"The Things Stack: end device (JSON)\", which carries its session"},
    };
    const TextTable texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ParGenForm form = completeForm(c.overTheAir);
        Registration registration = completeRegistration();
        c.change(form, registration);
        // The form goes through a saved ParGen.xml and Project, while the registration is passed
        // directly to exportDevice.
        saveParGenForm(form, dir.file("ParGen.xml"));
        const Project project(dir.path());
        const ExportResult result = exportDevice(project, registration, c.format);
        // A refusal must carry no bytes as well, so nothing partial can be written by a caller.
        ASSERT_TRUE(result.refusal);
        EXPECT_EQ(*result.refusal, c.refusal);
        EXPECT_TRUE(result.bytes.isEmpty());
        EXPECT_EQ(refusalMessage(*result.refusal, texts), QString::fromUtf8(c.message));
        // The complete project of the same activation is exported.
        saveParGenForm(completeForm(c.overTheAir), dir.file("ParGen.xml"));
        // ABP with TtsCsv is refused whatever the values, so that case has no complete
        // counterpart.
        if (c.format != ExportFormat::TtsCsv || c.overTheAir) {
            EXPECT_FALSE(
                exportDevice(Project(dir.path()), completeRegistration(), c.format).refusal);
        }
    }
}

TEST(ExportCommand, WritesEachFormatToStandardOutputOrToAFileOfItsOwner) {
    // Without --output the export goes to stdout; the JSON is compared by fields, not by bytes.
    const CliResult json = runCli({"export", fixture("abp"), "--format", "tts-json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    expectSameJson(json.out.toUtf8(), expected(QStringLiteral("abp-tts.json")));

    TempDir dir;
    const QString output = dir.file("device.csv");
    // With --output, stdout stays empty and the file holds the same bytes as the expected CSV. On
    // Unix it is created with mode 0600.
    const CliResult csv =
        runCli({"export", fixture("otaa"), "--format", "tts-csv", "--output", output});
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_TRUE(csv.out.isEmpty());
    EXPECT_EQ(TempDir::read(output), expected(QStringLiteral("otaa-tts.csv")));
#ifdef Q_OS_UNIX
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
#endif
}

TEST(ExportCommand, OptionsOverrideTheRegistrationFileForThisExportOnly) {
    const QByteArray before = TempDir::read(fixture("otaa/Registration.xml"));
    // Each option replaces one registration value for this run. The JSON checks show how values
    // map, for example MAC 1.0.3 to MAC_V1_0_3 and 1.0.3-A to PHY_V1_0_3_REV_A. The registration
    // file itself must stay unchanged.
    const CliResult result =
        runCli({"export", fixture("otaa"), "--format", "tts-json", "--dev-eui", "0011223344556677",
                "--device-id", "boiler-1", "--name", "Boiler", "--mac-version", "1.0.3",
                "--regional-parameters", "1.0.3-A", "--frequency-plan", "US_902_928_FSB_1"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject device = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(device["ids"]["dev_eui"], "0011223344556677");
    EXPECT_EQ(device["ids"]["device_id"], "boiler-1");
    EXPECT_EQ(device["name"], "Boiler");
    EXPECT_EQ(device["lorawan_version"], "MAC_V1_0_3");
    EXPECT_EQ(device["lorawan_phy_version"], "PHY_V1_0_3_REV_A");
    EXPECT_EQ(device["frequency_plan_id"], "US_902_928_FSB_1");
    EXPECT_EQ(TempDir::read(fixture("otaa/Registration.xml")), before);
}

TEST(ExportCommand, ARefusalExitsWithOneAndWritesNoFile) {
    TempDir dir;
    const QString output = dir.file("device.csv");
    // ABP as CSV is refused with exit 1, and the output file is never created.
    const CliResult refused =
        runCli({"export", fixture("abp"), "--format", "tts-csv", "--output", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("export this ABP device as")) << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));

    const CliResult noEui =
        runCli({"export", fixture("abp"), "--format", "chirpstack", "--dev-eui", ""});
    EXPECT_EQ(noEui.exitCode, 1);
    EXPECT_TRUE(noEui.out.isEmpty());
    EXPECT_TRUE(noEui.err.contains("DevEUI is missing")) << noEui.err.toStdString();

    // Usage errors all exit 2: no format, an unknown format, --format without a value, an unknown
    // option, and a folder that does not exist.
    for (const QStringList& args :
         {QStringList{"export", fixture("abp")},
          QStringList{"export", fixture("abp"), "--format", "xml"},
          QStringList{"export", fixture("abp"), "--format"},
          QStringList{"export", fixture("abp"), "--format", "tts-json", "--colour", "red"},
          QStringList{"export", dir.file("none"), "--format", "tts-json"}})
        EXPECT_EQ(runCli(args).exitCode, 2) << args.join(' ').toStdString();
}

#ifdef Q_OS_UNIX
// Every path that creates a file holding keys creates it for its owner alone, and a replaced
// one keeps the mode its owner gave it.
TEST(KeyFiles, AreCreatedForTheirOwnerAloneAndKeepTheirModeWhenReplaced) {
    TempDir dir;
    // build needs the bin folder to exist, as CliBuild shows, so it is made first.
    QDir().mkpath(dir.file("bin"));
    const auto writeAll = [&] {
        saveParGenForm(completeForm(true), dir.file("ParGen.xml"));
        writeRegistrationFile(dir.file("Registration.xml"), completeRegistration());
        const CliResult build = runCli({"build", dir.path()});
        EXPECT_EQ(build.exitCode, 0) << build.err.toStdString();
    };
    const QStringList files = {"ParGen.xml", "Registration.xml", "bin/bank1.bin", "bin/bank2.bin"};
    const auto modeOf = [&](const QString& name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(dir.file(name)).constData(), &info), 0);
        return info.st_mode & 07777;
    };
    // A first write creates all four files with mode 0600. They are then set to 0640, and a second
    // write over them must keep 0640.
    writeAll();
    for (const QString& name : files)
        EXPECT_EQ(modeOf(name), 0600u) << name.toStdString();
    for (const QString& name : files)
        ::chmod(QFile::encodeName(dir.file(name)).constData(), 0640);
    writeAll();
    for (const QString& name : files)
        EXPECT_EQ(modeOf(name), 0640u) << name.toStdString();
}
#endif

TEST(ExportCommand, AnUnreadableRegistrationFileIsNamedAndNothingIsWritten) {
    // Each case makes Registration.xml unreadable in a different way: an unclosed DevEUI element,
    // a folder, or a file one byte over MaxXmlFileSize, made by resize.
    const std::pair<const char*, std::function<void(const QString&)>> cases[] = {
        {"not well-formed",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("<Registration><DevEUI>0004A30B001C0530</Registration>");
         }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"too large",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(MaxXmlFileSize + 1));
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        // Only the parameter and rules files are copied, so Registration.xml is the one bad input.
        for (const char* name : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            QFile::copy(fixture(QStringLiteral("abp/")) + name, dir.file(name));
        make(dir.file("Registration.xml"));
        const QString output = dir.file("device.json");
        const CliResult result =
            runCli({"export", dir.path(), "--format", "tts-json", "--output", output});
        // An unreadable registration is an input error: exit 2, the file named on stderr, and no
        // output file created.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains("Registration.xml")) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
