#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "common/bytes.h"

namespace velk {

// A record of the given field widths, back to back: big_endian<uint16_t, uint8_t>(1, 2) is 0 1 2.
template <std::unsigned_integral... Fields>
constexpr auto big_endian(Fields... fields) {
    std::array<uint8_t, (sizeof(Fields) + ...)> record{};
    auto next = record.begin();
    const auto write = [&](uint64_t field, size_t width) {
        while (width-- > 0) *next++ = static_cast<uint8_t>(field >> (8 * width));
    };
    (write(fields, sizeof(Fields)), ...);
    return record;
}

constexpr uint16_t read_u16_be(ByteView bytes, size_t offset = 0) {
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

constexpr uint32_t read_u32_be(ByteView bytes, size_t offset = 0) {
    return uint32_t{read_u16_be(bytes, offset)} << 16 | read_u16_be(bytes, offset + 2);
}

}  // namespace velk
