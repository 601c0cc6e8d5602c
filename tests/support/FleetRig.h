/*
 * Builds a small ABP project template and a CSV device list in a temporary folder, then runs the
 * command-line tool's "fleet prepare" on them, so each test starts from a fleet folder that the
 * tool itself produced. All work happens in the constructor. After it, the accessors only turn
 * device indexes into names and paths under the same temporary folder. A failed preparation is
 * reported through EXPECT_EQ, not ASSERT, so the test goes on and later reads of device images may
 * fail as well.
 */
#pragma once

#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace vaduvizu::test {

// A fleet prepared by vaduvizu-cli from a small ABP template: one device per update address,
// named D1, D2, ... in the order given, in output().
class FleetRig {
public:
    explicit FleetRig(const QStringList& addresses) {
        m_dir.write("template/ParGen.xml",
                    "<Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band>"
                    "<LoRa_Activation_Method>Activation by Personalization [ABP]"
                    "</LoRa_Activation_Method><LoRa_JoinEUI>70B3D57ED0000001</LoRa_JoinEUI>"
                    "<LoRa_Device_Address>26000000</LoRa_Device_Address>"
                    "<Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1>"
                    "<Modbus_TCP_Slave_IP2>168</Modbus_TCP_Slave_IP2>"
                    "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
                    "<Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4>"
                    "<Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port></Par_Gen>"
                    "<!--SW_VERSION = 1.002-->");
        m_dir.write("template/LoRaWAN_SetAccess.xml",
                    "<LoRaWAN_Set_Access><LoRaWAN_Uplink><row Enable=\"Y\" StartByte=\"0\" "
                    "NumByte=\"4\" OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"60\" "
                    "FPort=\"2\" Mnemonic=\"\"/></LoRaWAN_Uplink><LoRaWAN_Downlink/>"
                    "</LoRaWAN_Set_Access><!--SW_VERSION = 1.002-->");
        QDir().mkpath(m_dir.file("template/bin"));
        QByteArray list = "name,update_ip,dev_eui,dev_addr\n";
        for (int i = 0; i < addresses.size(); ++i)
            list += QStringLiteral("%1,%2,0004A30B001C%3,26%4\n")
                        .arg(deviceName(i), addresses[i])
                        .arg(i + 1, 4, 16, QLatin1Char('0'))
                        .arg(i + 1, 6, 16, QLatin1Char('0'))
                        .toUtf8();
        m_dir.write("devices.csv", list);
        // The fleet is written to output(), the "fleet" folder beside the template and the list.
        const CliResult prepared = runCli(
            {"fleet", "prepare", m_dir.file("template"), m_dir.file("devices.csv"), output()});
        EXPECT_EQ(prepared.exitCode, 0) << prepared.err.toStdString();
    }

    static QString deviceName(int index) { return QStringLiteral("D%1").arg(index + 1); }
    QString output() const { return m_dir.file("fleet"); }
    QString file(const QString& name) const { return m_dir.file(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        return m_dir.write(name, bytes);
    }
    // An image of device index as prepared: "bank1.bin" or "bank2.bin".
    QByteArray image(int index, const char* name) const {
        // Index 0 with "bank1.bin" reads fleet/D1/bin/bank1.bin, so index and name must match what
        // preparation made.
        return TempDir::read(output() + "/" + deviceName(index) + "/bin/" + name);
    }

private:
    // Holds the template, devices.csv and the prepared fleet; every path the rig hands out lies
    // below it.
    TempDir m_dir;
};

} // namespace vaduvizu::test
