/*
 * Tests the packing of the fronthaul header, the creation of buffer contexts and the bounds of
 * copies into and out of them. The `Creation` tests pass their own allocators to
 * `if4p5_context_create`, or fail single calls with `Fault`, and compare the live resources before
 * and after. The buffer tests pick a buffer by kind and index and try offsets and lengths around
 * its end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "faults.h"
#include "fronthaul/alloc_plan.h"
#include "fronthaul/buffer_context.h"
#include "fronthaul/if4p5_header.h"

namespace velk {
namespace {

using enum BufferKind;

// The receive buffer of a context made with 1, 1, 1 has this many bytes: an empty copy is taken at
// offset 3382 and refused at 3383.
constexpr size_t size = 3382;

TEST(Header, BitsWithoutRoomAreDropped) {
    if4p5_header header{1, 1, 1, 1};
    // The low 16 bits of the first number are 1 and land at bit 6; the low 4 bits of the second
    // are 1 and land at bit 22. A wider second field would also set bit 26.
    if4p5_fill_dl_header(header, 0xFFFF0001, 0xFFFFFFF1);
    EXPECT_EQ(header.frame_word, 1u << 6 | 1u << 22);
    EXPECT_EQ(header.reserved, 0u);
}

class Creation : public testing::Test {
protected:
    // Runs after the locals of the test body are gone, so contexts owned there have been released
    // by now.
    ~Creation() override { EXPECT_EQ(live_resources, resources_before); }

    static bool succeeds(UnitAllocator allocate = if4p5_alloc_unit_buffers) {
        // The temporary owner releases the context at once, so a successful creation must leave
        // the count balanced too.
        return OwnedBufferContext(if4p5_context_create(1, 1, 2, allocate)) != nullptr;
    }

    static void allocate_tx_buffers(if4p5_radio_unit& unit) {
        for (uint8_t*& buffer : unit.tx_buffers) buffer = static_cast<uint8_t*>(plan_malloc(size));
    }

    const int resources_before = live_resources;
};

TEST_F(Creation, RefusesBadArgumentsAndTakesAnyOtherCount) {
    EXPECT_EQ(if4p5_context_create(2, 1, 1), nullptr);
    EXPECT_EQ(if4p5_context_create(1, 0, 1), nullptr);
    EXPECT_EQ(if4p5_context_create(1, 1, 0), nullptr);
    const OwnedBufferContext context(if4p5_context_create(0, 255, 1));
    // That is 876,180 bytes, too many for a 16-bit size.
    EXPECT_EQ(if4p5_buffer_size(context.get(), {tx, 9}), 255u * 3436);
}

TEST_F(Creation, LeavesNothingBehindWhicheverAllocationFails) {
    // The temporary `Fault` lives to the end of the full expression, so it is still armed while
    // `succeeds` runs.
    EXPECT_FALSE((Fault("calloc"), succeeds()));
    EXPECT_FALSE((Fault("pthread_mutex_init"), succeeds()));
    // Fails each of the twelve allocations in turn. The check with 12 successes then shows that no
    // thirteenth call reaches `malloc`.
    for (int successes = 0; successes < 12; ++successes) {
        EXPECT_FALSE((Fault("malloc", successes), succeeds()));
    }
    EXPECT_TRUE((Fault("malloc", 12), succeeds())) << "the allocator is served by the plan alone";
}

TEST_F(Creation, FailsWhenThePlanIsNotConsumedExactly) {
    // The allocators go wrong by stopping early, by asking for sizes one byte off, by asking too
    // soon, by asking once too often, and by swapping the counts. In the third, a complete
    // allocation follows the refused request and creation still fails, so one refusal spoils the
    // plan.
    const UnitAllocator allocators[] = {
        allocate_tx_buffers,
        [](if4p5_radio_unit& unit) {
            allocate_tx_buffers(unit);
            EXPECT_EQ(plan_malloc(2 * size - 1), nullptr);
            EXPECT_EQ(plan_malloc(2 * size + 1), nullptr);
        },
        [](if4p5_radio_unit& unit) {
            EXPECT_EQ(plan_malloc(2 * size), nullptr);
            if4p5_alloc_unit_buffers(unit);
        },
        [](if4p5_radio_unit& unit) {
            if4p5_alloc_unit_buffers(unit);
            EXPECT_EQ(plan_malloc(2 * size), nullptr);
        },
        [](if4p5_radio_unit& unit) {
            std::swap(unit.tx_count, unit.rx_count);
            if4p5_alloc_unit_buffers(unit);
        },
    };
    for (const UnitAllocator allocate : allocators) EXPECT_FALSE(succeeds(allocate));
    // Outside a plan the request is served as an ordinary allocation, which `CPointer` has to
    // free.
    EXPECT_NE(CPointer<void>(plan_malloc(1)), nullptr) << "no plan is left active";
}

TEST_F(Creation, APlanBelongsToOneThreadAndAThreadToOnePlan) {
    EXPECT_TRUE(succeeds([](if4p5_radio_unit& unit) {
        // The nested creation is refused without harm to the plan in progress, which the final
        // call still completes.
        EXPECT_FALSE(succeeds());
        std::jthread([] {
            EXPECT_NE(CPointer<void>(plan_malloc(1)), nullptr);
            EXPECT_TRUE(succeeds());
        }).join();
        if4p5_alloc_unit_buffers(unit);
    }));
}

TEST(Buffers, ACopyOutsideItsBufferIsRefusedAndChangesNoByte) {
    const OwnedBufferContext owner(if4p5_context_create(1, 1, 1));
    if4p5_buffer_context* context = owner.get();
    const Bytes ones(size + 1, 1);
    const ByteView two = ByteView(ones).first(2);

    for (const BufferSelector invalid :
         {BufferSelector{tx, 10}, {tx_prach, 1}, {rx, 1}, {BufferKind{3}, 0}}) {
        EXPECT_EQ(if4p5_buffer_size(context, invalid), 0u);
        EXPECT_EQ(if4p5_buffer_write(context, invalid, 0, {}), -1);
    }
    // Two bytes at `size - 1` end one past the buffer. At UINT64_MAX - 1 offset plus length wraps
    // to 0, so a bounds check on the plain sum would let it through.
    for (const uint64_t offset : {size - 1, size, size + 1, UINT64_MAX - 1, UINT64_MAX}) {
        EXPECT_EQ(if4p5_buffer_write(context, {rx}, offset, two), -1);
        EXPECT_EQ(if4p5_buffer_write(context, {rx}, offset, {}), offset <= size ? 0 : -1);
    }
    EXPECT_EQ(if4p5_buffer_write(context, {rx}, 0, ones), -1);
    EXPECT_EQ(if4p5_buffer_write(context, {rx}, 1, {ones.data(), UINT64_MAX}), -1);
    EXPECT_EQ(if4p5_buffer_write(context, {rx}, 0, {static_cast<uint8_t*>(nullptr), 1}), -1);
    EXPECT_EQ(if4p5_buffer_write(nullptr, {rx}, 0, two), -1);
    EXPECT_EQ((Fault("pthread_mutex_lock"), if4p5_buffer_write(context, {rx}, 0, two)), -1);

    // The nines show that the read really writes. The zeros that replace them show that none of
    // the refused writes left a one behind.
    Bytes contents(size, 9);
    EXPECT_EQ(if4p5_buffer_read(context, {rx}, 1, contents), -1);
    EXPECT_EQ(if4p5_buffer_read(context, {rx}, 0, contents), 0);
    EXPECT_EQ(contents, Bytes(size));
}

TEST(BufferFailure, AFailedUnlockIsReportedAfterTheCopy) {
    // The mutex stays locked, so the context is left to a process of its own.
    const auto read_one_byte = [] {
        Bytes byte{9};
        if4p5_buffer_context* context = if4p5_context_create(1, 1, 1);
        const Fault fault("pthread_mutex_unlock");
        // The exit status tells the cases apart: 0 if the zero byte was copied and the failure
        // reported, 9 if it was reported without a copy, 1 if it was not reported.
        _exit(if4p5_buffer_read(context, {rx}, 0, byte) == -1 ? byte[0] : 1);
    };
    EXPECT_EXIT(read_one_byte(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velk
