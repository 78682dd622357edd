#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <thread>

#include "faults.h"
#include "peer.h"
#include "worker/gnb_protocol.h"
#include "worker/trust.h"
#include "worker/ue_protocol.h"

namespace velk {
namespace {

using namespace std::chrono_literals;

const WorkerProtocolProfile& gnb_profile = persistent_gnb_profile;

// A kind that both families answer without a segment.
constexpr Code plain_request{3};

struct FaultCase {
    const char* function;
    const char* gnb_text;
    const char* ue_text;
};

auto open_descriptors() {
    return std::ranges::distance(std::filesystem::directory_iterator("/proc/self/fd"));
}

TEST(Exchange, TheSequenceNumberWrapsToOne) {
    Peer peer(gnb_profile, UINT32_MAX - 1);
    for (const uint32_t sequence : {UINT32_MAX - 1, UINT32_MAX, 1u, 2u}) {
        peer.acknowledge(sequence);
        peer.worker.transact(plain_request, {}, patience);
        EXPECT_EQ(peer.read_header().sequence, sequence);
    }
}

TEST(Exchange, ARefusedRequestSendsNothingAndSpendsNoSequenceNumber) {
    Peer peer(gnb_profile);
    const auto ask = [&](ByteView payload = {}) {
        return failure_of<std::exception>(
            [&] { peer.worker.transact(plain_request, payload, patience); });
    };
    EXPECT_EQ(ask(Bytes(max_payload_size + 1)), "gNB MAC session payload is too large");
    EXPECT_EXIT(_exit(ask() != "native gNB MAC session cannot be used after fork"),
                testing::ExitedWithCode(0), "");

    peer.acknowledge(1);
    EXPECT_EQ(ask(), "");
    EXPECT_EQ(peer.read_header().sequence, 1u);

    peer.worker.release();
    EXPECT_EQ(ask(), "native gNB MAC session worker is closed");
}

TEST(Exchange, ASegmentThatDoesNotFitLeavesThePayloadAsItWas) {
    Payload payload(ue_profile.payload);
    payload.append_segment(Code(1), Bytes(max_payload_size - 17));
    EXPECT_THROW(payload.append_segment(Code(2), Bytes(1), Bytes(1)), std::invalid_argument);
    EXPECT_EQ(payload.size(), max_payload_size - 9);
    payload.append_segment(Code(2), Bytes(1));
    EXPECT_EQ(payload.size(), max_payload_size);
}

TEST(Exchange, LookupsAndRulesRefuseWhatNoParsedResponseHolds) {
    using enum UeMacSegmentKind;
    Segments step{{SNAPSHOT, {}}, {DOWNLINK, {}}, {UPLINK, {}}};
    step.insert(step.end(), 62, {RRC_SDU, {}});
    EXPECT_EQ(failure_of([&] { ue_profile.check_response(UeMacRequestKind::STEP, step); }),
              "native UE MAC worker returned invalid step cardinality");
    EXPECT_EQ(failure_of([&] { find_segment(step, RRC_SDU, Presence::optional); }),
              "native UE MAC worker returned a duplicate segment");
    EXPECT_EQ(failure_of([&] { find_segment(step, MSG3, Presence::required); }),
              "native UE MAC worker omitted a response segment");

    constexpr auto summary = GnbMacSegmentKind::SUMMARY;
    EXPECT_EQ(failure_of([&] { single_segment({{summary, {}}}, summary); }),
              "native gNB MAC response has an invalid segment shape");
    EXPECT_FALSE(response_shape_valid(GnbMacRequestKind::TEST_CRASH, {}));
}

TEST(Transport, AnInterruptedCallIsRepeatedAndAFailedOneEndsTheWorker) {
    constexpr FaultCase cases[] = {
        {"send", "cannot send to native gNB MAC session worker",
         "cannot send to the native UE MAC worker"},
        {"poll", "cannot poll native gNB MAC session worker",
         "cannot poll the native UE MAC worker"},
        {"recv", "cannot receive from native gNB MAC session worker",
         "cannot receive from the native UE MAC worker"},
    };
    for (const auto& [function, gnb_text, ue_text] : cases) {
        for (const WorkerProtocolProfile* profile : {&gnb_profile, &ue_profile}) {
            Peer peer(*profile);
            peer.acknowledge(1);
            peer.acknowledge(2);
            const auto ask_with = [&](int error) {
                const Fault fault(function, 0, error);
                return failure_of([&] { peer.worker.transact(plain_request, {}, patience); });
            };
            EXPECT_EQ(ask_with(EINTR), "");
            EXPECT_EQ(ask_with(EIO), profile == &ue_profile ? ue_text : gnb_text);
            EXPECT_FALSE(peer.worker.is_live());
        }
    }
}

TEST(Transport, TheDeadlineBoundsEachPoll) {
    Peer peer(ue_profile);
    std::array<uint8_t, 1> byte;
    const auto poll_timeout_with = [&](Clock::duration left) {
        last_poll_timeout_ms = -1;
        const Deadline deadline = Clock::now() + left;
        failure_of([&] { recv_exact(peer.socket.get(), byte, deadline, ue_profile.transport); });
        return last_poll_timeout_ms;
    };
    // A thread that is held up finds the deadline passed and does not poll, but none polls with 0.
    EXPECT_EQ(std::abs(poll_timeout_with(900us)), 1);

    peer.acknowledge(1);
    peer.worker.transact(plain_request, {}, patience);
    EXPECT_EQ(poll_timeout_with(0s), -1) << "bytes that are waiting come too late";
    EXPECT_EQ(poll_timeout_with(1000h), INT_MAX);
}

TEST(Transport, ALateHeaderBuysThePayloadNoMoreTime) {
    constexpr Timeout delay = 100ms;
    Peer peer(gnb_profile);
    const std::jthread late_worker([&] {
        const Payload payload = gnb_payload(GnbMacSegmentKind::SUMMARY, {});
        FrameHeader header = peer.read_header();
        header.code = status_ok;
        header.payload_size = payload.size();
        std::this_thread::sleep_for(delay);
        peer.send(header.encode());
        peer.send(payload);
    });
    EXPECT_EQ(peer.worker.transact(plain_request, {}, patience).size(), 1u);
    EXPECT_LE(last_poll_timeout_ms, (patience - delay).count());
}

TEST(Teardown, APidThatIsNotOurChildIsForgottenAndNeverSignalled) {
    Peer closed(gnb_profile);
    Peer killed(gnb_profile);
    closed.acknowledge(1);
    EXPECT_EQ(failure_of([&] { closed.worker.shutdown(patience); }),
              "cannot reap native gNB MAC session worker");
    EXPECT_EQ(live_workers(), 1u);
    killed.worker.terminate();
    EXPECT_EQ(live_workers(), 0u);
}

TEST(Launch, EachFailingStepHasItsTextAndLeavesNothingBehind) {
    constexpr const char* initialize = "cannot initialize native gNB MAC session launch";
    constexpr const char* configure = "cannot configure native gNB MAC session launch";
    constexpr const char* prepare = "cannot prepare the native UE MAC worker";
    constexpr FaultCase cases[] = {
        {"no function", "", ""},
        {"socketpair", "cannot create native gNB MAC session channel",
         "cannot create the native UE MAC channel"},
        {"dladdr", "cannot locate native gNB MAC session module",
         "cannot locate native UE MAC module"},
        {"posix_spawn_file_actions_init", initialize, prepare},
        {"posix_spawnattr_init", initialize, prepare},
        {"posix_spawn_file_actions_adddup2", configure, prepare},
        {"posix_spawnattr_setflags", configure, "cannot configure the native UE MAC worker"},
    };
    const auto descriptors = open_descriptors();
    for (const auto& [function, gnb_text, ue_text] : cases) {
        const auto launch = [&](const WorkerProtocolProfile& profile) {
            const Fault fault(function);
            return failure_of([&] { spawn_worker(profile)->shutdown(patience); });
        };
        EXPECT_EQ(launch(gnb_profile), gnb_text);
        EXPECT_EQ(launch(ue_profile), ue_text);
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(live_workers(), 0u);
    }
}

TEST(Trust, TypeComesBeforeOwnerAndOwnerBeforeMode) {
    const auto verdict = [](auto check, mode_t mode, uid_t owner) {
        struct stat status{};
        status.st_mode = mode;
        status.st_uid = owner;
        return failure_of([&] { check("The", "/p", status); });
    };
    const uid_t stranger = geteuid() + 1;
    EXPECT_EQ(verdict(check_package_directory, S_IFLNK | 0777, stranger),
              "The package directory '/p' (mode 0777) is not trusted: "
              "it must be a real directory, not a link or another file type");
    EXPECT_EQ(verdict(check_package_directory, S_IFDIR | 0777, stranger),
              "The package directory '/p' (mode 0777) is not trusted: "
              "it must be owned by the current user or root");
    EXPECT_EQ(verdict(check_private_executable, S_IFREG | 02, stranger),
              "The private executable '/p' (mode 0002) is not trusted: "
              "it must be owned by the current user or root");
    EXPECT_EQ(verdict(check_private_executable, S_IFREG | 0770, 0), "");
    EXPECT_EQ(failure_of([] { private_executable_beside("The", "/module.so", "worker"); }),
              "The package directory '' is not trusted: "
              "cannot inspect it: No such file or directory");
}

}  // namespace
}  // namespace velk
