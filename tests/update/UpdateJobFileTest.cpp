/*
 * Checks the XML job that writeUpdateJobFile writes and fillUpdateJob fills from an UpdateJob: a
 * fixed header with the device address as typed, then one Operation of twenty children for each
 * file the update option selects. The fixture's job points at folders inside a temporary folder,
 * and written() writes the job, expects it at Ethernet_Update.xml and parses it back. childrenOf
 * flattens elements into (name, text) pairs, so a whole sequence, order included, compares in one
 * check. Further tests cover absolute file names from relative paths, byte-identical rewrites, a
 * write failure raised as FileError, the optional device key with its file mode, and
 * updateOptionAt's index range.
 */
#include "update/UpdateJobFile.h"
#include "common/FileError.h"
#include "common/XmlFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

using Children = std::vector<std::pair<std::string, std::string>>;

// Element children of node as (name, text) pairs, in document order.
Children childrenOf(const pugi::xml_node& node) {
    Children result;
    // Only element nodes are kept, so text, comments and other node kinds are skipped. child_value
    // gives the first text child, so an element that holds only elements, such as Protections,
    // reads as "".
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element)
            result.emplace_back(child.name(), child.child_value());
    return result;
}

// Paths in the job are compared in the platform's separator form.
std::string native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// The twenty children of an operation, with the values that differ between the kinds.
Children operation(const std::string& file, const char* start, const char* bank,
                   const char* readBack, const char* writeCss, const char* internalData,
                   const char* goToApp) {
    // Children not passed as parameters are the same for every operation, and
    // Ope_Protection_Enabled and Ope_IP_Address are expected empty.
    return {{"Ope_Protection_Enabled", ""},
            {"Ope_GoToBoot_Before", "0"},
            {"Ope_GoToApp_Before", "0"},
            {"Ope_IP_Address", ""},
            {"Ope_Port", "2008"},
            {"Ope_Port_Sec", "2007"},
            {"Ope_Erase_Memory", "0"},
            {"Ope_FileName", file},
            {"Ope_Start_Address", start},
            {"Ope_Memory_Type", "0"},
            {"Ope_Bank_Type", bank},
            {"Ope_Read_Back", readBack},
            {"Ope_Write_CSS", writeCss},
            {"Ope_Address_CSS", "0x07A00"},
            {"Ope_Command_CSS", "0x02"},
            {"Ope_Write_Internal_Data", internalData},
            {"Ope_WID_Address", "0x07810"},
            {"Ope_WID_Command", "0x02"},
            {"Ope_WID_Data", "0x00, 0x00, 0x00, 0x01"},
            {"Ope_GoToApp_After", goToApp}};
}

class UpdateJobFile : public testing::Test {
protected:
    UpdateJob job(UpdateOption option, bool readBack) const {
        // The project folder name holds a space and the address keeps its leading zeros, so the
        // tests see that both pass through unchanged.
        return {
            dir.path(), dir.file("MASTER"), dir.file("PROJECTS/Plant 1"), "192.168.002.205", option,
            readBack,   std::nullopt};
    }

    // Uses EXPECT and not ASSERT because gtest's fatal assertions need a void function. A failed
    // load leaves an empty document, and the callers' comparisons then fail.
    pugi::xml_document written(const UpdateJob& job) const {
        const QString path = writeUpdateJobFile(job);
        EXPECT_EQ(path, dir.file("Ethernet_Update.xml"));
        pugi::xml_document doc;
        EXPECT_TRUE(loadXmlFile(doc, path));
        return doc;
    }

    // Firmware path the job takes from the master folder when no firmware file is named.
    std::string firmwareFile() const { return native(dir.file("MASTER/SimV3U58.sim")); }
    std::string bank(const char* name) const {
        return native(dir.file(QStringLiteral("PROJECTS/Plant 1/bin/") + name));
    }

    TempDir dir;
};

} // namespace

TEST_F(UpdateJobFile, HeaderHoldsTheFixedTextsAndTheAddressAsTyped) {
    const pugi::xml_document doc = written(job(UpdateOption::Firmware, true));
    const pugi::xml_node root = doc.first_child();
    EXPECT_STREQ(root.name(), "Ethernet_Update");
    const Children expected = {{"Version", "1000"},
                               {"Title", "Vivarod - VUD3O58 Ethernet Update"},
                               {"IP_Address_Dev", "192.168.002.205"},
                               {"Application_Port", "10000"},
                               {"Boot_Port", "2008"},
                               {"Boot_Port_Sec", "2007"},
                               {"Address_Protection", "0x07800"},
                               {"Protections", ""},
                               {"Operations", ""}};
    EXPECT_EQ(childrenOf(root), expected);
    // Protections holds exactly one Protection element.
    EXPECT_EQ(childrenOf(root.child("Protections")), (Children{{"Protection", "0x409"}}));
    EXPECT_FALSE(doc.first_child().next_sibling()); // nothing after the root
}

