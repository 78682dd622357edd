/*
 * Hands out blocks one after another from a single malloc'ed region, each behind a header that
 * stores its size. The offset moves forward with each block, so a resize takes a fresh one and
 * reads the old header to learn how much to copy. The destructor frees the region and sets the
 * offset back, so that the next arena starts at 0.
 */
#include "rlc/arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velk {
namespace {

// Every block follows a header that begins with the block's size.
constexpr size_t header_size = 32;
constexpr size_t alignment = 16;
constexpr size_t max_block_size = SnapshotArena::size - header_size;

std::byte* arena_base = nullptr;
uint64_t arena_offset = 0;

uint64_t size_of(const void* block) {
    uint64_t size;
    std::memcpy(&size, static_cast<const std::byte*>(block) - header_size, sizeof size);
    return size;
}

}  // namespace

// Left uncleared: a snapshot touches only a small part of it.
SnapshotArena::SnapshotArena() {
    arena_base = static_cast<std::byte*>(std::malloc(size));
}

SnapshotArena::~SnapshotArena() {
    std::free(std::exchange(arena_base, nullptr));
    arena_offset = 0;
}

bool SnapshotArena::is_open() const {
    return arena_base != nullptr;
}

void* arena_alloc(size_t size) {
    // The first test keeps the subtraction from wrapping below zero.
    if (size > max_block_size || arena_offset > max_block_size - size) return nullptr;
    std::byte* header = arena_base + arena_offset;
    std::memcpy(header, &size, sizeof size);
    // A 1-byte block takes 48 bytes: 32 + 1, rounded up to a multiple of 16.
    arena_offset += (header_size + size + alignment - 1) / alignment * alignment;
    return header + header_size;
}

void* arena_calloc(size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) return nullptr;
    void* block = arena_alloc(total);
    return block ? std::memset(block, 0, total) : nullptr;
}

void* arena_realloc(void* block, size_t size) {
    void* moved = arena_alloc(size);
    if (moved && block) std::memcpy(moved, block, std::min(size_of(block), size));
    return moved;
}

}  // namespace velk
