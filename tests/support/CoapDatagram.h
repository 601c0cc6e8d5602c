#pragma once

// Hand-made CoAP datagrams (RFC 7252) for tests and fuzz targets that talk to the device
// simulator directly: a request with its path, Block1, Size1 and Request-Tag encoded byte by
// byte, and the few fields of an answer the tests look at. Nothing here depends on libcoap, so
// that what the simulator receives is exactly what the test wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaduvizu::coapdatagram {

// Codes as class * 32 + detail.
inline constexpr int Code(int codeClass, int detail) {
    return codeClass * 32 + detail;
}
inline constexpr int Get = 1;
inline constexpr int Post = 2;
inline constexpr int Put = 3;

inline constexpr std::uint16_t OptionUriPath = 11;
inline constexpr std::uint16_t OptionBlock1 = 27;
inline constexpr std::uint16_t OptionSize1 = 60;
inline constexpr std::uint16_t OptionRequestTag = 292;

struct Block {
    std::uint32_t num = 0;
    bool more = false;
    unsigned szx = 6;
    std::uint32_t value() const { return num << 4 | (more ? 8u : 0u) | szx; }
};

struct Request {
    int code = Put;
    std::uint16_t mid = 0;
    std::string token = "tk";
    std::string path; // "mem/2/00007000"
    std::optional<Block> block1;
    std::optional<std::uint32_t> size1;
    std::optional<std::string> requestTag;
    std::string payload;
};

// The shortest big-endian encoding of an option's unsigned value.
inline std::string uintBytes(std::uint32_t value) {
    std::string bytes;
    for (; value != 0; value >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
    return bytes;
}

inline std::string encode(const Request& request) {
    std::vector<std::pair<std::uint16_t, std::string>> options;
    std::size_t start = 0;
    while (start <= request.path.size() && !request.path.empty()) {
        const std::size_t slash = request.path.find('/', start);
        const std::size_t end = slash == std::string::npos ? request.path.size() : slash;
        options.emplace_back(OptionUriPath, request.path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (request.block1)
        options.emplace_back(OptionBlock1, uintBytes(request.block1->value()));
    if (request.size1)
        options.emplace_back(OptionSize1, uintBytes(*request.size1));
    if (request.requestTag)
        options.emplace_back(OptionRequestTag, *request.requestTag);

    std::string out;
    out += static_cast<char>(0x40 | request.token.size()); // version 1, confirmable
    out += static_cast<char>(request.code);
    out += static_cast<char>(request.mid >> 8);
    out += static_cast<char>(request.mid & 0xFF);
    out += request.token;
    const auto nibble = [](std::size_t value, std::string& extended) -> unsigned {
        if (value < 13)
            return static_cast<unsigned>(value);
        if (value < 269) {
            extended += static_cast<char>(value - 13);
            return 13;
        }
        extended += static_cast<char>((value - 269) >> 8);
        extended += static_cast<char>((value - 269) & 0xFF);
        return 14;
    };
    std::uint16_t previous = 0;
    for (const auto& [number, value] : options) {
        std::string extended;
        const unsigned delta = nibble(number - previous, extended);
        std::string lengthExtended;
        const unsigned length = nibble(value.size(), lengthExtended);
        out += static_cast<char>(delta << 4 | length);
        out += extended + lengthExtended + value;
        previous = number;
    }
    if (!request.payload.empty())
        out += '\xFF' + request.payload;
    return out;
}

struct Answer {
    bool valid = false;
    int type = 0;
    int code = 0;
    std::uint16_t mid = 0;
    std::optional<std::uint32_t> block1;
    std::optional<std::uint32_t> size1;
    std::string payload;
};

inline Answer decode(const std::string& bytes) {
    Answer answer;
    if (bytes.size() < 4 || (static_cast<unsigned char>(bytes[0]) >> 6) != 1)
        return answer;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    answer.type = (byte(0) >> 4) & 3;
    answer.code = byte(1);
    answer.mid = static_cast<std::uint16_t>(byte(2) << 8 | byte(3));
    std::size_t at = 4 + (byte(0) & 0x0F);
    std::uint32_t number = 0;
    while (at < bytes.size() && byte(at) != 0xFF) {
        unsigned delta = byte(at) >> 4;
        unsigned length = byte(at) & 0x0F;
        ++at;
        const auto extend = [&](unsigned& value) {
            if (value == 13 && at < bytes.size())
                value = 13 + byte(at++);
            else if (value == 14 && at + 1 < bytes.size()) {
                value = 269 + (byte(at) << 8 | byte(at + 1));
                at += 2;
            }
        };
        extend(delta);
        extend(length);
        number += delta;
        if (at + length > bytes.size())
            return answer;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < length; ++i)
            value = value << 8 | byte(at + i);
        if (number == OptionBlock1)
            answer.block1 = value;
        else if (number == OptionSize1)
            answer.size1 = value;
        at += length;
    }
    if (at < bytes.size())
        answer.payload = bytes.substr(at + 1);
    answer.valid = true;
    return answer;
}

} // namespace vaduvizu::coapdatagram
