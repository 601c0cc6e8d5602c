#pragma once

#include "device/UpdateProtocol.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vaduvizu {

// The memory and state of a simulated device. Each region and word lives in a file of the
// memory folder named by its start address ("00008000.bin"), created on its first write; a
// write replaces the file only when complete, so an interrupted one never leaves half a region.
class SimulatedDevice {
public:
    enum class Result {
        Ok,
        BadRequest,      // a malformed request (no data, bad length)
        NotFound,        // no region or word at that address
        TooLarge,        // longer than the region
        NotInBootLoader, // data requests are answered only in the boot loader
        Refused,         // the device is set to refuse writes
        Failed,          // the memory folder could not be written or read
    };
    struct Answer {
        Result result = Result::Ok;
        QString message; // why, for anything but Ok
        QByteArray data; // what a read returns
    };

    explicit SimulatedDevice(QString memoryFolder);

    // Test faults: refuse every write to a region; change the byte at offset on every read.
    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }
    void setCorruptReadAt(std::optional<std::size_t> offset) { m_corruptReadAt = offset; }

    bool inBootLoader() const { return m_inBootLoader; }
    void enterBootLoader() { m_inBootLoader = true; }
    void startApplication() { m_inBootLoader = false; }

    // Region access by bank type and start address.
    Answer write(int bank, std::uint32_t start, const QByteArray& data);
    // length bytes from the region's start; bytes never written read as 0xFF (erased).
    Answer read(int bank, std::uint32_t start, std::size_t length) const;
    Answer erase(int bank, std::uint32_t start);
    // Counts the writes and erases that changed the memory, so that a reader can tell whether
    // bytes it read are still what the memory holds.
    std::uint64_t changes() const { return m_changes; }

    // The CSS, internal-data and protection words, by their resource prefix and address.
    Answer writeWord(const char* prefix, std::uint32_t address, const QByteArray& data);

    // The file that holds the region or word starting at address.
    QString fileFor(std::uint32_t address) const;

    // Word resources the device accepts: prefix, address and largest length.
    struct Word {
        const char* prefix;
        std::uint32_t address;
        std::size_t maxLength;
    };
    static const Word* words(std::size_t& count);

private:
    Answer checkRegion(int bank, std::uint32_t start, const protocol::Region*& region) const;
    // Keeps data as the memory at address, unless writes are refused.
    Answer store(std::uint32_t address, const QByteArray& data);

    QString m_folder;
    bool m_inBootLoader = true;
    bool m_refuseWrites = false;
    std::optional<std::size_t> m_corruptReadAt;
    std::uint64_t m_changes = 0;
};

} // namespace vaduvizu
