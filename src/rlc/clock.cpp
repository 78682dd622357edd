/*
 * Rounds nanoseconds by adding 500 before the division: 1,500 ns gives 2 us.
 */
#include "rlc/clock.h"

#include <ctime>

namespace velk {

int64_t clock_now_us() {
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    return now.tv_sec * 1'000'000 + (now.tv_nsec + 500) / 1000;
}

}  // namespace velk
