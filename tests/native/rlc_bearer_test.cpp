/*
 * Tests the arena, the sliding window of delays and the bearer that is built on both. Each test
 * holds a `SnapshotArena` first, because the windows, bearers and queued SDUs are allocated while
 * it is in place. The bearer is driven through its `ops` table, and its queue and window are also
 * read and changed directly to set up cases that would otherwise need real time. Failures that end
 * the process are run in child processes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "faults.h"
#include "rlc/arena.h"
#include "rlc/clock.h"
#include "rlc/tm_bearer.h"

namespace velk {
namespace {

// An allocation of 0 bytes still uses up room, so the loop ends, and afterwards not even an empty
// block fits.
void exhaust_arena() {
    while (arena_alloc(0)) continue;
}

TEST(Arena, HasRoomForExactlyItsSize) {
    const SnapshotArena arena;
    // The refused requests must use up nothing, since the largest block that fits, 262,112 bytes,
    // is still granted after them. The product given to `arena_calloc` wraps to 0 and would pass
    // as an empty block if it were not checked.
    EXPECT_EQ(arena_alloc(262113), nullptr);
    EXPECT_EQ(arena_alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(arena_calloc(SIZE_MAX / 2 + 1, 2), nullptr);
    EXPECT_NE(arena_alloc(262112), nullptr);
    EXPECT_EQ(arena_alloc(0), nullptr);
}

TEST(Arena, AReallocationCopiesTheSmallerSizeAndAFailedOneNothing) {
    const SnapshotArena arena;
    auto* first = static_cast<char*>(arena_realloc(nullptr, 7));
    // The dots cover the memory where the next blocks will lie, 48 bytes on and further, so bytes
    // that a reallocation does not copy show up as dots.
    std::memset(first + 7, '.', 200);
    std::memcpy(first, "abcdefg", 7);

    auto* smaller = static_cast<char*>(arena_realloc(first, 3));
    EXPECT_EQ(smaller - first, 48);
    EXPECT_EQ(std::string_view(smaller, 5), "abc..");
    // Lies just past the three bytes of the block. If the next call copied more than the old size,
    // the mark would appear in `larger`.
    smaller[3] = '!';
    auto* larger = static_cast<char*>(arena_realloc(smaller, 17));
    EXPECT_EQ(std::string_view(larger, 5), "abc..");
    EXPECT_EQ(arena_realloc(first, SnapshotArena::size), nullptr);
    EXPECT_EQ(std::string_view(first, 7), "abcdefg");
}

TEST(DelayWindow, SamplesExpireOnceTheyAreOlderThanTheWindow) {
    const SnapshotArena arena;
    DelayWindow& window = *create_delay_window();
    delay_window_add(window, 1, 10);
    delay_window_add(window, 2, 21);
    // The sample of time 1 is exactly 100,000 old and still counts: (10 + 21) / 2 = 15.5. One tick
    // later it is gone, so the next addition leaves two samples, and at 100,003 the 21 has expired
    // as well.
    EXPECT_EQ(delay_window_average(window, 100'001), 15.5);
    delay_window_add(window, 100'002, 1);
    EXPECT_EQ(window.count, 2);
    EXPECT_EQ(delay_window_average(window, 100'003), 1.0);
    EXPECT_EQ(delay_window_average(window, 200'003), 0.0);
}

TEST(DelayWindow, AFullRingDoublesAndKeepsItsOrderWhereverItWrapped) {
    for (const int expired : {0, 1, 500, 1023}) {
        const SnapshotArena arena;
        DelayWindow& window = *create_delay_window();
        // These samples expire when the later ones arrive and serve to move the start of the ring,
        // so that it wraps at a different place in each round.
        for (int i = 0; i < expired; ++i) delay_window_add(window, 0, 99);
        for (int i = 0; i <= 1024; ++i) delay_window_add(window, 1'000'000 + i, i);
        EXPECT_EQ(window.capacity, 2048);
        for (int oldest = 0; oldest <= 1024; ++oldest) {
            // At this time the samples before `oldest` have expired, and the mean of the rest is
            // that of the two ends: for 1000 it is (1000 + 1024) / 2 = 1012. A sample out of place
            // after the doubling would upset one of these means.
            ASSERT_EQ(delay_window_average(window, 1'100'000 + oldest), (oldest + 1024) / 2.0);
        }
    }
}

class Bearer : public testing::Test {
protected:
    static void keep(void* delivered, RlcEntity& entity, ByteView sdu) {
        // When the sink runs, the PDU has been counted as received but its SDU not yet as
        // delivered.
        EXPECT_EQ(entity.stats.counters.rxpdu_pkts, entity.stats.counters.txsdu_pkts + 1);
        *static_cast<Bytes*>(delivered) = copy_of(sdu);
    }

    void accept(const Bytes& sdu) { bearer.ops.accept_sdu(bearer, sdu, 1); }

    Bytes pull(size_t room) {
        Bytes pdu(room);
        pdu.resize(bearer.ops.pull_pdu(bearer, pdu));
        return pdu;
    }

    RlcCounters counters() {
        BearerStats stats;
        bearer.ops.collect_stats(bearer, stats);
        return stats.counters;
    }

    // The order of these members matters: the arena must exist before the bearer is created, and
    // `delivered` before its address is handed over.
    const SnapshotArena arena;
    Bytes delivered;
    TmBearer& bearer = *create_tm_bearer(16000, keep, &delivered);
};

TEST_F(Bearer, SendsWholeSdusInOrderAndCountsTheRoomOffered) {
    accept({1, 2, 3});
    accept({});
    accept({4});
    bearer.ops.drop_sdu(bearer, 1);
    const BufferReport report = bearer.ops.report_buffer(bearer, 1);
    EXPECT_EQ(std::tuple(report.status_bytes, report.tx_bytes, report.retx_bytes),
              std::tuple(0, 4, 0));
    EXPECT_EQ(bearer.ops.queued_tx_bytes(bearer), 4);
    EXPECT_EQ(bearer.ops.free_tx_room(bearer), 15996);

    // Two bytes are too few for the first SDU, which is neither split nor dropped.
    EXPECT_EQ(pull(2), Bytes{});
    EXPECT_EQ(counters().txpdu_pkts, 0u);
    EXPECT_EQ(pull(3), (Bytes{1, 2, 3}));
    // This takes the empty SDU from the queue, so it counts as a PDU although no byte comes out.
    EXPECT_EQ(pull(10), Bytes{});
    EXPECT_EQ(pull(100), Bytes{4});
    EXPECT_EQ(pull(1000), Bytes{});
    EXPECT_EQ(counters().txpdu_pkts, 3u);
    // The sum is 3 + 10 + 100, the room offered in the three pulls that took an SDU. The pull with
    // too little room and the one from an empty queue add nothing.
    EXPECT_EQ(counters().txpdu_bytes, 113u);

    accept({5});
    EXPECT_EQ(pull(1), Bytes{5});
}

TEST_F(Bearer, PassesEachPduToItsSink) {
    bearer.ops.accept_pdu(bearer, Bytes{7, 8});
    EXPECT_EQ(delivered, (Bytes{7, 8}));
}

TEST_F(Bearer, AFullQueueDropsAndItsRejectCountClearsWithTime) {
    accept(Bytes(16000));
    // The count clears once more than 1280 µs have passed since the last clearing: 1280 is too
    // soon, 1281 clears it, and 2561 is again just 1280 later.
    for (const auto& [now_us, rejected] : {std::pair{0, 1}, {1280, 2}, {1281, 1}, {2561, 2}}) {
        bearer.ops.set_clock(bearer, now_us);
        accept({1, 2});
        EXPECT_EQ(bearer.rejected_sdu_count, rejected);
    }
    const RlcCounters seen = counters();
    // Rejected SDUs count as received too: 16000 + 4 * 2 = 16008 bytes.
    EXPECT_EQ(std::tuple(seen.rxsdu_pkts, seen.rxsdu_bytes), std::tuple(5, 16008));
    EXPECT_EQ(std::tuple(seen.rxsdu_dd_pkts, seen.rxsdu_dd_bytes), std::tuple(4, 8));
    EXPECT_EQ(bearer.ops.free_tx_room(bearer), 0);
}

TEST_F(Bearer, ResetAndTeardownEmptyTheQueueAndKeepTheCounters) {
    for (const auto clear : {bearer.ops.reset_bearer, bearer.ops.destroy_bearer}) {
        bearer.ops.set_clock(bearer, 5000);
        // The first two fill the queue and the third is rejected, so that there is a reject count
        // to clear as well.
        for (const size_t size : {8000, 8000, 1}) accept(Bytes(size));
        const QueuedSdu& last = *bearer.queue_tail->sdu;
        clear(bearer);
        EXPECT_EQ(last.free_count, 1);
        EXPECT_EQ(pull(16000), Bytes{});
        EXPECT_EQ(bearer.buffered_tx_bytes + bearer.queued_bytes, 0);
        EXPECT_EQ(bearer.rejected_sdu_count + bearer.now_us + bearer.last_reject_reset_us, 0u);
    }
    EXPECT_EQ(counters().rxsdu_pkts, 6u);
}

TEST_F(Bearer, AveragesWaitsOnlyWhenAskedTo) {
    accept({1});
    EXPECT_EQ(bearer.queue_head->sdu->arrival_us, 0u);
    pull(1);
    EXPECT_EQ(bearer.delay_window->count, 0);

    // The SDU is made older and the window longer, so that no real time has to pass, or not to.
    constexpr uint32_t wait_us = 1'000'000'000;
    bearer.delay_window->window_us = wait_us;
    // One microsecond too old for the window, so the next reading has to discard it.
    delay_window_add(*bearer.delay_window, clock_now_us() - wait_us - 1, 0);
    bearer.averaging = 1;
    EXPECT_EQ(counters().txsdu_avg_time_to_tx, 0.0);
    EXPECT_EQ(bearer.delay_window->count, 0) << "reading expires samples too";

    accept({1});
    // Wraps below zero if `arrival_us` is smaller than the wait, but the unsigned difference from
    // the present time still comes out right.
    bearer.queue_head->sdu->arrival_us -= wait_us;
    EXPECT_NEAR(counters().txsdu_wt_us, wait_us, wait_us / 10);
    // Sending moves the wait from the head of the queue into the window, so the one figure falls
    // to 0 and the other takes it over.
    pull(1);
    EXPECT_EQ(counters().txsdu_wt_us, 0u);
    EXPECT_NEAR(counters().txsdu_avg_time_to_tx, wait_us, wait_us / 10);
    bearer.averaging = 0;
    EXPECT_EQ(counters().txsdu_avg_time_to_tx, 0.0);
}

TEST_F(Bearer, WhatItCannotReportEndsTheProcess) {
    const testing::ExitedWithCode exits(1);
    // An SDU one byte larger than the whole queue ends the process, whereas one that merely finds
    // the queue full is dropped.
    EXPECT_EXIT(accept(Bytes(16001)), exits, "^$");
    EXPECT_EXIT((Fault("clock_gettime"), counters()), exits, "^$");

    // Fills the ring, so that the next sample needs a larger one, for which the exhausted arena
    // has no room.
    for (int i = 0; i < 1024; ++i) delay_window_add(*bearer.delay_window, 0, 0);
    exhaust_arena();
    EXPECT_EXIT(delay_window_add(*bearer.delay_window, 0, 0), exits, "^$");
    EXPECT_EXIT(create_tm_bearer(1, keep, nullptr), exits, "^$");
    EXPECT_EXIT(accept({1}), testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
}  // namespace velk
