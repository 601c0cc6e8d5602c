#!/usr/bin/env bash
# Assembles the seed corpus of every fuzz target from the shipped language files, the test
# projects and fuzz/seeds, into one folder per target below the folder given (emptied first).
# Inputs of the rules and image targets are the parameter file, a line "@@@@", the rules file;
# those of the device server target are write steps (see fuzz/fuzz_device_server.cpp). The
# fleet's files and the update job are small inline seeds in the form the programs write them;
# the fleet target's inputs begin with a byte that picks the reader (see fuzz_fleet_files.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: seed-corpus.sh OUTPUT_FOLDER}"
rm -rf "$out"
mkdir -p "$out"/{fuzz_language_file,fuzz_settings_file,fuzz_parameter_file,fuzz_rules_file,fuzz_image_compiler,fuzz_device_server,fuzz_fleet_files,fuzz_update_job}

cp "$root"/src/texts/languages/*.lng "$out/fuzz_language_file/"
cp "$root"/fuzz/seeds/settings/* "$out/fuzz_settings_file/"
for project in "$root"/tests/data/projects/*/; do
    name="$(basename "$project")"
    cp "$project/ParGen.xml" "$out/fuzz_parameter_file/$name.xml"
    for target in fuzz_rules_file fuzz_image_compiler; do
        { cat "$project/ParGen.xml"; printf '\n@@@@\n'; cat "$project/LoRaWAN_SetAccess.xml"; } \
            >"$out/$target/$name.xml"
    done
done

# Write steps: flags, target, block number, tag, length (2 bytes), [Size1 (4 bytes)], spare.
seed() { printf "$2" >"$out/fuzz_device_server/$1"; }
seed in-order '\x09\x00\x00\x00\x00\x00\x00\x09\x00\x01\x00\x00\x00\x00\x48\x00\x02\x00\x64\x00\x00'
seed with-size1 '\x19\x00\x00\x00\x00\x00\x64\x02\x00\x00\x00\x09\x00\x01\x00\x00\x00\x00\x48\x00\x02\x00\x64\x00\x00'
seed size1-beyond '\x1d\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x4c\x00\x01\x00\x0a\x00\x00'
seed plain-word '\xc0\x03\x00\x00\x01\x00\x00\xc0\x02\x00\x00\x10\x00\x00'
seed tags '\x09\x00\x00\x01\x00\x00\x00\x48\x00\x01\x02\x0a\x00\x00\x48\x00\x01\x01\x0a\x00\x00'
seed gap-and-repeat '\x09\x02\x00\x00\x00\x00\x00\x29\x02\x00\x00\x00\x00\x00\x48\x02\x02\x00\x10\x00\x00'
seed smaller-blocks '\x0d\x00\x00\x00\x00\x00\x00\x0b\x00\x02\x00\x00\x00\x00\x4a\x00\x03\x00\x14\x00\x00'

# The fleet's files, each after the byte that picks its reader ("0" the device list, "1" the
# plan, "2" the report): device lists as spreadsheets write them, a plan and a report as the
# programs write them (members in the order Qt's JSON writer gives them).
fleet="$out/fuzz_fleet_files"
printf '0\xef\xbb\xbfname,update_ip,dev_eui,app_key,modbus_ip,modbus_gateway,modbus_port\r\npump-1,192.168.2.10,70B3D57ED0000001,,192.168.2.100,,502\r\n"pump ""two""", 192.168.2.11 ,"70B3D57ED0000002",00112233445566778899AABBCCDDEEFF,,192.168.2.1,\r\n"tank,\r\nnorth",192.168.2.12,,,,,\r\n,,,,,,\r\n' \
    >"$fleet/list-bom-quotes.csv"
printf '0Name;Update_IP;Device_ID;Dev_Addr;NWK_S_Key;App_S_Key;Join_EUI;Modbus_Mask\nvalve-1;10.0.0.7;0011223344556677;26011BDA;000102030405060708090A0B0C0D0E0F;0F0E0D0C0B0A09080706050403020100;70B3D57ED0000000;255.255.255.0\n\nvalve-2;"10.0.0.8";;;;;;\n' \
    >"$fleet/list-semicolons.csv"
