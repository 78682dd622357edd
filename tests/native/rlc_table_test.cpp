#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "rlc/routing.h"
#include "rlc/ue_table.h"

namespace velk {
namespace {

using enum BearerKind;

// An entity that notes the two operations which the table calls.
struct NotingEntity : RlcEntity {
    NotingEntity(std::string name, std::string& notes) : RlcEntity{}, name(name), notes(notes) {
        ops.reset_bearer = [](RlcEntity& self) { note(self, "reset "); };
        ops.destroy_bearer = [](RlcEntity& self) { note(self, "destroy "); };
    }

    static void note(RlcEntity& entity, const char* operation) {
        auto& self = static_cast<NotingEntity&>(entity);
        self.notes += operation + self.name + ";";
    }

    std::string name;
    std::string& notes;
};

class UeTable : public testing::Test {
protected:
    UeTable() { active_table = ue_table_new(heap_policy, 1); }

    ~UeTable() override {
        for (const int32_t key : keys()) ue_table_remove_ue(key);
        EXPECT_EQ(active_table->records, nullptr);
        EXPECT_TRUE(ue_table_delete(std::exchange(active_table, nullptr)));
        EXPECT_EQ(live_resources, resources_before);
    }

    std::vector<int32_t> keys() const {
        std::vector<int32_t> keys;
        for (auto* record : std::span(active_table->records, active_table->count)) {
            keys.push_back(record->key);
        }
        return keys;
    }

    const int resources_before = live_resources;
};

TEST_F(UeTable, RecordsKeepTheirOrderAcrossErasuresAndRenames) {
    for (const int32_t key : {4, 3, 2, 1, 3}) ue_table_get_or_add(*active_table, key);
    ue_table_remove_ue(3);
    ue_table_remove_ue(99);
    EXPECT_EQ(ue_table_rename_ue(2, 9), 1);
    EXPECT_EQ(keys(), (std::vector{4, 9, 1}));
}

TEST_F(UeTable, ARenameResetsSrb1AndAnErasureDestroysEveryEntityInOrder) {
    std::string notes;
    NotingEntity srb0("srb0", notes), srb1("srb1", notes), srb3("srb3", notes);
    NotingEntity drb1("drb1", notes), drb32("drb32", notes);
    srb0.sdu_sink_data = std::malloc(1);
    RlcUeRecord& record = ue_table_get_or_add(*active_table, 1);
    record.srb0_entity = &srb0;
    record.srb_entities = {&srb1, nullptr, &srb3};
    record.drb_entities.front() = &drb1;
    record.drb_entities.back() = &drb32;

    ue_table_rename_ue(1, 1);
    ue_table_remove_ue(1);
    EXPECT_EQ(notes,
              "reset srb1;destroy srb0;destroy srb1;destroy srb3;destroy drb1;destroy drb32;");
}

TEST(UeTableFailure, ExhaustedMemoryAndABrokenMutexEndTheProcess) {
    const auto add_ue_without = [](const char* function, int successes = 0) {
        const Fault fault(function, successes);
        active_table = ue_table_new(heap_policy, 1);
        ue_table_find_lcid(1, true, 1);
    };
    const testing::ExitedWithCode exits(1);
    for (const char* call : {"calloc", "realloc", "pthread_mutex_lock", "pthread_mutex_unlock"}) {
        EXPECT_EXIT(add_ue_without(call), exits, "^$");
    }
    EXPECT_EXIT(add_ue_without("calloc", 1), exits, "^$");
    EXPECT_EXIT(add_ue_without("pthread_mutex_init"), testing::KilledBySignal(SIGABRT), "^$");
}

TEST(Routing, ANullHandleAndValuesOutsideTheirDomainsAreRefused) {
    EXPECT_EQ((Fault("calloc"), rlc_routing_create()), nullptr);
    rlc_routing_destroy(nullptr);
    EXPECT_EQ(rlc_routing_contains_ue(nullptr, 1), 0);
    for (const int32_t code :
         {rlc_routing_ensure_ue(nullptr, 1), rlc_routing_remove_ue(nullptr, 1),
          rlc_routing_ue_count(nullptr), rlc_routing_update_ue_id(nullptr, 1, 2),
          rlc_routing_map_bearer(nullptr, 1, srb, 1, 1),
          rlc_routing_lcid_for_bearer(nullptr, 1, srb, 1)}) {
        EXPECT_EQ(code, -1);
    }

    RlcRoutingHandle* handle = rlc_routing_create();
    rlc_routing_ensure_ue(handle, 1);
    const LcidRoute bearers[] = {{srb, 0}, {srb, 4}, {drb, 33}, {drb, -1}, {BearerKind{3}, 1}, {}};
    for (const auto [kind, rb_id] : bearers) {
        EXPECT_EQ(rlc_routing_map_bearer(handle, 1, kind, rb_id, 1), -1);
        EXPECT_EQ(rlc_routing_lcid_for_bearer(handle, 1, kind, rb_id), -1);
    }
    for (const int32_t lcid : {0, 33}) {
        EXPECT_EQ(rlc_routing_map_bearer(handle, 1, srb, 1, lcid), -1);
    }
    rlc_routing_destroy(handle);
}

TEST(Routing, HandlesOnSeveralThreadsStayApartAndFreeEverything) {
    const auto use = [](int32_t lcid) {
        for (int round = 0; round < 2000; ++round) {
            RlcRoutingHandle* handle = rlc_routing_create();
            for (const int32_t ue : {1, 2, 3}) rlc_routing_ensure_ue(handle, ue);
            rlc_routing_map_bearer(handle, 2, drb, 1, lcid);
            rlc_routing_update_ue_id(handle, 2, 4);
            rlc_routing_remove_ue(handle, 1);
            EXPECT_EQ(rlc_routing_lcid_for_bearer(handle, 4, drb, 1), lcid);
            rlc_routing_destroy(handle);
        }
        EXPECT_EQ(live_resources, 0);
    };
    std::vector<std::jthread> threads;
    for (const int32_t lcid : {1, 2, 3, 4}) threads.emplace_back(use, lcid);
    threads.clear();
    EXPECT_EQ(active_table, nullptr);
}

}  // namespace
}  // namespace velk
