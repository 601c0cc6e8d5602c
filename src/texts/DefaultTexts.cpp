// The built-in English texts of the text table, one for every index 0 .. 6299.
//
// Each window owns a block of indices (kBlocks below). Indices between blocks hold a single
// blank " ". The texts the windows of this product show are listed word for word in kTexts,
// trailing blanks and spelling included ("Avaliable", "Commnad"): language files address
// entries by index, and translators compare against these wordings.
//
// Entries inside a block that no window of this product shows get a short neutral text: the
// block's name and the index (for example "Protocol editor text 1302"), so a stray use is easy
// to trace. These are the hidden buttons of the further protocol editors in the main window
// (27-29, 31-85), the hidden panels of the communication parameters dialog (within 400-979 and
// 2500-2903; 2904-2939 are shown), the parts of the update dialog that this product does not show
// (within 1000-1036) and the blocks of the further protocol editors (1103-1105, 1300-2410,
// 3000-6286).

#include "texts/TextTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string_view>

namespace vaduvizu {
namespace {

// A run of indices, first to last inclusive, owned by one window. blockOf finds the block of an
// index, and defaultTexts fills the block's unlisted entries with its placeholder followed by the
// index.
struct Block {
    int first;
    int last;
    std::u16string_view placeholder; // prefix of the neutral text of entries not listed
};

// The blocks must stay in increasing, non-overlapping order below TextTable::Size, which
// blocksAreOrdered checks at compile time. defaultTexts walks the indices forward once and depends
// on this order. The gaps between blocks, such as 86 to 99, get the blank text.
constexpr Block kBlocks[] = {
    {0, 85, u"Protocol editor text "},       // main window (27-29, 31-85: hidden protocol buttons)
    {100, 110, u"New configuration text "},  // new-project dialog
    {200, 207, u"Open configuration text "}, // open dialog
    {300, 321, u"Options text "},            // options dialog and version check
    {400, 979, u"Communication text "},      // communication parameters dialog
    {1000, 1038, u"Update text "},           // update dialog and update command
    {1100, 1102, u"Table row text "},        // table row commands
    {1103, 1105, u"Protocol file text "},    // file writers of the further protocol editors
    {1106, 1159, u"Plant text "},            // plant window
    {1200, 1285, u"LoRaWAN access text "},   // rules editor and its review
    {1300, 2410, u"Protocol editor text "},  // further protocol editors
    {2500, 2939, u"Communication text "},    // communication parameters dialog, continued
    {3000, 6286, u"Protocol editor text "},  // further protocol editors, continued
};

// One listed text and the index that language files use for it.
struct Entry {
    int index;
    std::u16string_view text;
};

// Sorted by index; looked up by binary search.
constexpr Entry kTexts[] = {
    // Main window: steps, buttons, active configuration, messages
    {0, u"Begin"},
    {1, u"Step 1"},
    {2, u"Step 2"},
    {3, u"Step 3"},
    {4, u"Step 4"},
    {5, u"Step 5"},
    {6, u"Step 6"},
    {7, u"Step 7"},
    {8, u"Step 8"},
    {9, u"None Configuration Opened "},
    {10, u"Use Step1 to open or create new configuration"},
    {11, u"Opened Configuration of the Converter : "},
    {12, u"Information"},
    {13, u"Options"},
    {14, u"Close Configurator"},
    {15, u"New Configuration"},
    {16, u"Open Configuration"},
    {17, u"Update Device UDP"},
    {18, u"Error! Project not Valid"},
    {19, u"New Version Available. Click Here for more Details"},
    {20, u"Set Communication"},
    {21, u"Set LoRaWAN Access"},
    {22, u"Create a new configuration for the device"},
    {23, u"Open an exists configuration"},
    {24, u"Set the main parameters of Protocols"},
    {25, u"Set the Rules in Uplink and Downlink for LoRaWAN"},
    {26, u"Update the actual Firmware and/or Configuration in the device"},
    {30, u"Error in configuration, Num. Byte not conformed with Max Payload Size"},
    // New-project dialog
    {100, u"Create New Configuration"},
    {101, u"Create New Configuration"},
    {102, u"Name of the new Configuration"},
    {103, u"OK"},
    {104, u"Cancel"},
    {105, u"Error! Name project is not valid"},
    {106, u"Error! Name project is not valid because directory already exists"},
    {107, u"Error! Name Project is not valid"},
    {108, u"Insert here the name of new configuration"},
    {109, u"Confirm the Name of new Configuration"},
    {110, u"Cancel the New Configuration"},
    // Open dialog
    {200, u"Open Configuration"},
    {201, u"Open an Existing Configuration"},
    {202, u"List of Avaliable Configurations"},
    {203, u"OK"},
    {204, u"Cancel"},
    {205, u"Select from this list the configuration to open"},
    {206, u"Open the Selected Configuration"},
    {207, u"Cancel open of Configuration"},
    // Options dialog and version check
    {300, u"Software Options"},
    {301, u"Software Options"},
    {302, u"Language"},
    {303, u"Connection Options"},
    {304, u"Selected Language : "},
    {305, u"Page "},
    {306, u" / "},
    {307, u"Previous"},
    {308, u"Next"},
    {309, u"Enable Internet Connection"},
    {310, u"Check Software Update at Start of Program"},
    {311, u"Check Available Update"},
    {312, u"OK"},
    {313, u"Cancel"},
    {314, u"New Version Available. Click Here for more Details"},
    {315, u"No Update Available"},
    {316, u"Do you want to change the Language from "},
    {317, u" to "},
    {318, u"?"},
    {319, u"Software Settings"},
    {320, u"Jump into next field in the tables by pressing the Enter Key"},
    {321, u"Enable Auto Size of Table Columns by Double Click"},
    // Communication parameters dialog: title, buttons, LoRaWAN and Modbus TCP slave panels
    {400, u"Set Communication"},
    {401, u"Set Communication Setting"},
    {402, u"OK"},
    {403, u"Cancel"},
    {404, u"Confirm and Save the current configuration"},
    {405, u"Exit and Discard the current configuration"},
    {406, u"LoRaWAN"},
    {407, u"RF Band"},
    {408, u"Select the RF Band of LoRaWAN"},
    {409, u"Network Type"},
    {410, u"Select the Network Type of LoRaWAN"},
    {411, u"Activation Method"},
    {412, u"Select the Activation Method of LoRaWAN"},
    {413, u"Device Address"},
    {414, u"Insert the Device Address of LoRaWAN (4 Byte in Hexadecimal) [DevAddr]"},
    {415, u"JoinEUI"},
    {416, u"Insert the JoinEUI (8 Byte in Hexadecimal) ex Application Identifier [AppEUI]"},
    {417, u"Network Session Key"},
    {418, u"Insert the Network Session Key of LoRaWAN (16 Byte in Hexadecimal) [NwkSKey]"},
    {419, u"Application Session Key"},
    {420, u"Insert the Application Session Key of LoRaWAN (16 Byte in Hexadecimal) [AppSKey]"},
    {421, u"Application Key"},
    {422, u"Insert the Application Key of LoRaWAN (16 Byte in Hexadecimal). Insert the same AppKEY "
          u"of LoRaWAN Gateway [AppKey]"},
    {483, u"Adaptive DataRate"},
    {484, u"Enable/Disable the Adaptive Datarate"},
    {485, u"DataRate"},
    {486, u"Select the DataRate"},
    {487, u"Transmission Type"},
    {488, u"Select the Transmission Type, Confirmed or Unconfirmed"},
    {489, u"Max Payload Size"},
    {490, u"Dimension of Payload Size"},
    {491, u"Port Field"},
    {492, u"FPort"},
    {493, u"Error LoRa!! RF Band cannot be empty"},
    {494, u"Error LoRa!! Network Type cannot be empty"},
    {495, u"Error LoRa!! DataRate cannot be empty"},
    {496, u"Error LoRa!! Transmission Type cannot be empty"},
    {497, u"Error LoRa!! Payload Size must be between 1 and %d"},
    {499, u"Error LoRa!! Activation Method cannot be empty"},
    {709, u"Modbus TCP Slave"},
    {710, u"IP Address"},
    {711, u"Insert First byte of IP Address"},
    {712, u"Insert Second byte of IP Address"},
    {713, u"Insert Third byte of IP Address"},
    {714, u"Insert Fourth byte of IP Address"},
    {715, u"SubNet Mask"},
    {716, u"Insert First byte of SubNet Mask"},
    {717, u"Insert Second byte of SubNet Mask"},
    {718, u"Insert Third byte of SubNet Mask"},
    {719, u"Insert Fourth byte of SubNet Mask"},
    {720, u"Gateway"},
    {721, u"Enable/disable the Default Gateway"},
    {722, u"Insert First byte of Default Gateway"},
    {723, u"Insert Second byte of Default Gateway"},
    {724, u"Insert Third byte of Default Gateway"},
    {725, u"Insert Fourth byte of Default Gateway"},
    {726, u"Port"},
    {727,
     u"Insert the communication port to use for Modbus, from 0 to 65535 but different from 10000"},
    {728, u"Error Modbus TCP Slave!! IP Address 1 must be between 0 and 255"},
    {729, u"Error Modbus TCP Slave!! IP Address 2 must be between 0 and 255"},
    {730, u"Error Modbus TCP Slave!! IP Address 3 must be between 0 and 255"},
    {731, u"Error Modbus TCP Slave!! IP Address 4 must be between 0 and 255"},
    {732, u"Error Modbus TCP Slave!! SUBNET Mask 1 must be between 0 and 255"},
    {733, u"Error Modbus TCP Slave!! SUBNET Mask 2 must be between 0 and 255"},
    {734, u"Error Modbus TCP Slave!! SUBNET Mask 3 must be between 0 and 255"},
    {735, u"Error Modbus TCP Slave!! SUBNET Mask 4 must be between 0 and 255"},
    {736, u"Error Modbus TCP Slave!! GATEWAY IP 1 must be between 0 and 255"},
    {737, u"Error Modbus TCP Slave!! GATEWAY IP 2 must be between 0 and 255"},
    {738, u"Error Modbus TCP Slave!! GATEWAY IP 3 must be between 0 and 255"},
    {739, u"Error Modbus TCP Slave!! GATEWAY IP 4 must be between 0 and 255"},
    {740, u"Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
    // Update dialog
    {1002, u"Update Device by Ethernet (UDP)"},
    {1003, u"Update Device Using the Ethernet Port"},
    {1006, u"Insert the IP Address of Device"},
    {1014, u"Select Update Options"},
    {1015, u"Firmware + Configuration"},
    {1016, u"Firmware"},
    {1017, u"Configuration"},
    {1018, u"Read Back"},
    {1019, u"Cancel"},
    {1020, u"Execute Update Firmware"},
    {1021, u"Insert first byte of IP Address"},
    {1022, u"Insert second byte of IP Address"},
    {1023, u"Insert third byte of IP Address"},
    {1024, u"Insert fourth byte of IP Address"},
    {1032, u"Select the operation to do in update"},
    {1033, u"Enable or disable the possibility to read back the Firmware/Configuration"},
    {1034, u"Exit without to do the Update"},
    {1035, u"Start the update of Device"},
    {1036, u"Device Not Found!"},
    {1037, u"Error!!! Check the Ip Address"},
    // Update command: a project whose communication parameters were never set
    {1038, u"The communication parameters were never set (see \"Set Communication\"): the device "
           u"would get the default values, without keys. Do you want to continue anyway?"},
    // Table row commands
    {1100, u"Row Already used. Do you want to overwrite the values?"},
    {1101, u"Error in the Copy values!!! Copy a valid row before Paste it"},
    {1102, u"Error!!! Copy a valid row before Paste it"},
    // Plant window
    {1106, u"Commission a Plant"},
    {1107, u"Prepare and update many converters from one configuration"},
    {1108, u"Template configuration"},
    {1109, u"Output folder"},
    {1110, u"Choose the folder of the template configuration"},
    {1111, u"Choose the output folder"},
    {1112, u"Devices (paste rows copied from a spreadsheet, with or without the header line)"},
    {1113, u"Add Row"},
    {1114, u"Remove Row"},
    {1115, u"Paste"},
    {1116, u"Load List"},
    {1117, u"Save List"},
    {1118, u"Prepare"},
    {1119, u"Update"},
    {1120, u"Stop"},
    {1121, u"Close"},
    {1122, u"Check every row and write one configuration per device into the output folder"},
    {1123, u"Update every device prepared in the output folder"},
    {1124, u"Stop the update"},
    {1125, u"Firmware file"},
    {1126, u"Devices at a time"},
    {1127, u"Update again the devices verified before"},
    {1128, u"Progress"},
    {1129, u"Outcome"},
    {1130, u"The list was refused, nothing was written:"},
    {1131, u"Row "},
    {1132, u"The list holds no device"},
    {1133, u"The clipboard holds no rows to paste"},
    {1134, u"Cells without a column were left out: "},
    {1135, u"Devices prepared: "},
    {1136, u"The output folder holds no prepared plant: press Prepare first"},
    {1137, u"Stop starting new devices? The devices being updated finish their update."},
    {1138, u"Abort the devices being updated? They stop after the block under way."},
    {1139, u"Devices are being updated. Abort them and close the window?"},
    {1140, u"Open Report"},
    {1141, u"Report: "},
    {1142, u"Devices done: "},
    {1143, u", failed: "},
    {1144, u"Choose the firmware file"},
    {1145, u"Verified"},
    {1146, u"Written"},
    {1147, u"Did not answer"},
    {1148, u"Refused"},
    {1149, u"Read-back differed"},
    {1150, u"Bad job"},
    {1151, u"Key refused"},
    {1152, u"Stopped"},
    {1153, u"Busy"},
    {1154, u"Not started"},
    {1155, u"Verified before (skipped)"},
    {1156, u"Prepared"},
    {1157, u"Open the report in the browser"},
    {1158, u" of "},
    {1159, u"Updating"},
    // Rules editor
    {1200, u"Set LoRaWAN Access"},
    {1201, u"Set LoRaWAN Access"},
    {1202, u"OK"},
    {1203, u"Cancel"},
    {1204, u"Delete Row"},
    {1205, u"Insert Row"},
    {1206, u"Copy Row"},
    {1207, u"Paste Row"},
    {1208, u"Confirm and save the LoRaWAN Access List"},
    {1209, u"Exit without save the LoRaWAN Access List"},
    {1210, u"Delete the Selected Row in the table"},
    {1211, u"Insert a Row in the Table"},
    {1212, u"Copy all Fields of the Selected Row"},
    {1213, u"Paste the Copied Fields in the Selected Row"},
    {1214, u"LoRaWAN Uplink"},
    {1215, u"LoRaWAN Downlink"},
    {1216, u"N"},
    {1217, u"Enable"},
    {1218, u"Start Byte"},
    {1219, u"Num. Byte"},
    {1220, u"On Change"},
    {1221, u"On CMD"},
    {1222, u"On Timer"},
    {1223, u"Time (s)"},
    {1224, u"Mnemonic"},
    {1225, u"Enable/Disable the LoRaWAN Uplink Rule"},
    {1226, u"Insert the Start Byte of LoRaWAN Uplink Rule"},
    {1227, u"Insert the Number of Byte of LoRaWAN Uplink Rule"},
    {1228, u"Enable/Disable the Possibility to Send the LoRaWAN Uplink when Data Change"},
    {1229, u"Enable/Disable the Possibility to Send the LoRaWAN Uplink when Arrive a Commnad"},
    {1230, u"Enable/Disable the Possibility to Send the LoRaWAN Uplink on timer"},
    {1231, u"Insert the Time in seconds between the sending of LoRaWAN Uplink, the time Must "
           u"between 30 and 86400 seconds"},
    {1232, u"Insert a description of the LoRaWAN Uplink Rule"},
    {1233, u"N"},
    {1234, u"Enable"},
    {1235, u"Start Byte"},
    {1236, u"Num. Byte"},
    {1237, u"Mnemonic"},
    {1238, u"Enable/Disable the LoRaWAN Downlink Rule"},
    {1239, u"Insert the Start Byte of LoRaWAN Downlink Rule"},
    {1240, u"Insert the Number of Byte of LoRaWAN Downlink Rule"},
    {1241, u"Insert a description of the LoRaWAN Downlink Rule"},
    {1242, u"Warning!! Max Payload Size not Set Up. Set it in \"Set Communication\" section"},
    {1243, u"Error row "},
    {1244, u"!! [LoraWAN Uplink] Start Byte must be between 0 and 1536"},
    {1245, u"!! [LoraWAN Uplink] Number Byte must be between 0 and "},
    {1246, u"!! [LoraWAN Uplink] Time (s) must be between 30 and 86400"},
    {1247, u"!! [LoraWAN Downlink] Start Byte must be between 0 and 1536"},
    {1248, u"!! [LoraWAN Downlink] Number Byte must be between 0 and "},
    {1249, u"Are you sure to delete the Row number "},
    {1250, u"FPort"},
    {1251, u"Port Field (1-223)"},
    {1252, u"FPort"},
    {1253, u"Port Field (1-223)"},
    {1254, u"!! [LoraWAN Uplink] FPort must be between 1 and 223"},
    {1255, u"!! [LoraWAN Downlink] FPort must be between 1 and 223"},
    {1256, u"The last row is in use and will be lost. Do you want to insert the row?"},
    {1257, u"Rows after an empty Start Byte are not saved. Do you want to save anyway?"},
    {1258, u"Rules of the file beyond the last row of the tables are not shown and would be "
           u"lost: %d. Do you want to save anyway?"},
    // Rules editor: the review page and its findings
    {1259, u"Review"},
    {1260, u"%1: the timer rules take %2 % of the air at data rate %3, more than the %4 % the band "
           u"allows"},
    {1261, u"%1: a frame lasts %2 ms at data rate %3, longer than the %4 ms the band allows"},
    {1262, u"%1: the timer rules take %2 s of air per day at data rate %3, more than the network's "
           u"budget of %4 s"},
    {1263, u"%1: a frame payload of %2 bytes is more than the %3 bytes of data rate %4, to which "
           u"adaptive data rate may move the device"},
    {1264, u"%1: these rules write common bytes of the internal data area"},
    {1265, u"%1: these rules share frame port %2, so the frames cannot tell them apart"},
    {1266, u"%1: the rule has no trigger and is never sent"},
    {1267, u"%1: the rule has 0 bytes"},
    {1268, u"Uplink row %1"},
    {1269, u"Downlink row %1"},
    {1270, u"Uplink rows %1"},
    {1271, u"Downlink rows %1"},
    {1272, u"Uplink"},
    {1273, u"Downlink"},
    {1274, u"Overlap"},
    {1275, u"Time on air and share of the air per uplink rule"},
    {1276, u"Findings"},
    {1277, u"No findings"},
    {1278, u"%1, data rate %2: the timer rules take %3 % of the air (limit: %4) and %5 s of air "
           u"per day (budget: %6)"},
    {1279, u"At the slowest data rate %1, where adaptive data rate may move the device: %2 % of "
           u"the air and %3 s per day"},
    {1280, u"none"},
    {1281, u"The band %1 has no data rate %2: the time on air cannot be told"},
    {1282, u"Row %1: %2 ms on air every %3 s, %4 % of the air"},
    {1283, u"Row %1: %2 ms on air, sent on change or command, at least %3 s apart"},
    {1284, u"Row %1: %2 ms on air, sent on change or command"},
    {1285, u"Click a run of the data area or a finding to go to its rule"},
    // Communication parameters dialog, continued: Modbus TCP slave read function
    {2894, u"Read with Input Register / Status Function"},
    {2895, u"Enable/disable the Input Register / Status for Read Data, the Holding Register and "
           u"Coil Status for Write Data"},
    // Communication parameters dialog, continued: keys, and registering the device on a
    // network server
    {2904, u"Generate a new key"},
    {2905, u"The box already holds a key. Do you want to replace it with a new key?"},
    {2906, u"%s is shorter than its full length: the device gets it padded with zeros on the left. "
           u"Do you want to save it anyway?"},
    {2907, u"Error! The system gave no random bytes: no key was generated"},
    {2908, u"Register Device"},
    {2909, u"Export the files a network server imports to register the device with its keys"},
    {2910, u"Register the Device on a Network Server"},
    {2911, u"Format"},
    {2912, u"DevEUI"},
    {2913, u"Device ID"},
    {2914, u"Name"},
    {2915, u"MAC Version"},
    {2916, u"Regional Parameters"},
    {2917, u"Frequency Plan"},
    {2918, u"Export"},
    {2919, u"Close"},
    {2920, u"The Things Stack: end device (JSON)"},
    {2921, u"The Things Stack: devices joining over the air (CSV)"},
    {2922, u"ChirpStack v4: REST request bodies (JSON)"},
    {2923, u"Insert the DevEUI printed on the label of the device (8 Byte in Hexadecimal)"},
    {2924, u"The id of the device on the network server: lower-case letters, digits and hyphens "
           u"(empty: \"eui-\" and the DevEUI)"},
    {2925, u"The name of the device on the network server (empty: the name of the configuration)"},
    {2926, u"The LoRaWAN MAC version of the converter"},
    {2927, u"The version of the regional parameters of the converter"},
    {2928, u"The frequency plan of The Things Stack (empty: the usual plan of the band; for AS923 "
           u"insert the plan of the country)"},
    {2929, u"Save the values and export the file of the selected format"},
    {2930, u"Error! %s is missing"},
    {2931, u"Error! %s must be %d hexadecimal digits"},
    {2932, u"Error! The Device Address is empty: an ABP device needs the address that the network "
           u"server gives it from its address range. Insert it in \"Set Communication\""},
    {2933, u"Error! %s is not a value this configurator knows"},
    {2934,
     u"Error! %s must be 3 to 36 lower-case letters and digits, with single hyphens between them"},
    {2935, u"Error! The CSV file registers only devices that join over the air: export this ABP "
           u"device as \"The Things Stack: end device (JSON)\", which carries its session"},
    {2936, u"File written: "},
    {2937, u"Select the network server and the kind of file"},
    {2938, u"Close the window"},
    {2939, u"%s holds a character that is not a hexadecimal digit: the device gets 00 for each "
           u"pair that holds one. Do you want to save it anyway?"},
};

// A linear scan over the blocks; since no two overlap, at most one matches. Indices between
// blocks, such as 90 or 2450, give nullptr.
constexpr const Block* blockOf(int index) {
    for (const Block& block : kBlocks) {
        if (index >= block.first && index <= block.last)
            return &block;
    }
    return nullptr;
}

constexpr bool blocksAreOrdered() {
    for (std::size_t i = 0; i < std::size(kBlocks); ++i) {
        // A block must not run backwards and must end below TextTable::Size; otherwise
        // defaultTexts would write entries past the end of its list of Size strings.
        if (kBlocks[i].first > kBlocks[i].last || kBlocks[i].last >= TextTable::Size)
            return false;
        // Each block must start after the previous one ends. Overlapping neighbours would make
        // defaultTexts skip indices or write more entries than the list holds.
        if (i > 0 && kBlocks[i - 1].last >= kBlocks[i].first)
            return false;
    }
    return true;
}

// Every listed text lies in a block, in strictly increasing index order (binary search needs it).
constexpr bool textsAreSortedAndInBlocks() {
    // Sorted order lets defaultTexts move one pointer through kTexts as it walks the indices, and
    // lets defaultText use lower_bound.
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        // defaultTexts only ever meets listed texts inside blocks, so an index outside all blocks
        // would be silently lost; a listed text that is empty is refused as well.
        if (blockOf(kTexts[i].index) == nullptr || kTexts[i].text.empty())
            return false;
        if (i > 0 && kTexts[i - 1].index >= kTexts[i].index)
            return false;
    }
    return true;
}

// Both checks run at compile time, so a misplaced or out-of-order entry fails the build instead of
// producing a wrong table.
static_assert(blocksAreOrdered());
static_assert(textsAreSortedAndInBlocks());

// Also used on the static neutralTexts buffer, which lives as long as the list for the same
// reason.
QString fromStatic(std::u16string_view text) {
    // The literals live for the whole run, so the string can share them instead of copying.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                static_cast<qsizetype>(text.size()));
}

// The text of every index that lies outside all blocks.
constexpr std::u16string_view Blank = u" ";

// Room for the neutral texts of all blocks: the block name and at most four digits each.
constexpr std::size_t neutralTextsRoom() {
    // Counts an entry for every index of every block, listed or not, so the result is an upper
    // bound. The block 100 to 110 reserves 11 × (23 + 4) = 297 characters even though all its
    // entries are listed.
    std::size_t room = 0;
    for (const Block& block : kBlocks)
        room +=
            static_cast<std::size_t>(block.last - block.first + 1) * (block.placeholder.size() + 4);
    return room;
}

// DecimalCounter holds four digits, so every index must stay below 10000.
static_assert(TextTable::Size <= 10000, "an index has at most four digits");

// The decimal digits of an index, counted up one by one.
class DecimalCounter {
public:
    // Writes digits from the right end of m_digits, moving m_first left. The second condition
    // makes 0 still write a single '0'. For 1300 all four places are filled and m_first ends at 0;
    // for 27 m_first ends at 2.
    explicit DecimalCounter(int number) {
        for (; number > 0 || m_first == m_digits.size(); number /= 10)
            m_digits[--m_first] = static_cast<char16_t>(u'0' + number % 10);
    }
    // The digits from m_first to the end, with no leading zeros.
    std::u16string_view digits() const {
        return {m_digits.data() + m_first, m_digits.size() - m_first};
    }
    // Adds one in place, which avoids formatting each index anew. Trailing 9s turn to 0 and the
    // digit before them goes up, so 1299 becomes 1300. If every digit was 9, a new leading 1 is
    // written, so 99 becomes 100.
    void next() {
        std::size_t i = m_digits.size();
        while (i > m_first && m_digits[i - 1] == u'9')
            m_digits[--i] = u'0';
        if (i > m_first)
            ++m_digits[i - 1];
        else
            m_digits[--m_first] = u'1';
    }

private:
    // Digits are right-aligned; the places before m_first are unused.
    std::array<char16_t, 4> m_digits{};
    // Index of the most significant digit; 4 means no digit has been written yet.
    std::size_t m_first = 4;
};

} // namespace

// Built on the first call; every later call returns the same list.
const QStringList& defaultTexts() {
    // The neutral texts (block name and index) one after another; their entries share it, so the
    // list costs no allocation per entry. It lives, unchanged, as long as the list.
    static const std::unique_ptr<char16_t[]> neutralTexts(new char16_t[neutralTextsRoom()]);
    // texts is declared after neutralTexts, so it is destroyed first and never points into a freed
    // buffer. As C++ static locals, both are set up once, even when several threads call this at
    // the same time.
    static const QStringList texts = [] {
        // Creates TextTable::Size empty strings; the loops below overwrite each one once, in index
        // order, through entry.
        QStringList list(TextTable::Size);
        QString* entry = list.data();
        // listed advances only when its index is reached. This works because kTexts is sorted and
        // every entry lies in a block.
        const Entry* listed = std::begin(kTexts);
        char16_t* next = neutralTexts.get();
        int index = 0;
        for (const Block& block : kBlocks) {
            // Fills the gap before this block with blanks, for example 86 to 99 before the block
            // that starts at 100.
            for (; index < block.first; ++index)
                *entry++ = fromStatic(Blank);
            // The counter starts at the block's first index and steps along with index, so it
            // always spells the current index.
            for (DecimalCounter number(index); index <= block.last; ++index, number.next()) {
                // A listed text takes the place of the neutral text for its index.
                if (listed != std::end(kTexts) && listed->index == index) {
                    *entry++ = fromStatic(listed->text);
                    ++listed;
                    continue;
                }
                // Appends the placeholder and the digits to the shared buffer, then points the
                // entry at that slice. Index 27 in the first block becomes "Protocol editor text
                // 27".
                char16_t* const start = next;
                next = std::copy(block.placeholder.begin(), block.placeholder.end(), next);
                const std::u16string_view digits = number.digits();
                next = std::copy(digits.begin(), digits.end(), next);
                *entry++ =
                    fromStatic(std::u16string_view(start, static_cast<std::size_t>(next - start)));
            }
        }
        // Indices after the last block, from 6287 up to Size − 1, are blank.
        for (; index < TextTable::Size; ++index)
            *entry++ = fromStatic(Blank);
        return list;
    }();
    return texts;
}

// Gives the same text as entry index of defaultTexts(), without building that list, but it builds
// a new string for each neutral text.
QString defaultText(int index) {
    // Checked only in debug builds.
    Q_ASSERT(index >= 0 && index < TextTable::Size);
    // Binary search over the sorted kTexts for the first entry whose index is not below the wanted
    // one.
    const auto* found =
        std::lower_bound(std::begin(kTexts), std::end(kTexts), index,
                         [](const Entry& entry, int wanted) { return entry.index < wanted; });
    // The entry found must also match exactly. For 27 the search stops at 30, which does not
    // match.
    if (found != std::end(kTexts) && found->index == index)
        return fromStatic(found->text);
    // An unlisted index inside a block gets the placeholder plus its number; 2000 gives "Protocol
    // editor text 2000".
    if (const Block* block = blockOf(index))
        return fromStatic(block->placeholder) + QString::number(index);
    // Used for indices between blocks or after the last one.
    return fromStatic(Blank);
}

} // namespace vaduvizu