printf '0name,update_ip,app_kee\npump-1,192.168.2.10\n"open,192.168.2.11\n' >"$fleet/list-refused.csv"
printf '0name,update_ip\npump-1,192.168.2.10,extra\n"pump-2" x,192.168.2.11\r\rpump-3,192.168.2.12' \
    >"$fleet/list-bad-rows.csv"
cat >"$fleet/fleet-plan.json" <<'EOF'
1{
    "device_list": "/plant/devices.csv",
    "devices": [
        {
            "folder": "pump-1",
            "images": [
                {
                    "address": 32768,
                    "file": "pump-1/bin/firmware.bin",
                    "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
                    "size": 1000
                },
                {
                    "address": 28672,
                    "file": "pump-1/bin/bank1.bin",
                    "sha256": "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752",
                    "size": 2048
                }
            ],
            "line": 2,
            "name": "pump-1",
            "update_ip": "192.168.2.10"
        },
        {
            "folder": "pump \"two\"",
            "images": [
            ],
            "line": 3,
            "name": "pump \"two\"",
            "update_ip": "192.168.2.11"
        }
    ],
    "format": "vaduvizu-fleet-plan",
    "template": "/plant/template",
    "version": 1
}
EOF
cat >"$fleet/report.json" <<'EOF'
2{
    "devices": [
        {
            "address": "192.168.2.10",
            "attempts": 2,
            "bytes_written": 3048,
            "exit_code": 0,
            "images": [
                {
                    "file": "pump-1/bin/firmware.bin",
                    "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
                }
            ],
            "message": "Update verified",
            "name": "pump-1",
            "outcome": "verified",
            "seconds": 12.345,
            "skipped": false
        },
        {
            "address": "192.168.2.11",
            "attempts": 1,
            "bytes_written": 0,
            "exit_code": 3,
            "images": [
            ],
            "message": "the device did not answer,\n\"twice\"",
            "name": "pump \"two\"",
            "outcome": "did not answer",
            "seconds": 0.5,
            "skipped": true
        }
    ],
    "format": "vaduvizu-fleet-report",
    "stopped": true,
    "version": 1
}
EOF

