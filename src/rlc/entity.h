// What every kind of RLC entity begins with. All its work is reached through `ops`.
#pragma once

#include <cstdint>
#include <span>

#include "common/bytes.h"
#include "rlc/counters.h"
#include "rlc/delay_window.h"

namespace velk {

struct RlcEntity;

struct BufferReport {
    int32_t status_bytes;
    int32_t tx_bytes;
    int32_t retx_bytes;
};

struct RlcEntityOps {
    void (*accept_pdu)(RlcEntity&, ByteView pdu);
    BufferReport (*report_buffer)(RlcEntity&, int32_t max_size);
    int32_t (*pull_pdu)(RlcEntity&, std::span<uint8_t> room);
    void (*accept_sdu)(RlcEntity&, ByteView sdu, int32_t upper_id);
    void (*set_clock)(RlcEntity&, uint64_t now_us);
    void (*drop_sdu)(RlcEntity&, int32_t upper_id);
    void (*reset_bearer)(RlcEntity&);
    void (*destroy_bearer)(RlcEntity&);
    int32_t (*free_tx_room)(RlcEntity&);
    int32_t (*queued_tx_bytes)(RlcEntity&);
    void (*collect_stats)(RlcEntity&, BearerStats& out);
};

using SduSink = void (*)(void* sink_data, RlcEntity&, ByteView sdu);

struct RlcCallback {
    void (*function)(void* data, RlcEntity&);
    void* data;
};

struct RlcEntity {
    RlcEntityOps ops;
    SduSink sdu_sink;
    void* sdu_sink_data;
    RlcCallback callbacks[2];  // Unused in transparent mode.
    int32_t buffered_tx_bytes;
    BearerStats stats;
    DelayWindow* delay_window;
    int32_t averaging;  // Non-zero when arrivals are stamped and waits averaged.
};

}  // namespace velk
