#include "rlc/snapshot.h"

#include <array>

#include "common/c_memory.h"
#include "rlc/arena.h"
#include "rlc/tm_bearer.h"
#include "rlc/ue_table.h"

namespace velk {
namespace {

using enum SnapshotStatus;

pthread_mutex_t snapshot_lock = PTHREAD_MUTEX_INITIALIZER;

// The status of `work()`, run under `snapshot_lock` with an empty `current_runtime`.
template <class Work>
SnapshotStatus with_owned_runtime(Work work) {
    if (pthread_mutex_lock(&snapshot_lock) != 0) return failed;
    const Owned<pthread_mutex_t, pthread_mutex_unlock> held(&snapshot_lock);

    const auto runtime = calloc_record<OwnedRuntime>();
    if (!runtime) return no_memory;
    if (pthread_mutex_init(&runtime->mutex, nullptr) != 0) return failed;

    current_runtime = runtime.get();
    const SnapshotStatus status = work();
    current_runtime = nullptr;
    pthread_mutex_destroy(&runtime->mutex);
    return status;
}

bool is_feedable(ByteView data) {
    return data.size() <= max_sdu_size && (data.empty() || data.data() != nullptr);
}

void discard_sink(void*, RlcEntity&, ByteView) {}

RlcEntity& install_bearer(uint16_t rnti, uint8_t rb_id) {
    UeTableLock lock(*active_table);
    RlcEntity*& slot = ue_table_get_or_add(*active_table, rnti).drb_entities[rb_id - 1];
    if (slot != nullptr) ue_table_fatal();
    slot = create_tm_bearer(max_sdu_size, discard_sink, nullptr);
    return *slot;
}

bool drains_whole(RlcEntity& bearer, size_t size) {
    std::array<uint8_t, max_sdu_size> pdu;
    return bearer.ops.pull_pdu(bearer, std::span(pdu).first(size)) == static_cast<int32_t>(size);
}

bool feed(RlcEntity& bearer, ByteView sdu, bool drain, ByteView pdu) {
    if (!sdu.empty()) {
        bearer.ops.accept_sdu(bearer, sdu, 1);
        if (drain && !drains_whole(bearer, sdu.size())) return false;
    }
    if (!pdu.empty()) bearer.ops.accept_pdu(bearer, pdu);
    return true;
}

bool read_single_row(RlcSnapshot& out) {
    E2RlcIndication indication{};
    if (!read_e2_rlc_rows(indication) || indication.row_count != snapshot_row_count ||
        indication.rows == nullptr) {
        return false;
    }
    out = {indication.rows[0], indication.timestamp_us};
    return true;
}

// False when anything is left behind.
bool tear_down_table(uint16_t rnti) {
    ue_table_remove_ue(rnti);
    const bool emptied = active_table->count == 0 && active_table->records == nullptr;
    const bool deleted = ue_table_delete(active_table);
    active_table = nullptr;
    return emptied && deleted;
}

}  // namespace

SnapshotStatus run_rlc_snapshot(uint16_t rnti, uint8_t rb_id, ByteView sdu, bool drain,
                                ByteView pdu, RlcSnapshot* out) {
    if (rb_id < 1 || rb_id > max_reported_drb_id || !is_feedable(sdu) || !is_feedable(pdu) ||
        out == nullptr) {
        return bad_arguments;
    }
    return with_owned_runtime([&] {
        const auto ue = calloc_record<RuntimeUe>();
        if (!ue) return no_memory;
        ue->rnti = rnti;
        current_runtime->ues[0] = ue.get();

        const SnapshotArena arena;
        if (!arena.is_open()) return no_memory;
        active_table = ue_table_new(arena_policy, 1);
        RlcEntity& bearer = install_bearer(rnti, rb_id);
        enable_delay_average(rnti, lcid_of_drb(rb_id), true);

        const bool read = feed(bearer, sdu, drain, pdu) && read_single_row(*out);
        const bool clean = tear_down_table(rnti);
        return read && clean ? done : failed;
    });
}

SnapshotStatus probe_empty_runtime() {
    return with_owned_runtime([] {
        E2RlcIndication indication{};
        const bool has_rows = read_e2_rlc_rows(indication);
        return has_rows || indication.row_count != 0 || indication.rows != nullptr ? failed : empty;
    });
}

}  // namespace velk
