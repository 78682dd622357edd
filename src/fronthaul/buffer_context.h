// A radio unit whose buffers can be copied into and out of from any thread.
//
// Nothing here throws: a failure is a null pointer, a size of 0 or the result -1.
#pragma once

#include <cstdint>
#include <span>

#include "common/bytes.h"
#include "common/c_memory.h"
#include "fronthaul/radio_unit.h"

namespace velk {

enum class BufferKind : uint8_t { tx = 0, tx_prach = 1, rx = 2 };

// Only the TX buffers have an index other than 0.
struct BufferSelector {
    BufferKind kind;
    uint8_t index = 0;
};

struct if4p5_buffer_context;

using UnitAllocator = void (*)(if4p5_radio_unit&);

// `raw` is 0 or 1 and neither count is 0. Fails, too, when `allocate` does not consume the
// allocation plan exactly. A failure leaves nothing behind.
if4p5_buffer_context* if4p5_context_create(uint8_t raw, uint8_t tx_count, uint8_t rx_count,
                                           UnitAllocator allocate = if4p5_alloc_unit_buffers);

// No copy may be running.
void if4p5_context_destroy(if4p5_buffer_context* context);

using OwnedBufferContext = Owned<if4p5_buffer_context, if4p5_context_destroy>;

// Takes no lock: sizes never change.
uint64_t if4p5_buffer_size(const if4p5_buffer_context* context, BufferSelector buffer);

// Each is one block copy under the context's mutex, so a read never sees part of a write. A copy
// that does not lie wholly within the buffer is refused and changes no byte.
int if4p5_buffer_read(if4p5_buffer_context* context, BufferSelector buffer, uint64_t offset,
                      std::span<uint8_t> destination);
int if4p5_buffer_write(if4p5_buffer_context* context, BufferSelector buffer, uint64_t offset,
                       ByteView source);

}  // namespace velk
