/*
 * Tests the ParGen parameter form: opening it from an XML file with a Par_Gen root (or from
 * defaults when no file exists yet), the band and data-rate handlers that refill dependent
 * controls, ABP row visibility, saving, and the check run on Ok. Each test writes files into a
 * TempDir, opens them with openParGenForm, and compares controls or the bytes of a second save. A
 * form edited in code needs bandChanged after a band is selected and dataRateChanged after the
 * data-rate position is set, so the item list and payload follow. Parameterised suites cover every
 * data rate of every band and many single stored elements.
 */
#include "parameters/ParGenForm.h"
#include "common/FileError.h"
#include "parameters/ParGenCheck.h"
#include "parameters/RegionalPlan.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vaduvizu;
using vaduvizu::test::TempDir;

namespace {

// These are the exact item texts of the activation list; a shorter text such as "ABP" selects
// nothing (see ActivationUnknown).
const QString Abp = "Activation by Personalization [ABP]";
const QString Otaa = "Over-the-Air Activation [OTAA]";

// A parameter file holding only the given elements below a Par_Gen root.
QString writeParameterFileWith(const TempDir& dir, const QByteArray& elements) {
    // Elements are inserted raw and unchecked, so the returned path can hold malformed XML, as the
    // malformed-file test needs.
    return dir.write("ParGen.xml", "<Par_Gen>" + elements + "</Par_Gen>");
}

// A form in which every control differs from the defaults.
ParGenForm everythingChanged(const QString& band, int dataRatePosition) {
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_RF_Band.select(band);
    bandChanged(form);
    form.CB_LoRa_DataRate.selected = dataRatePosition;
    dataRateChanged(form);
    form.CB_LoRa_Network_Type.select("Public");
    form.CB_LoRa_Adaptive_DataRate = true;
    form.CB_LoRa_Transmission_Type.select("Confirmed");
    form.CB_LoRa_Activation_Method.select(Otaa);
    form.E_LoRa_JoinEUI = "0011223344556677";
    form.E_LoRa_Device_Address = "ABC"; // hidden row with OTAA: saved all the same
    form.E_LoRa_Network_Session_Key = "00112233445566778899AABBCCDDEEFF";
    form.E_LoRa_Application_Session_Key = "0 1";
    form.E_LoRa_Application_Key = "FFEEDDCCBBAA99887766554433221100";
    form.CB_LoRa_FPort.select("Variable");
    form.E_ModbusTCPSlave_IP = {"10", "0", "0", "007"};
    form.E_ModbusTCPSlave_SM = {"255", "255", "0", "0"};
    form.CB_ModbusTCPSlave_En_GAT = true;
    form.E_ModbusTCPSlave_GAT = {"10", "0", "0", "254"};
    form.E_ModbusTCPSlave_Port = "0502";
    form.CB_ModbusTCPSlave_ReadInput = true;
    return form;
}

} // namespace

