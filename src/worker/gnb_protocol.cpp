/*
 * Describes both gNB workers to the shared worker client as two constant profiles, and judges
 * whether the segments of a response fit the request they answer. The two profiles come from one
 * builder and differ in the executable and in the status rules they are given. Because they set no
 * response check of their own, a caller applies `response_shape_valid` to a successful response
 * and can then take a lone segment out with `single_segment`. The shape checks read nothing but
 * the segments passed in and share no mutable state.
 */
#include "worker/gnb_protocol.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace velk {
namespace {

// Used both by the rule for `OPERATION_FAILED` and as the text for an unknown status, so a caller
// sees one message for the two cases.
constexpr const char* operation_failed = "native gNB MAC session operation failed";
constexpr const char* timed_out = "native gNB MAC session worker timed out";
constexpr const char* cannot_configure = "cannot configure native gNB MAC session launch";

// clang-format off
constexpr StatusRule gnb_status_rules[] = {
    {GnbMacStatus::REJECTED, Error::value, "native gNB MAC session rejected the input", Worker::kept},
    {GnbMacStatus::CLOSED, Error::runtime, "native gNB MAC session is closed", Worker::kept},
    {GnbMacStatus::UE_NOT_FOUND, Error::key, "gNB MAC session UE was not found", Worker::kept},
    {GnbMacStatus::UE_EXISTS, Error::value, "gNB MAC session UE already exists", Worker::kept},
    {GnbMacStatus::CAPACITY_EXCEEDED, Error::value, "native gNB MAC session capacity was exceeded", Worker::kept},
    {GnbMacStatus::PROTOCOL_ERROR, Error::runtime, "native gNB MAC session protocol error", Worker::killed},
    {GnbMacStatus::OPERATION_FAILED, Error::runtime, operation_failed, Worker::killed},
    {GnbMacStatus::SLOT_ALREADY_PREPARED, Error::runtime, "an open gNB MAC slot is already prepared", Worker::kept},
    {GnbMacStatus::NO_SLOT_PREPARED, Error::runtime, "no open gNB MAC slot is prepared", Worker::kept},
    {GnbMacStatus::STALE_TOKEN, Error::runtime, "the scheduler decision token is stale or has already been committed", Worker::kept},
};
// clang-format on

constexpr size_t slot_state_count = 3;
// The order of the table carries meaning. The three slot-state rules have to stay its last three
// rows, since the spans below cut them off by position: ten rows split into seven common ones and
// three about the slot.
constexpr auto all_status_rules = std::span(gnb_status_rules);
constexpr auto slot_state_rules = all_status_rules.last(slot_state_count);
constexpr auto common_status_rules =
    all_status_rules.first(all_status_rules.size() - slot_state_count);
// Stops the build when a row is added after the slot-state rules or the count goes out of step, as
// the tail would then start at another status.
static_assert(slot_state_rules.front().status == GnbMacStatus::SLOT_ALREADY_PREPARED);

// This is the whole environment of the worker. Nothing from the parent's own environment is passed
// on, and the closing null pointer marks the end of the list.
constexpr const char* environment[] = {"PATH=/usr/bin:/bin", "LANG=C", "LC_ALL=C", "TZ=UTC",
                                       nullptr};

constexpr LaunchTexts launch_texts{
    .component = "native gNB MAC session",
    .no_channel = "cannot create native gNB MAC session channel",
    .initialization_failed = "cannot initialize native gNB MAC session launch",
    .file_actions_failed = cannot_configure,
    .attributes_failed = cannot_configure,
    .spawn_failed = "cannot launch native gNB MAC session worker",
};

constexpr PayloadTexts payload_texts{
    .too_large = "gNB MAC session payload is too large",
    .truncated = "native gNB MAC response is truncated",
    .malformed = "native gNB MAC response is malformed",
};

// Designated initializers must keep the order in which the profile's fields are declared. The rule
// span is stored, not copied, so it has to refer to storage that lasts as long as the profile, as
// the static table above does.
constexpr WorkerProtocolProfile gnb_profile(const char* executable,
                                            std::span<const StatusRule> status_rules) {
    return {
        .launch{
            .executable = executable,
            .environment = environment,
            .discards_stderr = false,
            .explains_spawn_failure = true,
            .texts = launch_texts,
        },
        .magic = magic_of("HXTB"),
        .shutdown_request = GnbMacRequestKind::CLOSE,
        .status_rules = status_rules,
        .all_or_nothing_request = std::nullopt,
        .parses_failures = false,
        .check_response = nullptr,
        .payload = payload_texts,
        .transport{
            .send_failed = "cannot send to native gNB MAC session worker",
            .timed_out = timed_out,
            .poll_failed = "cannot poll native gNB MAC session worker",
            .end_of_stream = "native gNB MAC session worker exited without a complete response",
            .receive_failed = "cannot receive from native gNB MAC session worker",
        },
        .exchange{
            .after_fork = "native gNB MAC session cannot be used after fork",
            .worker_closed = "native gNB MAC session worker is closed",
            .mismatch = "native gNB MAC session protocol mismatch",
            .oversized = "native gNB MAC session returned an oversized response",
            .unknown_status = operation_failed,
        },
        .shutdown{
            .unexpected_segment = "native gNB MAC close returned a malformed response",
            .exit_failed = "native gNB MAC session failed during teardown",
            .reap_failed = "cannot reap native gNB MAC session worker",
            .timed_out = timed_out,
        },
    };
}

// The size test comes first because it guards the access to `response[0]`.
bool is_single(const Segments& response, GnbMacSegmentKind kind) {
    return response.size() == 1 && response[0].kind == kind;
}

bool has_size(const Segment& segment, GnbMacSegmentKind kind, size_t size) {
    return segment.kind == kind && segment.bytes.size() == size;
}

// The head ends with the entry counts of the two tables that follow it.
bool configuration_valid(ByteView bytes) {
    constexpr size_t max_entries = 16;
    constexpr size_t entry_size = 8;
    // Must run before the two counts are read, as they are the last two bytes of the head, at
    // offsets 24 and 25.
    if (bytes.size() < configuration_head_size) return false;
    const size_t first = bytes[configuration_head_size - 2];
    const size_t second = bytes[configuration_head_size - 1];
    // The length must match exactly, so both a cut-off table and trailing bytes fail. Counts of 2
    // and 1 call for 26 + 8 * 3 = 50 bytes, and the largest configuration accepted has 26 + 8 * 32
    // = 282.
    return first <= max_entries && second <= max_entries &&
           bytes.size() == configuration_head_size + entry_size * (first + second);
}

// Checks one segment on its own. How often each kind occurs is left to `step_valid`.
bool step_segment_valid(const Segment& segment) {
    using enum GnbMacSegmentKind;
    // The kind is a number chosen by the peer. The enum has a fixed underlying type, so the cast
    // is defined for any `uint16_t`, and a number without a case here reaches `default` and is
    // refused.
    switch (segment.kind.as<GnbMacSegmentKind>()) {
        case SUMMARY: return segment.bytes.size() == step_summary_size;
        case DOWNLINK_REQUEST:
        case TRANSMIT_REQUEST:
        case UPLINK_DCI_REQUEST:
        case UPLINK_REQUEST: return !segment.bytes.empty();
        case UPLINK_SDU: return SduRecord::is_valid(segment.bytes);
        default: return false;
    }
}

// Segments may come in any order. The five kinds in `singles` must each occur exactly once, while
// `UPLINK_SDU` is left out of that list and so may be absent or repeated.
bool step_valid(const Segments& response) {
    using enum GnbMacSegmentKind;
    const auto occurs_once = [&](Code kind) { return count_segments(response, kind) == 1; };
    const auto singles = {SUMMARY, DOWNLINK_REQUEST, TRANSMIT_REQUEST, UPLINK_DCI_REQUEST,
                          UPLINK_REQUEST};
    return std::ranges::all_of(response, step_segment_valid) &&
           std::ranges::all_of(singles, occurs_once);
}

// Unlike a step, this response has a fixed order: the token first, then the observation. The
// observation has a minimum size, not an exact one.
bool prepare_valid(const Segments& response) {
    using enum GnbMacSegmentKind;
    return response.size() == 2 && has_size(response[0], TOKEN, token_size) &&
           response[1].kind == OBSERVATION && response[1].bytes.size() >= min_observation_size;
}

}  // namespace

