#include "worker/ue_protocol.h"

#include <algorithm>
#include <stdexcept>

namespace velk {
namespace {

constexpr const char* session_closed = "native UE MAC session is closed";
constexpr const char* operation_failed = "native UE MAC operation failed";
constexpr const char* cannot_prepare = "cannot prepare the native UE MAC worker";
constexpr const char* malformed_segments = "native UE MAC worker returned malformed segments";
constexpr const char* unknown_segment = "native UE MAC worker returned an unknown segment";

// clang-format off
constexpr StatusRule ue_status_rules[] = {
    {UeMacStatus::REJECTED, Error::value, "native UE MAC rejected the request", Worker::kept},
    {UeMacStatus::CLOSED, Error::runtime, session_closed, Worker::kept},
    {UeMacStatus::STATE_NOT_FOUND, Error::value, "native UE MAC state was not found", Worker::kept},
    {UeMacStatus::CAPACITY_EXCEEDED, Error::value, "native UE MAC request exceeds capacity", Worker::kept},
    {UeMacStatus::PROTOCOL_ERROR, Error::runtime, operation_failed, Worker::killed},
    {UeMacStatus::OPERATION_FAILED, Error::runtime, operation_failed, Worker::killed},
};
// clang-format on

constexpr const char* environment[] = {"LC_ALL=C", "LANG=C", "TZ=UTC", nullptr};

constexpr LaunchTexts launch_texts{
    .component = "native UE MAC",
    .no_channel = "cannot create the native UE MAC channel",
    .initialization_failed = cannot_prepare,
    .file_actions_failed = cannot_prepare,
    .attributes_failed = "cannot configure the native UE MAC worker",
    .spawn_failed = "cannot start the native UE MAC worker",
};

bool is_answered_with_snapshot(Code request) {
    using enum UeMacRequestKind;
    return request == OPEN || request == CONFIGURE || request == BEGIN_RANDOM_ACCESS ||
           request == STEP || request == RESET || request == SNAPSHOT;
}

bool may_answer(Code request, Code segment) {
    using enum UeMacSegmentKind;
    if (segment == SNAPSHOT) return is_answered_with_snapshot(request);
    return request == UeMacRequestKind::STEP &&
           (segment == DOWNLINK || segment == UPLINK || segment == MSG3 || segment == RRC_SDU);
}

bool step_cardinality_valid(const Segments& response) {
    using enum UeMacSegmentKind;
    constexpr size_t max_rrc_sdus = 61;
    return count_segments(response, DOWNLINK) == 1 && count_segments(response, UPLINK) == 1 &&
           count_segments(response, MSG3) <= 1 && count_segments(response, RRC_SDU) <= max_rrc_sdus;
}

void check_response(Code request, const Segments& response) {
    const auto is_known = [&](const Segment& segment) { return may_answer(request, segment.kind); };
    if (!std::ranges::all_of(response, is_known)) throw std::runtime_error(unknown_segment);
    if (is_answered_with_snapshot(request) &&
        count_segments(response, UeMacSegmentKind::SNAPSHOT) != 1) {
        throw std::runtime_error("native UE MAC worker returned invalid snapshot cardinality");
    }
    if (request == UeMacRequestKind::STEP && !step_cardinality_valid(response)) {
        throw std::runtime_error("native UE MAC worker returned invalid step cardinality");
    }
}

}  // namespace

constexpr WorkerProtocolProfile ue_profile{
    .launch{
        .executable = "kaverin",
        .environment = environment,
        .discards_stderr = true,
        .explains_spawn_failure = false,
        .texts = launch_texts,
    },
    .magic = magic_of("HXTQ"),
    .shutdown_request = UeMacRequestKind::SHUTDOWN,
    .status_rules = ue_status_rules,
    .all_or_nothing_request = UeMacRequestKind::STEP,
    .parses_failures = true,
    .check_response = check_response,
    .payload{
        .too_large = "UE MAC request is too large",
        .truncated = malformed_segments,
        .malformed = malformed_segments,
    },
    .transport{
        .send_failed = "cannot send to the native UE MAC worker",
        .timed_out = "native UE MAC worker timed out",
        .poll_failed = "cannot poll the native UE MAC worker",
        .end_of_stream = "native UE MAC worker exited unexpectedly",
        .receive_failed = "cannot receive from the native UE MAC worker",
    },
    .exchange{
        .after_fork = nullptr,
        .worker_closed = session_closed,
        .mismatch = "native UE MAC worker protocol mismatch",
        .oversized = "native UE MAC worker returned an oversized response",
        .unknown_status = operation_failed,
    },
    .shutdown{
        .unexpected_segment = unknown_segment,
        .exit_failed = "native UE MAC worker failed during teardown",
        .reap_failed = "cannot reap the native UE MAC worker",
        .timed_out = "native UE MAC worker timed out during teardown",
    },
};

Payload ue_payload(UeMacSegmentKind kind, ByteView head, ByteView tail) {
    return {ue_profile.payload, kind, head, tail};
}

ByteView find_segment(const Segments& segments, UeMacSegmentKind kind, Presence presence) {
    if (count_segments(segments, kind) > 1) {
        throw std::runtime_error("native UE MAC worker returned a duplicate segment");
    }
    const auto found = std::ranges::find(segments, Code(kind), &Segment::kind);
    if (found != segments.end()) return found->bytes;
    if (presence == Presence::required) {
        throw std::runtime_error("native UE MAC worker omitted a response segment");
    }
    return {};
}

}  // namespace velk
