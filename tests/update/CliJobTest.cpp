/*
 * Runs the command-line "job" command and checks the Ethernet_Update.xml it leaves in the
 * application folder. An accepted run must match, byte for byte, what writeUpdateJobFile writes
 * for the same inputs into a second folder. A rejected run must exit with 2, name the problem on
 * the error stream and leave no job file.
 */
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "update/UpdateJobFile.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::CliResult;
using vaduvizu::test::runCli;
using vaduvizu::test::TempDir;

// All six pairs of option 0 to 2 and read-back 0 or 1 run in one application folder, each run
// overwriting the last job file.
TEST(CliJob, WritesTheSameFileAsTheUpdateDialog) {
    TempDir app;
    TempDir reference;
    const QString project = app.file("PROJECTS/Plant");
    for (int option = 0; option <= 2; ++option)
        for (int readBack = 0; readBack <= 1; ++readBack) {
            const CliResult result = runCli(
                {"job", "--app-folder", app.path(), "--project", project, "--ip", "10.0.0.07",
                 "--option", QString::number(option), "--read-back", QString::number(readBack)});
            ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
            // The reference uses the application's MASTER folder and the same project and address,
            // so only its output folder differs from the command's.
            writeUpdateJobFile({reference.path(), app.file("MASTER"), project, "10.0.0.07",
                                *updateOptionAt(option), readBack == 1, std::nullopt});
            EXPECT_EQ(TempDir::read(app.file("Ethernet_Update.xml")),
                      TempDir::read(reference.file("Ethernet_Update.xml")))
                << "option " << option << ", read back " << readBack;
        }
}

// With a device key in the project the job carries it, readable by its owner alone; a key file
// that holds no valid key writes no job.
TEST(CliJob, CarriesTheProjectsDeviceKey) {
    TempDir app;
    TempDir reference;
    const QString project = app.file("Plant");
    QDir().mkpath(project);
    const QStringList job = {"job",     "--app-folder", app.path(), "--project",   project, "--ip",
                             "1.2.3.4", "--option",     "2",        "--read-back", "1"};
    // The key is stored in the project first; the job arguments carry no key, so the job must find
    // it there.
    ASSERT_EQ(runCli({"device-key", project, "--identity", "plant-7", "--key", "C0FFEE"}).exitCode,
              0);
    const CliResult result = runCli(job);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    writeUpdateJobFile({reference.path(), app.file("MASTER"), project, "1.2.3.4",
                        UpdateOption::Configuration, true,
                        DeviceKey{"plant-7", QByteArray::fromHex("C0FFEE")}});
    const QString written = app.file("Ethernet_Update.xml");
    EXPECT_EQ(TempDir::read(written), TempDir::read(reference.file("Ethernet_Update.xml")));
    EXPECT_TRUE(TempDir::read(written).contains("<DTLS_PSK_Key>C0FFEE</DTLS_PSK_Key>"));
    // With the current-user bits masked out, what is left must be exactly owner read and write: no
    // group or other bit.
    EXPECT_EQ(QFileInfo(written).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The good file is removed so that the existence check below can only pass if the failing run
    // writes nothing.
    QFile::remove(written);
    // The identity now has no key beside it, so the stored key is invalid and the same arguments
    // must fail.
    app.write("Plant/DeviceAccess.xml",
              "<DeviceAccess><Identity>plant-7</Identity></DeviceAccess>");
    const CliResult broken = runCli(job);
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.err.contains("DeviceAccess.xml")) << broken.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(written));
}

TEST(CliJob, RefusesBadArgumentsAndReportsAFailedWrite) {
    TempDir app;
    // In this list, index 2 holds the application folder, 8 the option value, 9 the read-back flag
    // and 10 its value. The with lambda swaps a single entry.
    const QStringList good = {"job",      "--app-folder", app.path(), "--project",
                              app.path(), "--ip",         "1.2.3.4",  "--option",
                              "0",        "--read-back",  "1"};
    const auto with = [&](int index, const QString& value) {
        QStringList args = good;
        args[index] = value;
        return args;
    };
    // These are rejected: an option out of range, one that is not a number or has a leading zero,
    // read-back 2, a misspelled flag, a missing value and a repeated --ip.
    for (const QStringList& args :
         {with(8, "3"), with(8, "-1"), with(8, "x"), with(8, "00"), with(10, "2"),
          with(9, "--readback"), good.mid(0, 10), good + QStringList{"--ip", "1.2.3.4"}}) {
        const CliResult result = runCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(app.file("Ethernet_Update.xml")));
    }
    // The folder passes the argument checks but the write fails, and the message names the job
    // file.
    const CliResult missingFolder = runCli(with(2, app.file("none")));
    EXPECT_EQ(missingFolder.exitCode, 2);
    EXPECT_TRUE(missingFolder.err.contains("Ethernet_Update.xml"))
        << missingFolder.err.toStdString();
}

// The address lands in the job file as typed, so nothing but an address is taken.
TEST(CliJob, TakesOnlyADottedIpv4Address) {
    TempDir app;
    const auto job = [&](const QString& ip) {
        return runCli({"job", "--app-folder", app.path(), "--project", app.path(), "--ip", ip,
                       "--option", "0", "--read-back", "0"});
    };
    for (const char* ip :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.256", "1.2.3.4\x01", "1.2.3.4\n",
          " 1.2.3.4", "1.2.3.4 ", "1..3.4", "1.2.3.", "+1.2.3.4", "1.2.3.-4", "0x1.2.3.4",
          "1.2.3.0004", "a.b.c.d", "1.2.3.4<", "1.2.3.\xD9\xA4", "localhost"}) {
        const CliResult result = job(QString::fromUtf8(ip));
        EXPECT_EQ(result.exitCode, 2) << QByteArray(ip).toHex().constData();
        EXPECT_TRUE(result.err.contains("--ip")) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(app.file("Ethernet_Update.xml")));
    }
    // Leading zeros and both range ends pass, and the address is written verbatim between the
    // IP_Address_Dev tags.
    for (const char* ip : {"192.168.002.205", "0.0.0.0", "255.255.255.255", "10.0.0.07"}) {
        ASSERT_EQ(job(ip).exitCode, 0) << ip;
        EXPECT_TRUE(TempDir::read(app.file("Ethernet_Update.xml"))
                        .contains(QByteArray("<IP_Address_Dev>") + ip + "</IP_Address_Dev>"))
            << ip;
    }
}
