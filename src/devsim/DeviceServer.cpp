/*
 * Serves simulated devices over CoAP with libcoap, either plain UDP or DTLS with a pre-shared key.
 * open binds a boot endpoint and an application endpoint on each device's address, maps every
 * endpoint to its device, and registers resources that share the ServerHandlers callbacks. A
 * request finds its device through the local address and port it arrived on. PUT and POST run
 * through once, which replays remembered answers; block-wise PUTs are assembled in the device's
 * BlockwiseBodies before SimulatedDevice writes them. Memory GETs serve later blocks from a cached
 * read, and process drives all of this after open.
 */
#include "devsim/DeviceServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <coap3/coap.h>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vaduvizu {

using namespace protocol;

// One registered CoAP path. libcoap's userdata points at it, so the entries live in m_resources
// for the server's lifetime. Memory and Erase use bank and address, Word uses address and prefix,
// and every handler reaches the devices through server.
struct DeviceServer::Resource {
    enum Kind { State, Boot, App, Memory, Erase, Word } kind;
    int bank = 0;
    std::uint32_t address = 0;
    const char* prefix = nullptr;
    std::string path;
    DeviceServer* server = nullptr;
};

namespace {

// open may bind port 0, so the port the system chose is read back from libcoap's text for the
// endpoint. A result of 0, when there is no colon, makes open fail.
std::uint16_t endpointPort(const coap_endpoint_t* endpoint) {
    // "127.0.0.1:39743 UDP": the port the system chose follows the last colon.
    const std::string text = coap_endpoint_str(endpoint);
    const std::size_t colon = text.rfind(':');
    return colon == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoul(text.substr(colon + 1)));
}

// NotInBootLoader and Refused both become 4.03. Failed falls out of the switch into 5.00, as does
// any value not listed.
coap_pdu_code_t codeFor(SimulatedDevice::Result result) {
    switch (result) {
    case SimulatedDevice::Result::Ok:
        return COAP_RESPONSE_CODE_CHANGED;
    case SimulatedDevice::Result::BadRequest:
        return COAP_RESPONSE_CODE_BAD_REQUEST;
    case SimulatedDevice::Result::NotFound:
        return COAP_RESPONSE_CODE_NOT_FOUND;
    case SimulatedDevice::Result::TooLarge:
        return COAP_RESPONSE_CODE_REQUEST_TOO_LARGE;
    case SimulatedDevice::Result::NotInBootLoader:
    case SimulatedDevice::Result::Refused:
        return COAP_RESPONSE_CODE_FORBIDDEN;
    case SimulatedDevice::Result::Failed:
        break;
    }
    return COAP_RESPONSE_CODE_INTERNAL_ERROR;
}

