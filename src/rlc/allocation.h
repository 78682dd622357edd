// Where the RLC code gets its memory. It has no way to report exhaustion, and ends the process.
#pragma once

#include <cstdlib>

namespace velk {

// The C library's contracts: the first two return null when memory runs out.
struct AllocationPolicy {
    void* (*allocate_zeroed)(size_t count, size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*release)(void* block);
};

inline constexpr AllocationPolicy heap_policy{std::calloc, std::realloc, std::free};

template <class Record>
Record* or_exit(void* block) {
    if (block == nullptr) std::exit(EXIT_FAILURE);
    return static_cast<Record*>(block);
}

template <class Record>
Record* allocate_or_exit(const AllocationPolicy& memory, size_t count = 1) {
    return or_exit<Record>(memory.allocate_zeroed(count, sizeof(Record)));
}

template <class Record>
Record* resize_or_exit(const AllocationPolicy& memory, Record* records, size_t count) {
    return or_exit<Record>(memory.reallocate(records, count * sizeof(Record)));
}

}  // namespace velk
