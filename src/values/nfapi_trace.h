// The trace of the P5 operations. It has no lock: its callers are serialised.
#pragma once

namespace velk {

enum class TraceLevel { none, error, warn, note, info, debug };

// The trace level. The first call reads it from NFAPI_TRACE_LEVEL and says what it found there.
TraceLevel nfapi_trace_init();

// Writes and flushes one line on standard output, whatever the level: callers decide by that.
[[gnu::format(printf, 3, 4)]]
void trace_write(TraceLevel level, const char* function, const char* format, ...);

}  // namespace velk
