// The protocol of the UE worker: kinds, statuses, record layouts and response rules.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "worker/big_endian.h"
#include "worker/frame.h"
#include "worker/profile.h"

namespace velk {

enum class UeMacRequestKind : uint16_t {
    OPEN = 1,
    CONFIGURE = 2,
    ENQUEUE_SRB0 = 3,
    BEGIN_RANDOM_ACCESS = 4,
    STEP = 5,
    RESET = 6,
    SNAPSHOT = 7,
    SHUTDOWN = 8,
    ENQUEUE_UPLINK = 9,
    TEST_CRASH = 240,
};

enum class UeMacSegmentKind : uint16_t {
    // In requests.
    PARAMETERS = 1,
    SERVING_CELL_COMMON = 2,
    CELL_GROUP = 3,
    CAPABILITY = 4,
    SRB0_PAYLOAD = 5,
    DCI = 6,
    RECEIVE = 7,
    RESET_CAUSE = 8,
    RANDOM_ACCESS_CAUSE = 9,
    UPLINK_DATA = 10,
    SEED = 11,
    // In responses.
    SNAPSHOT = 32,
    DOWNLINK = 33,
    UPLINK = 34,
    MSG3 = 35,
    RRC_SDU = 36,
};

enum class UeMacStatus : uint16_t {
    OK = 0,
    REJECTED = 1,
    CLOSED = 2,
    STATE_NOT_FOUND = 3,
    CAPACITY_EXCEEDED = 4,
    PROTOCOL_ERROR = 5,
    OPERATION_FAILED = 6,
};

// `kaverin`.
extern const WorkerProtocolProfile ue_profile;

// Bounds every response, and the worker's exit after a shutdown request.
inline constexpr Timeout ue_timeout = std::chrono::seconds(5);

struct UeCellParameters {
    constexpr std::array<uint8_t, 16> encode() const {
        return big_endian(uint16_t{1}, numerology, uint8_t{}, physical_cell_id,
                          ssb_subcarrier_offset, downlink_frequency_hz);
    }

    uint8_t numerology;
    uint16_t physical_cell_id;
    uint16_t ssb_subcarrier_offset;
    uint64_t downlink_frequency_hz;
};

struct DciRecord {
    constexpr std::array<uint8_t, 10> encode_head() const {
        return big_endian(rnti, format, search_space_type, payload_bits, cce_index, cce_count);
    }

    uint16_t rnti;
    uint8_t format;
    uint8_t search_space_type;
    uint16_t payload_bits;
    uint16_t cce_index;
    uint16_t cce_count;
    ByteView payload;
};

struct ReceiveRecord {
    static constexpr size_t head_size = 4;

    constexpr std::array<uint8_t, head_size> encode_head() const {
        return big_endian(kind, uint8_t{}, static_cast<uint16_t>(payload.size()));
    }

    uint8_t kind;
    ByteView payload;
};

// A request payload that starts with one segment.
Payload ue_payload(UeMacSegmentKind kind, ByteView head, ByteView tail = {});

enum class Presence { required, optional };

// The bytes of the one segment of `kind`, or none for an optional segment that is absent. Throws
// for a second one, and for a required one that is absent.
ByteView find_segment(const Segments& segments, UeMacSegmentKind kind, Presence presence);

}  // namespace velk
