// The transparent-mode RLC entity: it adds no header and never segments, so each SDU is one PDU.
//
// A bearer lives in the snapshot arena and has no lock. No operation reports a failure: an SDU that
// finds the queue full is dropped and counted, while one above `max_sdu_size`, an exhausted arena
// and an unreadable clock end the process.
#pragma once

#include <cstdint>

#include "rlc/entity.h"

namespace velk {

inline constexpr int32_t max_sdu_size = 16000;

// One arena block holds the record and, behind it, the SDU's bytes.
struct QueuedSdu {
    int32_t sequence_number = -1;  // Transparent mode assigns none.
    int32_t upper_id;
    uint8_t* data;
    int32_t size;
    int32_t retransmissions = -1;  // Transparent mode counts none.
    int32_t ref_count = 1;
    int32_t free_count = 0;  // How many of its slices have left the queue.
    uint64_t arrival_us = 0;
};

// An element of the transmit queue. In transparent mode it spans its whole SDU.
struct SduSlice {
    QueuedSdu* sdu;
    int32_t size;
    int32_t offset = 0;
    int32_t first = 1;
    int32_t last = 1;
    SduSlice* next = nullptr;
};

struct TmBearer : RlcEntity {
    uint64_t now_us;
    uint64_t last_reject_reset_us;
    int32_t rejected_sdu_count;
    SduSlice* queue_head;
    SduSlice* queue_tail;
    int32_t queued_bytes;
    int32_t max_queued_bytes;
};

TmBearer* create_tm_bearer(int32_t max_queued_bytes, SduSink sdu_sink, void* sdu_sink_data);

}  // namespace velk
