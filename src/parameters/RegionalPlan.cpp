/*
 * Holds the band table with each band's data-rate items, built once on first use and shared
 * through regionalPlan(). Every lookup walks it in list order. The dialog-side functions (band
 * names, data-rate texts, list refill, payload lookup) compare texts exactly, so a text that
 * differs only by a TAB or a blank finds nothing. The device-side readings parse the texts
 * instead: Get_Band_Code trims and upper-cases the band name, dataRateNumber reads the digits
 * before the first dash, and modulationOf looks for "FSK:" or "LoRa: SF…/…kHz". bandName maps a
 * code back to the listed spelling through Get_Band_Code.
 */
#include "parameters/RegionalPlan.h"

#include "common/DecimalNumber.h"
#include "common/TextReading.h"

#include <QRegularExpression>
#include <array>

namespace vaduvizu {

namespace {

// The separators differ from band to band (TAB, one or two blanks) and are part of the
// texts: they are stored in the parameter file and compared exactly.
std::vector<RegionalBand> buildPlan() {
    // In every entry, number repeats the digits before the first "-" of the text. findDataRate
    // searches the field, while dataRateNumber parses the text, so the two must stay equal.
    const auto item = [](const char* text, int number, int maxPayload) {
        return DataRateItem{QString::fromLatin1(text), number, maxPayload};
    };
    // Band order here is the band list's order, and the first band is the default. Numbers may
    // skip: AU915 goes from 6 to 8, so list position 7 holds data rate 8.
    return {
        {QStringLiteral("AS923"),
         {
             item("0\t- LoRa: SF12/125kHz 250 [bit/s]", 0, 59),
             item("1\t- LoRa: SF11/125kHz 440 [bit/s]", 1, 59),
             item("2\t- LoRa: SF10/125kHz 980 [bit/s]", 2, 59),
             item("3\t- LoRa: SF9/125kHz 1760 [bit/s]", 3, 123),
             item("4\t- LoRa: SF8/125kHz 3125 [bit/s]", 4, 230),
             item("5\t- LoRa: SF7/125kHz 5470 [bit/s]", 5, 230),
             item("6\t- LoRa: SF7/250kHz 11000 [bit/s]", 6, 230),
             item("7\t- FSK: 50kbps 50000 [bit/s]", 7, 230),
         }},
        {QStringLiteral("AU915"),
         {
             item("0  - LoRa: SF12/125kHz 250 [bit/s]", 0, 51),
             item("1  - LoRa: SF11/125kHz 440 [bit/s]", 1, 51),
             item("2  - LoRa: SF10/125kHz 980 [bit/s]", 2, 51),
             item("3  - LoRa: SF9/125kHz 1760 [bit/s]", 3, 115),
             item("4  - LoRa: SF8/125kHz 3125 [bit/s]", 4, 222),
             item("5  - LoRa: SF7/125kHz 5470 [bit/s]", 5, 222),
             item("6  - LoRa: SF8/500kHz 12500 [bit/s]", 6, 222),
             item("8  - LoRa: SF12/500kHz 980 [bit/s]", 8, 33),
             item("9  - LoRa: SF11/500kHz 1760 [bit/s]", 9, 109),
             item("10 - LoRa: SF10/500kHz 3900 [bit/s]", 10, 222),
             item("11 - LoRa: SF9/500kHz 7000 [bit/s]", 11, 222),
             item("12 - LoRa: SF8/500kHz 12500 [bit/s]", 12, 222),
             item("13 - LoRa: SF7/500kHz 21900 [bit/s]", 13, 222),
         }},
        {QStringLiteral("EU868"),
         {
             item("0 -\tLoRa: SF12/125kHz 250 [bit/s]", 0, 51),
             item("1 -\tLoRa: SF11/125kHz 440 [bit/s]", 1, 51),
             item("2 -\tLoRa: SF10/125kHz 980 [bit/s]", 2, 51),
             item("3 -\tLoRa: SF9/125kHz 1760 [bit/s]", 3, 115),
             item("4 -\tLoRa: SF8/125kHz 3125 [bit/s]", 4, 222),
             item("5 -\tLoRa: SF7/125kHz 5470 [bit/s]", 5, 222),
             item("6 - LoRa: SF7/250kHz 11000 [bit/s]", 6, 222),
             item("7 - FSK: 50kbps 50000 [bit/s]", 7, 222),
         }},
        {QStringLiteral("KR920"),
         {
             item("0 - LoRa: SF12/125kHz 250 [bit/s]", 0, 51),
             item("1 -\tLoRa: SF11/125kHz 440 [bit/s]", 1, 51),
             item("2 -\tLoRa: SF10/125kHz 980 [bit/s]", 2, 51),
             item("3 -\tLoRa: SF9/125kHz 1760 [bit/s]", 3, 115),
             item("4 -\tLoRa: SF8/125kHz 3125 [bit/s]", 4, 222),
             item("5 -\tLoRa: SF7/125kHz 5470 [bit/s]", 5, 222),
         }},
        {QStringLiteral("IN865"),
         {
             item("0 - LoRa: SF12/125kHz 250 [bit/s]", 0, 51),
             item("1 -\tLoRa: SF11/125kHz 440 [bit/s]", 1, 51),
             item("2 -\tLoRa: SF10/125kHz 980 [bit/s]", 2, 51),
             item("3 -\tLoRa: SF9/125kHz 1760 [bit/s]", 3, 115),
             item("4 -\tLoRa: SF8/125kHz 3125 [bit/s]", 4, 222),
             item("5 -\tLoRa: SF7/125kHz 5470 [bit/s]", 5, 222),
             item("7 -\tFSK: 50kbps 50000 [bit/s]", 7, 222),
         }},
        {QStringLiteral("US915"),
         {
             item("0  -\tLoRa: SF10/125kHz 980 [bit/s]", 0, 11),
             item("1  -\tLoRa: SF9/125kHz 1760 [bit/s]", 1, 53),
             item("2  -\tLoRa: SF8/125kHz 3125 [bit/s]", 2, 125),
             item("3  -\tLoRa: SF7/125kHz 5470 [bit/s]", 3, 242),
             item("4  -\tLoRa: SF8/500kHz 12500 [bit/s]", 4, 242),
             item("8  -\tLoRa: SF12/500kHz 980 [bit/s]", 8, 33),
             item("9  -\tLoRa: SF11/500kHz 1760 [bit/s]", 9, 109),
             item("10 - LoRa: SF10/500kHz 3900 [bit/s]", 10, 222),
             item("11 - LoRa: SF9/500kHz 7000 [bit/s]", 11, 222),
             item("12 - LoRa: SF8/500kHz 12500 [bit/s]", 12, 222),
             item("13 - LoRa: SF7/500kHz 21900 [bit/s]", 13, 222),
         }},
        {QStringLiteral("US915-Hybrid"),
         {
             item("0  - LoRa: SF10/125kHz 980 [bit/s]", 0, 11),
             item("1  - LoRa: SF9/125kHz 1760 [bit/s]", 1, 53),
             item("2  - LoRa: SF8/125kHz 3125 [bit/s]", 2, 125),
             item("3  - LoRa: SF7/125kHz 5470 [bit/s]", 3, 242),
             item("4  - LoRa: SF8/500kHz 12500 [bit/s]", 4, 242),
             item("8  - LoRa: SF12/500kHz 980 [bit/s]", 8, 33),
             item("9  - LoRa: SF11/500kHz 1760 [bit/s]", 9, 109),
             item("10 - LoRa: SF10/500kHz 3900 [bit/s]", 10, 222),
             item("11 - LoRa: SF9/500kHz 7000 [bit/s]", 11, 222),
             item("12 - LoRa: SF8/500kHz 12500 [bit/s]", 12, 222),
             item("13 - LoRa: SF7/500kHz 21900 [bit/s]", 13, 222),
         }},
    };
}

} // namespace

const std::vector<RegionalBand>& regionalPlan() {
    // A function-local static, built on the first call. Pointers handed out by findBand and
    // findDataRate point into it and stay valid for the rest of the program.
    static const std::vector<RegionalBand> plan = buildPlan();
    return plan;
}

QStringList bandNames() {
    QStringList names;
    for (const RegionalBand& band : regionalPlan())
        names.append(band.name);
    return names;
}

// The comparison is exact, so "eu868" or " EU868" gives nullptr, unlike Get_Band_Code.
const RegionalBand* findBand(const QString& bandText) {
    for (const RegionalBand& band : regionalPlan()) {
        if (band.name == bandText)
            return &band;
    }
    return nullptr;
}

QStringList dataRateTexts(const QString& bandText) {
    QStringList texts;
    if (const RegionalBand* band = findBand(bandText)) {
        for (const DataRateItem& item : band->dataRates)
            texts.append(item.text);
    }
    return texts;
}

// The first item is selected only when the band is known; for an unknown band the list has no
// items to select.
void Change_LoRa_DataRate(const QString& bandText, ChoiceList& dataRates) {
    dataRates.setItems(dataRateTexts(bandText));
    if (!dataRates.items.isEmpty())
        dataRates.selected = 0;
}

// For example, ("AS923", "3\t- LoRa: SF9/125kHz 1760 [bit/s]") gives 123, and the same text with a
// blank in place of the TAB gives 0.
int Find_Max_PayLoad(const QString& bandText, const QString& dataRateText) {
    const RegionalBand* band = findBand(bandText);
    if (!band)
        return 0;
    for (const DataRateItem& item : band->dataRates) {
        if (item.text == dataRateText)
            return item.maxPayload;
    }
    return 0;
}

void Set_Max_Payload_Size(const QString& bandText, const QString& dataRateText,
                          QString& payloadBox) {
    // With no match the box shows "0", never an empty text.
    payloadBox = QString::number(Find_Max_PayLoad(bandText, dataRateText));
}

namespace {

// The codes skip 2 to 4. Names are stored upper-case because the key is upper-cased before
// comparing, hence "US915-HYBRID".
struct BandCode {
    const char* name; // as the compiler compares it, after trimming and upper-casing
    std::uint8_t code;
};

constexpr std::array<BandCode, 7> BandCodes{{
    {"AS923", 0},
    {"AU915", 1},
    {"EU868", 5},
    {"KR920", 6},
    {"IN865", 7},
    {"US915", 8},
    {"US915-HYBRID", 9},
}};

} // namespace

// For example, " eu868 " becomes "EU868" and gives 5. An unknown text also gives 0, the same as
// AS923, so a 0 result cannot tell the two apart.
std::uint8_t Get_Band_Code(const QString& text) {
    const QString key = upperAscii(trimmedText(text));
    for (const BandCode& entry : BandCodes)
        if (key == QLatin1String(entry.name))
            return entry.code;
    return 0;
}

// Each listed name is run through Get_Band_Code, and the first band whose code matches wins. Code
// 9 gives "US915-Hybrid" in its listed spelling, code 0 gives AS923, and code 2 gives an empty
// text.
QString bandName(std::uint8_t code) {
    // The names as the communication parameters dialog lists and writes them.
    for (const RegionalBand& band : regionalPlan())
        if (Get_Band_Code(band.name) == code)
            return band.name;
    return {};
}

// For example, "10 - LoRa: SF10/500kHz 3900 [bit/s]" has its dash at index 3; the text before it,
// "10 ", trims to "10" and gives 10.
std::uint8_t dataRateNumber(const QString& text) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        return 0;
    const std::optional<std::int32_t> number = decimalInteger(trimmedText(text.left(dash)));
    return number ? static_cast<std::uint8_t>(*number) : 0;
}

std::optional<Modulation> modulationOf(const DataRateItem& item) {
    // FSK is checked first and carries no spreading factor or bandwidth, so both stay 0.
    if (item.text.contains(QLatin1String("FSK:")))
        return Modulation{true, 0, 0};
    // Both separators of the tables still match, since only "LoRa: SF" and what follows must be
    // contiguous. For example, "SF7/250kHz" gives spreading factor 7 and 250000 Hz.
    static const QRegularExpression lora(QStringLiteral("LoRa: SF(\\d+)/(\\d+)kHz"));
    const QRegularExpressionMatch match = lora.match(item.text);
    if (!match.hasMatch())
        return std::nullopt;
    return Modulation{false, match.captured(1).toInt(), match.captured(2).toInt() * 1000};
}

// The search is by data-rate number, not list position: AU915 with number 7 gives nullptr.
const DataRateItem* findDataRate(const RegionalBand& band, int number) {
    for (const DataRateItem& item : band.dataRates)
        if (item.number == number)
            return &item;
    return nullptr;
}

} // namespace vaduvizu
