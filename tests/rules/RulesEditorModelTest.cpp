/*
 * Exercises the rules editor model through its free functions. openRulesEditor reads the payload
 * size and port mode from a parameter file, and loadRulesIntoEditor then fills the uplink and
 * downlink grids from a rules file. checkRules reports the first invalid enabled row, and
 * rulesNotShownQuestion builds the warning for rules that found no row. The opening tests call
 * openRulesEditor before loadRulesIntoEditor, because the port mode read first decides how many
 * rows the grids get and whether their FPort columns are hidden. Parse failures surface as a
 * FileError that carries the file name.
 */
#include "rules/RulesEditorModel.h"
#include "common/FileError.h"
#include "support/TempDir.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// Name of the rules file written into each temporary directory; the error test also expects this
// name inside the FileError message.
const QString RulesFileName = QStringLiteral("LoRaWAN_SetAccess.xml");

// Inserts the payload size and port texts verbatim, so cases can feed blanks, letters or
// out-of-range numbers. The trailing comment sits after the root element, unlike the case where a
// comment before the root makes reading fall back to defaults.
QByteArray parameterFileWith(const QByteArray& payload, const QByteArray& port) {
    return "<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band><LoRa_Payload_Size>" + payload +
           "</LoRa_Payload_Size><LoRa_FPort>" + port +
           "</LoRa_FPort></Par_Gen>"
           "<!--SW_VERSION = 1.002-->";
}

// One opening scenario and the state the model must reach once both files are read.
struct OpeningCase {
    const char* name;
    QByteArray parameterFile; // empty: no parameter file
    // Expected MaxPayloadSize; zero is also the value for which payloadSizeNotSet must report
    // true.
    int payload;
    // Expected FPortFixed; true selects 256 rule rows and hides both FPort columns, while false
    // gives 223 rows.
    bool fixed;
};

class RulesEditorOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(RulesEditorOpening, ReadsPayloadAndPortAndResetsEveryRow) {
    const OpeningCase& c = GetParam();
    TempDir dir;
    // Without a parameter file, the path handed to openRulesEditor names a missing file. That is
    // not an error: it leaves payload 0 with a fixed port.
    if (!c.parameterFile.isEmpty())
        dir.write("ParGen.xml", c.parameterFile);
    // A rules file from a former opening must not leave anything in rows it does not fill.
    dir.write(RulesFileName, "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row StartByte=\"1\" "
                             "FPort=\"77\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/>"
                             "</LoRaWAN_Set_Access>");
    // payloadSizeNotSet is asserted before the rules are loaded, so the warning is known at that
    // point.
    RulesEditorModel model = openRulesEditor(dir.file("ParGen.xml"));
    EXPECT_EQ(model.payloadSizeNotSet(), c.payload == 0);
    loadRulesIntoEditor(model, dir.file(RulesFileName));

    EXPECT_EQ(model.MaxPayloadSize, c.payload);
    EXPECT_EQ(model.FPortFixed, c.fixed);
    // Neither copy flag may survive an opening.
    EXPECT_FALSE(model.Do_Copy_Uplink || model.Do_Copy_Downlink);

    // Each grid has a leading row plus one row per rule, with column 0 numbering rules from zero
    // and column 1 a check box preset to "Y". For a fixed port that makes 257 rows, and the last
    // one shows "255".
    const int rows = c.fixed ? 256 : 223;
    for (const GridTable* table : {&model.uplink, &model.downlink}) {
        ASSERT_EQ(table->rowCount(), rows + 1);
        EXPECT_EQ(table->cell(1, 0), "0");
        EXPECT_EQ(table->cell(rows, 0), QString::number(rows - 1));
        EXPECT_EQ(table->cell(rows, 1), "Y");
        EXPECT_TRUE(table->isCheckBoxColumn(1));
    }
    EXPECT_EQ(model.uplink.isColumnHidden(UplinkColumn::FPort), c.fixed);
    EXPECT_EQ(model.downlink.isColumnHidden(DownlinkColumn::FPort), c.fixed);
    // The hidden column still shows what the file holds.
    EXPECT_EQ(model.uplink.cell(1, UplinkColumn::FPort), "77");
    // Row 2 is absent from the rules file, so its cells stay empty instead of keeping anything
    // from before.
    EXPECT_EQ(model.uplink.cell(2, UplinkColumn::StartByte), "");
    EXPECT_EQ(model.uplink.cell(2, UplinkColumn::OnTimer), "");
}

