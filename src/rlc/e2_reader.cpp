/*
 * Builds an indication in three passes over the bearers: count them, switch on their delay
 * averaging, then copy out their counters. The first pass sizes the array that the last one fills,
 * so the runtime's mutex is held across all three. Each bearer lookup takes the table's mutex for
 * itself and lets it go before the visitor runs, which leaves the visitor free to take it again.
 */
#include "rlc/e2_reader.h"

#include <cstdlib>

#include "rlc/arena.h"
#include "rlc/clock.h"
#include "rlc/ue_table.h"

namespace velk {
namespace {

constexpr int32_t max_report_size = 256000;

RlcEntity* reported_drb(const RlcUeRecord& record, int32_t rb_id) {
    return rb_id >= 1 && rb_id <= max_reported_drb_id ? record.drb_entities[rb_id - 1] : nullptr;
}

RlcEntity* entity_on(const RlcUeRecord& record, int32_t lcid) {
    if (lcid < 1) return nullptr;
    if (lcid <= max_srb_id) return record.srb_entities[lcid - 1];
    // The inverse of `lcid_of_drb`: LCID `max_srb_id` + 2 gives DRB2, which sits in slot 1.
    return reported_drb(record, lcid - max_srb_id);
}

// Calls `visit(rnti, rb_id, stats)` for each reported bearer, by UE and then by `rb_id`.
template <class Visitor>
void for_each_bearer(Visitor visit) {
    BearerStats stats{};
    for (const RuntimeUe* ue : current_runtime->ues) {
        if (ue == nullptr) return;
        for (uint8_t rb_id = 1; rb_id <= max_reported_drb_id; ++rb_id) {
            if (fetch_bearer_stats(ue->rnti, rb_id, stats)) visit(ue->rnti, rb_id, stats);
        }
    }
}

bool fill_indication(E2RlcIndication& indication) {
    indication.row_count = 0;
    for_each_bearer([&](uint16_t, uint8_t, const BearerStats&) { ++indication.row_count; });
    if (indication.row_count == 0) return false;

    indication.rows = static_cast<E2RlcRow*>(arena_calloc(indication.row_count, sizeof(E2RlcRow)));
    if (indication.rows == nullptr) return false;

    // Switching on also empties the bearer's window, so waits recorded before this call no longer
    // count in its average.
    for_each_bearer([](uint16_t rnti, uint8_t rb_id, const BearerStats&) {
        enable_delay_average(rnti, lcid_of_drb(rb_id), true);
    });
    indication.timestamp_us = clock_now_us();

    E2RlcRow* next_row = indication.rows;
    // Goes through the bearers in the same order as the count did, one row for each visit.
    for_each_bearer([&](uint16_t rnti, uint8_t rb_id, const BearerStats& stats) {
        *next_row++ = {stats.counters, rnti, static_cast<uint8_t>(stats.mode), rb_id};
    });
    return true;
}

}  // namespace

OwnedRuntime* current_runtime = nullptr;

void enable_delay_average(int32_t rnti, int32_t lcid, bool on) {
    UeTableLock lock(*active_table);
    if (RlcEntity* entity = entity_on(ue_table_get_or_add(*active_table, rnti), lcid)) {
        entity->averaging = on;
        delay_window_reset(*entity->delay_window);
    }
}

bool fetch_bearer_stats(int32_t rnti, int32_t rb_id, BearerStats& out) {
    UeTableLock lock(*active_table);
    RlcEntity* entity = reported_drb(ue_table_get_or_add(*active_table, rnti), rb_id);
    if (entity == nullptr) return false;

    entity->ops.collect_stats(*entity, out);
    // Runs after `collect_stats`, so that the two occupancy counters set below replace whatever it
    // left in them. Bytes to be sent again count as waiting too: 300 new ones and 200 to resend
    // give a `txbuf_occ_bytes` of 500.
    const BufferReport report = entity->ops.report_buffer(*entity, max_report_size);
    out.counters.rxbuf_occ_bytes = report.status_bytes;
    out.counters.txbuf_occ_bytes = report.tx_bytes + report.retx_bytes;
    return true;
}

bool read_e2_rlc_rows(E2RlcIndication& indication) {
    if (pthread_mutex_lock(&current_runtime->mutex) != 0) std::abort();
    const bool has_rows = fill_indication(indication);
    if (pthread_mutex_unlock(&current_runtime->mutex) != 0) std::abort();
    return has_rows;
}

}  // namespace velk
