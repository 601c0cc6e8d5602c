/*
 * Tests reading and writing XML files with pugixml. A missing file loads as false with an empty
 * document. A malformed file, an entry that is no regular file, or a file above MaxXmlFileSize
 * throws FileError naming the file. A save writes no declaration and keeps texts exactly. A save
 * refuses characters XML cannot hold and leaves the earlier file unchanged. childText gives a
 * found flag and the text. xmlBytes gives the same bytes a save writes.
 */
#include "common/XmlFile.h"
#include "common/FileError.h"
#include "common/FileLimits.h"
#include "support/NotRegularFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

// A missing file is no exception: loading returns false and the document has no child.
TEST(XmlFile, MissingFileIsNotAnError) {
    TempDir dir;
    pugi::xml_document doc;
    EXPECT_FALSE(loadXmlFile(doc, dir.file("none.xml")));
    EXPECT_FALSE(doc.first_child());
}

// The element b is never closed, so the load must throw. FAIL is reached only if it does not.
TEST(XmlFile, MalformedFileIsReportedWithItsName) {
    TempDir dir;
    const QString path = dir.write("bad.xml", "<a><b></a>");
    pugi::xml_document doc;
    try {
        loadXmlFile(doc, path);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("bad.xml")) << error.what();
    }
}

// Loading keeps nodes that come before the root. A leading comment or declaration is the first
// child, so code that wants the root element must step past it.
TEST(XmlFile, FirstNodeIsWhateverComesFirst) {
    TempDir dir;
    pugi::xml_document doc;
    loadXmlFile(doc, dir.write("c.xml", "<!-- note --><root><v>1</v></root>"));
    EXPECT_EQ(doc.first_child().type(), pugi::node_comment);
    loadXmlFile(doc, dir.write("d.xml", "<?xml version=\"1.0\"?><root/>"));
    EXPECT_EQ(doc.first_child().type(), pugi::node_declaration);
}

// The tab, the single blank and the empty element must all read back as saved. Only an absent
// element reports found as false.
TEST(XmlFile, WritesNoDeclarationAndKeepsTextsExactly) {
    TempDir dir;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    root.append_child("Tab").text().set("DR0 - SF12\tBW125");
    root.append_child("Blank").text().set(" ");
    root.append_child("Empty");
    // The comment is added after the root, at document level, so the file still begins with the
    // root element.
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.002");
    const QString path = dir.file("out.xml");
    saveXmlFile(doc, path);
    EXPECT_TRUE(TempDir::read(path).startsWith("<Root>"));

    pugi::xml_document back;
    ASSERT_TRUE(loadXmlFile(back, path));
    const pugi::xml_node r = back.first_child();
    EXPECT_EQ(childText(r, "Tab").text, "DR0 - SF12\tBW125");
    EXPECT_EQ(childText(r, "Blank").text, " ");
    EXPECT_TRUE(childText(r, "Empty").found);
    EXPECT_EQ(childText(r, "Empty").text, "");
    EXPECT_FALSE(childText(r, "Missing").found);
    // The loaded document prints to exactly the bytes on disk, so a save followed by a load is
    // stable.
    EXPECT_EQ(xmlBytes(back), TempDir::read(path));
}

// A reader turns every raw carriage return into a line feed, so the writer must not leave
// one raw: texts and attribute values with any line break read back as they were saved.
TEST(XmlFile, LineBreaksInTextsAndAttributesSurviveASave) {
    TempDir dir;
    const QString path = dir.file("out.xml");
    // Each text is put both in an element and in an attribute. The hex bytes are printed on
    // failure, because a raw carriage return would not show in the message.
    const char* const texts[] = {"a\rb", "a\r\nb", "a\nb", "\r", "\r\n", "key\r\t \n"};
    for (const char* text : texts) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Root");
        root.append_child("Text").text().set(text);
        root.append_child("row").append_attribute("Mnemonic").set_value(text);
        // The same path is overwritten in each round, so each load reads the save just made.
        saveXmlFile(doc, path);

        pugi::xml_document back;
        ASSERT_TRUE(loadXmlFile(back, path));
        const pugi::xml_node r = back.first_child();
        EXPECT_EQ(childText(r, "Text").text, QString::fromUtf8(text))
            << QByteArray(text).toHex().constData();
        EXPECT_STREQ(r.child("row").attribute("Mnemonic").value(), text)
            << QByteArray(text).toHex().constData();
    }
}

