/*
 * Tests readUpdateJobText and readUpdateJob, which turn Ethernet_Update job XML into an
 * UpdateJobPlan or an error message, and runUpdate, which carries out a plan. The fixture writes a
 * firmware file and two bank files into a temporary folder and builds job XML with fillUpdateJob.
 * Each test then edits those bytes and checks either the plan's fields or that the error names the
 * element at fault. Other tests cover file-size checks, pre-shared keys, XML references and CDATA
 * sections, non-regular files, and the updater program's exit code for bad jobs.
 */
#include "common/FileLimits.h"
#include "common/XmlFile.h"
#include "support/NotRegularFiles.h"
#include "support/TempDir.h"
#include "transfer/UpdateJobReader.h"
#include "transfer/UpdateRunner.h"
#include "update/UpdateJobFile.h"

#include <QProcess>
#include <functional>
#include <pugixml.hpp>

namespace vaduvizu::test {
namespace {

// A job as the update dialog writes it, with its three files in place.
class JobReaderTest : public testing::Test {
protected:
    // bank1.bin holds exactly 2048 bytes, the most its region takes: one byte more is refused
    // below. bank2.bin holds 8192 bytes.
    void SetUp() override {
        dir.write("MASTER/SimV3U58.sim", QByteArray(1000, 'f'));
        dir.write("project/bin/bank1.bin", QByteArray(2048, '1'));
        dir.write("project/bin/bank2.bin", QByteArray(8192, '2'));
    }

    // The default address writes one octet as "002", which the reader must accept and read as 2.
    QByteArray job(UpdateOption option = UpdateOption::FirmwareAndConfiguration,
                   bool readBack = true,
                   const QString& address = QStringLiteral("192.168.002.205")) const {
        UpdateJob job{dir.path(), dir.file("MASTER"), dir.file("project"), address,
                      option,     readBack,           std::nullopt};
        pugi::xml_document doc;
        fillUpdateJob(doc, job);
        return xmlBytes(doc);
    }

    // Any plan produced here is recorded as a failure. The message is returned so the caller can
    // look for the expected wording.
    static QString errorOf(const QByteArray& xml) {
        const UpdateJobReading reading = readUpdateJobText(xml);
        EXPECT_FALSE(reading.plan);
        return reading.error;
    }