// A path with no file yet opens with AS923 and its seventh data rate (position 6), whose payload
// is 230.
TEST(ParGenForm, NewProjectOpensWithTheDefaultsAndSavesAtOnce) {
    TempDir dir;
    const QString path = dir.file("ParGen.xml");
    const ParGenForm form = openParGenForm(path);
    EXPECT_EQ(form.CB_LoRa_RF_Band.text(), "AS923");
    EXPECT_EQ(form.CB_LoRa_DataRate.items, dataRateTexts("AS923"));
    EXPECT_EQ(form.CB_LoRa_DataRate.text(), "6\t- LoRa: SF7/250kHz 11000 [bit/s]");
    EXPECT_EQ(form.E_LoRa_Payload_Size, "230");
    EXPECT_EQ(form.CB_LoRa_Network_Type.text(), "Private");
    EXPECT_FALSE(form.CB_LoRa_Adaptive_DataRate);
    EXPECT_EQ(form.CB_LoRa_Transmission_Type.text(), "Unconfirmed");
    EXPECT_EQ(form.CB_LoRa_Activation_Method.text(), Abp);
    EXPECT_TRUE(form.abpRowsVisible());
    EXPECT_EQ(form.E_LoRa_Device_Address, "");
    EXPECT_EQ(form.E_LoRa_JoinEUI, "");
    EXPECT_EQ(form.E_LoRa_Application_Key, "");
    EXPECT_EQ(form.CB_LoRa_FPort.text(), "Fixed");
    EXPECT_EQ(form.E_ModbusTCPSlave_IP, (std::array<QString, 4>{"192", "168", "0", "5"}));
    EXPECT_EQ(form.E_ModbusTCPSlave_SM, (std::array<QString, 4>{"255", "255", "255", "0"}));
    EXPECT_EQ(form.E_ModbusTCPSlave_GAT, (std::array<QString, 4>{"192", "168", "0", "1"}));
    EXPECT_FALSE(form.CB_ModbusTCPSlave_En_GAT);
    EXPECT_EQ(form.E_ModbusTCPSlave_Port, "502");
    EXPECT_FALSE(form.CB_ModbusTCPSlave_ReadInput);

    // The check returns nullopt when it finds nothing and the message otherwise, so the fresh
    // defaults can be saved at once and reopen equal.
    EXPECT_EQ(checkParameterForm(form, TextTable()), std::nullopt);
    saveParGenForm(form, path);
    EXPECT_EQ(openParGenForm(path), form);
}

// Every data rate of every band survives a save and an opening, TABs and blanks included,
// together with every other control.
class ParGenRoundTrip : public testing::TestWithParam<std::pair<QString, int>> {};

// The two saves must give the same bytes, so opening may not alter any text, including the TABs
// and doubled blanks inside data-rate texts. The rows are hidden after reopening because
// everythingChanged selects OTAA.
TEST_P(ParGenRoundTrip, RestoresEveryControl) {
    TempDir dir;
    const QString path = dir.file("ParGen.xml");
    const auto& [band, position] = GetParam();
    const ParGenForm form = everythingChanged(band, position);
    // This guards the parameter: if everythingChanged landed on another item, the comparisons
    // below would test the wrong text.
    ASSERT_EQ(form.CB_LoRa_DataRate.text(), dataRateTexts(band)[position]);

    saveParGenForm(form, path);
    const QByteArray first = TempDir::read(path);
    const ParGenForm reopened = openParGenForm(path);
    EXPECT_EQ(reopened, form);
    EXPECT_FALSE(reopened.abpRowsVisible());

    saveParGenForm(reopened, path);
    EXPECT_EQ(TempDir::read(path), first) << "saving again changed the file";
}

