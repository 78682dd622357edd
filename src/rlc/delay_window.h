// The mean of the waits of the last 100 ms, kept in a ring that lives in the snapshot arena.
#pragma once

#include <cstdint>

namespace velk {

struct DelaySample {
    uint64_t time_us;
    uint64_t value;
};

struct DelayWindow {
    int32_t window_us;
    int32_t tail;  // The newest sample.
    int32_t head;  // The oldest sample.
    DelaySample* ring;
    int32_t capacity;
    int32_t count;
    uint64_t sum;
};

// These two end the process when the arena lacks room.
DelayWindow* create_delay_window();
void delay_window_add(DelayWindow& window, uint64_t time_us, uint64_t value);

// Drops the samples that have expired by `now_us` and averages the rest; 0.0 when none is left.
double delay_window_average(DelayWindow& window, uint64_t now_us);

// Empties the window and keeps its ring.
void delay_window_reset(DelayWindow& window);

}  // namespace velk