// A path below a plain file also gives false, not an error. A symbolic link to a file loads like
// the file itself.
TEST(XmlFile, OnlyANameWithoutEntryIsMissing) {
    TempDir dir;
    pugi::xml_document doc;
    EXPECT_FALSE(loadXmlFile(doc, dir.file("none.xml")));
    dir.write("plain", "x");
    EXPECT_FALSE(loadXmlFile(doc, dir.file("plain/none.xml"))) << "below a file";
    EXPECT_TRUE(QFile::link(dir.write("real.xml", "<Root/>"), dir.file("link.xml")));
    EXPECT_TRUE(loadXmlFile(doc, dir.file("link.xml"))) << "a link to a file is followed";
}

// Each is refused with its name, without blocking on the FIFO.
TEST(XmlFile, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    // Each entry named ParGen.xml is of some kind other than a regular file. The error must name
    // its native path, and the document must stay empty.
    for (const test::NotRegularFile& entry : test::notRegularFiles(dir, "ParGen.xml")) {
        pugi::xml_document doc;
        try {
            loadXmlFile(doc, entry.path);
            ADD_FAILURE() << entry.kind << " taken for a missing or readable file";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(entry.path)))
                << entry.kind << ": " << error.what();
        }
        EXPECT_FALSE(doc.first_child()) << entry.kind;
    }
}

// The sparse files have the given size without taking that room on disk. A file of exactly
// MaxXmlFileSize is read and then fails as XML, so the bound includes its last byte. One byte more
// is refused with the name and the size.
TEST(XmlFile, RefusesAFileAboveTheSizeBound) {
    TempDir dir;
    pugi::xml_document doc;
    // Within the bound the file is read and parsed: NUL bytes are no XML.
    const QString atBound = test::sparseFile(dir, "at.xml", MaxXmlFileSize);
    try {
        loadXmlFile(doc, atBound);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("not a valid XML file")) << error.what();
    }
    const QString above = test::sparseFile(dir, "above.xml", MaxXmlFileSize + 1);
    try {
        loadXmlFile(doc, above);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("above.xml")) << error.what();
        EXPECT_TRUE(error.message().contains(QString::number(MaxXmlFileSize + 1))) << error.what();
    }
}

// Each refused save throws FileError naming the file. The earlier content "<Old/>" must stay, so a
// failed check writes nothing.
TEST(XmlFile, RefusesToWriteCharactersXmlCannotHold) {
    TempDir dir;
    const QString path = dir.write("Settings.xml", "<Old/>");
    for (const char* text :
         {"1.2.3.4\x01", "a\x1F", "\x0B", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC3", "\xED\xA0\x80"}) {
        pugi::xml_document doc;
        doc.append_child("Root").text().set(text);
        try {
            saveXmlFile(doc, path);
            ADD_FAILURE() << "saved " << QByteArray(text).toHex().constData();
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains("Settings.xml")) << error.what();
        }
        EXPECT_EQ(TempDir::read(path), "<Old/>");
    }
    // Tabs, line breaks, non-ASCII characters and C1 controls are allowed.
    pugi::xml_document doc;
    doc.append_child("Root").text().set("a\tb\nc \xC3\xA4 \xC2\x85 \xF0\x9F\x98\x80 \xEF\xBF\xBD");
    saveXmlFile(doc, path);
    pugi::xml_document back;
    ASSERT_TRUE(loadXmlFile(back, path));
    // childText also takes the document itself, finding Root as its child.
    EXPECT_EQ(childText(back, "Root").text,
              QString::fromUtf8("a\tb\nc \xC3\xA4 \xC2\x85 \xF0\x9F\x98\x80 \xEF\xBF\xBD"));
}
