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
#include <unordered_map>
#include <vector>

struct coap_context_t;
struct coap_session_t;
struct coap_bin_const_t;

namespace vaduvizu {

// The simulated devices' CoAP server (libcoap): for each device the boot loader's resources on
// one endpoint, the application's on another, both on the device's own address at ports the
// system chooses (the impairment relay forwards the public ports to them). Every device has
// its own state, memory, remembered answers and block-wise bodies; one context and one thread
// serve them all, the device found by the address a request came in on. With a pre-shared key
// every endpoint speaks DTLS and takes only a client of that identity and key. Runs on the
// calling thread.
class DeviceServer {
public:
    // A device and the loopback address it answers on.
    struct Served {
        SimulatedDevice* device;
        Ipv4Address address;
    };

    DeviceServer(SimulatedDevice& device, Ipv4Address bindAddress,
                 std::optional<DeviceKey> key = std::nullopt);
    // Several devices, each on an address of its own.
    explicit DeviceServer(const std::vector<Served>& devices,
                          std::optional<DeviceKey> key = std::nullopt);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Opens both endpoints of every device, at ports the system chooses; false with error.
    bool open(std::string& error);
    // The same at the given ports of every device's address, for clients to reach directly.
    bool open(std::uint16_t bootPort, std::uint16_t applicationPort, std::string& error);
    // The internal ports of the first device, or of the device at index.
    std::uint16_t bootPort(std::size_t index = 0) const { return m_devices[index]->bootPort; }
    std::uint16_t applicationPort(std::size_t index = 0) const {
        return m_devices[index]->applicationPort;
    }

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

    std::optional<DeviceKey> m_key;
    coap_context_t* m_context = nullptr;
    std::uint64_t m_requests = 0;
    std::unique_ptr<Resource[]> m_resources;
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
    // One device and what the server keeps for it.
    struct Device {
        Device(SimulatedDevice& device, Ipv4Address at) : memory(device), address(at) {}
        SimulatedDevice& memory;
        Ipv4Address address;
        std::uint16_t bootPort = 0;
        std::uint16_t applicationPort = 0;
        std::deque<Remembered> remembered;
        BlockwiseBodies bodies;
        std::optional<LatestRead> latestRead;
        // The latest read's bytes while they still stand for the memory, else nullptr.
        const QByteArray* latestReadOf(int bank, std::uint32_t start, std::size_t length) const;
    };
    std::vector<std::unique_ptr<Device>> m_devices;
    // The device by the endpoint a request came in on: address and port.
    std::unordered_map<std::uint64_t, Device*> m_byEndpoint;
    static std::uint64_t endpointKey(std::uint32_t address, std::uint16_t port) {
        return std::uint64_t{address} << 16 | port;
    }
    Device* deviceFor(coap_session_t* session) const;
};

} // namespace vaduvizu