# Update jobs as "vaduvizu-cli job" writes them (option 0, read-back), naming the files the
# target keeps in its working folder; then one with a pre-shared key, protection and an address
# of their own for the operations, one whose files are empty or too large, and one with a
# section of character data, a comment and references.
job="$out/fuzz_update_job"
cat >"$job/Ethernet_Update.xml" <<'EOF'
<Ethernet_Update>
  <Version>1000</Version>
  <Title>Vivarod - VUD3O58 Ethernet Update</Title>
  <IP_Address_Dev>192.168.002.205</IP_Address_Dev>
  <Application_Port>10000</Application_Port>
  <Boot_Port>2008</Boot_Port>
  <Boot_Port_Sec>2007</Boot_Port_Sec>
  <Address_Protection>0x07800</Address_Protection>
  <Protections>
    <Protection>0x409</Protection>
  </Protections>
  <Operations>
    <Operation>
      <Ope_Protection_Enabled />
      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>
      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>
      <Ope_IP_Address />
      <Ope_Port>2008</Ope_Port>
      <Ope_Port_Sec>2007</Ope_Port_Sec>
      <Ope_Erase_Memory>0</Ope_Erase_Memory>
      <Ope_FileName>firmware.bin</Ope_FileName>
      <Ope_Start_Address>0x8000</Ope_Start_Address>
      <Ope_Memory_Type>0</Ope_Memory_Type>
      <Ope_Bank_Type>1</Ope_Bank_Type>
      <Ope_Read_Back>1</Ope_Read_Back>
      <Ope_Write_CSS>1</Ope_Write_CSS>
      <Ope_Address_CSS>0x07A00</Ope_Address_CSS>
      <Ope_Command_CSS>0x02</Ope_Command_CSS>
      <Ope_Write_Internal_Data>0</Ope_Write_Internal_Data>
      <Ope_WID_Address>0x07810</Ope_WID_Address>
      <Ope_WID_Command>0x02</Ope_WID_Command>
      <Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>
      <Ope_GoToApp_After>0</Ope_GoToApp_After>
    </Operation>
    <Operation>
      <Ope_Protection_Enabled />
      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>
      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>
      <Ope_IP_Address />
      <Ope_Port>2008</Ope_Port>
      <Ope_Port_Sec>2007</Ope_Port_Sec>
      <Ope_Erase_Memory>0</Ope_Erase_Memory>
      <Ope_FileName>parameters.bin</Ope_FileName>
      <Ope_Start_Address>0x07000</Ope_Start_Address>
      <Ope_Memory_Type>0</Ope_Memory_Type>
      <Ope_Bank_Type>2</Ope_Bank_Type>
      <Ope_Read_Back>1</Ope_Read_Back>
      <Ope_Write_CSS>0</Ope_Write_CSS>
      <Ope_Address_CSS>0x07A00</Ope_Address_CSS>
      <Ope_Command_CSS>0x02</Ope_Command_CSS>
      <Ope_Write_Internal_Data>1</Ope_Write_Internal_Data>
      <Ope_WID_Address>0x07810</Ope_WID_Address>
      <Ope_WID_Command>0x02</Ope_WID_Command>
      <Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>
      <Ope_GoToApp_After>0</Ope_GoToApp_After>
    </Operation>
    <Operation>
      <Ope_Protection_Enabled />
      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>
      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>
      <Ope_IP_Address />
      <Ope_Port>2008</Ope_Port>
      <Ope_Port_Sec>2007</Ope_Port_Sec>
      <Ope_Erase_Memory>0</Ope_Erase_Memory>
      <Ope_FileName>rules.bin</Ope_FileName>
      <Ope_Start_Address>0x80000</Ope_Start_Address>
      <Ope_Memory_Type>0</Ope_Memory_Type>
      <Ope_Bank_Type>2</Ope_Bank_Type>
      <Ope_Read_Back>1</Ope_Read_Back>
      <Ope_Write_CSS>0</Ope_Write_CSS>
      <Ope_Address_CSS>0x07A00</Ope_Address_CSS>
      <Ope_Command_CSS>0x02</Ope_Command_CSS>
      <Ope_Write_Internal_Data>0</Ope_Write_Internal_Data>
      <Ope_WID_Address>0x07810</Ope_WID_Address>
      <Ope_WID_Command>0x02</Ope_WID_Command>
      <Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>
      <Ope_GoToApp_After>1</Ope_GoToApp_After>
    </Operation>
  </Operations>
</Ethernet_Update>
EOF
sed -e 's#<Ope_Protection_Enabled />#<Ope_Protection_Enabled>1</Ope_Protection_Enabled>#' \
    -e 's#<Ope_IP_Address />#<Ope_IP_Address>10.0.0.8</Ope_IP_Address>#' \
    -e 's#</Boot_Port_Sec>#&\n  <DTLS_PSK_Identity>vaduvizu-updater</DTLS_PSK_Identity>\n  <DTLS_PSK_Key>00112233445566778899aabbccddeeff</DTLS_PSK_Key>#' \
    "$job/Ethernet_Update.xml" >"$job/key-protection.xml"
sed -e 's#rules.bin#large.bin#' -e 's#firmware.bin#empty.bin#' "$job/Ethernet_Update.xml" \
    >"$job/files-refused.xml"
sed -e 's#<Ope_FileName>firmware.bin#<Ope_FileName><![CDATA[firmware.bin]]>#' \
    -e 's|<Title>Vivarod|<!-- made by hand --><Title><![CDATA[<Vivarod> \&]]>|' \
    -e 's|192.168.002.205|\&#49;92.168.002.205|' -e 's|<Ope_Port>2008|<Ope_Port>\&#x32;008|' \
    "$job/Ethernet_Update.xml" >"$job/cdata-references.xml"
