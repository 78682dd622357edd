#include "worker/frame.h"

#include <algorithm>
#include <stdexcept>

namespace velk {
namespace {

constexpr size_t large_payload_size = 64 * 1024;
constexpr size_t usual_segment_count = 8;

}  // namespace

void Payload::append_segment(Code kind, ByteView head, ByteView tail) {
    const size_t length = head.size() + tail.size();
    const size_t end = bytes.size() + segment_header_size + length;
    if (end > max_payload_size) throw std::invalid_argument(too_large);

    // A large payload gets all the room it can ever need, so that no later segment copies it again.
    // Pages that stay untouched cost nothing.
    if (end > bytes.capacity()) {
        bytes.reserve(end > large_payload_size ? max_payload_size : 2 * end);
    }

    const auto header = big_endian<uint16_t, uint16_t, uint32_t>(kind.number, 0, length);
    for (const ByteView part : {ByteView(header), head, tail}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
}

Segments parse_segments(ByteView payload, const PayloadTexts& texts) {
    Segments segments;
    segments.reserve(usual_segment_count);
    while (!payload.empty()) {
        if (payload.size() < segment_header_size) throw std::runtime_error(texts.truncated);
        const Code kind(read_u16_be(payload, 0));
        const uint16_t reserved = read_u16_be(payload, 2);
        const uint32_t length = read_u32_be(payload, 4);
        const ByteView rest = payload.subspan(segment_header_size);
        if (reserved != 0 || length > rest.size() || segments.size() == max_response_segments) {
            throw std::runtime_error(texts.malformed);
        }
        segments.push_back({kind, copy_of(rest.first(length))});
        payload = rest.subspan(length);
    }
    return segments;
}

size_t count_segments(const Segments& segments, Code kind) {
    return std::ranges::count(segments, kind, &Segment::kind);
}

}  // namespace velk
