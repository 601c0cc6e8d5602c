#include "common/SafeSave.h"
#include "common/FileError.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// A device that accepts only a few bytes per call and then fails, as a full disk does.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (m_room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(size, std::min<qint64>(m_room, 3));
        m_room -= n;
        return n;
    }

private:
    qint64 m_room;
};

} // namespace

TEST(SafeSave, WritesNewFileAndReplacesOldOne) {
    TempDir dir;
    const QString path = dir.file("a.bin");
    saveFile(path, QByteArray("first"));
    EXPECT_EQ(TempDir::read(path), "first");
    saveFile(path, QByteArray("second, longer"));
    EXPECT_EQ(TempDir::read(path), "second, longer");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.bin"});
}

TEST(SafeSave, FailedWriteLeavesPreviousFileIntact) {
    TempDir dir;
    const QString path = dir.write("a.bin", "previous content");
    EXPECT_THROW(saveFile(path,
                          [&](QIODevice& device) {
                              writeAll(device, "partial", path);
                              throw FileError(QStringLiteral("No space left on device"));
                          }),
                 FileError);
    EXPECT_EQ(TempDir::read(path), "previous content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.bin"});
}

TEST(SafeSave, ShortWritesAreCompletedAndAFullDeviceIsReported) {
    FullDevice roomy(100);
    EXPECT_NO_THROW(writeAll(roomy, "ten bytes!", "x"));

    FullDevice full(4);
    try {
        writeAll(full, "ten bytes!", "/some/file.bin");
        FAIL() << "a full device must be reported";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("/some/file.bin"));
        EXPECT_TRUE(error.message().contains("No space left on device"));
    }
}

TEST(SafeSave, MissingFolderIsReportedWithTheFileName) {
    TempDir dir;
    const QString path = dir.file("no/such/folder/a.bin");
    try {
        saveFile(path, QByteArray("x"));
        FAIL() << "saving into a missing folder must fail";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("a.bin")) << error.what();
    }
}

#ifdef Q_OS_LINUX
// A real full disk, not an injected failure: the bytes are buffered and the failure shows
// only when they reach the file system. Needs the right to mount; skipped elsewhere.
struct FullDiskCase {
    const char* name;
    qsizetype filler; // bytes already taking room on the 64 KiB file system
    qsizetype size;   // bytes of the new content
};

class FullFileSystem : public testing::TestWithParam<FullDiskCase> {};

// Mounts a 64 KiB file system on the folder "small" of dir and returns the folder, or an empty
// text where mounting is not allowed. A private mount namespace keeps it out of sight of
// everything else.
QString mountSmallFileSystem(const TempDir& dir) {
    const QString small = dir.file("small");
    QDir().mkdir(small);
    const QByteArray mountPoint = QFile::encodeName(small);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        return {};
    return small;
}

TEST_P(FullFileSystem, IsReportedAndLeavesPreviousFileIntact) {
    TempDir dir;
    const QString small = mountSmallFileSystem(dir);
    if (small.isEmpty())
        GTEST_SKIP() << "cannot mount a small file system here";

    const QString path = small + "/bank2.bin";
    saveFile(path, QByteArray("previous content"));
    if (GetParam().filler > 0)
        saveFile(small + "/filler", QByteArray(GetParam().filler, 'f'));
    EXPECT_THROW(saveFile(path, QByteArray(GetParam().size, 'x')), FileError);
    EXPECT_EQ(TempDir::read(path), "previous content");
    QStringList expected{"bank2.bin"};
    if (GetParam().filler > 0)
        expected.append("filler");
    EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              expected);
    umount2(QFile::encodeName(small).constData(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(
    SafeSave, FullFileSystem,
    testing::Values(
        // Larger than any write buffer: the write call itself fails.
        FullDiskCase{"LargeFile", 0, 1024 * 1024},
        // Small enough to stay in the write buffer: only the final flush finds the disk full.
        FullDiskCase{"BufferedSmallFile", 56 * 1024, 12 * 1024}),
    [](const testing::TestParamInfo<FullDiskCase>& param) {
        return std::string(param.param.name);
    });
#endif

// A save killed before its rename leaves "<name>.<six random letters>" behind.
TEST(SafeSave, ASuccessfulSaveRemovesItsStaleTemporaries) {
    TempDir dir;
    const QStringList stale = {"bank1.bin.aBcDeF", "bank1.bin.QwErTz"};
    const QStringList kept = {"bank1.bin.backup", // one case only: likely somebody's copy
                              "bank1.bin.BACKUP", "bank1.bin.aBcDeFg", "bank1.bin.aBc1eF",
                              "bank2.bin.aBcDeF", "xbank1.bin.aBcDeF", "bank1.bin"};
    for (const QString& name : stale + kept)
        dir.write("bin/" + name, "old");
    QDir().mkpath(dir.file("bin/bank1.bin.FoLdEr"));
    ASSERT_TRUE(QFile::link(dir.file("bin/bank2.bin.aBcDeF"), dir.file("bin/bank1.bin.LiNkEd")));

    saveFile(dir.file("bin/bank1.bin"), QByteArray("new"));

    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.file("bin/" + name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.file("bin/" + name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("bin/bank1.bin.FoLdEr")).isDir());
    EXPECT_TRUE(QFileInfo(dir.file("bin/bank1.bin.LiNkEd")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.file("bin/bank2.bin.aBcDeF"))) << "the link's target";
    EXPECT_EQ(TempDir::read(dir.file("bin/bank1.bin")), "new");
}

TEST(SaveFilesTogether, RemovesTheStaleTemporariesOfEachFile) {
    TempDir dir;
    for (const char* name : {"bank1.bin.aBcDeF", "bank2.bin.QwErTz"})
        dir.write(name, "old");
    saveFilesTogether({{dir.file("bank1.bin"), "1"}, {dir.file("bank2.bin"), "2"}});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"bank1.bin", "bank2.bin"}));
}

