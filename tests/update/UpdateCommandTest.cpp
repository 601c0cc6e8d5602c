/*
 * Tests the Step 4 command without a window. Check_Config_LoraWAN weighs the enabled uplink rules
 * in LoRaWAN_SetAccess.xml against LoRa_Payload_Size from ParGen.xml. runUpdateCommand runs that
 * check, then builds bank1.bin and bank2.bin into the project's bin folder and reports a single
 * outcome. A failed check, an unreadable file or a stop for a missing parameter file must leave
 * earlier images as they were, and a write that cannot happen must come back as a failure.
 */
#include "update/UpdateCommand.h"
#include "image/ImageCompiler.h"
#include "image/TestProject.h"
#include "support/FileOpens.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::FileOpens;
using vaduvizu::test::TempDir;
using vaduvizu::test::TestProject;

namespace {

struct PayloadCase {
    const char* name;
    const char* payload; // nullptr: no parameter file
    const char* uplinkRows;
    bool passes;
};

class PayloadCheck : public testing::TestWithParam<PayloadCase> {};

} // namespace

TEST_P(PayloadCheck, ComparesEnabledUplinkRulesWithThePayload) {
    const PayloadCase& c = GetParam();
    TestProject project;
    if (c.payload)
        project.writeParameters({{"LoRa_Payload_Size", c.payload}});
    // Every case also has an enabled second-list row of 999 bytes, yet Fits passes, so only the
    // uplink rows are weighed.
    project.writeRules(c.uplinkRows, R"(<row Enable="Y" NumByte="999"/>)");
    EXPECT_EQ(Check_Config_LoraWAN(project.folder()), c.passes);
}

// Here a rule passes only with two bytes to spare: 49 in 51 passes and 50 fails, 0 in 2 passes and
// 0 in 1 fails. A NumByte that is missing, negative or text fails, and so does a payload that is
// not a number.
INSTANTIATE_TEST_SUITE_P(
    Rules, PayloadCheck,
    testing::Values(
        PayloadCase{"Fits", "51", R"(<row Enable="Y" NumByte="49"/>)", true},
        PayloadCase{"OneTooMany", "51", R"(<row Enable="Y" NumByte="50"/>)", false},
        PayloadCase{"ZeroBytesInPayloadTwo", "2", R"(<row Enable="Y" NumByte="0"/>)", true},
        PayloadCase{"ZeroBytesInPayloadOne", "1", R"(<row Enable="Y" NumByte="0"/>)", false},
        PayloadCase{"NegativeCount", "51", R"(<row Enable="Y" NumByte="-1"/>)", false},
        PayloadCase{"MissingNumByte", "51", R"(<row Enable="Y"/>)", false},
        PayloadCase{"TextNumByte", "51", R"(<row Enable="Y" NumByte="four"/>)", false},
        PayloadCase{"LaterRuleFails", "51",
                    R"(<row Enable="Y" NumByte="1"/><row Enable="Y" NumByte="60"/>)", false},
        PayloadCase{"DisabledRulesIgnored", "51",
                    R"(<row Enable="N" NumByte="60"/><row Enable="y" NumByte="60"/>)"
                    R"(<row Enable=" Y" NumByte="60"/><row NumByte="60"/>)",
                    true},
        PayloadCase{"AllDisabledWithoutParameterFile", nullptr, R"(<row Enable="N" NumByte="4"/>)",
                    true},
        PayloadCase{"EnabledWithoutParameterFile", nullptr, R"(<row Enable="Y" NumByte="0"/>)",
                    false},
        PayloadCase{"PayloadNotANumber", "big", R"(<row Enable="Y" NumByte="0"/>)", false}),
    [](const testing::TestParamInfo<PayloadCase>& param) { return param.param.name; });

// Both of these pass because there is no uplink rule to compare: no files at all, and a rules file
// with only a downlink list.
TEST(PayloadCheckFiles, MissingRulesFileOrUplinkListPasses) {
    TestProject project;
    EXPECT_TRUE(Check_Config_LoraWAN(project.folder()));
    project.writeRulesXml("<LoRaWAN_Set_Access><LoRaWAN_Downlink/></LoRaWAN_Set_Access>");
    EXPECT_TRUE(Check_Config_LoraWAN(project.folder()));
}