    TempDir dir;
};

// The expectation catches a case whose source text no longer occurs in the writer's output.
// Without it, the replacement would do nothing and the case would test the unchanged job.
QByteArray replaced(QByteArray xml, const char* from, const char* to) {
    EXPECT_TRUE(xml.contains(from)) << from;
    return xml.replace(from, to);
}

// The three operations come in this order: firmware at 0x8000, bank1 at 0x7000, then bank2 at
// 0x80000. Only the last one goes to the application afterwards.
TEST_F(JobReaderTest, ReadsTheJobTheDialogWrites) {
    const UpdateJobReading reading = readUpdateJobText(job());
    ASSERT_TRUE(reading.plan) << reading.error.toStdString();
    const UpdateJobPlan& plan = *reading.plan;
    EXPECT_EQ(plan.deviceAddress.dotted(), "192.168.2.205");
    EXPECT_EQ(plan.applicationPort, 10000);
    EXPECT_EQ(plan.bootPort, 2008);
    EXPECT_EQ(plan.bootPortSecondary, 2007);
    ASSERT_EQ(plan.operations.size(), 3u);
    const JobOperation& firmware = plan.operations[0];
    EXPECT_EQ(firmware.region->start, 0x8000u);
    EXPECT_EQ(firmware.size, 1000);
    EXPECT_EQ(readOperationFile(firmware).data, QByteArray(1000, 'f'));
    EXPECT_TRUE(firmware.writeCss && firmware.readBack && !firmware.writeInternalData &&
                !firmware.goToAppAfter);
    EXPECT_EQ(firmware.cssAddress, 0x7A00u);
    const JobOperation& parameters = plan.operations[1];
    EXPECT_EQ(parameters.region->start, 0x7000u);
    EXPECT_TRUE(parameters.writeInternalData);
    EXPECT_EQ(parameters.internalDataAddress, 0x7810u);
    // These four bytes are the Ope_WID_Data list "0x00, 0x00, 0x00, 0x01" from the job.
    EXPECT_EQ(parameters.internalData, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(plan.operations[2].region->start, 0x80000u);
    EXPECT_TRUE(plan.operations[2].goToAppAfter);
}

// Each case replaces one text in the written job and expects the error to contain the third field.
// Bank type 2 is expected to be reported against Ope_Start_Address, while 3 names Ope_Bank_Type
// itself. An odd start address in the second operation must name both the operation and the
// element.
TEST_F(JobReaderTest, RefusesBadValuesNamingTheElement) {
    const struct {
        const char* from;
        const char* to;
        const char* named;
    } cases[] = {
        {"<IP_Address_Dev>192.168.002.205<", "<IP_Address_Dev>192.168.2.256<", "IP_Address_Dev"},
        {"<IP_Address_Dev>192.168.002.205<", "<IP_Address_Dev>192.168.2<", "IP_Address_Dev"},
        {"<Boot_Port>2008<", "<Boot_Port>0<", "Boot_Port"},
        {"<Boot_Port_Sec>2007<", "<Boot_Port_Sec>20a7<", "Boot_Port_Sec"},
        {"<Ope_Start_Address>0x07000<", "<Ope_Start_Address>0x07001<",
         "Operation 2: element Ope_Start_Address"},
        {"<Ope_Start_Address>0x8000<", "<Ope_Start_Address>0x1FFFFFFFF<", "Ope_Start_Address"},
        {"<Ope_Bank_Type>1<", "<Ope_Bank_Type>2<", "Ope_Start_Address"},
        {"<Ope_Bank_Type>1<", "<Ope_Bank_Type>3<", "Ope_Bank_Type"},
        {"<Ope_Read_Back>1<", "<Ope_Read_Back>yes<", "Ope_Read_Back"},
        {"<Ope_Command_CSS>0x02<", "<Ope_Command_CSS>0x100<", "Ope_Command_CSS"},
        {"0x00, 0x00, 0x00, 0x01", "0x00, 0x00, 0x, 0x01", "Ope_WID_Data"},
        {"<Ope_Memory_Type>0<", "<Ope_Memory_Type>1<", "Ope_Memory_Type"},
        {"<Ope_GoToApp_After>0</Ope_GoToApp_After>", "", "Ope_GoToApp_After is missing"},
        {"<Ethernet_Update>", "<Other>", "root element"},
    };
    for (const auto& c : cases) {
        QByteArray xml = replaced(job(), c.from, c.to);
        // The closing tag is renamed too. Otherwise the document would not be well-formed and the
        // error would be about parsing, not the root element.
        if (QByteArray(c.to) == "<Other>")
            xml.replace("</Ethernet_Update>", "</Other>");
        EXPECT_TRUE(errorOf(xml).contains(c.named))
            << c.from << " -> " << c.to << ": " << errorOf(xml).toStdString();
    }
}

// The key elements follow the operations, as the writer puts them.
QByteArray withKey(QByteArray xml, const QByteArray& elements) {
    // Inserting before the closing root tag places the key elements after every operation.
    return xml.replace("</Ethernet_Update>", elements + "</Ethernet_Update>");
}

// Without key elements deviceKey stays empty. The cases cover a one-byte identity with a one-byte
// key, a 16-byte key, and a 128-byte identity with a 64-byte key made of 128 hex digits.
TEST_F(JobReaderTest, ReadsAPreSharedKeyOfEveryAllowedLength) {
    EXPECT_EQ(readUpdateJobText(job()).plan->deviceKey, std::nullopt);
    const struct {
        QByteArray identity;
        QByteArray keyHex;
    } cases[] = {{"p", "00"},
                 {"plant-7", "00112233445566778899aabbccddeeff"},
                 {QByteArray(128, 'i'), QByteArray(128, 'F')}};
    for (const auto& c : cases) {
        const UpdateJobReading reading = readUpdateJobText(withKey(
            job(), "<DTLS_PSK_Identity>" + c.identity + "</DTLS_PSK_Identity><DTLS_PSK_Key>" +
                       c.keyHex + "</DTLS_PSK_Key>"));
        ASSERT_TRUE(reading.plan) << reading.error.toStdString();
        ASSERT_TRUE(reading.plan->deviceKey);
        EXPECT_EQ(reading.plan->deviceKey->identity, c.identity);
        EXPECT_EQ(reading.plan->deviceKey->key, QByteArray::fromHex(c.keyHex));
    }
}

// Every key here starts with "C0FF". The last check in the loop ensures no error message ever
// repeats any part of the key text.
TEST_F(JobReaderTest, RefusesAMalformedPreSharedKeyWithoutShowingIt) {
    const QByteArray identity = "<DTLS_PSK_Identity>plant-7</DTLS_PSK_Identity>";
    const auto key = [](const QByteArray& hex) {
        return "<DTLS_PSK_Key>" + hex + "</DTLS_PSK_Key>";
    };
    const struct {
        QByteArray elements;
        const char* says;
    } cases[] = {
        {identity, "DTLS_PSK_Key is missing"},
        {key("C0FFEE"), "DTLS_PSK_Identity is missing"},
        {"<DTLS_PSK_Identity></DTLS_PSK_Identity>" + key("C0FFEE"), "the identity is empty"},
        {"<DTLS_PSK_Identity>" + QByteArray(129, 'i') + "</DTLS_PSK_Identity>" + key("C0FFEE"),
         "129 bytes, more than 128"},
        {identity + key(""), "1 to 64 bytes"},
        {identity + key("C0FFE"), "1 to 64 bytes"},
        {identity + key(QByteArray(130, 'C')), "1 to 64 bytes"},
        {identity + key("C0FFEEXX"), "not hexadecimal"},
        {identity + key("C0 FF EE"), "not hexadecimal"},
    };
    for (const auto& c : cases) {
        const QString error = errorOf(withKey(job(), c.elements));
        EXPECT_TRUE(error.contains(c.says))
            << c.elements.constData() << ": " << error.toStdString();
        EXPECT_FALSE(error.contains("C0FF")) << error.toStdString();
    }
}

TEST_F(JobReaderTest, RefusesFilesThatAreMissingEmptyOrTooLarge) {
    // With the firmware file removed, a firmware job fails, but a configuration-only job still
    // gets a plan.
    QFile::remove(dir.file("MASTER/SimV3U58.sim"));
    EXPECT_TRUE(errorOf(job(UpdateOption::Firmware)).contains("SimV3U58.sim\" does not exist"));
    // Without the firmware the configuration alone is still a good job.
    EXPECT_TRUE(readUpdateJobText(job(UpdateOption::Configuration)).plan);

    // One byte over bank1's 2048-byte region is refused, and so is an empty file.
    dir.write("project/bin/bank1.bin", QByteArray(2049, '1'));
    EXPECT_TRUE(
        errorOf(job(UpdateOption::Configuration)).contains("holds 2049 bytes, more than the 2048"));
    dir.write("project/bin/bank1.bin", QByteArray());
    EXPECT_TRUE(errorOf(job(UpdateOption::Configuration)).contains("is empty"));
}

// The parser resolves "&#0;" to a character that ends the text there: "bank.bin&#0;.evil"
// would name bank.bin. A reference to a character XML forbids, or to an entity the job cannot
// define, makes the job not well-formed.
TEST_F(JobReaderTest, RefusesReferencesThatAreNotWellFormed) {
    // The path is encoded as fillUpdateJob wrote it, so replaced can find it in the XML.
    const QByteArray firmware = QFile::encodeName(dir.file("MASTER/SimV3U58.sim"));
    const QByteArray xml = job(UpdateOption::Firmware);
    // The references cover the NUL character, a control character, a non-character, a surrogate, a
    // value past the Unicode range, an upper-case X, empty digits, a number past 32 bits and an
    // undefined entity. Each must be refused as not well-formed.
    for (const char* reference :
         {"&#0;", "&#x0;", "&#x00000000;", "&#1;", "&#x1F;", "&#xFFFE;", "&#xD800;", "&#x110000;",
          "&#X41;", "&#;", "&#x;", "&#4294967296;", "&nul;"}) {
        const QString error = errorOf(
            replaced(xml, firmware.constData(), firmware + QByteArray(reference) + ".evil"));
        EXPECT_TRUE(error.contains("not well-formed")) << reference << ": " << error.toStdString();
    }
    const QString inTitle = errorOf(replaced(xml, "</Title>", "&#0;</Title>"));
    EXPECT_TRUE(inTitle.contains("not well-formed")) << inTitle.toStdString();
    // A raw control byte in the title is refused just like a reference to one.
    const QString raw = errorOf(replaced(xml, "</Title>", "\x01</Title>"));
    EXPECT_TRUE(raw.contains("not well-formed")) << raw.toStdString();

    // References to allowed characters stand for them.
    const QByteArray spelled = QByteArray(firmware)
                                   .replace("SimV3U58", "&#83;im&#x56;3U58")
                                   .replace("MASTER", "MAS&#x54;ER");
    const UpdateJobReading reading =
        readUpdateJobText(replaced(xml, firmware.constData(), spelled));
    ASSERT_TRUE(reading.plan) << reading.error.toStdString();
    EXPECT_EQ(reading.plan->operations[0].fileName, dir.file("MASTER/SimV3U58.sim"));
}

// A section of character data stands for itself: "&" and "<" in it are no references or
// markup. A control character is as ill-formed there as anywhere else; in the title it would
// reach the updater's output.
TEST_F(JobReaderTest, CharacterDataHoldsNoReferencesAndNoControlCharacters) {
    const QByteArray firmware = QFile::encodeName(dir.file("MASTER/SimV3U58.sim"));
    const QByteArray xml = job(UpdateOption::Firmware);
    // An escape sequence and bare control bytes, placed inside a CDATA section, must still make
    // the job ill-formed, whether in the title or in a file name.
    for (const char* inside : {"\x1b[2J", "\x01", "a\x1f", "\x08"}) {
        const QString inTitle =
            errorOf(replaced(xml, "</Title>", QByteArray("<![CDATA[") + inside + "]]></Title>"));
        EXPECT_TRUE(inTitle.contains("not well-formed")) << inTitle.toStdString();
        const QString inFileName = errorOf(
            replaced(xml, firmware.constData(), "<![CDATA[" + firmware + inside + ".evil]]>"));
        EXPECT_TRUE(inFileName.contains("not well-formed")) << inFileName.toStdString();
    }

    // The file's real name contains "&#65;", "<" and ">". Inside CDATA these characters must be
    // taken literally, so the plan names this file and reads its 10 bytes.
    dir.write("MASTER/a&#65;<b>.sim", QByteArray(10, 'f'));
    const QByteArray literal = QFile::encodeName(dir.file("MASTER/a&#65;<b>.sim"));
    const UpdateJobReading reading =
        readUpdateJobText(replaced(xml, firmware.constData(), "<![CDATA[" + literal + "]]>"));
    ASSERT_TRUE(reading.plan) << reading.error.toStdString();
    EXPECT_EQ(reading.plan->operations[0].fileName, dir.file("MASTER/a&#65;<b>.sim"));
    EXPECT_EQ(reading.plan->operations[0].size, 10);
}

// A job's files are checked before anything is sent but read one at a time, each when its
// operation runs; a file that changed in between so that it can no longer be written fails
// its operation, and nothing of that operation is sent.
TEST_F(JobReaderTest, FilesAreReadWhenTheirOperationRuns) {
    // Records the steps started, to prove that the run stopped at reading the file and sent
    // nothing.
    struct NoObserver : UpdateObserver {
        void stepStarted(int, const QString& step) override { steps << step; }
        void progress(int, std::size_t, std::size_t, std::size_t) override {}
        void operationFinished(int, bool, const QString&) override {}
        QStringList steps;
    };
    const QString firmware = dir.file("MASTER/SimV3U58.sim");
    const struct {
        const char* name;
        std::function<void()> change;
        const char* says;
    } cases[] = {
        {"emptied", [&] { dir.write("MASTER/SimV3U58.sim", {}); }, "is empty"},
        {"removed", [&] { QFile::remove(firmware); }, "does not exist"},
        {"grown", [&] { dir.write("MASTER/SimV3U58.sim", QByteArray(491521, 'f')); },
         "more than the 491520 bytes"},
        {"made a folder",
         [&] {
             QFile::remove(firmware);
             QDir().mkpath(firmware);
         },
         "cannot be read"},
    };
    for (const auto& c : cases) {
        // Each case starts again from a regular 1000-byte firmware file. A folder left by the last
        // case is removed first.
        QDir(firmware).removeRecursively();
        dir.write("MASTER/SimV3U58.sim", QByteArray(1000, 'f'));
        // A loopback address where nothing listens: nothing may be sent in any case.
        const UpdateJobReading reading =
            readUpdateJobText(job(UpdateOption::Firmware, true, QStringLiteral("127.254.254.253")));
        ASSERT_TRUE(reading.plan) << reading.error.toStdString();
        // The file is changed after the plan was checked and before runUpdate, so only the read at
        // run time can notice it.
        c.change();
        NoObserver observer;
        const UpdateOutcome outcome = runUpdate(*reading.plan, observer);
        // Growing the file to 491521 bytes exceeds the 491520-byte firmware region by one byte.
        EXPECT_EQ(outcome.exit, UpdaterFileChanged) << c.name;
        EXPECT_TRUE(outcome.message.contains(c.says))
            << c.name << ": " << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains("nothing of it was sent"))
            << outcome.message.toStdString();
        EXPECT_EQ(observer.steps, QStringList{"read file"}) << c.name;
    }
}

// Nothing but a regular file of a sensible size is read, and a FIFO is never opened: the job
// file and every file it names.
TEST_F(JobReaderTest, RefusesWhatIsNoRegularFileWithoutReadingIt) {
    const TempDir others;
    // A job path that is not a regular file must be refused with "cannot be read", and the test
    // expects it never to be opened.
    for (const NotRegularFile& entry : notRegularFiles(others, QStringLiteral("job.xml"))) {
        const UpdateJobReading reading = readUpdateJob(entry.path);
        EXPECT_FALSE(reading.plan) << entry.kind;
        EXPECT_TRUE(reading.error.contains(entry.path + "\" cannot be read: "))
            << entry.kind << ": " << reading.error.toStdString();
    }
    // A sparse file one byte over MaxXmlFileSize takes no disk space. The message expects 16777216
    // as the limit.
    const QString huge = sparseFile(others, QStringLiteral("huge.xml"), MaxXmlFileSize + 1);
    EXPECT_TRUE(readUpdateJob(huge).error.contains("more than the 16777216 bytes"))
        << readUpdateJob(huge).error.toStdString();

    const QByteArray firmwareJob = job(UpdateOption::Firmware);
    const QByteArray firmware = QFile::encodeName(dir.file("MASTER/SimV3U58.sim"));
    // Each non-regular file is put in the firmware's place. The error must name operation 1 and
    // the path.
    for (const NotRegularFile& entry : notRegularFiles(others, QStringLiteral("SimV3U58.sim"))) {
        const QString error =
            errorOf(replaced(firmwareJob, firmware.constData(), QFile::encodeName(entry.path)));
        EXPECT_TRUE(error.contains("Operation 1: the file \"" + entry.path + "\" cannot be read: "))
            << entry.kind << ": " << error.toStdString();
    }
    // A gigabyte on paper: refused by its size, never read.
    sparseFile(dir, QStringLiteral("MASTER/SimV3U58.sim"), qint64(1) << 30);
    EXPECT_TRUE(errorOf(firmwareJob).contains("holds 1073741824 bytes, more than the 491520"));
}

// The updater says "bad job" and sends nothing, however the job or its files are broken.
TEST_F(JobReaderTest, TheUpdaterEndsABadJobWithItsExitCode) {
    const TempDir others;
    std::vector<QString> jobs;
    for (const NotRegularFile& entry : notRegularFiles(others, QStringLiteral("job.xml")))
        jobs.push_back(entry.path);
    jobs.push_back(sparseFile(others, QStringLiteral("huge.xml"), MaxXmlFileSize + 1));
    const QByteArray firmware = QFile::encodeName(dir.file("MASTER/SimV3U58.sim"));
    // The test takes entry 1 of the list as the FIFO, so it relies on the order in which
    // notRegularFiles returns its entries.
    const QString fifo = notRegularFiles(others, QStringLiteral("firmware"))[1].path;
    jobs.push_back(others.write(
        QStringLiteral("fifo-firmware.xml"),
        replaced(job(UpdateOption::Firmware), firmware.constData(), QFile::encodeName(fifo))));
    // "&#0;" cuts the name short to the firmware's own: a bad job all the same. The address is
    // one on loopback where nothing listens.
    jobs.push_back(
        others.write(QStringLiteral("nul-reference.xml"),
                     replaced(job(UpdateOption::Firmware, true, QStringLiteral("127.254.254.252")),
                              firmware.constData(), firmware + "&#0;.evil")));
    // Each bad job runs the separate updater program with --console, with a 30-second limit. It
    // must exit normally with UpdaterBadJob and say on standard error that nothing was sent.
    for (const QString& path : jobs) {
        QProcess updater;
        updater.start(QStringLiteral(VADUVIZU_UPDATER), {QStringLiteral("--console"), path});
        ASSERT_TRUE(updater.waitForFinished(30000)) << path.toStdString();
        EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(updater.exitCode(), UpdaterBadJob) << path.toStdString();
        EXPECT_TRUE(updater.readAllStandardError().contains("bad job, nothing sent"));
    }
}

TEST_F(JobReaderTest, TheDeviceAddressMayStandBetweenBlanks) {
    const UpdateJobReading reading =
        readUpdateJobText(job(UpdateOption::Firmware, true, QStringLiteral(" 127.0.0.1 ")));
    ASSERT_TRUE(reading.plan) << reading.error.toStdString();
    EXPECT_EQ(reading.plan->deviceAddress.dotted(), "127.0.0.1");
}

TEST_F(JobReaderTest, OperationsNeedNoProtectionElementsUnlessEnabled) {
    // With Ope_Protection_Enabled left empty, a missing Address_Protection is accepted. Setting it
    // to 1 makes the element required.
    QByteArray xml = replaced(job(UpdateOption::Firmware),
                              "<Address_Protection>0x07800</Address_Protection>", "");
    EXPECT_TRUE(readUpdateJobText(xml).plan);
    xml.replace("<Ope_Protection_Enabled />", "<Ope_Protection_Enabled>1</Ope_Protection_Enabled>");
    EXPECT_TRUE(errorOf(xml).contains("Address_Protection is missing"));
}

} // namespace
} // namespace vaduvizu::test
