/*
 * Tests for Project, which reads a project folder's parameter file and rules file lazily. Each
 * file is read on its first request and then kept, while a read failure is not kept and is thrown
 * again on the next request. The ReaderReadings tests pin down how the compiler, the payload check
 * and the editor each read the same stored value (Enable, payload size, frame port) through their
 * own functions. Where they disagree, the disagreement is written down in the tables. TestProject
 * writes the folder's files and FileOpens counts how often each file is opened.
 */
#include "rules/Project.h"

#include "common/FileError.h"
#include "image/TestProject.h"
#include "rules/RulesFile.h"
#include "support/FileOpens.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::FileOpens;
using vaduvizu::test::TestProject;

namespace {

const QString ParGen = QStringLiteral("ParGen.xml");
const QString Rules = QStringLiteral("LoRaWAN_SetAccess.xml");

} // namespace

TEST(Project, ReadsEachFileWhenFirstAskedAndOnlyThen) {
    TestProject folder;
    folder.writeParameters({{"LoRa_Payload_Size", "51"}});
    folder.writeRules(R"(<row Enable="Y"/>)");
    FileOpens opens(folder.folder());

    // Constructing the project opens nothing. Asking for the rules opens only the rules file.
    const Project project(folder.folder());
    EXPECT_EQ(opens.of(ParGen), 0);
    EXPECT_EQ(project.rules().rules(RuleList::Uplink).size(), 1u);
    EXPECT_EQ(opens.of(Rules), 1);
    EXPECT_EQ(opens.of(ParGen), 0);
    // Two rounds of parameters() and rules() still open each file once, because the results are
    // kept after the first read.
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(project.parameters().text(ParameterElement::LoRa_Payload_Size), "51");
        project.rules();
    }
    EXPECT_EQ(opens.of(ParGen), 1);
    EXPECT_EQ(opens.of(Rules), 1);
}

TEST(Project, AnUnreadableFileFailsWhereItIsAskedForAndLeavesTheOtherReadable) {
    TestProject folder;
    // The parameter file is cut off, so it fails to parse. The rules file stays readable.
    folder.writeFile("ParGen.xml", "<Par_Gen>");
    folder.writeRules(R"(<row Enable="Y"/>)");
    const Project project(folder.folder());
    EXPECT_EQ(project.rules().rules(RuleList::Uplink).size(), 1u);
    EXPECT_THROW(project.parameters(), FileError);
    // A failed read is not cached, so a second request tries the file again and throws again.
    EXPECT_THROW(project.parameters(), FileError); // nothing was kept
}

// The readers of a value that several of them read differ on purpose; each reads through its own
// function, and these tables hold the differences.
TEST(ReaderReadings, EnableDecidesDifferentlyForEachReader) {
    struct Case {
        const char* attribute; // nullptr: no Enable
        bool compiler;
        bool payloadCheck;
        bool editor;
    };
    // The compiler takes Y, y and blank-padded Y, and also takes a missing attribute. The payload
    // check takes only an exact "Y". The editor takes a missing attribute or a blank-padded Y, but
    // not a lower-case y.
    const Case cases[] = {
        {nullptr, true, false, true}, {"Y", true, true, true},      {"y", true, false, false},
        {" Y ", true, false, true},   {"&#9;Y", true, false, true}, {"N", false, false, false},
        {"", false, false, false},    {"YES", false, false, false},
    };
    QString rows;
    for (const Case& c : cases)
        rows += c.attribute ? QStringLiteral("<row Enable=\"%1\"/>").arg(c.attribute)
                            : QStringLiteral("<row/>");
    TestProject folder;
    folder.writeRules(rows);
    const Project project(folder.folder());
    const std::vector<RuleTexts>& rules = project.rules().rules(RuleList::Uplink);
    ASSERT_EQ(rules.size(), std::size(cases));
    for (std::size_t k = 0; k < rules.size(); ++k) {
        const Case& c = cases[k];
        const char* name = c.attribute ? c.attribute : "(missing)";
        EXPECT_EQ(compilerEnable(rules[k]), c.compiler) << name;
        EXPECT_EQ(payloadCheckEnable(rules[k]), c.payloadCheck) << name;
        EXPECT_EQ(editorEnable(editorText(rules[k], RuleAttribute::Enable)), c.editor) << name;
    }
}

TEST(ReaderReadings, PayloadSizeAndFramePortDifferForEachReader) {
    struct PayloadCase {
        const char* text; // nullptr: no element
        int compiler;     // the byte the image gets
        int payloadCheck;
        int editor;
    };
    // The compiler stores the value as a byte: 300 becomes 300 - 256 = 44, and -5 becomes 256 - 5
    // = 251. Text that does not parse as an int, including " 51" with a leading blank and
    // 2147483648 (one past the int maximum), gives 1 for the compiler and 0 for the other readers.
    const PayloadCase payloads[] = {
        {nullptr, 1, 0, 0}, {"51", 51, 51, 51}, {"300", 44, 300, 300},   {"-5", 251, -5, -5},
        {" 51", 1, 0, 0},   {"big", 1, 0, 0},   {"2147483648", 1, 0, 0},
    };
    for (const PayloadCase& c : payloads) {
        TestProject folder;
        // With no text, the parameter file is written without a payload size element at all.
        folder.writeParameters(
            c.text ? std::vector<std::pair<QString, QString>>{{"LoRa_Payload_Size", c.text}}
                   : std::vector<std::pair<QString, QString>>{});
        const Project project(folder.folder());
        const ParameterValues& values = project.parameters();
        const char* name = c.text ? c.text : "(missing)";
        EXPECT_EQ(compilerPayloadSize(values), c.compiler) << name;
        EXPECT_EQ(payloadCheckPayloadSize(values), c.payloadCheck) << name;
        EXPECT_EQ(editorPayloadSize(values), c.editor) << name;
    }

    struct PortCase {
        const char* text; // nullptr: no element
        bool compiler;
        bool editor;
    };
    // Both readers ignore letter case and surrounding ASCII blanks. Only the editor also accepts
    // Unicode white space and letters that upper-case to ASCII.
    const PortCase ports[] =
        {
            {nullptr, false, false},         {"Fixed", false, false},
            {"Variable", true, true},        {" vaRIAble\t", true, true},
            {"\u00A0VARIABLE", false, true}, // a no-break space is white space, but no blank
            {"var\u0131able", false, true},  // dotless i upper-cases to I, but is no ASCII letter
        };
    for (const PortCase& c : ports) {
        TestProject folder;
        folder.writeParameters(
            c.text ? std::vector<std::pair<QString, QString>>{{"LoRa_FPort",
                                                               QString::fromUtf8(c.text)}}
                   : std::vector<std::pair<QString, QString>>{});
        const Project project(folder.folder());
        const char* name = c.text ? c.text : "(missing)";
        EXPECT_EQ(compilerVariableFramePort(project.parameters()), c.compiler) << name;
        EXPECT_EQ(editorVariableFramePort(project.parameters()), c.editor) << name;
    }
}