// Payload text must be a whole int with nothing around it: " 51", "5l" and 4294967347 all give 0,
// while -2147483648 is kept (written as -2147483647 - 1 because 2147483648 does not fit an int).
// The port is variable only for "variable" in any letter case after trimming blanks; "VARIABLES"
// or a missing element means fixed. The root element may have any name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesEditorOpening,
    ::testing::Values(
        OpeningCase{"NoParameterFile", {}, 0, true},
        OpeningCase{"FixedPort", parameterFileWith("51", "Fixed"), 51, true},
        OpeningCase{"VariableAnyCaseWithBlanks", parameterFileWith("242", "  vaRIable \t"), 242,
                    false},
        OpeningCase{"PayloadNotANumber", parameterFileWith("5l", "Variable"), 0, false},
        OpeningCase{"PayloadWithBlank", parameterFileWith(" 51", "Fixed"), 0, true},
        OpeningCase{"PayloadBeyondInt", parameterFileWith("4294967347", "Fixed"), 0, true},
        OpeningCase{"LowestIntPayload", parameterFileWith("-2147483648", "Fixed"), -2147483647 - 1,
                    true},
        OpeningCase{"OtherPortTextIsFixed", parameterFileWith("11", "VARIABLES"), 11, true},
        OpeningCase{"ElementsMissing", "<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band></Par_Gen>", 0,
                    true},
        OpeningCase{"RootOfAnotherName",
                    "<Whatever><LoRa_Payload_Size>53</LoRa_Payload_Size>"
                    "<LoRa_FPort>VARIABLE</LoRa_FPort></Whatever>",
                    53, false},
        OpeningCase{"CommentBeforeRootYieldsDefaults",
                    "<!--x--><Par_Gen><LoRa_Payload_Size>53</LoRa_Payload_Size>"
                    "<LoRa_FPort>VARIABLE</LoRa_FPort></Par_Gen>",
                    0, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The warning is known before the rules file is read, as the editor shows it before filling.
TEST(RulesEditorOpeningErrors, UnreadableFilesAreReportedWithTheirNames) {
    TempDir dir;
    // The rules file is cut off after its opening tag, so it cannot be parsed.
    dir.write(RulesFileName, "<LoRaWAN_Set_Access>");
    // No ParGen.xml exists yet; opening still succeeds and only flags the payload size as not set.
    RulesEditorModel model = openRulesEditor(dir.file("ParGen.xml"));
    EXPECT_TRUE(model.payloadSizeNotSet());
    try {
        loadRulesIntoEditor(model, dir.file(RulesFileName));
        // Reached only if loading did not throw.
        FAIL();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains(RulesFileName)) << error.what();
    }

    // The closing tag does not match the open element, so this parameter file cannot be parsed and
    // openRulesEditor itself throws.
    dir.write("ParGen.xml", "<Par_Gen><LoRa_Payload_Size>51</Par_Gen>");
    try {
        openRulesEditor(dir.file("ParGen.xml"));
        FAIL();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("ParGen.xml")) << error.what();
    }
}

// Cells to write into one grid row; fields[k] goes to column k + 1, leaving column 0 with its row
// index.
struct Row {
    int row;
    QStringList fields;
};

struct CheckCase {
    const char* name;
    // Becomes MaxPayloadSize. The Number Byte limit is this value minus 2, so 51 allows up to 49,
    // while 0 gives -2 and fails every enabled rule that gets checked.
    int payload;
    // Inverted into FPortFixed; FPort values are range-checked (1 to 223) only when this is true.
    bool variablePort;
    std::vector<Row> uplink;
    std::vector<Row> downlink;
    const char* message; // empty: every check passes
};

