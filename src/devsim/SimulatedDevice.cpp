/*
 * Keeps a simulated device's memory as one file per region or word in its memory folder. Region
 * requests pass checkRegion first (device in the boot loader, a region of that bank found at start
 * by protocol::regionAt), then their own length checks. Writes and word writes end in store, which
 * counts the change and saves the whole file through saveFile. Reads start from 0xFF bytes and lay
 * the file's bytes over them. The change counter lets a reader that keeps bytes tell when the
 * files may have changed since it read them.
 */
#include "devsim/SimulatedDevice.h"

#include "common/FileError.h"
#include "common/SafeSave.h"
#include "device/DeviceMemoryMap.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstring>

namespace vaduvizu {

namespace {

// Each row names a prefix, address and largest length; writeWord accepts a word only when both
// prefix and address match a row, so the protection word takes 1 to 64 bytes and the CSS word
// exactly 1.
constexpr std::array<SimulatedDevice::Word, 3> Words{{
    {protocol::CssPrefix, device::CssAddress, 1},
    {protocol::InternalDataPrefix, device::InternalDataAddress, 16},
    {protocol::ProtectionPrefix, device::ProtectionAddress, 64},
}};

// A refusal never carries data, so callers read data only when the result is Ok.
SimulatedDevice::Answer refusal(SimulatedDevice::Result result, const QString& message) {
    return {result, message, {}};
}

QString hex(std::uint32_t value) {
    return QStringLiteral("0x") + QString::fromStdString(protocol::hex8(value));
}

} // namespace

SimulatedDevice::SimulatedDevice(QString memoryFolder) : m_folder(std::move(memoryFolder)) {}

const SimulatedDevice::Word* SimulatedDevice::words(std::size_t& count) {
    count = Words.size();
    return Words.data();
}

// The name is protocol::hex8 of the address plus ".bin", so the file depends only on the address:
// a region and a word at the same address would share one file.
QString SimulatedDevice::fileFor(std::uint32_t address) const {
    return QDir(m_folder).filePath(QString::fromStdString(protocol::hex8(address)) +
                                   QStringLiteral(".bin"));
}

SimulatedDevice::Answer SimulatedDevice::checkRegion(int bank, std::uint32_t start,
                                                     const protocol::Region*& region) const {
    // The boot-loader check comes first, so outside the boot loader every region request gets
    // NotInBootLoader, even one for an address with no region.
    if (!m_inBootLoader)
        return refusal(Result::NotInBootLoader, QStringLiteral("not in the boot loader"));
    region = protocol::regionAt(bank, start);
    if (!region)
        return refusal(
            Result::NotFound,
            QStringLiteral("no region of bank %1 starts at %2").arg(bank).arg(hex(start)));
    // On Ok, region points at the found region; callers use it for their size checks.
    return {};
}

SimulatedDevice::Answer SimulatedDevice::store(std::uint32_t address, const QByteArray& data) {
    if (m_refuseWrites)
        return refusal(Result::Refused, QStringLiteral("writes are refused"));
    ++m_changes; // also when the save fails: the file may have changed
    try {
        saveFile(fileFor(address), data);
    } catch (const FileError& error) {
        return refusal(Result::Failed, error.message());
    }
    return {};
}

SimulatedDevice::Answer SimulatedDevice::write(int bank, std::uint32_t start,
                                               const QByteArray& data) {
    const protocol::Region* region = nullptr;
    if (Answer answer = checkRegion(bank, start, region); answer.result != Result::Ok)
        return answer;
    // Data shorter than the region is accepted and its file holds only those bytes: writing 100
    // bytes to a 256-byte region and then reading 256 gives the 100 bytes followed by 156 bytes of
    // 0xFF.
    if (data.isEmpty())
        return refusal(Result::BadRequest, QStringLiteral("no data"));
    if (static_cast<std::size_t>(data.size()) > region->size)
        return refusal(Result::TooLarge,
                       QStringLiteral("%1 bytes do not fit the %2 bytes of the region at %3")
                           .arg(data.size())
                           .arg(region->size)
                           .arg(hex(start)));
    return store(start, data);
}

SimulatedDevice::Answer SimulatedDevice::read(int bank, std::uint32_t start,
                                              std::size_t length) const {
    const protocol::Region* region = nullptr;
    if (Answer answer = checkRegion(bank, start, region); answer.result != Result::Ok)
        return answer;
    // A read may ask for fewer bytes than the region holds but never zero or more than its size.
    if (length == 0 || length > region->size)
        return refusal(Result::BadRequest,
                       QStringLiteral("length %1 is not within the region's %2 bytes")
                           .arg(length)
                           .arg(region->size));
    // Bytes the file does not cover stay 0xFF. A missing file reads as all 0xFF, and a file longer
    // than length is cut to length by the bounded read.
    QByteArray data(static_cast<qsizetype>(length), static_cast<char>(0xFF));
    QFile file(fileFor(start));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return refusal(Result::Failed, file.errorString());
        const QByteArray stored = file.read(static_cast<qint64>(length));
        std::memcpy(data.data(), stored.constData(), static_cast<std::size_t>(stored.size()));
    }
    // The fault flips bits only when the offset lies within this read: with the offset at 3 and a
    // length of 2 nothing changes, and an unwritten 0xFF byte reads as 0xA5.
    if (m_corruptReadAt && *m_corruptReadAt < length)
        data[static_cast<qsizetype>(*m_corruptReadAt)] =
            static_cast<char>(data[static_cast<qsizetype>(*m_corruptReadAt)] ^ 0x5A);
    return {Result::Ok, {}, data};
}

SimulatedDevice::Answer SimulatedDevice::erase(int bank, std::uint32_t start) {
    const protocol::Region* region = nullptr;
    if (Answer answer = checkRegion(bank, start, region); answer.result != Result::Ok)
        return answer;
    // Unlike write, erase checks the refusal before anything else of its own, and it needs no
    // data.
    if (m_refuseWrites)
        return refusal(Result::Refused, QStringLiteral("writes are refused"));
    QFile file(fileFor(start));
    // The count rises before the removal, also when no file exists or the removal fails.
    ++m_changes;
    if (file.exists() && !file.remove())
        return refusal(Result::Failed, file.errorString());
    return {};
}

SimulatedDevice::Answer SimulatedDevice::writeWord(const char* prefix, std::uint32_t address,
                                                   const QByteArray& data) {
    if (!m_inBootLoader)
        return refusal(Result::NotInBootLoader, QStringLiteral("not in the boot loader"));
    // Linear search of the three rows; a prefix known with another address falls through to
    // NotFound.
    for (const Word& word : Words) {
        if (std::strcmp(word.prefix, prefix) != 0 || word.address != address)
            continue;
        if (data.isEmpty() || static_cast<std::size_t>(data.size()) > word.maxLength)
            return refusal(Result::BadRequest, QStringLiteral("%1 takes 1 to %2 bytes")
                                                   .arg(QLatin1String(prefix))
                                                   .arg(word.maxLength));
        return store(address, data);
    }
    return refusal(Result::NotFound,
                   QStringLiteral("no %1 word at %2").arg(QLatin1String(prefix), hex(address)));
}

} // namespace vaduvizu