TEST_F(UpdateJobFile, OperationsFollowTheOption) {
    struct Case {
        UpdateOption option;
        bool readBack;
        std::vector<Children> operations;
    };
    // With both parts, the firmware comes first and only the last operation has GoToApp_After 1.
    // Only the firmware writes CSS, and only bank1.bin writes internal data. readBack sets
    // Ope_Read_Back on every operation.
    const Case cases[] = {
        {UpdateOption::FirmwareAndConfiguration,
         true,
         {operation(firmwareFile(), "0x8000", "1", "1", "1", "0", "0"),
          operation(bank("bank1.bin"), "0x07000", "2", "1", "0", "1", "0"),
          operation(bank("bank2.bin"), "0x80000", "2", "1", "0", "0", "1")}},
        {UpdateOption::Firmware,
         false,
         {operation(firmwareFile(), "0x8000", "1", "0", "1", "0", "1")}},
        {UpdateOption::Configuration,
         false,
         {operation(bank("bank1.bin"), "0x07000", "2", "0", "0", "1", "0"),
          operation(bank("bank2.bin"), "0x80000", "2", "0", "0", "0", "1")}},
    };
    for (const Case& c : cases) {
        const pugi::xml_document doc = written(job(c.option, c.readBack));
        std::vector<Children> operations;
        // Every child of Operations must be an Operation element.
        for (const pugi::xml_node& op : doc.first_child().child("Operations").children()) {
            EXPECT_STREQ(op.name(), "Operation");
            operations.push_back(childrenOf(op));
        }
        EXPECT_EQ(operations, c.operations) << "option " << static_cast<int>(c.option);
    }
}

TEST_F(UpdateJobFile, FileNamesAreAbsoluteEvenFromRelativeFolders) {
    UpdateJob relative = job(UpdateOption::Configuration, true);
    // The relative folder with .. is resolved against the current directory and cleaned, so
    // Ope_FileName comes out absolute.
    relative.projectFolder = "PROJECTS/../PROJECTS/Plant 1";
    pugi::xml_document doc;
    // fillUpdateJob builds the document in memory and writes no file.
    fillUpdateJob(doc, relative);
    const QString file = QString::fromUtf8(
        doc.first_child().child("Operations").first_child().child_value("Ope_FileName"));
    EXPECT_EQ(file, QDir::toNativeSeparators(
                        QDir::current().absoluteFilePath("PROJECTS/Plant 1/bin/bank1.bin")));
}

// The fleet's update names its firmware file; the update dialog's job leaves it to the master
// folder.
TEST_F(UpdateJobFile, ANamedFirmwareFileReplacesTheMasterFoldersAbsolute) {
    // A set firmwareFile replaces the master-folder path and is likewise made absolute, with ..
    // removed.
    UpdateJob named = job(UpdateOption::FirmwareAndConfiguration, true);
    named.firmwareFile = "firmware/../firmware/v2.sim";
    pugi::xml_document doc;
    fillUpdateJob(doc, named);
    const QString file = QString::fromUtf8(
        doc.first_child().child("Operations").first_child().child_value("Ope_FileName"));
    EXPECT_EQ(file, QDir::toNativeSeparators(QDir::current().absoluteFilePath("firmware/v2.sim")));
}

TEST_F(UpdateJobFile, SameInputsGiveIdenticalFilesAndNothingOfAnEarlierJobRemains) {
    const UpdateJob full = job(UpdateOption::FirmwareAndConfiguration, true);
    writeUpdateJobFile(full);
    const QByteArray first = TempDir::read(dir.file("Ethernet_Update.xml"));
    // A different job written in between must change the bytes, and the first job written again
    // must restore them exactly, so nothing of the earlier file survives a rewrite.
    writeUpdateJobFile(job(UpdateOption::Firmware, false));
    EXPECT_NE(TempDir::read(dir.file("Ethernet_Update.xml")), first);
    writeUpdateJobFile(full);
    EXPECT_EQ(TempDir::read(dir.file("Ethernet_Update.xml")), first);
}

TEST_F(UpdateJobFile, UnwritableFileIsReported) {
    // A folder where the file belongs makes the write throw FileError.
    QDir(dir.path()).mkdir("Ethernet_Update.xml");
    EXPECT_THROW(writeUpdateJobFile(job(UpdateOption::Firmware, true)), FileError);
}

// A job that carries the project's key names it after the operations and is created readable by
// its owner alone (a replaced job keeps its mode, as every saved file does).
TEST_F(UpdateJobFile, AProjectKeyGoesIntoAJobOnlyItsOwnerReads) {
    const QString path = dir.file("Ethernet_Update.xml");
    pugi::xml_document plain = written(job(UpdateOption::Firmware, true));
    EXPECT_FALSE(plain.first_child().child("DTLS_PSK_Identity"));
    EXPECT_FALSE(plain.first_child().child("DTLS_PSK_Key"));
    // The plain job is removed so that the keyed job creates a new file, whose mode is the one
    // checked below.
    ASSERT_TRUE(QFile::remove(path));

    UpdateJob keyed = job(UpdateOption::Firmware, true);
    // The key bytes 00 aB ff come out as upper-case hex, 00ABFF, after the identity.
    keyed.deviceKey = DeviceKey{"plant-7", QByteArray::fromHex("00aBff")};
    const pugi::xml_document doc = written(keyed);
    const Children root = childrenOf(doc.first_child());
    ASSERT_GE(root.size(), 2u);
    EXPECT_EQ(root[root.size() - 3].first, "Operations");
    EXPECT_EQ(root[root.size() - 2],
              (std::pair<std::string, std::string>{"DTLS_PSK_Identity", "plant-7"}));
    EXPECT_EQ(root.back(), (std::pair<std::string, std::string>{"DTLS_PSK_Key", "00ABFF"}));
    // ReadUser and WriteUser depend on who runs the test, so they are masked out, and what remains
    // must be owner read and write alone.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Combo indices 0 to 2 map to the three options, and any other index gives nullopt.
TEST(UpdateOptionAt, NamesOnlyTheThreeListEntries) {
    EXPECT_EQ(updateOptionAt(0), UpdateOption::FirmwareAndConfiguration);
    EXPECT_EQ(updateOptionAt(1), UpdateOption::Firmware);
    EXPECT_EQ(updateOptionAt(2), UpdateOption::Configuration);
    EXPECT_EQ(updateOptionAt(-1), std::nullopt);
    EXPECT_EQ(updateOptionAt(3), std::nullopt);
}
