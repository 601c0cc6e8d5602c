/*
 * Command-line tests for "check". The command judges a project folder by the parameter file first
 * and then the rules file, the way both dialogs do, and also runs the image build's own refusals.
 * Its exit code is 0 when everything passes, 1 when a check fails (with the message on stdout),
 * and 2 when a file cannot be read or no image can be built (with the reason on stderr).
 * writeParameters and rulesFile produce each project variant. A run must never change the rules
 * file, and it must open each project file exactly once.
 */
#include "parameters/ParGenForm.h"
#include "parameters/ParameterFile.h"
#include "support/CliRun.h"
#include "support/FileOpens.h"
#include "support/TempDir.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::CliResult;
using vaduvizu::test::FileOpens;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

namespace {

enum class Parameters { None, Valid, BadPort, StoredPayloadZero, Malformed, LongSessionKey };

// Every variant starts from the default form. None writes nothing, so the project has no parameter
// file.
void writeParameters(const TempDir& project, Parameters parameters) {
    const QString path = project.file("ParGen.xml");
    ParGenForm form = defaultParGenForm();
    switch (parameters) {
    case Parameters::None:
        return;
    case Parameters::Valid:
        saveParGenForm(form, path);
        return;
    case Parameters::BadPort:
        // The port 10000 is the value the message below says a port must differ from.
        form.E_ModbusTCPSlave_Port = "10000";
        saveParGenForm(form, path);
        return;
    case Parameters::StoredPayloadZero: {
        // The parameters dialog recomputes the payload; the rules editor takes the stored one.
        ParameterTexts texts = parameterTexts(form);
        parameterText(texts, ParameterElement::LoRa_Payload_Size) = "0";
        writeParameterFile(path, texts);
        return;
    }
    case Parameters::Malformed:
        // The element is never closed, so the file is not well-formed XML.
        project.write("ParGen.xml", "<Par_Gen><LoRa_FPort>");
        return;
    case Parameters::LongSessionKey: {
        // The dialogs take it; the build refuses a key longer than its field.
        ParameterTexts texts = parameterTexts(form);
        // The session key is written as text, bypassing the dialog's checks, together with an
        // activation method that uses the key.
        parameterText(texts, ParameterElement::LoRa_Activation_Method) =
            "Activation by Personalization [ABP]";
        parameterText(texts, ParameterElement::LoRa_Network_Session_Key) = QString(1000, '1');
        writeParameterFile(path, texts);
        return;
    }
    }
}

// Builds a rules file whose uplink list holds the given rows and whose downlink list is empty.
QByteArray rulesFile(const QByteArray& uplinkRule) {
    return "<LoRaWAN_Set_Access><LoRaWAN_Uplink>" + uplinkRule +
           "</LoRaWAN_Uplink><LoRaWAN_Downlink/></LoRaWAN_Set_Access>";
}

const std::string PayloadWarning =
    "Warning!! Max Payload Size not Set Up. Set it in \"Set Communication\" section\n";

// Exit code 0 means everything passes, 1 means a check failed, and 2 means a file could not be
// read or no image could be built.
struct CheckCase {
    const char* name;
    Parameters parameters;
    QByteArray rules; // empty: no rules file
    int exitCode;
    std::string out;    // exactly
    std::string errHas; // a part of stderr; empty: stderr is empty
    std::string errHasToo = {};
};

class CheckCommand : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommand, JudgesTheProjectAsBothDialogsDo) {
    const CheckCase& c = GetParam();
    TempDir project;
    writeParameters(project, c.parameters);
    if (!c.rules.isEmpty())
        project.write("LoRaWAN_SetAccess.xml", c.rules);
    // The rules file is read before and after the run, so the check must not write it, and must
    // not create it in the cases that have none.
    const QByteArray before = TempDir::read(project.file("LoRaWAN_SetAccess.xml"));

    const CliResult result = runCli({"check", project.path()});
    const std::string out = result.out.toStdString();
    const std::string err = result.err.toStdString();
    EXPECT_EQ(result.exitCode, c.exitCode) << err;
    EXPECT_EQ(out, c.out);
    // An empty errHas means stderr must be empty. The search for an empty part below then matches
    // at position 0, so the two find checks pass trivially.
    if (c.errHas.empty()) {
        EXPECT_EQ(err, "");
    }
    EXPECT_NE(err.find(c.errHas), std::string::npos) << err;
    EXPECT_NE(err.find(c.errHasToo), std::string::npos) << err;
    EXPECT_EQ(TempDir::read(project.file("LoRaWAN_SetAccess.xml")), before); // nothing written
}