// The text is added as payload only when it is non-empty, so a plain success carries no body.
void answer(coap_pdu_t* response, coap_pdu_code_t code, const std::string& text = {}) {
    coap_pdu_set_code(response, code);
    if (!text.empty())
        coap_add_data(response, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
}

void answer(coap_pdu_t* response, const SimulatedDevice::Answer& result) {
    answer(response, codeFor(result.result), result.message.toStdString());
}

// The request's payload.
QByteArray requestBody(const coap_pdu_t* request) {
    // An empty array stands both for no payload and for a failed read of it.
    std::size_t length = 0;
    const std::uint8_t* data = nullptr;
    if (!coap_get_data(request, &length, &data) || !data)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// The value of an unsigned option of up to four bytes; false when it is longer.
bool unsignedOption(const coap_pdu_t* request, coap_option_num_t number,
                    std::optional<std::uint32_t>& value) {
    // An absent option leaves value unset and still returns true. Only an option longer than four
    // bytes fails, since its value would not fit 32 bits.
    coap_opt_iterator_t iterator;
    const coap_opt_t* option = coap_check_option(request, number, &iterator);
    if (!option)
        return true;
    if (coap_opt_length(option) > 4)
        return false;
    value = coap_decode_var_bytes(coap_opt_value(option), coap_opt_length(option));
    return true;
}

// Who writes: the client's address and port, and the resource.
std::string writerKey(coap_session_t* session, const std::string& path) {
    // The buffer is zeroed and its last byte held back, so the printed address always ends in a
    // terminator.
    char text[64] = {};
    coap_print_addr(coap_session_get_addr_remote(session), reinterpret_cast<std::uint8_t*>(text),
                    sizeof text - 1);
    // The key is the printed client address, a space and the path. Two clients, or one client
    // writing two resources, never share a body.
    return std::string(text) + " " + path;
}

} // namespace

// The libcoap request handlers; one set for every resource, told apart by the resource's data.
struct ServerHandlers {
    // open sets every registered resource's userdata to its Resource entry, so this cast always
    // finds a Resource.
    static DeviceServer::Resource& of(coap_resource_t* resource) {
        return *static_cast<DeviceServer::Resource*>(coap_resource_get_userdata(resource));
    }

    using Device = DeviceServer::Device;

    // The address the request came in on decides which device answers, its port which of the
    // device's resources exist there. nullptr, answered, when the resource is not there.
    static Device* accept(coap_resource_t* resource, coap_session_t* session,
                          coap_pdu_t* response) {
        DeviceServer::Resource& r = of(resource);
        // Every request is counted, including those refused below and repeats answered from
        // memory.
        ++r.server->m_requests;
        Device* device = r.server->deviceFor(session);
        // A request on a local address that is not IPv4, or on an endpoint open did not record,
        // gets 5.00.
        if (!device) {
            answer(response, COAP_RESPONSE_CODE_INTERNAL_ERROR);
            return nullptr;
        }
        const bool boot =
            coap_address_get_port(coap_session_get_addr_local(session)) == device->bootPort;
        // State exists on both ports. Boot exists only on the application port, and every other
        // resource only on the boot port. For example, POST boot on the boot port gives kind Boot
        // and boot true; true != true is false, so the answer is 4.04.
        const bool here = r.kind == DeviceServer::Resource::State ||
                          (r.kind == DeviceServer::Resource::Boot) != boot;
        if (!here) {
            answer(response, COAP_RESPONSE_CODE_NOT_FOUND);
            return nullptr;
        }
        return device;
    }

    static void get(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                    const coap_string_t* query, coap_pdu_t* response) {
        Device* served = accept(resource, session, response);
        if (!served)
            return;
        DeviceServer::Resource& r = of(resource);
        SimulatedDevice& device = served->memory;
        if (r.kind == DeviceServer::Resource::State) {
            answer(response, COAP_RESPONSE_CODE_CONTENT,
                   device.inBootLoader() ? StateBoot : StateApplication);
            return;
        }
        // mem: ?len=N
        const std::string text =
            query ? std::string(reinterpret_cast<const char*>(query->s), query->length) : "";
        const std::string key = std::string(LengthQuery) + "=";
        std::size_t length = 0;
        bool valid =
            text.rfind(key, 0) == 0 && text.size() > key.size() && text.size() <= key.size() + 9;
        for (std::size_t i = key.size(); valid && i < text.size(); ++i) {
            valid = text[i] >= '0' && text[i] <= '9';
            length = length * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        if (!valid) {
            answer(response, COAP_RESPONSE_CODE_BAD_REQUEST, "the query must be len=N");
            return;
        }
        coap_block_t block{};
        // A later block is served from the cached read only for the same bank, address and length
        // with nothing changed since. Block 0, or a GET without Block2, always reads afresh.
        const bool laterBlock =
            coap_get_block(request, COAP_OPTION_BLOCK2, &block) == 1 && block.num > 0;
        const QByteArray* data =
            laterBlock ? served->latestReadOf(r.bank, r.address, length) : nullptr;
        if (!data) {
            const SimulatedDevice::Answer result = device.read(r.bank, r.address, length);
            if (result.result != SimulatedDevice::Result::Ok) {
                answer(response, result);
                return;
            }
            // The device's change count is stored with the data, so latestReadOf can tell later
            // whether memory changed since this read.
            served->latestRead = {r.bank, r.address, length, device.changes(), result.data};
            // data points into served->latestRead, which stays in place until the next fresh read
            // replaces it.
            data = &served->latestRead->data;
        }
        addReadBlock(request, response, *data);
    }

    // Each block of a read is a request of its own: the answer carries the block asked for
    // (Block2; without it, the whole data when it fits one datagram, else the first block at
    // the protocol's block size) and Size2 with the whole length. libcoap's
    // coap_add_data_blocked_response does the same but hashes all of the data for every block,
    // which makes a read-back of a region cost the square of its size.
    static void addReadBlock(const coap_pdu_t* request, coap_pdu_t* response,
                             const QByteArray& data) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        const auto length = static_cast<std::size_t>(data.size());
        std::uint8_t buffer[4];
        coap_pdu_set_code(response, COAP_RESPONSE_CODE_CONTENT);
        coap_add_option(
            response, COAP_OPTION_CONTENT_FORMAT,
            coap_encode_var_safe(buffer, sizeof buffer, COAP_MEDIATYPE_APPLICATION_OCTET_STREAM),
            buffer);
        coap_block_t block{};
        const bool asked = coap_get_block(request, COAP_OPTION_BLOCK2, &block) == 1;
        // Without Block2, the whole data goes in one response if coap_add_data takes it. Otherwise
        // the response falls back to block 0 at BlockSzx.
        if (!asked) {
            if (coap_add_data(response, length, bytes))
                return;
            block.num = 0;
            block.szx = BlockSzx;
        }
        // A client may ask for blocks smaller than 1024 bytes but never larger; a requested szx
        // above 6 is lowered to 6.
        block.szx = std::min<unsigned>(block.szx, BlockSzx);
        const std::size_t size = std::size_t{1} << (block.szx + 4);
        // A block that starts at or past the end gets 4.02. With 2048 bytes at 1024 per block,
        // only blocks 0 and 1 exist, so block 2 is refused.
        if (static_cast<std::size_t>(block.num) * size >= length) {
            coap_pdu_set_code(response, COAP_RESPONSE_CODE_BAD_OPTION);
            return;
        }
        coap_write_block_opt(&block, COAP_OPTION_BLOCK2, response, length);
        // Size2 carries the whole length with every block, so the client knows how much to fetch.
        coap_add_option(response, COAP_OPTION_SIZE2,
                        coap_encode_var_safe(buffer, sizeof buffer, static_cast<unsigned>(length)),
                        buffer);
        coap_add_block(response, length, bytes, block.num, block.szx);
    }

    // An answer as code and diagnostic text.
    struct Reply {
        // block1 and size1 become options of the answer when set. All four fields are remembered,
        // so a repeated request gets identical options.
        coap_pdu_code_t code;
        std::string text;
        std::optional<std::uint32_t> block1 = {}; // the Block1 option's value
        std::optional<std::uint32_t> size1 = {};
    };
    static void answerWith(coap_pdu_t* response, const Reply& reply) {
        std::uint8_t buffer[4];
        // The options are added before answer adds the payload, because a CoAP message puts its
        // options before its payload.
        if (reply.block1)
            coap_add_option(response, COAP_OPTION_BLOCK1,
                            coap_encode_var_safe(buffer, sizeof buffer, *reply.block1), buffer);
        if (reply.size1)
            coap_add_option(response, COAP_OPTION_SIZE1,
                            coap_encode_var_safe(buffer, sizeof buffer, *reply.size1), buffer);
        answer(response, reply.code, reply.text);
    }
    static Reply replyFor(const SimulatedDevice::Answer& result) {
        return {codeFor(result.result), result.message.toStdString()};
    }

    // libcoap does not filter repeated requests: a request sent again because its answer was
    // lost (or doubled on the way) gets the answer it had, without being carried out twice.
    static void once(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                     coap_pdu_t* response,
                     Reply (*carryOut)(Device&, DeviceServer::Resource&, coap_session_t*,
                                       const coap_pdu_t*)) {
        Device* served = accept(resource, session, response);
        if (!served)
            return;
        DeviceServer::Resource& r = of(resource);
        // Repeats are told apart by session and message ID. accept still runs first, so a request
        // to a resource absent on this port is refused anew each time.
        const int mid = coap_pdu_get_mid(request);
        for (const DeviceServer::Remembered& seen : served->remembered)
            if (seen.session == session && seen.mid == mid) {
                answerWith(response, Reply{static_cast<coap_pdu_code_t>(seen.code), seen.text,
                                           seen.block1, seen.size1});
                return;
            }
        const Reply reply = carryOut(*served, r, session, request);
        // Each device remembers at most RememberedCount answers; the oldest is forgotten first,
        // after which its request would be carried out again.
        if (served->remembered.size() == DeviceServer::RememberedCount)
            served->remembered.pop_front();
        served->remembered.push_back(
            {session, mid, static_cast<int>(reply.code), reply.text, reply.block1, reply.size1});
        answerWith(response, reply);
    }

    static Reply carryOutWrite(Device& served, DeviceServer::Resource& r, const QByteArray& body) {
        SimulatedDevice& device = served.memory;
        // Only Memory and Word resources have the PUT handler, so anything other than Memory here
        // is a word, written by its prefix.
        if (r.kind == DeviceServer::Resource::Memory)
            return replyFor(device.write(r.bank, r.address, body));
        return replyFor(device.writeWord(r.prefix, r.address, body));
    }

    // The most bytes the resource takes.
    static std::size_t limitOf(const DeviceServer::Resource& r) {
        if (r.kind == DeviceServer::Resource::Memory)
            return regionAt(r.bank, r.address)->size;
        std::size_t count = 0;
        const SimulatedDevice::Word* word = SimulatedDevice::words(count);
        // A word's limit is its maxLength in the simulator's word table, looked up by address.
        for (std::size_t i = 0; i < count; ++i)
            if (word[i].address == r.address)
                return word[i].maxLength;
        return 0;
    }

    // A write carries the whole body, or one block of it (Block1): the simulator puts the
    // blocks together itself and writes only a whole body (see BlockwiseBodies).
    static Reply putNow(Device& served, DeviceServer::Resource& r, coap_session_t* session,
                        const coap_pdu_t* request) {
        SimulatedDevice& device = served.memory;
        // Writes are refused outside the boot loader before any block is stored, so no body is
        // assembled while the application runs.
        if (!device.inBootLoader())
            return replyFor({SimulatedDevice::Result::NotInBootLoader,
                             QStringLiteral("not in the boot loader"),
                             {}});
        const QByteArray payload = requestBody(request);
        std::optional<std::uint32_t> size1;
        if (!unsignedOption(request, COAP_OPTION_SIZE1, size1))
            return {COAP_RESPONSE_CODE_BAD_REQUEST, "Size1 is longer than four bytes", {}, {}};
        coap_opt_iterator_t iterator;
        const coap_opt_t* option = coap_check_option(request, COAP_OPTION_BLOCK1, &iterator);
        // Without Block1 the payload is the whole body, and any Size1 given must equal its length.
        if (!option) {
            if (size1 && *size1 != static_cast<std::uint32_t>(payload.size()))
                return {
                    COAP_RESPONSE_CODE_BAD_REQUEST, "the body's length is not its Size1", {}, {}};
            return carryOutWrite(served, r, payload);
        }
        // A Block1 value of at most three bytes keeps num within 20 bits.
        if (coap_opt_length(option) > 3)
            return {COAP_RESPONSE_CODE_BAD_REQUEST, "Block1 is longer than three bytes", {}, {}};
        BlockwiseBodies::Block block;
        block.num = coap_opt_block_num(option);
        block.more = COAP_OPT_BLOCK_MORE(option) != 0;
        block.szx = COAP_OPT_BLOCK_SZX(option);
        std::optional<std::string> tag;
        if (const coap_opt_t* tagOption = coap_check_option(request, COAP_OPTION_RTAG, &iterator))
            tag = std::string(reinterpret_cast<const char*>(coap_opt_value(tagOption)),
                              coap_opt_length(tagOption));
        const std::size_t limit = limitOf(r);
        const BlockwiseBodies::Outcome outcome =
            served.bodies.receive(writerKey(session, r.path), limit, block, size1, tag, payload);
        // The echo repeats the request's number and size: block 5 at szx 6 gives 5 << 4 | 6 =
        // 0x56, or 0x5E with the more bit 8 for a 2.31 answer.
        const std::uint32_t echo = block.num << 4 | (block.szx & 7);
        switch (outcome.kind) {
        case BlockwiseBodies::Outcome::Continue:
            return {COAP_RESPONSE_CODE_CONTINUE, {}, echo | 8, {}};
        case BlockwiseBodies::Outcome::Complete: {
            Reply reply = carryOutWrite(served, r, outcome.body);
            // The final Block1 echo is added only when the write succeeded; a refused write
            // answers without it.
            if (reply.code == COAP_RESPONSE_CODE_CHANGED)
                reply.block1 = echo;
            return reply;
        }
        case BlockwiseBodies::Outcome::BadRequest:
            return {COAP_RESPONSE_CODE_BAD_REQUEST, outcome.text, {}, {}};
        case BlockwiseBodies::Outcome::Incomplete:
            return {COAP_RESPONSE_CODE_INCOMPLETE, outcome.text, {}, {}};
        case BlockwiseBodies::Outcome::TooLarge:
            break;
        }
        // A 4.13 answer carries Size1 set to the resource's limit, so the client learns the most
        // it may send.
        return {COAP_RESPONSE_CODE_REQUEST_TOO_LARGE,
                outcome.text,
                {},
                static_cast<std::uint32_t>(limit)};
    }

    static Reply postNow(Device& served, DeviceServer::Resource& r, coap_session_t*,
                         const coap_pdu_t*) {
        SimulatedDevice& device = served.memory;
        switch (r.kind) {
        // Entering the boot loader is always accepted, even when the device is already in it.
        // Starting the application needs the boot loader first.
        case DeviceServer::Resource::Boot:
            device.enterBootLoader();
            return {COAP_RESPONSE_CODE_CHANGED, {}};
        case DeviceServer::Resource::App:
            if (!device.inBootLoader())
                return {COAP_RESPONSE_CODE_FORBIDDEN, "not in the boot loader"};
            device.startApplication();
            return {COAP_RESPONSE_CODE_CHANGED, {}};
        case DeviceServer::Resource::Erase:
            return replyFor(device.erase(r.bank, r.address));
        default:
            return {COAP_RESPONSE_CODE_NOT_ALLOWED, {}};
        }
    }

    static void put(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                    const coap_string_t*, coap_pdu_t* response) {
        once(resource, session, request, response, &putNow);
    }

    static void post(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                     const coap_string_t*, coap_pdu_t* response) {
        once(resource, session, request, response, &postNow);
    }
};

DeviceServer::DeviceServer(SimulatedDevice& device, Ipv4Address bindAddress,
                           std::optional<DeviceKey> key)
    : DeviceServer(std::vector<Served>{{&device, bindAddress}}, std::move(key)) {}

DeviceServer::DeviceServer(const std::vector<Served>& devices, std::optional<DeviceKey> key)
    : m_key(std::move(key)) {
    // Only a pointer to each SimulatedDevice is kept, so the devices must outlive the server.
    for (const Served& served : devices)
        m_devices.push_back(std::make_unique<Device>(*served.device, served.address));
    // coap_startup here is paired with coap_cleanup in the destructor. Logging is silenced to
    // emergencies only.
    coap_startup();
    coap_set_log_level(LOG_EMERG);
}

DeviceServer::~DeviceServer() {
    // The context exists only once open has created it.
    if (m_context)
        coap_free_context(m_context);
    coap_cleanup();
}

const QByteArray* DeviceServer::Device::latestReadOf(int bank, std::uint32_t start,
                                                     std::size_t length) const {
    const std::optional<LatestRead>& read = latestRead;
    // The cache counts only for exactly the same bank, start and length while the device's change
    // count still equals the recorded one.
    if (!read || read->bank != bank || read->address != start || read->length != length ||
        read->changes != memory.changes())
        return nullptr;
    return &read->data;
}

DeviceServer::Device* DeviceServer::deviceFor(coap_session_t* session) const {
    // Only IPv4 local addresses are looked up. The key combines the host-order address with the
    // port, just as open stores it.
    const coap_address_t* local = coap_session_get_addr_local(session);
    if (!local || local->addr.sa.sa_family != AF_INET)
        return nullptr;
    const auto found = m_byEndpoint.find(
        endpointKey(ntohl(local->addr.sin.sin_addr.s_addr), coap_address_get_port(local)));
    return found == m_byEndpoint.end() ? nullptr : found->second;
}

bool DeviceServer::open(std::string& error) {
    // Port 0 for both endpoints lets the system choose; open reads the chosen ports back into each
    // device.
    return open(0, 0, error);
}

bool DeviceServer::open(std::uint16_t bootPort, std::uint16_t applicationPort, std::string& error) {
    m_context = coap_new_context(nullptr);
    if (!m_context) {
        error = "cannot create the CoAP context";
        return false;
    }
    // Block-wise writes are put together by the simulator itself (libcoap's single-body mode
    // hands on bodies that never fully arrived); reads (Block2) are answered block by block
    // from the whole data by coap_add_data_large_response.
    coap_context_set_block_mode(m_context, 0);
    // A given key switches every endpoint to DTLS. It is set up on the context before any endpoint
    // opens.
    const coap_proto_t proto = m_key ? COAP_PROTO_DTLS : COAP_PROTO_UDP;
    if (m_key && !setUpKey(error))
        return false;
    // Each device gets two endpoints on its own address: its boot port and its application port,
    // each as asked or chosen by the system. Fixed ports therefore repeat on every device's
    // address.
    for (const std::unique_ptr<Device>& device : m_devices)
        for (const auto& [port, asked] : {std::pair{&device->bootPort, bootPort},
                                          std::pair{&device->applicationPort, applicationPort}}) {
            coap_address_t address;
            coap_address_init(&address);
            address.addr.sin.sin_family = AF_INET;
            address.addr.sin.sin_port = htons(asked);
            address.addr.sin.sin_addr.s_addr = htonl(device->address.value());
            address.size = sizeof(address.addr.sin);
            coap_endpoint_t* endpoint = coap_new_endpoint(m_context, &address, proto);
            // *port is assigned inside the condition, so a port read back as 0 also fails and
            // leaves the error set.
            if (!endpoint || (*port = endpointPort(endpoint)) == 0) {
                error = "cannot open a CoAP endpoint on " + device->address.dotted();
                return false;
            }
            m_byEndpoint[endpointKey(device->address.value(), *port)] = device.get();
        }

    // The list is built in a vector and then copied into a fixed array. libcoap keeps pointers to
    // the entries, and the array never moves them.
    std::vector<Resource> list;
    list.push_back({Resource::State, 0, 0, nullptr, StatePath, this});
    list.push_back({Resource::Boot, 0, 0, nullptr, BootPath, this});
    list.push_back({Resource::App, 0, 0, nullptr, AppPath, this});
    std::size_t count = 0;
    const Region* region = regions(count);
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back({Resource::Memory, region[i].bank, region[i].start, nullptr,
                        memoryPath(region[i].bank, region[i].start), this});
        list.push_back({Resource::Erase, region[i].bank, region[i].start, nullptr,
                        erasePath(region[i].bank, region[i].start), this});
    }
    const SimulatedDevice::Word* word = SimulatedDevice::words(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back({Resource::Word, 0, word[i].address, word[i].prefix,
                        wordPath(word[i].prefix, word[i].address), this});

    m_resources = std::make_unique<Resource[]>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_resources[i] = list[i];
        Resource& r = m_resources[i];
        // With COAP_RESOURCE_FLAGS_RELEASE_URI, libcoap releases the path string together with the
        // resource.
        coap_resource_t* resource = coap_resource_init(
            coap_new_str_const(reinterpret_cast<const std::uint8_t*>(r.path.data()), r.path.size()),
            COAP_RESOURCE_FLAGS_RELEASE_URI);
        coap_resource_set_userdata(resource, &r);
        // Methods per kind: state takes GET, memory GET and PUT, words PUT, and boot, app and
        // erase POST.
        switch (r.kind) {
        case Resource::State:
            coap_register_handler(resource, COAP_REQUEST_GET, &ServerHandlers::get);
            break;
        case Resource::Memory:
            coap_register_handler(resource, COAP_REQUEST_GET, &ServerHandlers::get);
            coap_register_handler(resource, COAP_REQUEST_PUT, &ServerHandlers::put);
            break;
        case Resource::Word:
            coap_register_handler(resource, COAP_REQUEST_PUT, &ServerHandlers::put);
            break;
        case Resource::Boot:
        case Resource::App:
        case Resource::Erase:
            coap_register_handler(resource, COAP_REQUEST_POST, &ServerHandlers::post);
            break;
        }
        coap_add_resource(m_context, resource);
    }
    return true;
}

