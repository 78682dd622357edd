/*
 * Keeps a radio unit, its link state, its buffer sizes and a mutex in one heap record, and copies
 * bytes into and out of the buffers. Creation computes the sizes, prepares an allocation plan from
 * them and runs the unit's allocator under it. Reads and writes share `copy_range`, which finds
 * the buffer with `select`, checks the range and then takes the mutex.
 */
#include "fronthaul/buffer_context.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>

#include "common/c_memory.h"
#include "fronthaul/alloc_plan.h"

namespace velk {

struct if4p5_buffer_context {
    if4p5_radio_unit unit;
    if4p5_link_state link;
    pthread_mutex_t mutex;  // Guards the contents of the buffers.
    uint64_t tx_size;
    uint64_t rx_size;
    bool lock_ready;
};

namespace {

// The order must match the order in which the allocator asks, because the plan compares sizes one
// by one. Raw mode with two TX antennas and one RX antenna gives ten entries of 6764 and then two
// of 3382.
if4p5_alloc_plan::Sizes planned_sizes(const if4p5_buffer_context& context) {
    if4p5_alloc_plan::Sizes sizes;
    sizes.fill(context.rx_size);
    std::fill_n(sizes.begin(), TX_BUFFER_COUNT, context.tx_size);
    return sizes;
}

// Null and empty for a null context or an invalid selector.
std::span<uint8_t> select(const if4p5_buffer_context* context, BufferSelector buffer) {
    using enum BufferKind;
    if (context == nullptr) return {};
    const auto [kind, index] = buffer;
    const if4p5_radio_unit& unit = context->unit;
    if (kind == tx && index < TX_BUFFER_COUNT) return {unit.tx_buffers[index], context->tx_size};
    if (kind == tx_prach && index == 0) return {unit.tx_prach_buffer, context->rx_size};
    if (kind == rx && index == 0) return {unit.rx_buffer, context->rx_size};
    return {};
}

// Runs `copy(range)` under the mutex, on the range of the buffer that matches the caller's bytes.
template <class Copy>
int copy_range(if4p5_buffer_context* context, BufferSelector selector, uint64_t offset,
               ByteView callers_bytes, Copy copy) {
    const std::span<uint8_t> buffer = select(context, selector);
    const uint64_t length = callers_bytes.size();
    if (buffer.data() == nullptr || (length != 0 && callers_bytes.data() == nullptr)) return -1;
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With 6764 bytes and offset 6760, a length of 4 passes and 5 is refused.
    if (offset > buffer.size() || length > buffer.size() - offset) return -1;

    if (pthread_mutex_lock(&context->mutex) != 0) return -1;
    copy(buffer.subspan(offset, length));
    // The bytes are already copied here, so -1 from a failed unlock does not mean that nothing
    // changed.
    return pthread_mutex_unlock(&context->mutex) == 0 ? 0 : -1;
}

}  // namespace

if4p5_buffer_context* if4p5_context_create(uint8_t raw, uint8_t tx_count, uint8_t rx_count,
                                           UnitAllocator allocate) {
    if (raw > 1 || tx_count == 0 || rx_count == 0) return nullptr;
    // From here on each early return cleans up through `if4p5_context_destroy`. That works on a
    // half-built record because it starts zeroed: unset buffers are null, which `free` ignores,
    // and `lock_ready` stays false until the mutex exists.
    OwnedBufferContext context(calloc_record<if4p5_buffer_context>().release());
    if (!context || pthread_mutex_init(&context->mutex, nullptr) != 0) return nullptr;

    context->lock_ready = true;
    context->link.link_mode = raw ? LinkMode::raw : LinkMode::udp;
    // The allocator reads the link mode through this pointer, so it must be set before the plan
    // runs. It points into the record itself, so a bytewise copy of the record would still refer
    // to the old one.
    context->unit.link_state = &context->link;
    context->unit.tx_count = tx_count;
    context->unit.rx_count = rx_count;
    context->tx_size = tx_count * bytes_per_antenna(context->link.link_mode);
    context->rx_size = rx_count * bytes_per_antenna(context->link.link_mode);

    if4p5_alloc_plan plan;
    if (!plan.prepare(planned_sizes(*context))) return nullptr;
    // On failure the plan frees the buffers it still holds and the context frees those stored in
    // the unit, so each has one owner.
    if (!plan.run([&] { allocate(context->unit); })) return nullptr;
    return context.release();
}

void if4p5_context_destroy(if4p5_buffer_context* context) {
    if (context == nullptr) return;
    for (uint8_t* buffer : context->unit.tx_buffers) std::free(buffer);
    std::free(context->unit.tx_prach_buffer);
    std::free(context->unit.rx_buffer);
    if (context->lock_ready) pthread_mutex_destroy(&context->mutex);
    std::free(context);
}

uint64_t if4p5_buffer_size(const if4p5_buffer_context* context, BufferSelector buffer) {
    return select(context, buffer).size();
}

int if4p5_buffer_read(if4p5_buffer_context* context, BufferSelector buffer, uint64_t offset,
                      std::span<uint8_t> destination) {
    // The destination is passed as a view just for its length and null check; the lambda writes
    // through the caller's mutable span.
    return copy_range(context, buffer, offset, destination,
                      [&](ByteView range) { std::ranges::copy(range, destination.begin()); });
}

int if4p5_buffer_write(if4p5_buffer_context* context, BufferSelector buffer, uint64_t offset,
                       ByteView source) {
    return copy_range(context, buffer, offset, source,
                      [&](std::span<uint8_t> range) { std::ranges::copy(source, range.begin()); });
}

}  // namespace velk
