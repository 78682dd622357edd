#include "values/nfapi_trace.h"

#include <pthread.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

namespace velk {
namespace {

// Both are indexed by level.
constexpr std::string_view level_words[] = {"none", "error", "warn", "note", "info", "debug"};
constexpr std::string_view level_letters = "XEWNID";

TraceLevel trace_level = TraceLevel::warn;
bool trace_initialized = false;

}  // namespace

TraceLevel nfapi_trace_init() {
    if (std::exchange(trace_initialized, true)) return trace_level;
    const char* setting = std::getenv("NFAPI_TRACE_LEVEL");
    if (setting == nullptr) return trace_level;

    const auto word = std::ranges::find(level_words, std::string_view(setting));
    if (word == std::end(level_words)) {
        trace_write(TraceLevel::error, __func__, "Invalid NFAPI_TRACE_LEVEL='%s'", setting);
    } else {
        trace_level = static_cast<TraceLevel>(word - level_words);
        trace_write(trace_level, __func__, "NFAPI_TRACE_LEVEL='%s'", setting);
    }
    return trace_level;
}

void trace_write(TraceLevel level, const char* function, const char* format, ...) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%ld.%06ld [%c] %10u: %s: ", now.tv_sec, now.tv_nsec / 1000,
                level_letters[static_cast<size_t>(level)], static_cast<uint32_t>(pthread_self()),
                function);

    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);

    if (!std::string_view(format).ends_with('\n')) std::putchar('\n');
    std::fflush(stdout);
}

}  // namespace velk
