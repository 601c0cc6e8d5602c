/*
 * Tests DeviceLocks, which keeps a lock file and a holder note per device address in a folder so
 * that two updaters cannot write the same device at once. acquire returns an empty optional on
 * success, and otherwise the refusal message naming the holding process and its job. A lock is
 * freed when its DeviceLocks object is destroyed, and a note left behind by a process that no
 * longer holds the lock does not block.
 */
#include "transfer/DeviceLock.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vaduvizu::test {
namespace {

// A loopback address, so no real device is involved.
const Ipv4Address Device = *Ipv4Address::fromText(u"127.0.0.7");

TEST(DeviceLocks, ASecondUpdaterOfTheSameDeviceIsRefusedNamingTheFirst) {
    TempDir folder;
    std::optional<QString> refused;
    {
        // Both holders live in this inner scope. Leaving it destroys them and frees the lock for
        // third.
        DeviceLocks first(folder.path());
        ASSERT_FALSE(first.acquire(Device, QStringLiteral("/data/a/Ethernet_Update.xml")));
        DeviceLocks second(folder.path());
        refused = second.acquire(Device, QStringLiteral("/data/b/Ethernet_Update.xml"));
        ASSERT_TRUE(refused);
        // The holder's process id is this test's own, since both DeviceLocks objects live in one
        // process.
        EXPECT_EQ(*refused, QStringLiteral("another Ethernet_Update (process %1, job "
                                           "/data/a/Ethernet_Update.xml) is writing the device "
                                           "127.0.0.7")
                                .arg(::getpid()));
        // Another device is free.
        EXPECT_FALSE(second.acquire(*Ipv4Address::fromText(u"127.0.0.8"), QString()));
    }
    // Once the first ended, the device is free again.
    DeviceLocks third(folder.path());
    EXPECT_FALSE(third.acquire(Device, QStringLiteral("/data/c/Ethernet_Update.xml")));
}

// The note names process 999999999 and an old job, and the lock file exists, but nothing holds the
// lock on it.
TEST(DeviceLocks, TheNoteOfADeadUpdaterDoesNotBlock) {
    // A crashed updater leaves its files; the system released its lock with the process.
    TempDir folder;
    DeviceLocks probe(folder.path());
    QFile note(probe.holderNote(Device));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("999999999\n/old/Ethernet_Update.xml\n");
    note.close();
    QFile lock(probe.lockFile(Device));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    DeviceLocks next(folder.path());
    // The acquire succeeds and replaces the stale note with its own job, which the next refusal
    // then reports.
    EXPECT_FALSE(next.acquire(Device, QStringLiteral("/new/Ethernet_Update.xml")));
    DeviceLocks refused(folder.path());
    EXPECT_TRUE(refused.acquire(Device, QString())->contains("/new/Ethernet_Update.xml"));
}

} // namespace
} // namespace vaduvizu::test
