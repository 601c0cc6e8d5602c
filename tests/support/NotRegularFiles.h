#pragma once

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vaduvizu::test {

// An entry that stands where a reader expects a file but is no readable regular file.
struct NotRegularFile {
    const char* kind;
    QString path;
};

// A folder, a FIFO, a device node and a link to nothing, each called name, each in a
// folder of its own below dir. Reading the FIFO blocks until a writer comes; a reader must
// refuse it without opening it.
inline std::vector<NotRegularFile> notRegularFiles(const TempDir& dir, const QString& name) {
    std::vector<NotRegularFile> entries;
    const auto place = [&](const char* kind) {
        QDir().mkpath(dir.file(QString::fromLatin1(kind)));
        entries.push_back({kind, dir.file(QString::fromLatin1(kind) + u'/' + name)});
        return entries.back().path;
    };
    EXPECT_TRUE(QDir().mkpath(place("folder")));
    EXPECT_EQ(::mkfifo(QFile::encodeName(place("fifo")).constData(), 0600), 0);
    // A node of our own, like the null device; never one of the system's. Left out where no
    // node can be made.
    const QString device = place("device");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        entries.pop_back();
    EXPECT_TRUE(QFile::link(dir.file(QStringLiteral("nothing-here")), place("dangling link")));
    return entries;
}

// A sparse file of size bytes: large on paper, nothing on the disk.
inline QString sparseFile(const TempDir& dir, const QString& name, qint64 size) {
    const QString path = dir.write(name, {});
    EXPECT_TRUE(QFile::resize(path, size));
    return path;
}

} // namespace vaduvizu::test
