#include "rlc/ue_table.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace velk {
namespace {

std::span<RlcUeRecord*> records_of(const RlcUeTable& table) {
    return {table.records, static_cast<size_t>(table.count)};
}

void resize_records(RlcUeTable& table, int32_t count) {
    table.count = count;
    if (count == 0) return table.memory->release(std::exchange(table.records, nullptr));
    table.records = resize_or_exit(*table.memory, table.records, count);
}

void destroy_entity(RlcEntity* entity) {
    if (entity) entity->ops.destroy_bearer(*entity);
}

void destroy_record(RlcUeRecord* record, const AllocationPolicy& memory) {
    if (record->srb0_entity) memory.release(record->srb0_entity->sdu_sink_data);
    destroy_entity(record->srb0_entity);
    std::ranges::for_each(record->srb_entities, destroy_entity);
    std::ranges::for_each(record->drb_entities, destroy_entity);
    memory.release(record);
}

}  // namespace

RlcUeTable* active_table = nullptr;

int32_t lcid_of(const RlcUeRecord& record, LcidRoute route) {
    const auto& routes = record.lcid_routes;
    const auto found = std::ranges::find(routes, route);
    return found == routes.end() ? 0 : static_cast<int32_t>(found - routes.begin()) + 1;
}

RlcUeTable* ue_table_new(const AllocationPolicy& memory, int32_t role_flag) {
    auto* table = allocate_or_exit<RlcUeTable>(memory);
    if (pthread_mutex_init(&table->mutex, nullptr) != 0) std::abort();
    table->role_flag = role_flag;
    table->memory = &memory;
    return table;
}

bool ue_table_delete(RlcUeTable* table) {
    const bool destroyed = pthread_mutex_destroy(&table->mutex) == 0;
    table->memory->release(table);
    return destroyed;
}

void ue_table_fatal() {
    std::exit(EXIT_FAILURE);
}

void ue_table_lock(RlcUeTable& table) {
    if (pthread_mutex_lock(&table.mutex) != 0) ue_table_fatal();
}

void ue_table_unlock(RlcUeTable& table) {
    if (pthread_mutex_unlock(&table.mutex) != 0) ue_table_fatal();
}

RlcUeRecord* ue_table_find(const RlcUeTable& table, int32_t key) {
    const auto records = records_of(table);
    const auto found = std::ranges::find(records, key, &RlcUeRecord::key);
    return found == records.end() ? nullptr : *found;
}

RlcUeRecord& ue_table_get_or_add(RlcUeTable& table, int32_t key) {
    if (RlcUeRecord* present = ue_table_find(table, key)) return *present;
    resize_records(table, table.count + 1);
    auto* added = allocate_or_exit<RlcUeRecord>(*table.memory);
    added->key = key;
    records_of(table).back() = added;
    return *added;
}

void ue_table_erase(RlcUeTable& table, int32_t key) {
    const auto records = records_of(table);
    const auto found = std::ranges::find(records, key, &RlcUeRecord::key);
    if (found == records.end()) return;
    destroy_record(*found, *table.memory);
    std::shift_left(found, records.end(), 1);
    resize_records(table, table.count - 1);
}

int32_t ue_table_find_lcid(int32_t key, bool is_srb, int32_t rb_id) {
    UeTableLock lock(*active_table);
    const LcidRoute route{is_srb ? BearerKind::srb : BearerKind::drb, rb_id};
    return lcid_of(ue_table_get_or_add(*active_table, key), route);
}

int32_t ue_table_rename_ue(int32_t from, int32_t to) {
    UeTableLock lock(*active_table);
    RlcUeRecord& record = ue_table_get_or_add(*active_table, from);
    record.key = to;
    if (RlcEntity* srb1 = record.srb_entities[0]) srb1->ops.reset_bearer(*srb1);
    return 1;
}

void ue_table_remove_ue(int32_t key) {
    UeTableLock lock(*active_table);
    ue_table_erase(*active_table, key);
}

}  // namespace velk
