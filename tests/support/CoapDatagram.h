/*
 * Builds and parses CoAP datagrams byte by byte. encodeMessage writes the header, token, options
 * as differences from the previous option number, and the payload; decodeMessage reverses this and
 * rejects truncated input. encode turns a Request into a Message by splitting its path into
 * Uri-Path options and then adding Block1, Size1 and Request-Tag, so the options stay in ascending
 * order as the delta encoding needs. decode keeps only the fields an Answer has.
 */
#pragma once

// Hand-made CoAP datagrams (RFC 7252) for tests and fuzz targets that talk CoAP directly: any
// message encoded and decoded byte by byte, a request with its path, Block1, Size1 and
// Request-Tag, and the few fields of an answer the tests look at. Nothing here depends on libcoap,
// so that what the simulator receives is exactly what the test wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaduvizu::coapdatagram {

// Codes as class * 32 + detail.
inline constexpr int Code(int codeClass, int detail) {
    // For example, Code(2, 4) is 68, or 0x44, the code written 2.04.
    return codeClass * 32 + detail;
}
inline constexpr int Get = 1;
inline constexpr int Post = 2;
inline constexpr int Put = 3;

inline constexpr std::uint16_t OptionUriPath = 11;
inline constexpr std::uint16_t OptionUriQuery = 15;
inline constexpr std::uint16_t OptionBlock2 = 23;
inline constexpr std::uint16_t OptionBlock1 = 27;
inline constexpr std::uint16_t OptionSize2 = 28;
inline constexpr std::uint16_t OptionSize1 = 60;
inline constexpr std::uint16_t OptionRequestTag = 292;

struct Block {
    std::uint32_t num = 0;
    bool more = false;
    unsigned szx = 6;
    // Packs num above bit 3, the more flag in bit 3 and szx in the low three bits; for example,
    // num 2, more set and szx 6 gives 32 | 8 | 6 = 46.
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

// One CoAP message: its header fields, its options in ascending order and its payload.
struct Message {
    int type = 0; // 0 confirmable, 2 acknowledgement
    int code = 0;
    std::uint16_t mid = 0;
    std::string token;
    std::vector<std::pair<std::uint16_t, std::string>> options;
    std::string payload;
};

// The shortest big-endian encoding of an option's unsigned value, and the value of one.
inline std::string uintBytes(std::uint32_t value) {
    std::string bytes;
    // Zero encodes as no bytes at all; 0x0102 gives the two bytes 01 02.
    for (; value != 0; value >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
    return bytes;
}
inline std::uint32_t uintValue(const std::string& bytes) {
    std::uint32_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

inline std::string encodeMessage(const Message& message) {
    std::string out;
    // The first byte holds version 1 in the top two bits, the type in the next two and the token
    // length in the low four, so the token must be at most 15 bytes.
    out += static_cast<char>(0x40 | message.type << 4 | message.token.size()); // version 1
    out += static_cast<char>(message.code);
    out += static_cast<char>(message.mid >> 8);
    out += static_cast<char>(message.mid & 0xFF);
    out += message.token;
    // Values below 13 fit in the nibble. Values from 13 to 268 take one extra byte holding value -
    // 13. Larger values take two bytes holding value - 269; for example, delta 292 gives nibble 14
    // and the bytes 00 17.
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
    for (const auto& [number, value] : message.options) {
        std::string extended;
        // Each option is written as its difference from the previous one, so options must come in
        // ascending order; equal numbers give delta 0.
        const unsigned delta = nibble(number - previous, extended);
        std::string lengthExtended;
        const unsigned length = nibble(value.size(), lengthExtended);
        out += static_cast<char>(delta << 4 | length);
        out += extended + lengthExtended + value;
        previous = number;
    }
    // The 0xFF marker is written only when there is a payload.
    if (!message.payload.empty())
        out += '\xFF' + message.payload;
    return out;
}

// The message in bytes; nullopt when they are no CoAP message of version 1.
inline std::optional<Message> decodeMessage(const std::string& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Rejects fewer than four bytes, a version other than 1, or a token longer than the bytes
    // after the header.
    if (bytes.size() < 4 || (byte(0) >> 6) != 1 || bytes.size() < 4u + (byte(0) & 0x0F))
        return std::nullopt;
    Message message;
    message.type = (byte(0) >> 4) & 3;
    message.code = byte(1);
    message.mid = static_cast<std::uint16_t>(byte(2) << 8 | byte(3));
    message.token = bytes.substr(4, byte(0) & 0x0F);
    std::size_t at = 4 + message.token.size();
    std::uint32_t number = 0;
    // Reads an extended delta or length nibble.
    const auto extended = [&](unsigned nibble) -> std::optional<unsigned> {
        if (nibble < 13)
            return nibble;
        if (nibble == 13 && at < bytes.size())
            return 13u + byte(at++);
        // Nibble 15, or missing extension bytes, yields nullopt, and the whole datagram is then
        // rejected.
        if (nibble == 14 && at + 1 < bytes.size()) {
            const unsigned value = 269u + (byte(at) << 8 | byte(at + 1));
            at += 2;
            return value;
        }
        return std::nullopt;
    };
    // Options run until the 0xFF payload marker or the end of the datagram.
    while (at < bytes.size() && byte(at) != 0xFF) {
        const unsigned char head = byte(at++);
        const auto delta = extended(head >> 4);
        const auto length = extended(head & 0x0F);
        if (!delta || !length || at + *length > bytes.size())
            return std::nullopt;
        number += *delta;
        message.options.emplace_back(static_cast<std::uint16_t>(number), bytes.substr(at, *length));
        at += *length;
    }
    // A marker that is the last byte gives an empty payload.
    if (at < bytes.size())
        message.payload = bytes.substr(at + 1);
    return message;
}

inline std::string encode(const Request& request) {
    Message message;
    message.code = request.code;
    message.mid = request.mid;
    message.token = request.token;
    std::size_t start = 0;
    // Splits at each '/': "mem/2/00007000" gives the segments mem, 2 and 00007000. An empty path
    // gives no Uri-Path option, and a leading or doubled slash gives an empty segment.
    while (start <= request.path.size() && !request.path.empty()) {
        const std::size_t slash = request.path.find('/', start);
        const std::size_t end = slash == std::string::npos ? request.path.size() : slash;
        message.options.emplace_back(OptionUriPath, request.path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // These options are added after Uri-Path (11) in the order 27, 60, 292, which keeps all
    // options ascending.
    if (request.block1)
        message.options.emplace_back(OptionBlock1, uintBytes(request.block1->value()));
    if (request.size1)
        message.options.emplace_back(OptionSize1, uintBytes(*request.size1));
    if (request.requestTag)
        message.options.emplace_back(OptionRequestTag, *request.requestTag);
    message.payload = request.payload;
    return encodeMessage(message);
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

// Returns valid false when the bytes do not decode. Options other than Block1 and Size1 are
// ignored, and a repeated option keeps its last value.
inline Answer decode(const std::string& bytes) {
    Answer answer;
    const std::optional<Message> message = decodeMessage(bytes);
    if (!message)
        return answer;
    answer.type = message->type;
    answer.code = message->code;
    answer.mid = message->mid;
    for (const auto& [number, value] : message->options) {
        if (number == OptionBlock1)
            answer.block1 = uintValue(value);
        else if (number == OptionSize1)
            answer.size1 = uintValue(value);
    }
    answer.payload = message->payload;
    answer.valid = true;
    return answer;
}

} // namespace vaduvizu::coapdatagram
