// A radio unit and its twelve fronthaul buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velk {

inline constexpr size_t TX_BUFFER_COUNT = 10;

enum class LinkMode : int32_t { udp = 2, raw = 3 };

constexpr uint64_t bytes_per_antenna(LinkMode mode) {
    return mode == LinkMode::raw ? 3382 : 3436;
}

struct if4p5_link_state {
    LinkMode link_mode;
};

struct if4p5_radio_unit {
    int32_t rx_count;
    int32_t tx_count;
    if4p5_link_state* link_state;
    std::array<uint8_t*, TX_BUFFER_COUNT> tx_buffers;
    uint8_t* tx_prach_buffer;  // Sized by `rx_count` on purpose, despite its name.
    uint8_t* rx_buffer;
};

// Asks `plan_malloc` for the buffers in the order of the fields, and clears them. A request that
// fails leaves a null pointer, which it is the caller's job to notice.
void if4p5_alloc_unit_buffers(if4p5_radio_unit& unit);

}  // namespace velk
