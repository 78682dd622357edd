/*
 * Serves one thread's allocations from buffers obtained beforehand. `prepare` fills the plan,
 * `run` makes it the thread's active plan, and `plan_malloc` then passes requests to `serve` until
 * `deactivate`. The active pointer is per thread, so other threads keep using the system allocator
 * meanwhile.
 */
#include "fronthaul/alloc_plan.h"

#include <cstring>

namespace velk {
namespace {

// Shows up in any buffer that the allocator fails to clear.
constexpr int poison = 0xA5;

thread_local if4p5_alloc_plan* active_alloc_plan = nullptr;

}  // namespace

void* plan_malloc(size_t size) {
    return active_alloc_plan ? active_alloc_plan->serve(size) : system_malloc(size);
}

bool if4p5_alloc_plan::prepare(const Sizes& request_sizes) {
    sizes = request_sizes;
    for (size_t i = 0; i < request_count; ++i) {
        buffers[i].reset(system_malloc(sizes[i]));
        if (!buffers[i]) return false;
        std::memset(buffers[i].get(), poison, sizes[i]);
    }
    return true;
}

bool if4p5_alloc_plan::activate() {
    if (active_alloc_plan) return false;
    active_alloc_plan = this;
    return true;
}

void if4p5_alloc_plan::deactivate() {
    active_alloc_plan = nullptr;
}

void* if4p5_alloc_plan::serve(size_t size) {
    if (next_index < request_count && buffers[next_index] && sizes[next_index] == size) {
        return buffers[next_index++].release();
    }
    // The flag is not cleared again, so one request of the wrong size, or one too many, makes
    // `run` return false even if later requests match.
    failed = true;
    return nullptr;
}

}  // namespace velk
