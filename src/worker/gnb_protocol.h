// The protocol of the two gNB workers: kinds, statuses, record layouts and response shapes.
#pragma once

#include <cstdint>
#include <string_view>

#include "worker/big_endian.h"
#include "worker/frame.h"
#include "worker/profile.h"

namespace velk {

enum class GnbMacRequestKind : uint16_t {
    OPEN = 1,
    ADD_UE = 2,
    REMOVE_UE = 3,
    ENQUEUE_DOWNLINK_SDU = 4,
    STEP = 5,
    UE_SNAPSHOT = 6,
    CLOSE = 7,
    ENQUEUE_PAGING = 8,
    CONFIGURE_UE_BEARERS = 9,
    OPEN_TRANSACTIONAL = 10,
    PREPARE = 11,
    COMMIT = 12,
    TEST_CRASH = 240,
    TEST_TIMEOUT = 241,
    TEST_OOM = 242,
    TEST_FAIL_NEXT_OPEN_CHILD = 243,
};

enum class GnbMacSegmentKind : uint16_t {
    // In requests.
    PARAMETERS = 1,
    SERVING_CELL_COMMON = 2,
    CELL_GROUP = 3,
    RNTI = 4,
    DOWNLINK_SDU = 5,
    RACH_INDICATION = 6,
    CRC_INDICATION = 7,
    RX_DATA_INDICATION = 8,
    UCI_INDICATION = 9,
    SRS_INDICATION = 10,
    PAGING = 11,
    DECISION = 41,
    // In responses.
    SUMMARY = 1,
    UE_SNAPSHOT = 32,
    DOWNLINK_REQUEST = 33,
    TRANSMIT_REQUEST = 34,
    UPLINK_DCI_REQUEST = 35,
    UPLINK_REQUEST = 36,
    CONFIGURATION = 37,
    UPLINK_SDU = 38,
    OBSERVATION = 40,
    // In both.
    TOKEN = 39,
};

enum class GnbMacStatus : uint16_t {
    OK = 0,
    REJECTED = 1,
    CLOSED = 2,
    UE_NOT_FOUND = 3,
    UE_EXISTS = 4,
    CAPACITY_EXCEEDED = 5,
    PROTOCOL_ERROR = 6,
    OPERATION_FAILED = 7,
    SLOT_ALREADY_PREPARED = 8,
    NO_SLOT_PREPARED = 9,
    STALE_TOKEN = 10,
};

// `jostrel`, which runs a slot in one request.
extern const WorkerProtocolProfile persistent_gnb_profile;
// `ilvarn`, which prepares and commits a slot in two, and so has the three slot-state statuses.
extern const WorkerProtocolProfile open_gnb_profile;

inline constexpr size_t ue_summary_size = 16;
inline constexpr size_t ue_snapshot_size = 6;
inline constexpr size_t step_summary_size = 56;
inline constexpr size_t token_size = 16;
inline constexpr size_t min_observation_size = 32;
inline constexpr size_t configuration_head_size = 26;
inline constexpr uint8_t max_logical_channel = 32;

struct OpenParameters {
    constexpr std::array<uint8_t, 16> encode() const {
        return big_endian(uint16_t{1}, minimum_feedback_delay, srs_mode, uint32_t{}, uint64_t{});
    }

    uint8_t minimum_feedback_delay;
    uint8_t srs_mode;
};

struct SlotParameters {
    constexpr std::array<uint8_t, 16> encode() const {
        return big_endian(frame, slot, uint32_t{}, uint64_t{});
    }

    uint16_t frame;
    uint16_t slot;
};

struct PagingRecord {
    constexpr std::array<uint8_t, 16> encode() const {
        return big_endian(paging_identity, paging_ue_id, uint16_t{}, uint32_t{});
    }

    uint64_t paging_identity;
    uint16_t paging_ue_id;
};

struct SduRecord {
    static constexpr size_t head_size = 8;

    // Whether `bytes` are one whole record with data, on a real UE and a real logical channel.
    static bool is_valid(ByteView bytes);

    constexpr std::array<uint8_t, head_size> encode_head() const {
        return big_endian(rnti, logical_channel_id, uint8_t{}, static_cast<uint32_t>(data.size()));
    }

    uint16_t rnti;
    uint8_t logical_channel_id;
    ByteView data;
};

// A request payload that starts with one segment.
Payload gnb_payload(GnbMacSegmentKind kind, ByteView head, ByteView tail = {});

// Whether the segments of a successful response are what `request` calls for.
bool response_shape_valid(GnbMacRequestKind request, const Segments& response) noexcept;

// The bytes of a response that is one non-empty segment of `kind`; throws for any other.
ByteView single_segment(const Segments& response, GnbMacSegmentKind kind);

// Whether `message` is that of a status about the state of the prepared slot.
bool is_slot_state_message(std::string_view message);

}  // namespace velk
