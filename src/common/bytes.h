/*
 * Pairs an owning byte buffer with a borrowed view, and copies a view whose bytes must outlive
 * their source.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velk {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline Bytes copy_of(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace velk
