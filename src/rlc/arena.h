// The bump arena that holds all memory of one statistics snapshot. Nothing in it is freed piece by
// piece. It has no lock: the thread that holds the snapshot lock is its only user.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rlc/allocation.h"

namespace velk {

// Opens the module's one arena for its lifetime. The functions below need it open.
class SnapshotArena {
public:
    static constexpr size_t size = 256 * 1024;

    SnapshotArena();
    SnapshotArena(const SnapshotArena&) = delete;
    ~SnapshotArena();

    // False when the arena's block could not be had.
    bool is_open() const;
};

// A block of `size` bytes with unspecified contents, or null when the arena lacks room.
void* arena_alloc(size_t size);
void* arena_calloc(size_t count, size_t size);

// Always moves the block. When that fails, it returns null and leaves the block as it was.
void* arena_realloc(void* block, size_t size);

inline constexpr AllocationPolicy arena_policy{arena_calloc, arena_realloc, [](void*) {}};

}  // namespace velk
