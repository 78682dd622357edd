#pragma once

#include <cstdint>

namespace velk {

// The real-time clock to the nearest microsecond, or -1 when it can't be read.
int64_t clock_now_us();

}  // namespace velk