class RulesCheck : public ::testing::TestWithParam<CheckCase> {};

// checkRules walks the uplink grid and then the downlink grid row by row, checking Start Byte (0
// to 1536) before Number Byte and returning only the first failing message. A row is checked only
// if its trimmed Enable cell is "Y", and a grid stops at the first row whose trimmed Start Byte is
// empty, so freshly reset grids pass. Numbers must be plain integer text: "abc", "5 " and
// 4294967296 fail. Time (30 to 86400 s) is checked only when the trimmed OnTimer cell is "Y".
TEST_P(RulesCheck, GivesTheFirstFailingMessageExactly) {
    const CheckCase& c = GetParam();
    RulesEditorModel model;
    model.MaxPayloadSize = c.payload;
    model.FPortFixed = !c.variablePort;
    // resetRulesTables runs after the port mode is set and before any cell is written, so each
    // case starts from the preset grids described by the opening test.
    resetRulesTables(model);
    for (const Row& row : c.uplink)
        for (int k = 0; k < row.fields.size(); ++k)
            model.uplink.setCell(row.row, k + 1, row.fields[k]);
    for (const Row& row : c.downlink)
        for (int k = 0; k < row.fields.size(); ++k)
            model.downlink.setCell(row.row, k + 1, row.fields[k]);

    // A default TextTable supplies the English messages the cases compare against.
    const TextTable texts;
    const std::optional<QString> message = checkRules(model, texts);
    // An empty expected message means the check must pass. Otherwise value_or turns an unexpected
    // pass into the text "(passed)", so the mismatch prints readably.
    if (c.message[0] == '\0')
        EXPECT_EQ(message, std::nullopt);
    else
        EXPECT_EQ(message.value_or("(passed)").toStdString(), c.message);
}

