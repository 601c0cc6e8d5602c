#pragma once

#include "parameters/ChoiceList.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaduvizu {

// One entry of a band's data-rate list.
struct DataRateItem {
    QString text;   // exactly as listed and stored, TABs and runs of blanks included
    int number;     // the data-rate number before the first "-" of the text
    int maxPayload; // largest application payload in bytes
};

struct RegionalBand {
    QString name;
    std::vector<DataRateItem> dataRates; // in list order
};

// The seven bands in list order; the first is the default.
const std::vector<RegionalBand>& regionalPlan();

// The band names in list order (the items of the band list).
QStringList bandNames();

// The band whose name equals bandText exactly, letter case included; nullptr when none.
const RegionalBand* findBand(const QString& bandText);

// The data-rate item texts of the band named bandText exactly; empty for an unknown band.
QStringList dataRateTexts(const QString& bandText);

// Refills dataRates with the items of the band named bandText (exact match) and selects
// the first one; for an unknown band the list stays empty without a selection.
void Change_LoRa_DataRate(const QString& bandText, ChoiceList& dataRates);

// Largest payload for the band and data-rate texts, both compared exactly;
// 0 when the band is unknown or the data rate is not an item of that band.
int Find_Max_PayLoad(const QString& bandText, const QString& dataRateText);

// Puts the decimal text of Find_Max_PayLoad into payloadBox.
void Set_Max_Payload_Size(const QString& bandText, const QString& dataRateText,
                          QString& payloadBox);

// How the device knows the band and the data rate: the image compiler's readings of the texts.

// The band code of a band text, compared after trimming and upper-casing: AS923 0, AU915 1,
// EU868 5, KR920 6, IN865 7, US915 8, US915-Hybrid 9; any other text gives 0.
std::uint8_t Get_Band_Code(const QString& text);

// The band name for a band code, as the band list spells it; empty for a code without a band.
QString bandName(std::uint8_t code);

// The data-rate number: the text before the first "-", trimmed; 0 when there is no "-" or
// no number there.
std::uint8_t dataRateNumber(const QString& text);

// The radio behind a data-rate item: LoRa with its spreading factor and bandwidth
// ("SF7/125kHz"), or FSK at 50 kbit/s.
struct Modulation {
    bool fsk = false;
    int spreadingFactor = 0; // LoRa only
    int bandwidthHz = 0;     // LoRa only
};
// The modulation an item's text names; nullopt when it names none.
std::optional<Modulation> modulationOf(const DataRateItem& item);

// The item of band with the data-rate number; nullptr when the band has none.
const DataRateItem* findDataRate(const RegionalBand& band, int number);

} // namespace vaduvizu
