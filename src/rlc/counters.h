// The statistics of an RLC entity. `rxsdu` counts what enters from the layer above and `txsdu` what
// leaves towards it; `txpdu` counts what goes down and `rxpdu` what comes up.
#pragma once

#include <cstdint>

// The one list of counters. The record below and the keys of the Python dictionary follow from it.
#define VELK_RLC_COUNTERS(COUNTER)        \
    COUNTER(uint32_t, txpdu_pkts)         \
    COUNTER(uint32_t, txpdu_bytes)        \
    COUNTER(uint32_t, txpdu_wt_ms)        \
    COUNTER(uint32_t, txpdu_dd_pkts)      \
    COUNTER(uint32_t, txpdu_dd_bytes)     \
    COUNTER(uint32_t, txpdu_retx_pkts)    \
    COUNTER(uint32_t, txpdu_retx_bytes)   \
    COUNTER(uint32_t, txpdu_segmented)    \
    COUNTER(uint32_t, txpdu_status_pkts)  \
    COUNTER(uint32_t, txpdu_status_bytes) \
    COUNTER(uint32_t, txbuf_occ_bytes)    \
    COUNTER(uint32_t, txbuf_occ_pkts)     \
    COUNTER(uint32_t, rxpdu_pkts)         \
    COUNTER(uint32_t, rxpdu_bytes)        \
    COUNTER(uint32_t, rxpdu_dup_pkts)     \
    COUNTER(uint32_t, rxpdu_dup_bytes)    \
    COUNTER(uint32_t, rxpdu_dd_pkts)      \
    COUNTER(uint32_t, rxpdu_dd_bytes)     \
    COUNTER(uint32_t, rxpdu_ow_pkts)      \
    COUNTER(uint32_t, rxpdu_ow_bytes)     \
    COUNTER(uint32_t, rxpdu_status_pkts)  \
    COUNTER(uint32_t, rxpdu_status_bytes) \
    COUNTER(uint32_t, rxbuf_occ_bytes)    \
    COUNTER(uint32_t, rxbuf_occ_pkts)     \
    COUNTER(uint32_t, txsdu_pkts)         \
    COUNTER(uint64_t, txsdu_bytes)        \
    COUNTER(double, txsdu_avg_time_to_tx) \
    COUNTER(uint32_t, txsdu_wt_us)        \
    COUNTER(uint32_t, rxsdu_pkts)         \
    COUNTER(uint64_t, rxsdu_bytes)        \
    COUNTER(uint32_t, rxsdu_dd_pkts)      \
    COUNTER(uint32_t, rxsdu_dd_bytes)

namespace velk {

struct RlcCounters {
#define VELK_FIELD(type, name) type name;
    VELK_RLC_COUNTERS(VELK_FIELD)
#undef VELK_FIELD
};

// Calls `visit(name, value)` for each counter, in order.
template <class Visitor>
void for_each_counter(const RlcCounters& counters, Visitor visit) {
#define VELK_VISIT(type, name) visit(#name, counters.name);
    VELK_RLC_COUNTERS(VELK_VISIT)
#undef VELK_VISIT
}

inline constexpr int32_t rlc_mode_tm = 2;

struct BearerStats {
    int32_t mode;
    RlcCounters counters;
};

}  // namespace velk
