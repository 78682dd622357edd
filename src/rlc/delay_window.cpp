/*
 * Keeps timed samples in a ring with their running sum, so an average needs no walk over them.
 * Adding and averaging first drop expired samples from the head and stop at the first one still in
 * time, which counts on samples being added in time order. Adding also doubles a full ring before
 * it writes.
 */
#include "rlc/delay_window.h"

#include <algorithm>

#include "rlc/arena.h"

namespace velk {
namespace {

constexpr int32_t window_length_us = 100'000;
constexpr int32_t initial_capacity = 1024;

void drop_expired(DelayWindow& window, uint64_t now_us) {
    // A sample exactly 100,000 us old still counts; at 100,001 us it goes.
    while (window.count > 0 && window.ring[window.head].time_us + window.window_us < now_us) {
        window.sum -= window.ring[window.head].value;
        window.head = (window.head + 1) % window.capacity;
        --window.count;
    }
}

void double_capacity(DelayWindow& window) {
    const int32_t old_capacity = window.capacity;
    window.capacity *= 2;
    window.ring = resize_or_exit(arena_policy, window.ring, window.capacity);
    // Samples that had wrapped around move behind the older ones, to run on from `head` again.
    if (window.tail < window.head) {
        // With an old capacity of 4, head 2 and tail 1, slots 0 and 1 are copied to 4 and 5, and
        // the tail becomes 5.
        std::copy_n(window.ring, window.tail + 1, window.ring + old_capacity);
        window.tail += old_capacity;
    }
}

}  // namespace

DelayWindow* create_delay_window() {
    auto* window = allocate_or_exit<DelayWindow>(arena_policy);
    window->window_us = window_length_us;
    window->capacity = initial_capacity;
    window->ring = allocate_or_exit<DelaySample>(arena_policy, initial_capacity);
    delay_window_reset(*window);
    return window;
}

void delay_window_add(DelayWindow& window, uint64_t time_us, uint64_t value) {
    drop_expired(window, time_us);
    if (window.count == window.capacity) double_capacity(window);
    window.tail = (window.tail + 1) % window.capacity;
    window.ring[window.tail] = {time_us, value};
    window.sum += value;
    ++window.count;
}

double delay_window_average(DelayWindow& window, uint64_t now_us) {
    drop_expired(window, now_us);
    return window.count == 0 ? 0.0 : static_cast<double>(window.sum) / window.count;
}

void delay_window_reset(DelayWindow& window) {
    window.head = 0;
    // One slot behind the head, so that the first add steps to slot 0.
    window.tail = window.capacity - 1;
    window.count = 0;
    window.sum = 0;
}

}  // namespace velk
