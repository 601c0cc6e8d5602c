#pragma once

#include "common/Ipv4Address.h"
#include "device/DeviceKey.h"
#include "devsim/BlockwiseBodies.h"
#include "devsim/SimulatedDevice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

struct coap_context_t;
struct coap_session_t;
struct coap_bin_const_t;

namespace vaduvizu {

// The simulated device's CoAP server (libcoap): the boot loader's resources on one endpoint,
// the application's on another, both on bindAddress at ports the system chooses (the
// impairment relay forwards the public ports to them). With a pre-shared key both endpoints
// speak DTLS and take only a client of that identity and key. Runs on the calling thread.
class DeviceServer {
public:
    DeviceServer(SimulatedDevice& device, Ipv4Address bindAddress,
                 std::optional<DeviceKey> key = std::nullopt);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Opens both endpoints; false with error.
    bool open(std::string& error);
    std::uint16_t bootPort() const { return m_bootPort; }
    std::uint16_t applicationPort() const { return m_applicationPort; }

    // Handles what arrives within timeoutMs.
    void process(unsigned timeoutMs);

    // Requests answered so far.
    std::uint64_t requestsHandled() const { return m_requests; }

    // A device with a key takes no plain CoAP. For a datagram that is plain CoAP (not a DTLS
    // record) it returns the answer: for a request, 4.01 Unauthorized saying that the device
    // takes only DTLS (an empty answer for anything else). nullopt for a DTLS record.
    static std::optional<std::string> refusePlainCoap(const char* bytes, std::size_t size);

    struct Resource; // one registered resource's meaning
private:
    friend struct ServerHandlers;

    bool setUpKey(std::string& error);
    static const coap_bin_const_t* keyFor(coap_bin_const_t* identity, coap_session_t* session,
                                          void* self);

    SimulatedDevice& m_device;
    Ipv4Address m_bindAddress;
    std::optional<DeviceKey> m_key;
    coap_context_t* m_context = nullptr;
    std::uint16_t m_bootPort = 0;
    std::uint16_t m_applicationPort = 0;
    std::uint64_t m_requests = 0;
    // The answers to the latest requests that change something, by session and message ID.
    struct Remembered {
        const void* session;
        int mid;
        int code;
        std::string text;
        std::optional<std::uint32_t> block1;
        std::optional<std::uint32_t> size1;
    };
    static constexpr std::size_t RememberedCount = 64;
    std::deque<Remembered> m_remembered;
    std::unique_ptr<Resource[]> m_resources;
    BlockwiseBodies m_bodies;
    // The bytes of the latest read: its later blocks are cut from them, so that a read-back does
    // not read the region's file once per block. A first block and any change of the memory
    // read afresh.
    struct LatestRead {
        int bank;
        std::uint32_t address;
        std::size_t length;
        std::uint64_t changes; // the device's count of changes when read
        QByteArray data;
    };
    std::optional<LatestRead> m_latestRead;
    // The latest read's bytes while they still stand for the memory, else nullptr.
    const QByteArray* latestRead(int bank, std::uint32_t address, std::size_t length) const;
};

} // namespace vaduvizu