// Only a client of the key's identity gets the key; any other identity fails the handshake.
const coap_bin_const_t* DeviceServer::keyFor(coap_bin_const_t* identity, coap_session_t*,
                                             void* self) {
    const DeviceServer& server = *static_cast<const DeviceServer*>(self);
    // The identity must match the key's identity in both length and bytes. A null identity or any
    // other value returns nullptr.
    const QByteArray& expected = server.m_key->identity;
    if (!identity || identity->length != static_cast<std::size_t>(expected.size()) ||
        !std::equal(expected.begin(), expected.end(), identity->s))
        return nullptr;
    // libcoap copies the key at once.
    static thread_local coap_bin_const_t key;
    // The returned pointer must outlive this call, so it is a static whose fields point into
    // m_key's bytes.
    key = {static_cast<std::size_t>(server.m_key->key.size()),
           reinterpret_cast<const std::uint8_t*>(server.m_key->key.constData())};
    return &key;
}

bool DeviceServer::setUpKey(std::string& error) {
    if (!coap_dtls_is_supported()) {
        error = "this simulator's libcoap has no DTLS";
        return false;
    }
    // keyFor decides for each client identity, with this server as its argument; psk_info.key
    // holds the same key.
    coap_dtls_spsk_t setup{};
    setup.version = COAP_DTLS_SPSK_SETUP_VERSION;
    setup.validate_id_call_back = &DeviceServer::keyFor;
    setup.id_call_back_arg = this;
    setup.psk_info.key = {static_cast<std::size_t>(m_key->key.size()),
                          reinterpret_cast<const std::uint8_t*>(m_key->key.constData())};
    if (!coap_context_set_psk2(m_context, &setup)) {
        error = "cannot set up DTLS with the pre-shared key";
        return false;
    }
    return true;
}

