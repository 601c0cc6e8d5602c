/*
 * Tests SimulatedDevice on a temporary folder: each region is one file named by its address as
 * eight hex digits, reads fill unwritten bytes with 0xFF, erase deletes the file, and refused
 * requests create no file. Data requests are answered only between enterBootLoader and
 * startApplication.
 */
#include "devsim/SimulatedDevice.h"
#include "support/TempDir.h"

namespace vaduvizu::test {
namespace {

using Result = SimulatedDevice::Result;

// Writing three bytes and then reading five returns the three bytes and two 0xFF bytes. Checking
// the folder after a 4096-byte write to bank 1 shows that the erased 00007000.bin stayed gone and
// that no other file is left beside the new one.
TEST(SimulatedDevice, KeepsEachRegionInAFileNamedByItsAddress) {
    TempDir dir;
    SimulatedDevice device(dir.path());
    EXPECT_EQ(device.write(2, 0x7000, "abc").result, Result::Ok);
    EXPECT_EQ(TempDir::read(dir.file("00007000.bin")), "abc");
    // Unwritten bytes read as erased flash.
    EXPECT_EQ(device.read(2, 0x7000, 5).data, QByteArray("abc\xFF\xFF"));
    EXPECT_EQ(device.erase(2, 0x7000).result, Result::Ok);
    EXPECT_FALSE(QFileInfo::exists(dir.file("00007000.bin")));
    // Only the finished file is left in the folder.
    EXPECT_EQ(device.write(1, 0x8000, QByteArray(4096, 'x')).result, Result::Ok);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"00008000.bin"});
}

// 0x7001 and bank 1 at 0x7000 name no region, 2049 bytes is one more than the 2048-byte region
// takes, and an empty body or an 8193-byte read is a bad request. The final check shows that none
// of these refusals created a file.
TEST(SimulatedDevice, RefusesWritesOutsideItsRegions) {
    TempDir dir;
    SimulatedDevice device(dir.path());
    EXPECT_EQ(device.write(2, 0x7001, "a").result, Result::NotFound);
    EXPECT_EQ(device.write(1, 0x7000, "a").result, Result::NotFound);
    EXPECT_EQ(device.write(2, 0x7000, QByteArray(2049, 'a')).result, Result::TooLarge);
    EXPECT_EQ(device.write(2, 0x7000, QByteArray()).result, Result::BadRequest);
    EXPECT_EQ(device.read(2, 0x80000, 8193).result, Result::BadRequest);
    EXPECT_EQ(device.writeWord("css", 0x7A01, "\x02").result, Result::NotFound);
    EXPECT_EQ(device.writeWord("css", 0x7A00, "\x02\x03").result, Result::BadRequest);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// After startApplication, the write, read and writeWord are all refused; enterBootLoader makes the
// same write succeed again.
TEST(SimulatedDevice, AnswersDataRequestsOnlyInItsBootLoader) {
    TempDir dir;
    SimulatedDevice device(dir.path());
    device.startApplication();
    EXPECT_EQ(device.write(2, 0x7000, "a").result, Result::NotInBootLoader);
    EXPECT_EQ(device.read(2, 0x7000, 1).result, Result::NotInBootLoader);
    EXPECT_EQ(device.writeWord("wid", 0x7810, "\x02").result, Result::NotInBootLoader);
    device.enterBootLoader();
    EXPECT_EQ(device.write(2, 0x7000, "a").result, Result::Ok);
}

} // namespace
} // namespace vaduvizu::test