// Yields one (band name, position) pair per data rate of each band, so the suite grows with
// regionalPlan; EU868, with 8 data rates, adds positions 0 to 7.
std::vector<std::pair<QString, int>> everyDataRate() {
    std::vector<std::pair<QString, int>> all;
    for (const RegionalBand& band : regionalPlan()) {
        for (int i = 0; i < static_cast<int>(band.dataRates.size()); ++i)
            all.emplace_back(band.name, i);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryBandAndDataRate, ParGenRoundTrip, testing::ValuesIn(everyDataRate()));

// The stored payload is not restored. The payload shown comes from the band and data rate: US915
// position 0 gives 11, although 999 is stored.
TEST(ParGenForm, StoredPayloadIsReplacedByTheLargestPayload) {
    TempDir dir;
    const ParGenForm form = openParGenForm(writeParameterFileWith(
        dir, "<LoRa_RF_Band>US915</LoRa_RF_Band><LoRa_DataRate>0  -\tLoRa: SF10/125kHz 980 "
             "[bit/s]</LoRa_DataRate><LoRa_Payload_Size>999</LoRa_Payload_Size>"));
    EXPECT_EQ(form.E_LoRa_Payload_Size, "11");
}

// What a single stored element (or its absence) shows once the dialog has opened.
struct OpenCase {
    const char* name;
    QByteArray elements;
    std::function<QString(const ParGenForm&)> shown;
    QString expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const OpenCase& row, std::ostream* os) {
    *os << row.name;
}

// gtest uses this as the test name, so each case name must be unique and made only of letters,
// digits and underscores.
std::string caseName(const testing::TestParamInfo<OpenCase>& p) {
    return p.param.name;
}

class ParGenOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(ParGenOpen, ShowsTheStoredOrDefaultValue) {
    TempDir dir;
    const OpenCase& c = GetParam();
    const ParGenForm form = openParGenForm(writeParameterFileWith(dir, c.elements));
    EXPECT_EQ(c.shown(form), c.expected);
}

const auto band = [](const ParGenForm& f) { return f.CB_LoRa_RF_Band.text(); };
const auto dataRate = [](const ParGenForm& f) { return f.CB_LoRa_DataRate.text(); };
// -1 is the position of a list with no selection.
const auto dataRatePosition = [](const ParGenForm& f) {
    return QString::number(f.CB_LoRa_DataRate.selected);
};
const auto payload = [](const ParGenForm& f) { return f.E_LoRa_Payload_Size; };
const auto transmission = [](const ParGenForm& f) { return f.CB_LoRa_Transmission_Type.text(); };
const auto activation = [](const ParGenForm& f) { return f.CB_LoRa_Activation_Method.text(); };
// Check boxes are rendered as words so they compare as QString like the other cases.
const auto yesNo = [](bool ticked) { return ticked ? QString("ticked") : QString("unticked"); };
const auto adaptive = [](const ParGenForm& f) { return yesNo(f.CB_LoRa_Adaptive_DataRate); };
const auto gateway = [](const ParGenForm& f) { return yesNo(f.CB_ModbusTCPSlave_En_GAT); };
const auto readInput = [](const ParGenForm& f) { return yesNo(f.CB_ModbusTCPSlave_ReadInput); };
// Octets are joined without checking, so an empty octet leaves an empty part: "192.abc.0." when
// IP4 is empty.
const auto address = [](const ParGenForm& f) {
    const auto& ip = f.E_ModbusTCPSlave_IP;
    return QStringList{ip[0], ip[1], ip[2], ip[3]}.join(".");
};

// The band and transmission type match ignoring letter case. A missing element gives the default,
// but an unknown or empty band selects nothing, which leaves no data rates and a payload of "0". A
// data rate matching no item of the band falls back to the band's first one, while one differing
// only in case is found (AU915 gives payload 33). A blank in place of a TAB gives 59, the same
// payload as the empty file. Check boxes are ticked only by exactly "1"; "true", "01" and " 1"
// leave them unticked. Each IP octet is read on its own.
INSTANTIATE_TEST_SUITE_P(
    StoredTexts, ParGenOpen,
    testing::Values(
        OpenCase{"BandInLowerCase", "<LoRa_RF_Band>eu868</LoRa_RF_Band>", band, "EU868"},
        OpenCase{"BandMissingIsTheFirstBand", "", band, "AS923"},
        OpenCase{"BandUnknown", "<LoRa_RF_Band>EU 868</LoRa_RF_Band>", band, ""},
        OpenCase{"BandEmpty", "<LoRa_RF_Band/>", band, ""},
        OpenCase{"NoBandNoDataRate", "<LoRa_RF_Band>XX</LoRa_RF_Band>", dataRate, ""},
        OpenCase{"NoBandNoDataRatePosition", "<LoRa_RF_Band>XX</LoRa_RF_Band>", dataRatePosition,
                 "-1"},
        OpenCase{"NoBandNoPayload", "<LoRa_RF_Band>XX</LoRa_RF_Band>", payload, "0"},
        OpenCase{"DataRateMissingIsTheBandsFirst", "<LoRa_RF_Band>EU868</LoRa_RF_Band>", dataRate,
                 "0 -\tLoRa: SF12/125kHz 250 [bit/s]"},
        OpenCase{"DataRateMissingPayload", "<LoRa_RF_Band>EU868</LoRa_RF_Band>", payload, "51"},
        OpenCase{"EmptyFileDefaultsToFirstDataRate", "", payload, "59"},
        OpenCase{"DataRateOfAnotherBand",
                 "<LoRa_RF_Band>AU915</LoRa_RF_Band><LoRa_DataRate>12 - LoRa: other "
                 "words</LoRa_DataRate>",
                 dataRate, "0  - LoRa: SF12/125kHz 250 [bit/s]"},
        OpenCase{"DataRateInOtherLetterCase",
                 "<LoRa_RF_Band>AU915</LoRa_RF_Band><LoRa_DataRate>8  - LORA: sf12/500KHZ 980 "
                 "[BIT/S]</LoRa_DataRate>",
                 payload, "33"},
        OpenCase{"DataRateWithBlankForTab",
                 "<LoRa_RF_Band>AS923</LoRa_RF_Band><LoRa_DataRate>3 - LoRa: SF9/125kHz 1760 "
                 "[bit/s]</LoRa_DataRate>",
                 payload, "59"},
        OpenCase{"ConfirmedInLowerCase",
                 "<LoRa_Transmission_Type>confirmed</LoRa_Transmission_Type>", transmission,
                 "Confirmed"},
        OpenCase{"TransmissionMissing", "", transmission, "Unconfirmed"},
        OpenCase{"ActivationUnknown", "<LoRa_Activation_Method>ABP</LoRa_Activation_Method>",
                 activation, ""},
        OpenCase{"ActivationMissing", "", activation, Abp},
        OpenCase{"AdaptiveExactOne", "<LoRa_Adaptive_DataRate>1</LoRa_Adaptive_DataRate>", adaptive,
                 "ticked"},
        OpenCase{"AdaptiveTrue", "<LoRa_Adaptive_DataRate>true</LoRa_Adaptive_DataRate>", adaptive,
                 "unticked"},
        OpenCase{"AdaptiveZeroOne", "<LoRa_Adaptive_DataRate>01</LoRa_Adaptive_DataRate>", adaptive,
                 "unticked"},
        OpenCase{"GatewayBlankOne", "<Modbus_TCP_Slave_EN_GAT> 1</Modbus_TCP_Slave_EN_GAT>",
                 gateway, "unticked"},
        OpenCase{"GatewayOne", "<Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT>", gateway,
                 "ticked"},
        OpenCase{"ReadInputTrue",
                 "<Modbus_TCP_Slave_Read_Input_Register>true</Modbus_TCP_Slave_Read_Input_"
                 "Register>",
                 readInput, "unticked"},
        OpenCase{"OctetsEachOnTheirOwn",
                 "<Modbus_TCP_Slave_IP2>abc</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP4/>", address,
                 "192.abc.0."}),
    caseName);

// A comment before the root makes the file count as holding no elements, so the stored EU868 and
// port 1 are ignored and every control shows its default.
TEST(ParGenForm, FirstNodeNotAnElementGivesEveryElementDefault) {
    TempDir dir;
    const QString path =
        dir.write("ParGen.xml",
                  "<!-- x --><Par_Gen><LoRa_RF_Band>EU868</LoRa_RF_Band><Modbus_TCP_Slave_Port>1"
                  "</Modbus_TCP_Slave_Port></Par_Gen>");
    const ParGenForm form = openParGenForm(path);
    EXPECT_EQ(form.CB_LoRa_RF_Band.text(), "AS923");
    // The file exists, so this is the first data rate, not the new-project seventh.
    EXPECT_EQ(form.CB_LoRa_DataRate.selected, 0);
    EXPECT_EQ(form.E_LoRa_Payload_Size, "59");
    EXPECT_EQ(form.E_ModbusTCPSlave_Port, "502");
}

// The unclosed element makes the XML malformed. openParGenForm must throw a FileError whose
// message names the file.
TEST(ParGenForm, MalformedFileIsReportedWithItsName) {
    TempDir dir;
    const QString path = writeParameterFileWith(dir, "<LoRa_RF_Band>");
    try {
        openParGenForm(path);
        FAIL() << "no error for a malformed file";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.message().contains("ParGen.xml")) << error.what();
    }
}