TEST(PayloadCheckFiles, PayloadIsTakenFromTheFirstNodeOnly) {
    TestProject project;
    // The comment goes ahead of the setting inside Par_Gen, so the size is not read and even a
    // zero-byte rule fails, as with no payload.
    project.writeParameters({{"LoRa_Payload_Size", "51"}}, "Par_Gen", "<!-- first -->");
    project.writeRules(R"(<row Enable="Y" NumByte="0"/>)");
    EXPECT_FALSE(Check_Config_LoraWAN(project.folder()));
}

namespace {

// FromDefaults builds even when the parameter file is missing. Ask, used at the end, stops first.
constexpr WithoutParameterFile FromDefaults = WithoutParameterFile::BuildFromDefaults;

class UpdateDeviceSequence : public testing::Test {
protected:
    // Known contents let a test prove that a failed run left both old files as they were.
    void writeOldImages() const {
        project.writeFile("bin/bank1.bin", "old parameter image");
        project.writeFile("bin/bank2.bin", "old rules image");
    }
    bool oldImagesUntouched() const {
        return TempDir::read(project.bin("bank1.bin")) == "old parameter image" &&
               TempDir::read(project.bin("bank2.bin")) == "old rules image";
    }

    TestProject project;
    image::ImageCompiler compiler;
};

} // namespace

// Whatever the old images held, they are replaced by built images of fixed sizes: 2048 and 8192
// bytes.
TEST_F(UpdateDeviceSequence, WritesBothImagesWhenTheCheckPasses) {
    writeOldImages();
    project.writeParameters({{"LoRa_Payload_Size", "51"}});
    project.writeRules(R"(<row Enable="Y" StartByte="0" NumByte="49"/>)");
    const UpdateDeviceResult result = runUpdateCommand(compiler, project.folder(), FromDefaults);
    EXPECT_EQ(result.outcome, UpdateDeviceResult::Outcome::ImagesWritten);
    EXPECT_EQ(QFileInfo(project.bin("bank1.bin")).size(), 2048);
    EXPECT_EQ(QFileInfo(project.bin("bank2.bin")).size(), 8192);
}

TEST_F(UpdateDeviceSequence, ReadsEachProjectFileOnceForTheCheckAndTheBuild) {
    project.writeParameters({{"LoRa_Payload_Size", "51"}, {"LoRa_FPort", "Variable"}});
    project.writeRules(R"(<row Enable="Y" StartByte="0" NumByte="49" FPort="5"/>)",
                       R"(<row Enable="Y" StartByte="4" NumByte="2"/>)");
    // FileOpens counts the opens of each file under the project folder. One open each means the
    // check and the build share a single read.
    FileOpens opens(project.folder());
    EXPECT_EQ(runUpdateCommand(compiler, project.folder(), FromDefaults).outcome,
              UpdateDeviceResult::Outcome::ImagesWritten);
    EXPECT_EQ(opens.of("ParGen.xml"), 1);
    EXPECT_EQ(opens.of("LoRaWAN_SetAccess.xml"), 1);
}

// With neither project file present, the check passes (there are no rules) and the defaults are
// built.
TEST_F(UpdateDeviceSequence, ProjectWithoutFilesIsBuiltFromTheDefaults) {
    EXPECT_EQ(runUpdateCommand(compiler, project.folder(), FromDefaults).outcome,
              UpdateDeviceResult::Outcome::ImagesWritten);
    EXPECT_EQ(QFileInfo(project.bin("bank2.bin")).size(), 8192);
}

TEST_F(UpdateDeviceSequence, FailedPayloadCheckLeavesEarlierImagesUntouched) {
    writeOldImages();
    project.writeParameters({{"LoRa_Payload_Size", "51"}});
    project.writeRules(R"(<row Enable="Y" StartByte="0" NumByte="50"/>)");
    EXPECT_EQ(runUpdateCommand(compiler, project.folder(), FromDefaults).outcome,
              UpdateDeviceResult::Outcome::PayloadCheckFailed);
    EXPECT_TRUE(oldImagesUntouched());
}

