// The UEs of an RLC layer, each with its entities and its map from logical channel to bearer.
//
// Tables are small, so records are kept in insertion order and found by a linear scan. Nothing
// reports a failure: exhausted memory and a broken mutex end the process.
#pragma once

#include <pthread.h>

#include <array>
#include <cstdint>
#include <span>

#include "rlc/allocation.h"
#include "rlc/entity.h"

namespace velk {

inline constexpr int32_t max_srb_id = 3;
inline constexpr int32_t max_drb_id = 32;
inline constexpr int32_t max_lcid = 32;

enum class BearerKind : int32_t { free = 0, srb = 1, drb = 2 };

struct LcidRoute {
    friend bool operator==(LcidRoute, LcidRoute) = default;

    BearerKind kind;
    int32_t rb_id;
};

// Bearers and LCIDs are numbered from 1: entry i of each array belongs to number i + 1.
struct RlcUeRecord {
    int32_t key;
    RlcEntity* srb0_entity;
    std::array<RlcEntity*, max_srb_id> srb_entities;
    std::array<RlcEntity*, max_drb_id> drb_entities;
    std::array<LcidRoute, max_lcid> lcid_routes;
};

struct RlcUeTable {
    pthread_mutex_t mutex;  // Guards `records`, `count` and every record.
    RlcUeRecord** records;  // Null exactly when `count` is 0.
    int32_t count;
    int32_t role_flag;
    const AllocationPolicy* memory;
};

// The lowest LCID that carries `route` in `record`, or 0.
int32_t lcid_of(const RlcUeRecord& record, LcidRoute route);

RlcUeTable* ue_table_new(const AllocationPolicy& memory, int32_t role_flag);

// Releases a table whose records are all erased. False when its mutex could not be destroyed.
bool ue_table_delete(RlcUeTable* table);

[[noreturn]] void ue_table_fatal();
void ue_table_lock(RlcUeTable& table);
void ue_table_unlock(RlcUeTable& table);

class UeTableLock {
public:
    explicit UeTableLock(RlcUeTable& table) : table(table) { ue_table_lock(table); }
    UeTableLock(const UeTableLock&) = delete;
    ~UeTableLock() { ue_table_unlock(table); }

private:
    RlcUeTable& table;
};

// The caller of these three holds the table's mutex.
RlcUeRecord* ue_table_find(const RlcUeTable& table, int32_t key);
RlcUeRecord& ue_table_get_or_add(RlcUeTable& table, int32_t key);
void ue_table_erase(RlcUeTable& table, int32_t key);

// The table that the functions below work on. Each module has its own pointer, sets it under a lock
// of its own for the length of a use, and leaves it null otherwise.
extern RlcUeTable* active_table;

// These take the mutex of `active_table`. The first two add a UE that is absent, and a rename does
// not look whether its new key is taken, so callers check both first.
int32_t ue_table_find_lcid(int32_t key, bool is_srb, int32_t rb_id);
int32_t ue_table_rename_ue(int32_t from, int32_t to);
void ue_table_remove_ue(int32_t key);

}  // namespace velk