std::optional<std::string> DeviceServer::refusePlainCoap(const char* bytes, std::size_t size) {
    // CoAP version 1 puts 64 to 127 in the first byte; DTLS records start with their content
    // type, 20 to 25 (RFC 7983).
    const auto first = size > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
    if (first < 0x40 || first > 0x7F)
        return std::nullopt;
    const unsigned type = first >> 4 & 3;
    const unsigned tokenLength = first & 0x0F;
    // The header takes four bytes plus the token, and a token is at most 8 bytes. Type 0 is CON,
    // type 1 is NON; higher types mean an acknowledgement or a reset.
    if (size < 4 + tokenLength || tokenLength > 8 || type > 1)
        return std::string(); // an acknowledgement, a reset or no CoAP at all: no answer
    const auto code = static_cast<unsigned char>(bytes[1]);
    // The top three bits of the code are its class, and requests have class 0. Code 0 is an empty
    // message.
    if (code == 0 || code >> 5 != 0)
        return std::string(); // an empty message or a response
    // A confirmable request is acknowledged with the answer; a non-confirmable one is answered
    // non-confirmable, with the same message ID (the relay keeps no IDs of its own).
    static constexpr char Why[] = "this device takes only DTLS with a pre-shared key";
    std::string answer;
    // CON (type 0) is answered as ACK (2), while NON stays NON. A CON request with a two-byte
    // token gets the first byte 0x40 | 2 << 4 | 2 = 0x62.
    answer += static_cast<char>(0x40 | (type == 0 ? 2 : 1) << 4 | tokenLength);
    // The answer code is 4.01 Unauthorized.
    answer += static_cast<char>(COAP_RESPONSE_CODE_UNAUTHORIZED);
    answer.append(bytes + 2, 2 + tokenLength); // message ID and token
    // 0xFF marks the start of the payload, here the diagnostic text.
    answer += static_cast<char>(0xFF);
    answer += Why;
    return answer;
}

void DeviceServer::process(unsigned timeoutMs) {
    // Runs libcoap's I/O for at most timeoutMs and dispatches requests to the handlers. It needs
    // the context that open creates.
    coap_io_process(m_context, timeoutMs);
}

} // namespace vaduvizu
