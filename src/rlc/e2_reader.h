// The E2 RLC service-model reader: one statistics row for each DRB of each UE of a runtime.
//
// It works on `current_runtime`, `active_table` and the snapshot arena, which its caller sets up.
// Lock order: the runtime's mutex, then the table's.
#pragma once

#include <pthread.h>

#include <array>
#include <cstdint>

#include "rlc/counters.h"
#include "rlc/ue_table.h"

namespace velk {

// Only DRB1 to DRB5 are reported. They ride on the LCIDs that follow those of the SRBs.
inline constexpr int32_t max_reported_drb_id = 5;

constexpr int32_t lcid_of_drb(int32_t rb_id) {
    return max_srb_id + rb_id;
}

struct RuntimeUe {
    uint16_t rnti;
};

struct OwnedRuntime {
    std::array<RuntimeUe*, 33> ues;  // Ends at the first null slot.
    pthread_mutex_t mutex;
};

struct E2RlcRow {
    RlcCounters counters;
    uint32_t rnti;
    uint8_t mode;
    uint8_t rbid;
};

struct E2RlcIndication {
    E2RlcRow* rows;
    uint32_t row_count;
    int64_t timestamp_us;
    uint64_t reserved[2];
};

extern OwnedRuntime* current_runtime;

// Switches the averaging of the bearer on `lcid`, if there is one, and empties its window.
void enable_delay_average(int32_t rnti, int32_t lcid, bool on);

// False, with `out` untouched, when the UE has no such DRB.
bool fetch_bearer_stats(int32_t rnti, int32_t rb_id, BearerStats& out);

// Fills a zeroed indication. False when there is no bearer, or no room in the arena for the rows.
bool read_e2_rlc_rows(E2RlcIndication& indication);

}  // namespace velk