// The header's `extern` declaration gives these constants external linkage. Without it in view,
// `constexpr` would make them local to this translation unit and other users would fail to link.
constexpr WorkerProtocolProfile persistent_gnb_profile =
    gnb_profile("jostrel", common_status_rules);
constexpr WorkerProtocolProfile open_gnb_profile = gnb_profile("ilvarn", all_status_rules);

// The size test protects the reads after it and keeps the subtraction from wrapping. A record of
// 11 bytes must therefore state a length of 3, and a bare 8-byte head is refused because it
// carries no data.
bool SduRecord::is_valid(ByteView bytes) {
    return bytes.size() > head_size && read_u16_be(bytes) != 0 && bytes[2] >= 1 &&
           bytes[2] <= max_logical_channel && bytes[3] == 0 &&
           read_u32_be(bytes, 4) == bytes.size() - head_size;
}

// Building the payload throws std::invalid_argument, with the gNB text, when the segment would
// exceed the size limit.
Payload gnb_payload(GnbMacSegmentKind kind, ByteView head, ByteView tail) {
    return {payload_texts, kind, head, tail};
}

bool response_shape_valid(GnbMacRequestKind request, const Segments& response) noexcept {
    using enum GnbMacRequestKind;
    using Kind = GnbMacSegmentKind;
    // Shapes are grouped by what the worker returns on success. A new request kind needs a case
    // here, or each of its successful responses is judged malformed.
    switch (request) {
        case OPEN:
        case OPEN_TRANSACTIONAL:
            // `is_single` short-circuits, so the configuration is not read from an empty response.
            return is_single(response, Kind::CONFIGURATION) &&
                   configuration_valid(response[0].bytes);
        case ADD_UE:
            return response.size() == 1 && has_size(response[0], Kind::SUMMARY, ue_summary_size);
        case UE_SNAPSHOT:
            return response.size() == 1 &&
                   has_size(response[0], Kind::UE_SNAPSHOT, ue_snapshot_size);
        case REMOVE_UE:
        case ENQUEUE_DOWNLINK_SDU:
        case CLOSE:
        case ENQUEUE_PAGING:
        case CONFIGURE_UE_BEARERS:
        // These requests are answered by status alone, so any segment at all makes the response
        // invalid.
        case TEST_FAIL_NEXT_OPEN_CHILD: return response.empty();
        case STEP:
        case COMMIT: return step_valid(response);
        case PREPARE: return prepare_valid(response);
        // Covers the crash, timeout and out-of-memory test requests, for which no successful
        // response is accepted.
        default: return false;
    }
}

// The returned view points into `response`, so the segments must outlive it.
ByteView single_segment(const Segments& response, GnbMacSegmentKind kind) {
    if (!is_single(response, kind) || response[0].bytes.empty()) {
        throw std::runtime_error("native gNB MAC response has an invalid segment shape");
    }
    return response[0].bytes;
}

// Compares the full text with the messages in the table, which lets a caller recognise such an
// error from its message alone. Rewording a rule changes the thrown text and this test together,
// but breaks callers that keep their own copy.
bool is_slot_state_message(std::string_view message) {
    return std::ranges::any_of(slot_state_rules,
                               [&](const StatusRule& rule) { return message == rule.message; });
}

}  // namespace velk
