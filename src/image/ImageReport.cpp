/*
 * Decodes the two images into readable lines and collects what is wrong with them into one
 * ImageReport that every step appends to. Each image's length is checked first; an image of the
 * wrong length is reported and not decoded further. The parameter image yields its network
 * settings, rules image address and checksum. The rules image yields its LoRaWAN settings and
 * keys, then both rule tables. The entries of each table in use are printed and checked for bits
 * that must be zero. The unused entries, the header gap and the trailer must hold only zero bytes.
 */
#include "image/ImageReport.h"

#include "device/DeviceMemoryMap.h"
#include "image/ImageConversions.h"
#include "image/ImageLayout.h"
#include "image/ParameterRecord.h"
#include "parameters/RegionalPlan.h"

#include <algorithm>

namespace vaduvizu::image {

namespace {

// Upper-case hexadecimal, two digits per byte with no separator, first byte first; e.g. {0x0A,
// 0xFF} gives "0AFF".
QString hex(std::span<const std::uint8_t> bytes) {
    QString text;
    for (std::uint8_t b : bytes)
        text += QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper();
    return text;
}

// A device address (five digits) or a checksum (eight) in hexadecimal.
QString address(std::uint32_t value, int digits = 5) {
    return device::hexText(value, digits);
}

// Each byte as a decimal number, joined by dots; e.g. {192, 168, 0, 1} gives 192.168.0.1.
QString dotted(std::span<const std::uint8_t> bytes) {
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QString::number(b);
    return parts.join(u'.');
}

// The first non-zero byte in [from, to), or -1.
qsizetype firstNonZero(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
    const auto it = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(to),
                                 [](std::uint8_t b) { return b != 0; });
    // The result is an offset from the start of bytes, not from from, so callers can print it as
    // an image offset.
    return it == bytes.begin() + static_cast<std::ptrdiff_t>(to) ? -1 : it - bytes.begin();
}

void inspectParameterImage(const ImageFile& file, ImageReport& result) {
    result.lines << QStringLiteral("Parameter image (%1 bytes)").arg(file.size);
    // Both the reported size and the span length must match. An ImageFile of another size carries
    // only its size, so its bytes are never touched.
    if (file.size != device::ParameterImageSize ||
        file.bytes.size() != device::ParameterImageSize) {
        result.problems << QStringLiteral("The parameter image holds %1 bytes instead of %2.")
                               .arg(file.size)
                               .arg(device::ParameterImageSize);
        return;
    }
    const std::span<const std::uint8_t> image = file.bytes;
    // A gateway of four 0xFF bytes is shown as none instead of 255.255.255.255.
    const bool noGateway = std::all_of(image.begin() + ParameterRecord::GatewayOffset,
                                       image.begin() + ParameterRecord::GatewayOffset + 4,
                                       [](std::uint8_t b) { return b == 0xFF; });
    result.lines << QStringLiteral("  Modbus TCP slave IP address: %1")
                        .arg(dotted(image.subspan(ParameterRecord::IpAddressOffset, 4)))
                 << QStringLiteral("  Subnet mask: %1")
                        .arg(dotted(image.subspan(ParameterRecord::SubnetMaskOffset, 4)))
                 << QStringLiteral("  Default gateway: %1")
                        .arg(noGateway ? QStringLiteral("none")
                                       : dotted(image.subspan(ParameterRecord::GatewayOffset, 4)))
                 << QStringLiteral("  Port: %1").arg(getLe16(image, ParameterRecord::PortOffset));
    const std::uint32_t rulesAddress = getLe32(image, RulesAddressOffset);
    result.lines << QStringLiteral("  Rules image address: %1").arg(address(rulesAddress));

    const std::uint32_t sum = parameterChecksum(image);
    const std::uint32_t stored = getLe32(image, ChecksumOffset);
    result.lines << QStringLiteral("  Checksum: %1 (%2)")
                        .arg(address(stored, 8))
                        .arg(stored == sum ? QStringLiteral("correct") : QStringLiteral("wrong"));
    if (stored != sum)
        result.problems << QStringLiteral("The parameter image's checksum is %1, but its "
                                          "bytes add up to %2.")
                               .arg(address(stored, 8), address(sum, 8));
    if (rulesAddress != device::RulesImageAddress)
        result.problems << QStringLiteral("The parameter image gives the rules image address "
                                          "%1 instead of %2.")
                               .arg(address(rulesAddress), address(device::RulesImageAddress));
    // The port is stored twice. Only a mismatch between the two copies is reported, not the value
    // itself.
    if (getLe16(image, ParameterRecord::PortCopyOffset) !=
        getLe16(image, ParameterRecord::PortOffset))
        result.problems << QStringLiteral("The two copies of the port in the parameter image "
                                          "differ.");
}

// Names each of the three known trigger bits that is set, in a fixed order; e.g. 0x05 gives "on
// change, on timer". Higher bits are ignored here; inspectTable flags them.
QString triggerText(std::uint8_t triggers) {
    QStringList names;
    if (triggers & TriggerOnChange)
        names << QStringLiteral("on change");
    if (triggers & TriggerOnCommand)
        names << QStringLiteral("on command");
    if (triggers & TriggerOnTimer)
        names << QStringLiteral("on timer");
    return names.isEmpty() ? QStringLiteral("no trigger") : names.join(QStringLiteral(", "));
}

// addressOffset and countOffset locate the table's device address and rule count in the rules
// header. offset is where its 256 entries of 12 bytes start in the image.
void inspectTable(std::span<const std::uint8_t> image, const char* name, std::size_t offset,
                  std::size_t addressOffset, std::size_t countOffset, bool uplink,
                  ImageReport& result) {
    const std::uint32_t tableAddress = getLe32(image, addressOffset);
    const std::uint16_t count = getLe16(image, countOffset);
    result.lines << QStringLiteral("  %1 table at %2: %3 rule(s)")
                        .arg(QLatin1String(name), address(tableAddress))
                        .arg(count);
    // The table must sit at the rules image's device address plus its image offset; e.g. the
    // uplink table must be at RulesImageAddress + 0x400.
    const std::uint32_t expected = device::RulesImageAddress + static_cast<std::uint32_t>(offset);
    if (tableAddress != expected)
        result.problems << QStringLiteral("The %1 table address is %2 instead of %3.")
                               .arg(QLatin1String(name), address(tableAddress), address(expected));
    if (count > RuleTableEntries)
        result.problems << QStringLiteral("The %1 count %2 is more than the %3 entries of the "
                                          "table.")
                               .arg(QLatin1String(name))
                               .arg(count)
                               .arg(RuleTableEntries);
    // A count over 256 is reported above, and then only the 256 entries that exist are read, so
    // the loop stays inside the table.
    const std::size_t used = std::min<std::size_t>(count, RuleTableEntries);
    for (std::size_t i = 0; i < used; ++i) {
        // Entry layout as read here: bytes 0–1 start byte, 2–3 length, 4 trigger bits, 5 frame
        // port, 6–7 reserved, 8–11 time in seconds.
        const std::size_t at = offset + i * RuleEntrySize;
        QString line = QStringLiteral("    %1: start byte %2, %3 byte(s)")
                           .arg(i + 1)
                           .arg(getLe16(image, at))
                           .arg(getLe16(image, at + 2));
        if (uplink)
            line += QStringLiteral(", %1, time %2 s")
                        .arg(triggerText(image[at + 4]))
                        .arg(getLe32(image, at + 8));
        line += QStringLiteral(", frame port %1").arg(image[at + 5]);
        result.lines << line;
        // In every entry, bytes 6 and 7 and the trigger bits above the three known ones must be
        // zero. A downlink entry must also have no triggers and a zero time.
        if (image[at + 6] != 0 || image[at + 7] != 0 || (image[at + 4] & 0xF8) != 0 ||
            (!uplink && (image[at + 4] != 0 || getLe32(image, at + 8) != 0)))
            result.problems << QStringLiteral("%1 entry %2 has bits set that must be zero.")
                                   .arg(QLatin1String(name))
                                   .arg(i + 1);
    }
    // Every byte after the entries in use, up to the end of the 256 entries, must be zero. The
    // first one that is not is reported by its image offset.
    const qsizetype stray = firstNonZero(image, offset + used * RuleEntrySize,
                                         offset + RuleTableEntries * RuleEntrySize);
    if (stray >= 0)
        result.problems << QStringLiteral("The %1 table holds data after its %2 entries in use "
                                          "(offset 0x%3).")
                               .arg(QLatin1String(name))
                               .arg(used)
                               .arg(stray, 0, 16);
}

void inspectRulesImage(const ImageFile& file, ImageReport& result) {
    result.lines << QStringLiteral("Rules image (%1 bytes)").arg(file.size);
    if (file.size != device::RulesImageSize || file.bytes.size() != device::RulesImageSize) {
        result.problems << QStringLiteral("The rules image holds %1 bytes instead of %2.")
                               .arg(file.size)
                               .arg(device::RulesImageSize);
        return;
    }
    const std::span<const std::uint8_t> image = file.bytes;
    // An empty band name is shown as unknown, together with the raw code.
    const QString band = bandName(image[0]);
    // Only code 1 counts as OTAA; 0 and any other code print as ABP. Codes above 1 are also
    // reported as a problem below.
    const bool otaa = image[2] == 1;
    // Header fields sit at fixed offsets: band 0, network type 1, activation 2 and data rate 3.
    // The device address is at 4–7, the JoinEUI at 8–15, and three 16-byte keys follow from 0x10.
    // The byte settings start at 0x40, and the 32-bit transmit interval is at 0x44.
    result.lines
        << QStringLiteral("  Band: %1 (code %2)")
               .arg(band.isEmpty() ? QStringLiteral("unknown") : band)
               .arg(image[0])
        << QStringLiteral("  Network type: %1")
               .arg(image[1] == 1 ? QStringLiteral("Public") : QStringLiteral("Private"))
        << QStringLiteral("  Activation: %1")
               .arg(otaa ? QStringLiteral("OTAA") : QStringLiteral("ABP"))
        << QStringLiteral("  Data rate: %1").arg(image[3])
        << QStringLiteral("  Adaptive data rate: %1").arg(image[0x40])
        << QStringLiteral("  Transmission: %1")
               .arg(image[0x41] == 1 ? QStringLiteral("Confirmed") : QStringLiteral("Unconfirmed"))
        << QStringLiteral("  Payload size: %1").arg(image[0x42])
        << QStringLiteral("  Frame port: %1")
               .arg(image[0x43] == 1 ? QStringLiteral("Variable") : QStringLiteral("Fixed"))
        << QStringLiteral("  Transmit interval: %1").arg(getLe32(image, 0x44))
        << QStringLiteral("  Device address: %1").arg(hex(image.subspan(0x04, 4)))
        << QStringLiteral("  JoinEUI: %1").arg(hex(image.subspan(0x08, 8)))
        << QStringLiteral("  Network session key: %1").arg(hex(image.subspan(0x10, 16)))
        << QStringLiteral("  Application session key: %1").arg(hex(image.subspan(0x20, 16)))
        << QStringLiteral("  Application key: %1").arg(hex(image.subspan(0x30, 16)));
    if (image[2] > 1)
        result.problems << QStringLiteral("The activation method code %1 is neither ABP nor OTAA.")
                               .arg(image[2]);
    // The uplink table's address and count sit at 0x48 and 0x50, and the downlink's at 0x4C and
    // 0x52. The header therefore ends at 0x54, which is RulesHeaderFieldsSize.
    inspectTable(image, "Uplink", UplinkTableOffset, 0x48, 0x50, true, result);
    inspectTable(image, "Downlink", DownlinkTableOffset, 0x4C, 0x52, false, result);
    // The gap between the header and the uplink table, and the 1024-byte trailer, must hold only
    // zeros; only the first stray byte of each area is reported.
    for (const auto& [from, to] :
         {std::pair{RulesHeaderFieldsSize, UplinkTableOffset},
          std::pair{device::RulesImageSize - RulesTrailerSize, device::RulesImageSize}})
        if (const qsizetype stray = firstNonZero(image, from, to); stray >= 0)
            result.problems << QStringLiteral("The rules image holds data in an area that must be "
                                              "zero (offset 0x%1).")
                                   .arg(stray, 0, 16);
}

} // namespace

ImageReport reportImages(std::span<const std::uint8_t> parameterImage,
                         std::span<const std::uint8_t> rulesImage) {
    // Each span becomes an ImageFile whose size is its own length, so both size checks in the
    // inspectors agree.
    return reportImageFiles({parameterImage, parameterImage.size()},
                            {rulesImage, rulesImage.size()});
}

ImageReport reportImageFiles(const ImageFile& parameterImage, const ImageFile& rulesImage) {
    ImageReport result;
    // The parameter image is inspected first, so its lines and problems come before those of the
    // rules image.
    inspectParameterImage(parameterImage, result);
    inspectRulesImage(rulesImage, result);
    return result;
}

} // namespace vaduvizu::image
