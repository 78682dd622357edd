#include "rlc/tm_bearer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "rlc/arena.h"
#include "rlc/clock.h"

namespace velk {
namespace {

constexpr uint64_t reject_reset_interval_us = 1280;

TmBearer& bearer_of(RlcEntity& entity) {
    return static_cast<TmBearer&>(entity);
}

uint64_t now_or_exit() {
    const int64_t now = clock_now_us();
    if (now == -1) std::exit(EXIT_FAILURE);
    return now;
}

SduSlice* create_queued_sdu(ByteView bytes, int32_t upper_id) {
    void* sdu_block = arena_alloc(sizeof(QueuedSdu) + bytes.size());
    void* slice_block = arena_calloc(1, sizeof(SduSlice));
    if (sdu_block == nullptr || slice_block == nullptr) std::abort();

    const auto size = static_cast<int32_t>(bytes.size());
    uint8_t* data = static_cast<uint8_t*>(sdu_block) + sizeof(QueuedSdu);
    std::ranges::copy(bytes, data);
    auto* sdu = new (sdu_block) QueuedSdu{.upper_id = upper_id, .data = data, .size = size};
    return new (slice_block) SduSlice{.sdu = sdu, .size = size};
}

void push_slice(TmBearer& bearer, SduSlice* slice) {
    (bearer.queue_tail ? bearer.queue_tail->next : bearer.queue_head) = slice;
    bearer.queue_tail = slice;
    bearer.queued_bytes += slice->size;
    bearer.buffered_tx_bytes += slice->size;
}

const SduSlice& pop_slice(TmBearer& bearer) {
    const SduSlice& slice = *bearer.queue_head;
    bearer.queue_head = slice.next;
    if (bearer.queue_head == nullptr) bearer.queue_tail = nullptr;
    bearer.queued_bytes -= slice.size;
    bearer.buffered_tx_bytes -= slice.size;
    ++slice.sdu->free_count;
    return slice;
}

void accept_pdu(RlcEntity& entity, ByteView pdu) {
    RlcCounters& counters = entity.stats.counters;
    ++counters.rxpdu_pkts;
    counters.rxpdu_bytes += pdu.size();
    entity.sdu_sink(entity.sdu_sink_data, entity, pdu);
    ++counters.txsdu_pkts;
    counters.txsdu_bytes += pdu.size();
}

BufferReport report_buffer(RlcEntity& entity, int32_t) {
    return {.status_bytes = 0, .tx_bytes = entity.buffered_tx_bytes, .retx_bytes = 0};
}

int32_t pull_pdu(RlcEntity& entity, std::span<uint8_t> room) {
    TmBearer& bearer = bearer_of(entity);
    if (bearer.queue_head == nullptr || std::ssize(room) < bearer.queue_head->size) return 0;

    const SduSlice& slice = pop_slice(bearer);
    std::copy_n(slice.sdu->data, slice.size, room.begin());
    ++bearer.stats.counters.txpdu_pkts;
    // On purpose, this counts the room offered and not the bytes written.
    bearer.stats.counters.txpdu_bytes += room.size();
    if (bearer.averaging) {
        const uint64_t now = now_or_exit();
        delay_window_add(*bearer.delay_window, now, now - slice.sdu->arrival_us);
    }
    return slice.size;
}

void accept_sdu(RlcEntity& entity, ByteView sdu, int32_t upper_id) {
    TmBearer& bearer = bearer_of(entity);
    RlcCounters& counters = bearer.stats.counters;
    ++counters.rxsdu_pkts;
    counters.rxsdu_bytes += sdu.size();
    if (std::ssize(sdu) > max_sdu_size) std::exit(EXIT_FAILURE);

    if (bearer.rejected_sdu_count != 0 &&
        bearer.last_reject_reset_us + reject_reset_interval_us < bearer.now_us) {
        bearer.rejected_sdu_count = 0;
        bearer.last_reject_reset_us = bearer.now_us;
    }
    if (bearer.queued_bytes + std::ssize(sdu) > bearer.max_queued_bytes) {
        ++bearer.rejected_sdu_count;
        ++counters.rxsdu_dd_pkts;
        counters.rxsdu_dd_bytes += sdu.size();
        return;
    }

    SduSlice* slice = create_queued_sdu(sdu, upper_id);
    push_slice(bearer, slice);
    if (bearer.averaging) slice->sdu->arrival_us = now_or_exit();
}

void set_clock(RlcEntity& entity, uint64_t now_us) {
    bearer_of(entity).now_us = now_us;
}

void drop_sdu(RlcEntity&, int32_t) {}

// Serves as the teardown too: the bearer's memory goes with the arena.
void reset_bearer(RlcEntity& entity) {
    TmBearer& bearer = bearer_of(entity);
    bearer.rejected_sdu_count = 0;
    bearer.now_us = 0;
    bearer.last_reject_reset_us = 0;
    while (bearer.queue_head) pop_slice(bearer);
}

int32_t queued_tx_bytes(RlcEntity& entity) {
    return bearer_of(entity).queued_bytes;
}

int32_t free_tx_room(RlcEntity& entity) {
    return bearer_of(entity).max_queued_bytes - queued_tx_bytes(entity);
}

void collect_stats(RlcEntity& entity, BearerStats& out) {
    const TmBearer& bearer = bearer_of(entity);
    const uint64_t now = now_or_exit();
    out = bearer.stats;
    out.counters.txsdu_wt_us =
        bearer.queue_head ? static_cast<uint32_t>(now - bearer.queue_head->sdu->arrival_us) : 0;
    out.counters.txsdu_avg_time_to_tx =
        bearer.averaging ? delay_window_average(*bearer.delay_window, now) : 0.0;
}

constexpr RlcEntityOps tm_ops{
    .accept_pdu = accept_pdu,
    .report_buffer = report_buffer,
    .pull_pdu = pull_pdu,
    .accept_sdu = accept_sdu,
    .set_clock = set_clock,
    .drop_sdu = drop_sdu,
    .reset_bearer = reset_bearer,
    .destroy_bearer = reset_bearer,
    .free_tx_room = free_tx_room,
    .queued_tx_bytes = queued_tx_bytes,
    .collect_stats = collect_stats,
};

}  // namespace

TmBearer* create_tm_bearer(int32_t max_queued_bytes, SduSink sdu_sink, void* sdu_sink_data) {
    auto* bearer = allocate_or_exit<TmBearer>(arena_policy);
    bearer->ops = tm_ops;
    bearer->sdu_sink = sdu_sink;
    bearer->sdu_sink_data = sdu_sink_data;
    bearer->stats.mode = rlc_mode_tm;
    bearer->max_queued_bytes = max_queued_bytes;
    bearer->delay_window = create_delay_window();
    return bearer;
}

}  // namespace velk
