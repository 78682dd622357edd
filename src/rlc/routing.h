// A private UE table behind plain result codes. Nothing here throws or touches Python.
//
// The caller serialises all calls on one handle. Calls on different handles run in parallel, except
// where they pass through `active_table`. Lock order: the caller's mutex, then the lock of
// `active_table`, then the table's mutex.
#pragma once

#include <cstdint>

#include "rlc/ue_table.h"

namespace velk {

namespace routing {

inline constexpr int32_t done = 1;
inline constexpr int32_t nothing_to_do = 0;
inline constexpr int32_t bad_input = -1;  // A null handle, or an argument outside its domain.
inline constexpr int32_t ue_absent = -2;
inline constexpr int32_t id_taken = -2;
inline constexpr int32_t lcid_taken = -3;
inline constexpr int32_t bearer_taken = -4;

}  // namespace routing

// The highest `rb_id` of a kind of bearer; 0 for what is no such kind.
constexpr int32_t max_rb_id(BearerKind kind) {
    return kind == BearerKind::srb ? max_srb_id : kind == BearerKind::drb ? max_drb_id : 0;
}

struct RlcRoutingHandle;

// Null when the handle can't be allocated.
RlcRoutingHandle* rlc_routing_create();
void rlc_routing_destroy(RlcRoutingHandle* handle);

int32_t rlc_routing_ensure_ue(RlcRoutingHandle* handle, int32_t ue);
int32_t rlc_routing_remove_ue(RlcRoutingHandle* handle, int32_t ue);

// 1 or 0, also for a null handle.
int32_t rlc_routing_contains_ue(RlcRoutingHandle* handle, int32_t ue);

// The count, or `bad_input`.
int32_t rlc_routing_ue_count(RlcRoutingHandle* handle);

// Refuses with `ue_absent`, `lcid_taken` or `bearer_taken`. A mapping lasts as long as its UE.
int32_t rlc_routing_map_bearer(RlcRoutingHandle* handle, int32_t ue, BearerKind kind, int32_t rb_id,
                               int32_t lcid);

// The LCID, or 0 for a bearer that is not mapped. Refuses with `ue_absent`.
int32_t rlc_routing_lcid_for_bearer(RlcRoutingHandle* handle, int32_t ue, BearerKind kind,
                                    int32_t rb_id);

// There is nothing to do when `from` is absent. Refuses with `id_taken`.
int32_t rlc_routing_update_ue_id(RlcRoutingHandle* handle, int32_t from, int32_t to);

}  // namespace velk
