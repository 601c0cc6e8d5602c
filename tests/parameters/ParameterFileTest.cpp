/*
 * Exercises the parameter XML file in both directions. writeParameterFile lays out a root element
 * first, then one version comment after it and nothing more, with one child per table entry in
 * table order. readParameterFile returns ParameterValues, which reports whether the file existed
 * and looks up each child's text by element or by plain name. A round trip must return every text
 * unchanged, including blanks, tabs and XML-special characters. The parameterized cases pin down
 * which node the reader searches and which child it picks. A malformed file or a missing folder
 * must raise FileError.
 */
#include "parameters/ParameterFile.h"
#include "common/FileError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// The child names expected in document order. Any change to the writer's table order has to be
// mirrored here, or the comparison in the first test fails.
const QStringList ElementNamesInOrder = {
    "LoRa_RF_Band",
    "LoRa_Network_Type",
    "LoRa_Adaptive_DataRate",
    "LoRa_DataRate",
    "LoRa_Transmission_Type",
    "LoRa_Payload_Size",
    "LoRa_Activation_Method",
    "LoRa_Device_Address",
    "LoRa_JoinEUI",
    "LoRa_Network_Session_Key",
    "LoRa_Application_Session_Key",
    "LoRa_Application_Key",
    "LoRa_FPort",
    "Modbus_TCP_Slave_IP1",
    "Modbus_TCP_Slave_IP2",
    "Modbus_TCP_Slave_IP3",
    "Modbus_TCP_Slave_IP4",
    "Modbus_TCP_Slave_SM1",
    "Modbus_TCP_Slave_SM2",
    "Modbus_TCP_Slave_SM3",
    "Modbus_TCP_Slave_SM4",
    "Modbus_TCP_Slave_GAT1",
    "Modbus_TCP_Slave_GAT2",
    "Modbus_TCP_Slave_GAT3",
    "Modbus_TCP_Slave_GAT4",
    "Modbus_TCP_Slave_EN_GAT",
    "Modbus_TCP_Slave_Port",
    "Modbus_TCP_Slave_Read_Input_Register",
};

// Gives every slot a distinct text, so a value written under the wrong element shows up as a
// mismatch: slot 3 holds "v3", slot 12 holds "v12".
ParameterTexts numberedTexts() {
    ParameterTexts texts;
    for (int i = 0; i < ParameterElementCount; ++i)
        texts[static_cast<std::size_t>(i)] = QStringLiteral("v%1").arg(i);
    return texts;
}

} // namespace

TEST(ParameterFile, WritesRootThenCommentAndTheElementsInTableOrder) {
    TempDir dir;
    const QString path = dir.file("ParGen.xml");
    ParameterTexts texts = numberedTexts();
    // A tab and a run of spaces inside the value check that the text is written verbatim rather
    // than normalised.
    parameterText(texts, ParameterElement::LoRa_DataRate) = "6\t- LoRa: SF7/250kHz 11000 [bit/s]";
    // An empty value must still produce its element, but with no content; this is checked below.
    parameterText(texts, ParameterElement::LoRa_JoinEUI) = "";
    writeParameterFile(path, texts);

    const QByteArray bytes = TempDir::read(path);
    // Checks the raw bytes because the parser would hide them: nothing, not even an XML
    // declaration or whitespace, may come before the root. The first 40 bytes are printed on
    // failure.
    EXPECT_TRUE(bytes.startsWith("<Par_Gen>")) << bytes.left(40).toStdString();

    pugi::xml_document doc;
    // parse_comments is needed because pugixml otherwise drops comment nodes, and the next_sibling
    // checks below would then see nothing.
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                pugi::parse_default | pugi::parse_comments));
    const pugi::xml_node root = doc.first_child();
    EXPECT_STREQ(root.name(), "Par_Gen");
    // The version comment sits after the root, not inside it, and must be the last node in the
    // document.
    const pugi::xml_node comment = root.next_sibling();
    EXPECT_EQ(comment.type(), pugi::node_comment);
    EXPECT_STREQ(comment.value(), "SW_VERSION = 1.002");
    EXPECT_FALSE(comment.next_sibling());

    QStringList names;
    for (const pugi::xml_node child : root.children())
        names.append(QString::fromUtf8(child.name()));
    EXPECT_EQ(names, ElementNamesInOrder);
    EXPECT_STREQ(root.child("LoRa_DataRate").child_value(), "6\t- LoRa: SF7/250kHz 11000 [bit/s]");
    // No first child means no text node at all, so the empty value was written as an empty
    // element.
    EXPECT_FALSE(root.child("LoRa_JoinEUI").first_child()) << "an empty value has no content";
}

TEST(ParameterFile, ReadsBackEveryTextAsWritten) {
    TempDir dir;
    const QString path = dir.file("ParGen.xml");
    ParameterTexts texts = numberedTexts();
    // A leading blank, a tab-only value, an empty value and all five XML-special characters test
    // that the writer escapes them and that the reader neither trims nor unescapes wrongly.
    parameterText(texts, ParameterElement::LoRa_Adaptive_DataRate) = " 1";
    parameterText(texts, ParameterElement::LoRa_DataRate) = "0  -\tLoRa: SF10/125kHz 980 [bit/s]";
    parameterText(texts, ParameterElement::LoRa_Device_Address) = "";
    parameterText(texts, ParameterElement::LoRa_Application_Key) = "\t";
    parameterText(texts, ParameterElement::Modbus_TCP_Slave_IP1) = "<&>\"'";
    writeParameterFile(path, texts);

    const ParameterValues values = readParameterFile(path);
    EXPECT_TRUE(values.fileFound());
    // Walks every element by casting its index to the enum, and names the failing element in the
    // message.
    for (int i = 0; i < ParameterElementCount; ++i) {
        const auto e = static_cast<ParameterElement>(i);
        EXPECT_EQ(values.text(e), parameterText(texts, e)) << parameterElementName(e);
    }
}

