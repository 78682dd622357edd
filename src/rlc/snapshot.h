// Runs the E2 RLC reader over a runtime that each call builds and tears down by itself.
//
// One process-wide lock serialises the two entry points, and nothing else outlives a call.
#pragma once

#include <cstdint>

#include "common/bytes.h"
#include "rlc/e2_reader.h"

namespace velk {

enum class SnapshotStatus : int32_t {
    empty = 1,
    done = 0,
    bad_arguments = -1,
    no_memory = -2,
    failed = -3,
};

// How many rows a snapshot requires from the reader.
inline constexpr uint32_t snapshot_row_count = 1;

struct RlcSnapshot {
    E2RlcRow row;
    int64_t timestamp_us;
};

// Gives one UE a transparent-mode bearer on DRB `rb_id`, queues `sdu` on it, sends that when
// `drain` is set, receives `pdu`, and reads the bearer's row into `out`. Empty data is not fed.
SnapshotStatus run_rlc_snapshot(uint16_t rnti, uint8_t rb_id, ByteView sdu, bool drain,
                                ByteView pdu, RlcSnapshot* out);

// `empty` when the reader reports nothing for a runtime without UEs.
SnapshotStatus probe_empty_runtime();

}  // namespace velk
