// What the two gNB stand-ins have in place of a MAC layer: a bounded set of UEs whose downlink SDUs
// come back as uplink SDUs. Nothing is scheduled.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "serve.h"
#include "worker/gnb_protocol.h"

namespace velk::stand_in {

class GnbCell {
public:
    struct Slot {
        uint16_t frame;
        uint16_t number;
        uint32_t indication_bytes;
    };

    explicit GnbCell(GnbMacRequestKind open_request) : open_request(open_request) {}

    // Serves the opening request and those about UEs and paging. Any other is a protocol error.
    void handle(const Request& request, Payload& response);

    // The slot of a STEP or PREPARE request.
    Slot read_slot(const Request& request) const;

    // Describes the cell as it stands before `slot`.
    void observe(const Slot& slot, Payload& response) const;

    // Writes a step response with as many of the queued SDUs, oldest first, as it can hold.
    void run(const Slot& slot, Payload& response);

private:
    struct Sdu {
        uint16_t rnti;
        uint8_t logical_channel_id;
        Bytes data;
    };

    void require_open() const;
    uint16_t known_rnti(ByteView bytes) const;
    uint32_t queued_bytes() const;
    std::array<uint8_t, min_observation_size> describe(const Slot& slot) const;

    void open(const Request& request, Payload& response);
    void add_ue(const Request& request, Payload& response);
    void remove_ue(const Request& request);
    void configure_ue_bearers(const Request& request);
    void enqueue_sdu(const Request& request);
    void enqueue_paging(const Request& request);
    void snapshot_ue(const Request& request, Payload& response) const;

    const GnbMacRequestKind open_request;
    bool is_open = false;
    std::map<uint16_t, uint16_t> configurations_by_rnti;
    std::deque<Sdu> queue;
    uint32_t pending_pages = 0;
    uint64_t slots_run = 0;
};

}  // namespace velk::stand_in