const QByteArray GoodRule = "<row Enable=\"Y\" StartByte=\"0\" NumByte=\"10\"/>";
const QByteArray BadStartByte = "<row Enable=\"Y\" StartByte=\"2000\" NumByte=\"10\"/>";
// There are 257 enabled rows, one more than the image carries.
const QByteArray TooManyRules = GoodRule.repeated(257);

// The payload limit is the stored payload size minus 2: a stored 0 gives the range "0 and -2"
// shown below, just as 51 gives 49 in the editor tests. When both files are bad, only the
// parameter message is printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCommand,
    ::testing::Values(
        CheckCase{"BothPass", Parameters::Valid, rulesFile(GoodRule), 0, "", ""},
        CheckCase{"ParametersAreCheckedFirst", Parameters::BadPort, rulesFile(BadStartByte), 1,
                  "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different "
                  "from 10000\n",
                  ""},
        CheckCase{"RulesFail", Parameters::Valid, rulesFile(BadStartByte), 1,
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536\n", ""},
        CheckCase{"NoFilesWarnOnStderr", Parameters::None, {}, 0, "", PayloadWarning},
        CheckCase{"StoredPayloadZeroFailsEnabledRules", Parameters::StoredPayloadZero,
                  rulesFile(GoodRule), 1,
                  "Error row 1!! [LoraWAN Uplink] Number Byte must be between 0 and -2\n",
                  PayloadWarning},
        CheckCase{"MalformedRulesFile", Parameters::Valid, "<LoRaWAN_Set_Access>", 2, "",
                  "LoRaWAN_SetAccess.xml", "not a valid XML"},
        CheckCase{"RulesFileWithoutLists", Parameters::Valid, "<LoRaWAN_Set_Access/>", 2, "",
                  "LoRaWAN_SetAccess.xml", "LoRaWAN_Uplink"},
        CheckCase{"MalformedParameterFile", Parameters::Malformed, rulesFile(GoodRule), 2, "",
                  "ParGen.xml", "not a valid XML"},
        // What the build refuses after both dialogs' checks pass: its message, exit 2.
        CheckCase{"KeyLongerThanItsField", Parameters::LongSessionKey, rulesFile(GoodRule), 2, "",
                  "LoRa_Network_Session_Key", "No image was built"},
        CheckCase{"MoreRulesThanTheImageCarries", Parameters::Valid, rulesFile(TooManyRules), 2, "",
                  "more than 256 enabled rules", "No image was built"}),
    [](const auto& test) { return std::string(test.param.name); });

// FileOpens counts how often each file in the folder is opened. Across both checks and the build,
// each file must be opened once.
TEST(CheckCommandReads, EachProjectFileOnceForBothDialogsTheCheckAndTheBuild) {
    for (const char* name : {"valid", "full-rules", "variable-fport"}) {
        // VADUVIZU_TEST_DATA is a string literal, so it joins the following literal at compile
        // time.
        const QString source = QStringLiteral(VADUVIZU_TEST_DATA "/projects/") + name;
        TempDir project;
        for (const QString file : {"ParGen.xml", "LoRaWAN_SetAccess.xml"})
            project.write(file, TempDir::read(source + "/" + file));
        FileOpens opens(project.path());
        const CliResult result = runCli({"check", project.path()});
        EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err.toStdString();
        EXPECT_EQ(opens.of("ParGen.xml"), 1) << name;
        EXPECT_EQ(opens.of("LoRaWAN_SetAccess.xml"), 1) << name;
    }
}

// A missing folder argument, two folder arguments, and a folder that does not exist all end with
// exit 2, an empty stdout and a message on stderr.
TEST(CheckCommandUsage, NeedsOneExistingProjectFolder) {
    TempDir dir;
    for (const QStringList& args :
         {QStringList{"check"}, QStringList{"check", dir.path(), dir.path()},
          QStringList{"check", dir.file("no such project")}}) {
        const CliResult result = runCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
}

} // namespace
