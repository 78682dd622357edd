// The wire format of both worker protocols. Every field is big-endian and nothing is padded.
//
//   frame    magic u32, version u16, request kind or status u16, sequence u32, length u32, payload
//   payload  segments, back to back
//   segment  kind u16, zero u16, length u32, bytes
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "common/bytes.h"
#include "worker/big_endian.h"

namespace velk {

inline constexpr uint16_t protocol_version = 1;
inline constexpr size_t frame_header_size = 16;
inline constexpr size_t segment_header_size = 8;
inline constexpr size_t max_payload_size = 4 * 1024 * 1024;
inline constexpr size_t max_response_segments = 64;

// A request kind, segment kind or status of either family, or any other number that a peer sent in
// the place of one.
struct Code {
    constexpr explicit Code(uint16_t number) : number(number) {}

    template <class Enum>
        requires std::is_same_v<std::underlying_type_t<Enum>, uint16_t>
    constexpr Code(Enum name) : number(static_cast<uint16_t>(name)) {}

    template <class Enum>
    constexpr Enum as() const {
        return static_cast<Enum>(number);
    }

    friend constexpr bool operator==(Code, Code) = default;

    uint16_t number;
};

inline constexpr Code status_ok{0};

constexpr uint32_t magic_of(const char (&letters)[5]) {
    return read_u32_be(big_endian<uint8_t, uint8_t, uint8_t, uint8_t>(letters[0], letters[1],
                                                                      letters[2], letters[3]));
}

struct FrameHeader {
    using Encoded = std::array<uint8_t, frame_header_size>;

    static constexpr FrameHeader decode(const Encoded& bytes) {
        return {read_u32_be(bytes, 0), read_u16_be(bytes, 4), Code(read_u16_be(bytes, 6)),
                read_u32_be(bytes, 8), read_u32_be(bytes, 12)};
    }

    constexpr Encoded encode() const {
        return big_endian(magic, version, code.number, sequence, payload_size);
    }

    uint32_t magic;
    uint16_t version;
    Code code;  // The kind of a request, the status of a response.
    uint32_t sequence;
    uint32_t payload_size;
};

static_assert(sizeof(FrameHeader) == frame_header_size);

struct Segment {
    Code kind;
    Bytes bytes;
};

using Segments = std::vector<Segment>;

struct PayloadTexts {
    const char* too_large;
    const char* truncated;
    const char* malformed;
};

// A payload under construction.
class Payload {
public:
    explicit Payload(const PayloadTexts& texts) : too_large(texts.too_large) {}

    // Starts with one segment.
    Payload(const PayloadTexts& texts, Code kind, ByteView head, ByteView tail = {})
        : Payload(texts) {
        append_segment(kind, head, tail);
    }

    // Appends one segment that holds `head` and then `tail`. Throws std::invalid_argument, and
    // appends nothing, when the payload would outgrow `max_payload_size`.
    void append_segment(Code kind, ByteView head, ByteView tail = {});

    size_t size() const { return bytes.size(); }
    operator ByteView() const { return bytes; }

private:
    const char* too_large;
    Bytes bytes;
};

// Splits an untrusted payload into at most `max_response_segments` segments of any kind and length,
// or throws std::runtime_error.
Segments parse_segments(ByteView payload, const PayloadTexts& texts);

size_t count_segments(const Segments& segments, Code kind);

}  // namespace velk
