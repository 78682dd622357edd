/*
 * Builds IF4p5 headers as a struct or as raw bytes. The fill functions differ just in the subtype
 * they hand to `header_of`, which does the packing. The make functions run a fill function through
 * `bytes_of` and return the struct's bytes in host order.
 */
#include "fronthaul/if4p5_header.h"

namespace velk {
namespace {

if4p5_header header_of(uint16_t packet_subtype, uint32_t frame, uint32_t subframe) {
    // The masks keep an oversized frame out of the subframe's bits. Frame 1 and subframe 2 give
    // 0x40 | 0x800000 = 0x800040, and frame 0x10001 gives the same word.
    return {IF4P5_PACKET_TYPE, packet_subtype, 0, (frame & 0xFFFF) << 6 | (subframe & 0xF) << 22};
}

template <auto fill>
HeaderBytes bytes_of(auto... fields) {
    // Left uninitialised because each fill function assigns the whole struct, the reserved field
    // included.
    if4p5_header header;
    fill(header, fields...);
    return std::bit_cast<HeaderBytes>(header);
}

}  // namespace

void if4p5_fill_dl_header(if4p5_header& header, uint32_t frame, uint32_t subframe) {
    header = header_of(IF4P5_PDLFFT, frame, subframe);
}

void if4p5_fill_ul_header(if4p5_header& header, uint16_t packet_subtype, uint32_t frame,
                          uint32_t subframe) {
    header = header_of(packet_subtype, frame, subframe);
}

void if4p5_fill_prach_header(if4p5_header& header, uint32_t frame, uint32_t subframe) {
    header = header_of(IF4P5_PRACH, frame, subframe);
}

HeaderBytes if4p5_make_dl_header(uint16_t frame, uint8_t subframe) {
    return bytes_of<if4p5_fill_dl_header>(frame, subframe);
}

HeaderBytes if4p5_make_ul_header(uint16_t packet_subtype, uint16_t frame, uint8_t subframe) {
    return bytes_of<if4p5_fill_ul_header>(packet_subtype, frame, subframe);
}

HeaderBytes if4p5_make_prach_header(uint16_t frame, uint8_t subframe) {
    return bytes_of<if4p5_fill_prach_header>(frame, subframe);
}

}  // namespace velk