TEST(SafeSave, AFailedSaveLeavesStaleTemporariesAlone) {
    TempDir dir;
    dir.write("Vaduvizu.xml.aBcDeF", "old");
    EXPECT_THROW(saveFile(dir.file("Vaduvizu.xml"),
                          [](QIODevice&) { throw FileError(QStringLiteral("refused")); }),
                 FileError);
    EXPECT_TRUE(QFileInfo::exists(dir.file("Vaduvizu.xml.aBcDeF")));
}

#ifdef Q_OS_LINUX
// Two images written as a unit on a full disk: the second does not fit, so neither is replaced.
TEST(SaveFilesTogether, FullDiskLeavesEveryPreviousFileIntact) {
    TempDir dir;
    const QString small = mountSmallFileSystem(dir);
    if (small.isEmpty())
        GTEST_SKIP() << "cannot mount a small file system here";

    const QString first = small + "/bank1.bin";
    const QString second = small + "/bank2.bin";
    saveFile(first, QByteArray("old parameter image"));
    saveFile(second, QByteArray("old rules image"));
    try {
        saveFilesTogether({{first, QByteArray(2048, '1')}, {second, QByteArray(256 * 1024, '2')}});
        ADD_FAILURE() << "a full disk must be reported";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("bank2.bin")) << error.what();
        EXPECT_TRUE(error.message().contains("None of")) << error.what();
    }
    EXPECT_EQ(TempDir::read(first), "old parameter image");
    EXPECT_EQ(TempDir::read(second), "old rules image");
    EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"bank1.bin", "bank2.bin"}));
    umount2(QFile::encodeName(small).constData(), MNT_DETACH);
}
#endif

TEST(SaveFilesTogether, ReplacesEveryFileAndLeavesNothingElse) {
    TempDir dir;
    const QString first = dir.write("bank1.bin", "old parameter image");
    const QString second = dir.file("bank2.bin"); // not there yet
    QFile(first).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    saveFilesTogether({{first, "new parameter image"}, {second, "new rules image"}});
    EXPECT_EQ(TempDir::read(first), "new parameter image");
    EXPECT_EQ(TempDir::read(second), "new rules image");
    EXPECT_EQ(QFileInfo(first).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"bank1.bin", "bank2.bin"}));
}

#ifdef Q_OS_UNIX
// Not a regular file in place of the target: a save never replaces a folder, a FIFO or a
// device node (the settings and job files included), and writes nothing.
TEST(SafeSave, NeverReplacesSomethingThatIsNotAFile) {
    TempDir dir;
    QDir(dir.path()).mkdir("folder");
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    QStringList names{"fifo", "folder"};
    // A device node of our own (never a system one: a failing test would replace it); only
    // where the system lets us make one.
    if (mknod(QFile::encodeName(dir.file("device")).constData(), S_IFCHR | 0600, makedev(1, 3)) ==
        0)
        names.prepend("device");
    for (const QString& name : names) {
        const QString path = dir.file(name);
        try {
            saveFile(path, QByteArray("content"));
            ADD_FAILURE() << path.toStdString() << " was replaced";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.message().contains(path)) << error.what();
        }
        EXPECT_FALSE(QFileInfo(path).isFile()) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.file("folder")).isDir());
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              names);
}
#endif

#ifdef Q_OS_UNIX
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Each way of saving, so that every case below runs through each of them.
using Save = void (*)(const QString& path, FileAccess access);
const std::pair<const char*, Save> Saves[] = {
    {"saveFile", [](const QString& path, FileAccess access) { saveFile(path, "new", access); }},
    {"saveFilesTogether",
     [](const QString& path, FileAccess access) {
         saveFilesTogether({{path, QByteArray("new")}}, access);
     }},
};

} // namespace

TEST(SafeSave, ANewFileOfKeysIsItsOwnersAloneAndOtherNewFilesFollowTheUmask) {
    const mode_t previous = ::umask(022);
    for (const auto& [name, save] : Saves) {
        SCOPED_TRACE(name);
        TempDir dir;
        save(dir.file("keys.xml"), FileAccess::OwnerOnly);
        EXPECT_EQ(modeOf(dir.file("keys.xml")), 0600u);
        save(dir.file("shared.xml"), FileAccess::Shared);
        EXPECT_EQ(modeOf(dir.file("shared.xml")), 0644u);
    }
    ::umask(previous);
}

TEST(SafeSave, AReplacedFileKeepsItsModeAndOwnerWhateverAccessIsAsked) {
    for (const auto& [name, save] : Saves) {
        for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0664}}) {
            for (const FileAccess access : {FileAccess::OwnerOnly, FileAccess::Shared}) {
                SCOPED_TRACE(testing::Message() << name << " mode " << std::oct << mode);
                TempDir dir;
                const QString path = dir.write("ParGen.xml", "old");
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
                save(path, access);
                struct stat after {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
                EXPECT_EQ(TempDir::read(path), "new");
                EXPECT_EQ(after.st_mode & 07777, mode);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
            }
        }
    }
}
#endif
