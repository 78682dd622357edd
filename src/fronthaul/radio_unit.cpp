#include "fronthaul/radio_unit.h"

#include <cstring>

#include "fronthaul/alloc_plan.h"

namespace velk {
namespace {

// Names `plan_malloc` outright: an optimiser would fuse `malloc` and this `memset` into a `calloc`,
// which the plan never sees.
uint8_t* allocate_zeroed(size_t size) {
    void* buffer = plan_malloc(size);
    if (buffer) std::memset(buffer, 0, size);
    return static_cast<uint8_t*>(buffer);
}

}  // namespace

void if4p5_alloc_unit_buffers(if4p5_radio_unit& unit) {
    const uint64_t per_antenna = bytes_per_antenna(unit.link_state->link_mode);
    for (uint8_t*& buffer : unit.tx_buffers) buffer = allocate_zeroed(unit.tx_count * per_antenna);
    unit.tx_prach_buffer = allocate_zeroed(unit.rx_count * per_antenna);
    unit.rx_buffer = allocate_zeroed(unit.rx_count * per_antenna);
}

}  // namespace velk
