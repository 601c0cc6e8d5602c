#include "devsim/DeviceServer.h"

#include <arpa/inet.h>
#include <coap3/coap.h>
#include <cstring>
#include <vector>

namespace vaduvizu {

using namespace protocol;

struct DeviceServer::Resource {
    enum Kind { State, Boot, App, Memory, Erase, Word } kind;
    int bank = 0;
    std::uint32_t address = 0;
    const char* prefix = nullptr;
    std::string path;
    DeviceServer* server = nullptr;
};

namespace {

std::uint16_t endpointPort(const coap_endpoint_t* endpoint) {
    // "127.0.0.1:39743 UDP": the port the system chose follows the last colon.
    const std::string text = coap_endpoint_str(endpoint);
    const std::size_t colon = text.rfind(':');
    return colon == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoul(text.substr(colon + 1)));
}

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

void answer(coap_pdu_t* response, coap_pdu_code_t code, const std::string& text = {}) {
    coap_pdu_set_code(response, code);
    if (!text.empty())
        coap_add_data(response, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
}

void answer(coap_pdu_t* response, const SimulatedDevice::Answer& result) {
    answer(response, codeFor(result.result), result.message.toStdString());
}

// The request's body; complete is false when it is only the tail of a block-wise transfer
// (libcoap hands a repeated last block of a finished transfer on as a request of its own).
QByteArray requestBody(const coap_pdu_t* request, bool& complete) {
    std::size_t length = 0;
    const std::uint8_t* data = nullptr;
    std::size_t offset = 0;
    std::size_t total = 0;
    complete = true;
    if (!coap_get_data_large(request, &length, &data, &offset, &total) || !data)
        return {};
    complete = offset == 0 && length == total;
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void releaseCopy(coap_session_t*, void* data) {
    delete static_cast<QByteArray*>(data);
}

} // namespace

// The libcoap request handlers; one set for every resource, told apart by the resource's data.
struct ServerHandlers {
    static DeviceServer::Resource& of(coap_resource_t* resource) {
        return *static_cast<DeviceServer::Resource*>(coap_resource_get_userdata(resource));
    }

    // Which endpoint the request came in on decides which resources exist there.
    static bool onBootPort(const DeviceServer& server, coap_session_t* session) {
        return coap_address_get_port(coap_session_get_addr_local(session)) == server.m_bootPort;
    }

    static bool accept(coap_resource_t* resource, coap_session_t* session, coap_pdu_t* response) {
        DeviceServer::Resource& r = of(resource);
        ++r.server->m_requests;
        const bool boot = onBootPort(*r.server, session);
        const bool here = r.kind == DeviceServer::Resource::State ||
                          (r.kind == DeviceServer::Resource::Boot) != boot;
        if (!here)
            answer(response, COAP_RESPONSE_CODE_NOT_FOUND);
        return here;
    }

    static void get(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                    const coap_string_t* query, coap_pdu_t* response) {
        if (!accept(resource, session, response))
            return;
        DeviceServer::Resource& r = of(resource);
        SimulatedDevice& device = r.server->m_device;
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
        const SimulatedDevice::Answer result = device.read(r.bank, r.address, length);
        if (result.result != SimulatedDevice::Result::Ok) {
            answer(response, result);
            return;
        }
        auto* copy = new QByteArray(result.data);
        coap_pdu_set_code(response, COAP_RESPONSE_CODE_CONTENT);
        coap_add_data_large_response(
            resource, session, request, response, query, COAP_MEDIATYPE_APPLICATION_OCTET_STREAM,
            -1, 0, static_cast<std::size_t>(copy->size()),
            reinterpret_cast<const std::uint8_t*>(copy->constData()), releaseCopy, copy);
    }

    // An answer as code and diagnostic text.
    struct Reply {
        coap_pdu_code_t code;
        std::string text;
    };
    static Reply replyFor(const SimulatedDevice::Answer& result) {
        return {codeFor(result.result), result.message.toStdString()};
    }

    // libcoap does not filter repeated requests: a request sent again because its answer was
    // lost (or doubled on the way) gets the answer it had, without being carried out twice.
    static void once(coap_resource_t* resource, coap_session_t* session, const coap_pdu_t* request,
                     coap_pdu_t* response,
                     Reply (*carryOut)(DeviceServer::Resource&, const coap_pdu_t*)) {
        if (!accept(resource, session, response))
            return;
        DeviceServer::Resource& r = of(resource);
        DeviceServer& server = *r.server;
        const int mid = coap_pdu_get_mid(request);
        for (const DeviceServer::Remembered& seen : server.m_remembered)
            if (seen.session == session && seen.mid == mid) {
                answer(response, static_cast<coap_pdu_code_t>(seen.code), seen.text);
                return;
            }
        const Reply reply = carryOut(r, request);
        if (server.m_remembered.size() == DeviceServer::RememberedCount)
            server.m_remembered.pop_front();
        server.m_remembered.push_back({session, mid, static_cast<int>(reply.code), reply.text});
        answer(response, reply.code, reply.text);
    }

    static Reply putNow(DeviceServer::Resource& r, const coap_pdu_t* request) {
        bool complete = true;
        const QByteArray body = requestBody(request, complete);
        if (!complete)
            return {COAP_RESPONSE_CODE_INCOMPLETE, "the first blocks of the write are missing"};
        SimulatedDevice& device = r.server->m_device;
        if (r.kind == DeviceServer::Resource::Memory)
            return replyFor(device.write(r.bank, r.address, body));
        return replyFor(device.writeWord(r.prefix, r.address, body));
    }

    static Reply postNow(DeviceServer::Resource& r, const coap_pdu_t*) {
        SimulatedDevice& device = r.server->m_device;
        switch (r.kind) {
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

DeviceServer::DeviceServer(SimulatedDevice& device, Ipv4Address bindAddress)
    : m_device(device), m_bindAddress(bindAddress) {
    coap_startup();
    coap_set_log_level(LOG_EMERG);
}

DeviceServer::~DeviceServer() {
    if (m_context)
        coap_free_context(m_context);
    coap_cleanup();
}

bool DeviceServer::open(std::string& error) {
    m_context = coap_new_context(nullptr);
    if (!m_context) {
        error = "cannot create the CoAP context";
        return false;
    }
    coap_context_set_block_mode(m_context, COAP_BLOCK_USE_LIBCOAP | COAP_BLOCK_SINGLE_BODY);
    for (std::uint16_t* port : {&m_bootPort, &m_applicationPort}) {
        coap_address_t address;
        coap_address_init(&address);
        address.addr.sin.sin_family = AF_INET;
        address.addr.sin.sin_port = 0;
        address.addr.sin.sin_addr.s_addr = htonl(m_bindAddress.value());
        address.size = sizeof(address.addr.sin);
        coap_endpoint_t* endpoint = coap_new_endpoint(m_context, &address, COAP_PROTO_UDP);
        if (!endpoint || (*port = endpointPort(endpoint)) == 0) {
            error = "cannot open a CoAP endpoint on " + m_bindAddress.dotted();
            return false;
        }
    }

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
        coap_resource_t* resource = coap_resource_init(
            coap_new_str_const(reinterpret_cast<const std::uint8_t*>(r.path.data()), r.path.size()),
            COAP_RESOURCE_FLAGS_RELEASE_URI);
        coap_resource_set_userdata(resource, &r);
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

void DeviceServer::process(unsigned timeoutMs) {
    coap_io_process(m_context, timeoutMs);
}

} // namespace vaduvizu