// Uplink fields: Enable, StartByte, NumByte, OnChange, OnCMD, OnTimer, Time, FPort, Mnemonic.
// Downlink fields: Enable, StartByte, NumByte, FPort, Mnemonic.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesCheck,
    ::testing::Values(
        CheckCase{"EmptyTables", 0, false, {}, {}, ""},
        CheckCase{"Bounds",
                  51,
                  false,
                  {{1, {"Y", "1536", "49", "N", "N", "Y", "30"}},
                   {2, {"Y", "0", "0", "N", "N", "Y", "86400"}}},
                  {{1, {"Y", "1536", "49"}}},
                  ""},
        CheckCase{"StartByteAboveRange",
                  51,
                  false,
                  {{1, {"Y", "1537", "1"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"NumByteWithTheLimitLast",
                  51,
                  false,
                  {{1, {"Y", "0", "1"}}, {2, {"Y", "0", "1"}}, {3, {"Y", "0", "60"}}},
                  {},
                  "Error row 3!! [LoraWAN Uplink] Number Byte must be between 0 and 49"},
        CheckCase{"NumByteOneAboveLimit",
                  51,
                  false,
                  {{1, {"Y", "0", "50"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Number Byte must be between 0 and 49"},
        CheckCase{"PayloadNotSetFailsEveryEnabledRule",
                  0,
                  false,
                  {{1, {"Y", "0", "0"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Number Byte must be between 0 and -2"},
        CheckCase{"NotANumberFails",
                  51,
                  false,
                  {{1, {"Y", "abc", "1"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"LowestPayloadLimitDoesNotWrap",
                  -2147483647 - 1,
                  false,
                  {{1, {"Y", "0", "0"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Number Byte must be between 0 and -2147483650"},
        CheckCase{"HugeNumberFails",
                  51,
                  false,
                  {{1, {"Y", "4294967296", "1"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"BlankAroundNumberFails",
                  51,
                  false,
                  {{1, {"Y", "5 ", "1"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"TimeUncheckedWithoutTimer",
                  51,
                  false,
                  {{1, {"Y", "0", "1", "N", "N", "N", ""}}, {2, {"Y", "0", "1", "", "", "", "x"}}},
                  {},
                  ""},
        CheckCase{"TimeCheckedWithTimer",
                  51,
                  false,
                  {{1, {"Y", "0", "1", "N", "N", " Y ", ""}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Time (s) must be between 30 and 86400"},
        CheckCase{"TimeBelowRange",
                  51,
                  false,
                  {{1, {"Y", "0", "1", "N", "N", "Y", "29"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Time (s) must be between 30 and 86400"},
        CheckCase{"TimeAboveRange",
                  51,
                  false,
                  {{1, {"Y", "0", "1", "N", "N", "Y", "86401"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Time (s) must be between 30 and 86400"},
        CheckCase{"DisabledRowsAreNotChecked",
                  51,
                  true,
                  {{1, {"N", "abc", "x", "", "", "Y", "y", "z", "m"}}},
                  {{1, {"", "-5", "x", "0"}}, {2, {" n", "9999"}}},
                  ""},
        CheckCase{"EnableIsTrimmed",
                  51,
                  false,
                  {{1, {" Y\t", "2000"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
        CheckCase{"RowsBelowAnEmptyStartByteAreNotChecked",
                  51,
                  false,
                  {{1, {"Y", "1", "1"}}, {2, {"Y", "  ", "999"}}, {3, {"Y", "9999", "999"}}},
                  {{2, {"Y", "9999"}}},
                  ""},
        CheckCase{"FPortUncheckedWhileFixed",
                  51,
                  false,
                  {{1, {"Y", "0", "1", "", "", "", "", ""}}},
                  {{1, {"Y", "0", "1", "0"}}},
                  ""},
        CheckCase{"EmptyUplinkFPortFailsWhileVariable",
                  51,
                  true,
                  {{1, {"Y", "0", "1"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] FPort must be between 1 and 223"},
        CheckCase{"DownlinkFPortBounds",
                  51,
                  true,
                  {{1, {"Y", "0", "1", "", "", "", "", "223"}}},
                  {{1, {"Y", "0", "1", "1"}}, {2, {"Y", "0", "1", "224"}}},
                  "Error row 2!! [LoraWAN Downlink] FPort must be between 1 and 223"},
        CheckCase{"DownlinkStartByte",
                  51,
                  false,
                  {},
                  {{1, {"Y", "-1", "1"}}},
                  "Error row 1!! [LoraWAN Downlink] Start Byte must be between 0 and 1536"},
        CheckCase{"DownlinkNumByte",
                  11,
                  false,
                  {},
                  {{1, {"Y", "3", "10"}}},
                  "Error row 1!! [LoraWAN Downlink] Number Byte must be between 0 and 9"},
        CheckCase{"UplinkBeforeDownlink",
                  51,
                  false,
                  {{4, {}}, {1, {"Y", "0", "1"}}, {2, {"Y", "0", "99"}}},
                  {{1, {"Y", "9999", "1"}}},
                  "Error row 2!! [LoraWAN Uplink] Number Byte must be between 0 and 49"},
        CheckCase{"StartByteBeforeNumByteInARow",
                  51,
                  false,
                  {{1, {"Y", "x", "x"}}},
                  {},
                  "Error row 1!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace

namespace {

// The count of rules that found no row takes the place of "%d"; a translation without the mark
// still names it, last.
TEST(RulesNotShownQuestion, NamesTheCountOfRulesOfBothLists) {
    RulesEditorModel model;
    TextTable texts;
    // A fresh model has no rules left out, so there is no question to ask.
    EXPECT_EQ(rulesNotShownQuestion(model, texts), std::nullopt);
    model.rulesFile.uplinkRulesNotShown = 33;
    model.rulesFile.downlinkRulesNotShown = 1;
    // The two counts are summed, 33 + 1 = 34, and the sum is placed where the default text has its
    // mark.
    EXPECT_EQ(rulesNotShownQuestion(model, texts),
              "Rules of the file beyond the last row of the tables are not shown and would be "
              "lost: 34. Do you want to save anyway?");
    // This text has no mark, so the count is appended after a space.
    texts.set(TextRulesNotShown, QStringLiteral("Lost rules?"));
    EXPECT_EQ(rulesNotShownQuestion(model, texts), "Lost rules? 34");
}

} // namespace
