// The radio unit's allocator does not look whether it got its memory. A plan makes that safe: its
// buffers are allocated and checked beforehand, and then handed out one request at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/c_memory.h"

namespace velk {

// The C library's `malloc`, past the routing into `plan_malloc`. The linking target defines it.
void* system_malloc(size_t size);

// The module's `malloc`. A thread that runs a plan gets the plan's next buffer when it asks for
// exactly that size, and null otherwise. Every other thread is served by the C library.
void* plan_malloc(size_t size);

// Owns its buffers until they are handed out.
class if4p5_alloc_plan {
public:
    static constexpr size_t request_count = 12;
    using Sizes = std::array<uint64_t, request_count>;

    // Allocates the buffers, and is false when one of them can't be had.
    bool prepare(const Sizes& request_sizes);

    // Runs `allocate()` with this thread's requests served from the plan. True when it took every
    // buffer and nothing was refused; false, without running it, when a plan is already running.
    template <class Allocate>
    bool run(Allocate allocate) {
        if (!activate()) return false;
        allocate();
        deactivate();
        return !failed && next_index == request_count;
    }

private:
    friend void* plan_malloc(size_t size);

    bool activate();
    static void deactivate();
    void* serve(size_t size);

    std::array<CPointer<void>, request_count> buffers;
    Sizes sizes{};
    uint64_t next_index = 0;
    bool failed = false;
};

}  // namespace velk