TEST_F(UpdateDeviceSequence, ProblemsEndItWithAMessageAndWriteNothing) {
    struct Case {
        const char* parameters;
        const char* rules;
        const char* named; // what the message must name
    };
    // The cases are an unclosed element, an unclosed rules file, a seventeen-digit LoRa_JoinEUI
    // and a rules file without a downlink list. Each message must name the file or the field at
    // fault.
    const Case cases[] = {
        {"<Par_Gen><LoRa_Payload_Size>51</Par_Gen>", nullptr, "ParGen.xml"},
        {nullptr, "<LoRaWAN_Set_Access>", "LoRaWAN_SetAccess.xml"},
        {"<Par_Gen><LoRa_JoinEUI>01020304050607080</LoRa_JoinEUI></Par_Gen>", nullptr,
         "LoRa_JoinEUI"},
        {nullptr, "<LoRaWAN_Set_Access><LoRaWAN_Uplink/></LoRaWAN_Set_Access>", "LoRaWAN_Downlink"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh project, so no case's files reach the next.
        TestProject other;
        other.writeFile("bin/bank1.bin", "old parameter image");
        if (c.parameters)
            other.writeFile("ParGen.xml", c.parameters);
        if (c.rules)
            other.writeRulesXml(c.rules);
        const UpdateDeviceResult result = runUpdateCommand(compiler, other.folder(), FromDefaults);
        EXPECT_EQ(result.outcome, UpdateDeviceResult::Outcome::Failed) << c.named;
        EXPECT_TRUE(result.message.contains(c.named)) << result.message.toStdString();
        EXPECT_EQ(TempDir::read(other.bin("bank1.bin")), "old parameter image");
        // Nothing is written: the old bank1.bin stays as it was and no bank2.bin appears.
        EXPECT_FALSE(QFileInfo::exists(other.bin("bank2.bin")));
    }
}

TEST_F(UpdateDeviceSequence, FailedWriteIsReportedNotPassedOver) {
    // With the bin folder gone, the command does not make it again. The write fails and the
    // message names the folder.
    QDir(project.file("bin")).removeRecursively();
    const UpdateDeviceResult result = runUpdateCommand(compiler, project.folder(), FromDefaults);
    EXPECT_EQ(result.outcome, UpdateDeviceResult::Outcome::Failed);
    EXPECT_TRUE(result.message.contains("bin")) << result.message.toStdString();
}

// Asked to, the command stops before building when the project has no parameter file, so that
// images of the defaults (no keys, default band) reach a device only when the user says so.
TEST_F(UpdateDeviceSequence, WithoutParameterFileItStopsBeforeBuildingWhenAskedTo) {
    struct Case {
        const char* name;
        bool parameterFile;
        const char* uplinkRows;
        UpdateDeviceResult::Outcome outcome;
    };
    using Outcome = UpdateDeviceResult::Outcome;
    // Without the parameter file, Ask stops with ParametersNeverSet whether or not there are
    // disabled rules. An enabled rule fails the payload check before that point, and with the file
    // the images are built.
    const Case cases[] = {
        {"NoFiles", false, nullptr, Outcome::ParametersNeverSet},
        {"OnlyDisabledRules", false, R"(<row Enable="N" NumByte="9"/>)",
         Outcome::ParametersNeverSet},
        // Payload 0 without the file: the payload check fails first, as it always did.
        {"EnabledRule", false, R"(<row Enable="Y" NumByte="0"/>)", Outcome::PayloadCheckFailed},
        {"ParameterFile", true, R"(<row Enable="Y" NumByte="49"/>)", Outcome::ImagesWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject other;
        other.writeFile("bin/bank1.bin", "old parameter image");
        if (c.parameterFile)
            other.writeParameters({{"LoRa_Payload_Size", "51"}});
        if (c.uplinkRows)
            other.writeRules(c.uplinkRows);
        const UpdateDeviceResult result =
            runUpdateCommand(compiler, other.folder(), WithoutParameterFile::Ask);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::ImagesWritten) {
            EXPECT_EQ(QFileInfo(other.bin("bank1.bin")).size(), 2048);
            continue;
        }
        EXPECT_EQ(TempDir::read(other.bin("bank1.bin")), "old parameter image");
        EXPECT_FALSE(QFileInfo::exists(other.bin("bank2.bin")));
        // Exactly one file remains in bin, the old image, so a stop leaves no partial or temporary
        // file.
        EXPECT_EQ(QDir(other.file("bin")).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // Told to go on, the same project is built from the defaults.
        if (c.outcome == Outcome::ParametersNeverSet) {
            EXPECT_EQ(runUpdateCommand(compiler, other.folder(), FromDefaults).outcome,
                      Outcome::ImagesWritten);
            EXPECT_EQ(QFileInfo(other.bin("bank2.bin")).size(), 8192);
        }
    }
}
