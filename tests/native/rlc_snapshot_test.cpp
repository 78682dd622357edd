/*
 * Tests how bearer statistics are read from a runtime, and the calls that set up a runtime of
 * their own and take it down again. The `Reader` tests put a hand-made runtime and table into the
 * globals `current_runtime` and `active_table`, add bearers and call the reader directly. The
 * `Snapshot` tests go through `run_rlc_snapshot` and `probe_empty_runtime`, and check the status,
 * the resources and that both globals are null afterwards.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "faults.h"
#include "rlc/arena.h"
#include "rlc/snapshot.h"
#include "rlc/tm_bearer.h"
#include "rlc/ue_table.h"

namespace velk {
namespace {

using enum SnapshotStatus;

class Reader : public testing::Test {
protected:
    Reader() {
        current_runtime = &runtime;
        active_table = ue_table_new(arena_policy, 1);
    }

    ~Reader() override {
        current_runtime = nullptr;
        // The global is cleared before the table is deleted, so it does not point to a dying
        // table.
        ue_table_delete(std::exchange(active_table, nullptr));
    }

    // Each bearer has as many bytes queued as its `rb_id` says.
    TmBearer& add_drb(int32_t rnti, int32_t rb_id) {
        // The sink may be null because these tests queue SDUs for sending and pass no PDU in. The
        // capacity of 100 bounds the `rb_id` that can be used as a size.
        TmBearer* bearer = create_tm_bearer(100, nullptr, nullptr);
        bearer->ops.accept_sdu(*bearer, Bytes(rb_id), 1);
        ue_table_get_or_add(*active_table, rnti).drb_entities[rb_id - 1] = bearer;
        return *bearer;
    }

    const SnapshotArena arena;
    RuntimeUe first{9};
    RuntimeUe second{4};
    OwnedRuntime runtime{{&first, &second}, PTHREAD_MUTEX_INITIALIZER};
    E2RlcIndication indication{};
};

TEST_F(Reader, ReportsDrb1To5ByUeAndThenByBearerAndRestartsTheirAverages) {
    TmBearer& reported = add_drb(4, 1);
    TmBearer& unreported = add_drb(4, 6);
    add_drb(9, 5);
    add_drb(9, 2);
    // A sample from the far future cannot age out, so the zero average expected below is not the
    // work of expiry.
    delay_window_add(*reported.delay_window, INT64_MAX, 50);

    ASSERT_TRUE(read_e2_rlc_rows(indication));
    std::vector<std::array<uint32_t, 3>> rows;
    for (const E2RlcRow& row : std::span(indication.rows, indication.row_count)) {
        rows.push_back({row.rnti, row.rbid, row.counters.txbuf_occ_bytes});
        EXPECT_EQ(row.counters.txsdu_avg_time_to_tx, 0.0);
    }
    // UE 9 comes before UE 4 because the runtime lists it first, while the bearers of one UE are
    // sorted by number although 5 was added before 2. Bearer 6 gets no row, and its averaging
    // stays off.
    EXPECT_EQ(rows, (decltype(rows){{9, 2, 2}, {9, 5, 5}, {4, 1, 1}}));
    EXPECT_EQ(std::pair(reported.averaging, unreported.averaging), std::pair(1, 0));
}

TEST_F(Reader, AveragingIsSwitchedByLcid) {
    TmBearer& srb3 = *create_tm_bearer(100, nullptr, nullptr);
    ue_table_get_or_add(*active_table, 9).srb_entities[2] = &srb3;
    const TmBearer* bearers[] = {&srb3, &add_drb(9, 1), &add_drb(9, 5), &add_drb(9, 6)};
    std::vector<std::pair<int, int>> switched;
    for (int32_t lcid = -1; lcid <= 10; ++lcid) {
        // Averaging is switched off again after each round, so a bearer found averaging was
        // switched on by this `lcid`.
        enable_delay_average(9, lcid, true);
        for (int i = 0; i < 4; ++i) {
            if (bearers[i]->averaging) switched.emplace_back(lcid, i);
        }
        enable_delay_average(9, lcid, false);
    }
    // LCID 3 reaches the third SRB, and DRB n answers to n + 3: 4 for DRB 1 and 8 for DRB 5. LCID
    // 9 does not reach DRB 6, and the remaining values switch none of the four bearers.
    EXPECT_EQ(switched, (decltype(switched){{3, 0}, {4, 1}, {8, 2}}));
}

TEST_F(Reader, FailsWhenTheArenaHasNoRoomForTheRows) {
    add_drb(9, 1);
    add_drb(4, 1);
    while (arena_alloc(0)) continue;
    EXPECT_FALSE(read_e2_rlc_rows(indication));
    EXPECT_EQ(indication.rows, nullptr);
}

TEST(Snapshot, BadArgumentsAreRefusedBeforeAnyLockIsTaken) {
    RlcSnapshot out{};
    const Bytes too_long(16001);
    const ByteView null_bytes(static_cast<const uint8_t*>(nullptr), 1);
    // If a lock were tried first it would fail, and the status would be `failed` instead of
    // `bad_arguments`.
    const Fault no_lock("pthread_mutex_lock");
    EXPECT_EQ(run_rlc_snapshot(1, 0, {}, false, {}, &out), bad_arguments);
    EXPECT_EQ(run_rlc_snapshot(1, 6, {}, false, {}, &out), bad_arguments);
    EXPECT_EQ(run_rlc_snapshot(1, 1, too_long, false, {}, &out), bad_arguments);
    EXPECT_EQ(run_rlc_snapshot(1, 1, {}, false, null_bytes, &out), bad_arguments);
    EXPECT_EQ(run_rlc_snapshot(1, 1, {}, false, {}, nullptr), bad_arguments);
}

TEST(Snapshot, EachFailureHasItsStatusAndLeavesNothingBehind) {
    // Each row names a fault and the status expected from either call under it. The second
    // `calloc` and the first `malloc` matter to the snapshot alone; the probe does not reach them
    // and still reports `empty`. The last row names no wrapped function, so both calls run
    // undisturbed.
    constexpr struct {
        const char* function;
        int successes;
        SnapshotStatus snapshot;
        SnapshotStatus probe;
        int undestroyed_mutexes = 0;
    } cases[] = {
        {"pthread_mutex_lock", 0, failed, failed}, {"calloc", 0, no_memory, no_memory},
        {"pthread_mutex_init", 0, failed, failed}, {"calloc", 1, no_memory, empty},
        {"malloc", 0, no_memory, empty},           {"pthread_mutex_destroy", 0, failed, empty, 2},
        {"no function", 0, done, empty},
    };
    for (const auto& [function, successes, snapshot, probe, undestroyed_mutexes] : cases) {
        SCOPED_TRACE(function);
        const int resources = live_resources;
        RlcSnapshot out{};
        EXPECT_EQ((Fault(function, successes), run_rlc_snapshot(1, 1, {}, false, {}, &out)),
                  snapshot);
        EXPECT_EQ((Fault(function, successes), probe_empty_runtime()), probe);
        // A failed destroy is not subtracted from the count. One such failure in each of the two
        // calls makes the 2 in the table.
        EXPECT_EQ(live_resources, resources + undestroyed_mutexes);
        EXPECT_EQ(current_runtime, nullptr);
        EXPECT_EQ(active_table, nullptr);
    }
}

TEST(Snapshot, CallsOnSeveralThreadsAreSerialised) {
    // Each thread uses its own number as RNTI and as SDU size, so a result mixed up with another
    // thread's would show a foreign value in the row.
    const auto use = [](uint16_t size) {
        for (int round = 0; round < 500; ++round) {
            RlcSnapshot out{};
            EXPECT_EQ(run_rlc_snapshot(size, 1, Bytes(size), true, {}, &out), done);
            EXPECT_EQ(std::pair(out.row.rnti, out.row.counters.txpdu_bytes),
                      (std::pair<uint32_t, uint32_t>(size, size)));
            EXPECT_EQ(probe_empty_runtime(), empty);
        }
    };
    std::vector<std::jthread> threads;
    // The threads are joined when the vector is destroyed, so their checks finish within the test.
    for (const uint16_t size : {1, 2, 3, 4}) threads.emplace_back(use, size);
}

}  // namespace
}  // namespace velk