// AU915 at position 5 gives payload 222. Switching to EU868 refills its 8 items and selects the
// first, payload 51. With no band selected, the items are cleared and the payload becomes "0".
TEST(ParGenForm, BandChangeRefillsDataRatesAndPayload) {
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_RF_Band.select("AU915");
    bandChanged(form);
    form.CB_LoRa_DataRate.selected = 5;
    dataRateChanged(form);
    EXPECT_EQ(form.E_LoRa_Payload_Size, "222");

    form.CB_LoRa_RF_Band.select("EU868");
    bandChanged(form);
    EXPECT_EQ(form.CB_LoRa_DataRate.items.size(), 8);
    EXPECT_EQ(form.CB_LoRa_DataRate.text(), "0 -\tLoRa: SF12/125kHz 250 [bit/s]");
    EXPECT_EQ(form.E_LoRa_Payload_Size, "51");

    form.CB_LoRa_RF_Band.selected = -1;
    bandChanged(form);
    EXPECT_TRUE(form.CB_LoRa_DataRate.items.isEmpty());
    EXPECT_EQ(form.E_LoRa_Payload_Size, "0");
}

// Only the ABP selection shows the rows; OTAA and no selection both hide them. Hiding the rows
// keeps the device address as typed.
TEST(ParGenForm, ActivationMethodDecidesWhichKeyRowsShow) {
    ParGenForm form = defaultParGenForm();
    form.E_LoRa_Device_Address = "12345678";
    form.CB_LoRa_Activation_Method.select(Otaa);
    EXPECT_FALSE(form.abpRowsVisible());
    form.CB_LoRa_Activation_Method.selected = -1;
    EXPECT_FALSE(form.abpRowsVisible());
    form.CB_LoRa_Activation_Method.select(Abp);
    EXPECT_TRUE(form.abpRowsVisible());
    EXPECT_EQ(form.E_LoRa_Device_Address, "12345678");
}