// A missing file is not an error: fileFound is false and every lookup gives nullopt rather than an
// empty string.
TEST(ParameterFile, MissingFileGivesNoValues) {
    TempDir dir;
    const ParameterValues values = readParameterFile(dir.file("ParGen.xml"));
    EXPECT_FALSE(values.fileFound());
    EXPECT_EQ(values.text(ParameterElement::LoRa_Payload_Size), std::nullopt);
}

// One reader case: a document, the element name to look up, and the expected text, where nullopt
// means "not found".
struct ReadCase {
    const char* name;
    const char* xml;
    const char* element;
    std::optional<QString> expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReadCase& row, std::ostream* os) {
    *os << row.name;
}

// gtest uses the row's name as the test-name suffix, so each name must be unique and a valid
// identifier.
std::string caseName(const testing::TestParamInfo<ReadCase>& p) {
    return p.param.name;
}

class ParameterFileRead : public testing::TestWithParam<ReadCase> {};

// The cases show that the reader searches only the children of the document's first node, whatever
// that node's kind. A comment or processing instruction before the root therefore hides every
// element, even though the file itself counts as found.
TEST_P(ParameterFileRead, FindsTheFirstElementOfItsNameBelowTheFirstNode) {
    TempDir dir;
    const ReadCase& c = GetParam();
    const ParameterValues values = readParameterFile(dir.write("ParGen.xml", c.xml));
    EXPECT_TRUE(values.fileFound());
    // Looks the element up by plain string, not by enum, so HandAddedElement can read a name that
    // is absent from the table.
    EXPECT_EQ(values.text(QString::fromLatin1(c.element)), c.expected);
}

// Taken together, the cases show the following. The root's name is never checked. Leading line
// breaks do not count as a first node, but a comment or instruction does. The first of two
// duplicates wins. Document order is irrelevant. Nested elements are not found. An empty element
// yields "" rather than nullopt. Leading blanks are kept.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParameterFileRead,
    testing::Values(
        ReadCase{"OtherRootName", "<Whatever><LoRa_FPort>Variable</LoRa_FPort></Whatever>",
                 "LoRa_FPort", "Variable"},
        ReadCase{"LineBreaksAroundRoot",
                 "\r\n  <Par_Gen>\n <LoRa_FPort>Variable</LoRa_FPort>\n</Par_Gen>\n<!-- c -->\n",
                 "LoRa_FPort", "Variable"},
        ReadCase{"CommentBeforeRoot",
                 "<!-- note --><Par_Gen><LoRa_FPort>Variable</LoRa_FPort></Par_Gen>", "LoRa_FPort",
                 std::nullopt},
        ReadCase{"InstructionBeforeRoot",
                 "<?style x?><Par_Gen><LoRa_FPort>Variable</LoRa_FPort></Par_Gen>", "LoRa_FPort",
                 std::nullopt},
        ReadCase{"FirstOfTwo",
                 "<Par_Gen><LoRa_FPort>A</LoRa_FPort><LoRa_FPort>B</LoRa_FPort></Par_Gen>",
                 "LoRa_FPort", "A"},
        ReadCase{"OrderDoesNotMatter",
                 "<Par_Gen><Unknown>x</Unknown><Modbus_TCP_Slave_Port>0502</Modbus_TCP_Slave_Port>"
                 "<LoRa_RF_Band>EU868</LoRa_RF_Band></Par_Gen>",
                 "Modbus_TCP_Slave_Port", "0502"},
        ReadCase{"OnlyDirectChildren",
                 "<Par_Gen><Group><LoRa_FPort>Variable</LoRa_FPort></Group></Par_Gen>",
                 "LoRa_FPort", std::nullopt},
        ReadCase{"EmptyElementIsPresent", "<Par_Gen><LoRa_FPort/></Par_Gen>", "LoRa_FPort", ""},
        ReadCase{"BlanksKept",
                 "<Par_Gen><LoRa_Adaptive_DataRate> 1</LoRa_Adaptive_DataRate></Par_Gen>",
                 "LoRa_Adaptive_DataRate", " 1"},
        ReadCase{"HandAddedElement",
                 "<Par_Gen><LoRa_Transmit_Interval>7</LoRa_Transmit_Interval></Par_Gen>",
                 "LoRa_Transmit_Interval", "7"}),
    caseName);

// The LoRa_RF_Band element is never closed, so parsing fails; the FileError message must contain
// the file name.
TEST(ParameterFile, MalformedFileIsReportedWithItsNameAndLeftAlone) {
    TempDir dir;
    const QByteArray broken = "<Par_Gen><LoRa_RF_Band>EU868</Par_Gen>";
    const QString path = dir.write("ParGen.xml", broken);
    try {
        readParameterFile(path);
        // Reached only if no exception was thrown.
        FAIL() << "no error for a malformed file";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("ParGen.xml")) << error.what();
    }
    // A failed read leaves the broken file byte-for-byte as it was.
    EXPECT_EQ(TempDir::read(path), broken);
}

// The folder "gone" does not exist, and the writer throws FileError instead of creating it.
TEST(ParameterFile, UnwritableFolderIsReported) {
    TempDir dir;
    EXPECT_THROW(writeParameterFile(dir.file("gone/ParGen.xml"), numberedTexts()), FileError);
}
