// The 12-byte header that opens every IF4p5 packet. Nothing here can fail or needs a lock.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace velk {

inline constexpr uint16_t IF4P5_PACKET_TYPE = 0x080A;

inline constexpr uint16_t IF4P5_PULFFT = 0x19;
inline constexpr uint16_t IF4P5_PDLFFT = 0x20;
inline constexpr uint16_t IF4P5_PRACH = 0x21;
inline constexpr uint16_t IF4P5_PRACH_BR_CE0 = 0x22;
inline constexpr uint16_t IF4P5_PRACH_BR_CE1 = 0x23;
inline constexpr uint16_t IF4P5_PRACH_BR_CE2 = 0x24;
inline constexpr uint16_t IF4P5_PRACH_BR_CE3 = 0x25;
inline constexpr uint16_t IF4P5_PULTICK = 0x26;

inline constexpr size_t HEADER_SIZE = 12;

struct if4p5_header {
    uint16_t packet_type;
    uint16_t packet_subtype;
    uint32_t reserved;
    uint32_t frame_word;  // The frame in bits 6 to 21, the subframe in bits 22 to 25.
};

static_assert(std::endian::native == std::endian::little, "the header is sent in host order");
static_assert(sizeof(if4p5_header) == HEADER_SIZE);
static_assert(offsetof(if4p5_header, packet_subtype) == 2);
static_assert(offsetof(if4p5_header, frame_word) == 8);

// Bits of `frame` and `subframe` that the header has no room for are dropped. Any subtype passes.
void if4p5_fill_dl_header(if4p5_header& header, uint32_t frame, uint32_t subframe);
void if4p5_fill_ul_header(if4p5_header& header, uint16_t packet_subtype, uint32_t frame,
                          uint32_t subframe);
void if4p5_fill_prach_header(if4p5_header& header, uint32_t frame, uint32_t subframe);

using HeaderBytes = std::array<uint8_t, HEADER_SIZE>;

HeaderBytes if4p5_make_dl_header(uint16_t frame, uint8_t subframe);
HeaderBytes if4p5_make_ul_header(uint16_t packet_subtype, uint16_t frame, uint8_t subframe);
HeaderBytes if4p5_make_prach_header(uint16_t frame, uint8_t subframe);

}  // namespace velk
