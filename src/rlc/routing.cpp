/*
 * Keeps a table of UEs behind each handle and reports results as the codes of `routing`. Adding,
 * counting and mapping work on that table under its own mutex. Removal, LCID lookup and renaming
 * go through the global `active_table`: they first ask `contains`, which releases the table's
 * mutex again, and then make the table active for one call. Nothing guards the gap between these
 * steps, so calls on one handle must come one at a time.
 */
#include "rlc/routing.h"

#include <utility>

#include "common/c_memory.h"

namespace velk {

using namespace routing;

struct RlcRoutingHandle {
    RlcUeTable* table;
};

namespace {

// Shared by all handles, because there is one `active_table`. Calls on different handles wait for
// each other here.
pthread_mutex_t active_table_lock = PTHREAD_MUTEX_INITIALIZER;

// Holds `active_table_lock` with `table` as the active one. No table's mutex may be held already.
class ActiveTable {
public:
    explicit ActiveTable(RlcUeTable* table) {
        pthread_mutex_lock(&active_table_lock);
        active_table = table;
    }
    ActiveTable(const ActiveTable&) = delete;
    ~ActiveTable() {
        active_table = nullptr;
        pthread_mutex_unlock(&active_table_lock);
    }
};

// The answer outlasts the table's mutex because the caller serialises the calls on a handle.
bool contains(RlcRoutingHandle& handle, int32_t ue) {
    UeTableLock lock(*handle.table);
    return ue_table_find(*handle.table, ue) != nullptr;
}

bool is_bearer(BearerKind kind, int32_t rb_id) {
    return rb_id >= 1 && rb_id <= max_rb_id(kind);
}

void erase_last_to_first(RlcUeTable& table) {
    UeTableLock lock(table);
    while (table.count > 0) ue_table_erase(table, table.records[table.count - 1]->key);
}

}  // namespace

// The caller owns the result and gives it back through `rlc_routing_destroy`. Null when the handle
// can't be allocated.
RlcRoutingHandle* rlc_routing_create() {
    auto handle = calloc_record<RlcRoutingHandle>();
    if (handle) handle->table = ue_table_new(heap_policy, 1);
    return handle.release();
}

void rlc_routing_destroy(RlcRoutingHandle* handle) {
    if (handle == nullptr) return;
    // Declared first so that it goes last: the handle is still read below, and is freed after the
    // global lock is released.
    const CPointer<RlcRoutingHandle> owner(handle);
    // Holds the global lock with no table active while this one is emptied and deleted.
    ActiveTable none(nullptr);
    erase_last_to_first(*handle->table);
    ue_table_delete(std::exchange(handle->table, nullptr));
}

int32_t rlc_routing_ensure_ue(RlcRoutingHandle* handle, int32_t ue) {
    if (handle == nullptr) return bad_input;
    RlcUeTable& table = *handle->table;
    UeTableLock lock(table);
    // The size before and after shows whether the call below added a record. Both are read under
    // one lock, so no other change can come between.
    const int32_t count_before = table.count;
    ue_table_get_or_add(table, ue);
    return table.count > count_before ? done : nothing_to_do;
}

int32_t rlc_routing_remove_ue(RlcRoutingHandle* handle, int32_t ue) {
    if (handle == nullptr) return bad_input;
    // The removal below gives no result that is used, so this test is what tells an absent UE from
    // a removed one.
    if (!contains(*handle, ue)) return nothing_to_do;
    ActiveTable active(handle->table);
    ue_table_remove_ue(ue);
    return done;
}

// A null handle counts as having no UE and gives 0, not `bad_input`.
int32_t rlc_routing_contains_ue(RlcRoutingHandle* handle, int32_t ue) {
    return handle != nullptr && contains(*handle, ue);
}

int32_t rlc_routing_ue_count(RlcRoutingHandle* handle) {
    if (handle == nullptr) return bad_input;
    UeTableLock lock(*handle->table);
    return handle->table->count;
}

int32_t rlc_routing_map_bearer(RlcRoutingHandle* handle, int32_t ue, BearerKind kind, int32_t rb_id,
                               int32_t lcid) {
    if (handle == nullptr || !is_bearer(kind, rb_id) || lcid < 1 || lcid > max_lcid) {
        return bad_input;
    }
    UeTableLock lock(*handle->table);
    RlcUeRecord* record = ue_table_find(*handle->table, ue);
    if (record == nullptr) return ue_absent;

    const LcidRoute route{kind, rb_id};
    // LCIDs count from 1, so LCID 4 is slot 3. An equal route is tested first, so that repeating a
    // mapping is no conflict. `lcid_of` then looks for the bearer on the other LCIDs, where 0
    // means that it has none.
    LcidRoute& entry = record->lcid_routes[lcid - 1];
    if (entry == route) return nothing_to_do;
    if (entry.kind != BearerKind::free) return lcid_taken;
    if (lcid_of(*record, route) != 0) return bearer_taken;
    entry = route;
    return done;
}

int32_t rlc_routing_lcid_for_bearer(RlcRoutingHandle* handle, int32_t ue, BearerKind kind,
                                    int32_t rb_id) {
    if (handle == nullptr || !is_bearer(kind, rb_id)) return bad_input;
    if (!contains(*handle, ue)) return ue_absent;
    ActiveTable active(handle->table);
    return ue_table_find_lcid(ue, kind == BearerKind::srb, rb_id);
}

int32_t rlc_routing_update_ue_id(RlcRoutingHandle* handle, int32_t from, int32_t to) {
    if (handle == nullptr) return bad_input;
    if (!contains(*handle, from)) return nothing_to_do;
    // A UE renamed to its own id must not clash with itself.
    if (from != to && contains(*handle, to)) return id_taken;
    ActiveTable active(handle->table);
    return ue_table_rename_ue(from, to);
}

}  // namespace velk