// Both self-closing spellings are accepted, so the test does not depend on how the writer formats
// an empty element. Reopening it gives no selection again.
TEST(ParGenForm, ListWithoutSelectionIsSavedEmpty) {
    TempDir dir;
    const QString path = dir.file("ParGen.xml");
    ParGenForm form = defaultParGenForm();
    form.CB_LoRa_FPort.selected = -1;
    saveParGenForm(form, path);
    EXPECT_TRUE(TempDir::read(path).contains("<LoRa_FPort />") ||
                TempDir::read(path).contains("<LoRa_FPort/>"));
    EXPECT_EQ(openParGenForm(path).CB_LoRa_FPort.selected, -1);
}

// Stored text that matches no item opens as no selection, so the check reports the same "cannot be
// empty" message as for an empty element. Each case uses its own TempDir, and a failure prints the
// case's elements.
TEST(ParGenForm, StoredTextsMatchingNoItemAreReportedOnOk) {
    const struct {
        QByteArray elements;
        QString message;
    } cases[] = {
        {"<LoRa_RF_Band>EU-868</LoRa_RF_Band>", "Error LoRa!! RF Band cannot be empty"},
        {"<LoRa_Network_Type>Privat</LoRa_Network_Type>",
         "Error LoRa!! Network Type cannot be empty"},
        {"<LoRa_Transmission_Type/>", "Error LoRa!! Transmission Type cannot be empty"},
        {"<LoRa_Activation_Method>OTAA</LoRa_Activation_Method>",
         "Error LoRa!! Activation Method cannot be empty"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const ParGenForm form = openParGenForm(writeParameterFileWith(dir, c.elements));
        EXPECT_EQ(checkParameterForm(form, TextTable()), c.message) << c.elements.toStdString();
    }
}
