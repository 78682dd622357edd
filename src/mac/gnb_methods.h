// The Python methods that the two gNB sessions share. Each checks its arguments in order and builds
// its whole request before it touches the session, so an argument error wins over a closed session.
#pragma once

#include <nanobind/nanobind.h>

#include <array>

#include "mac/gnb_session.h"

namespace velk {

// The limit of a blob that shares its request with one small segment.
inline constexpr size_t max_blob_size = max_payload_size - 32;

// The payload of a STEP or PREPARE request.
Payload slot_payload(nb::handle frame, nb::handle slot,
                     const std::array<nb::handle, 5>& indications);

class GnbMethods : public GnbSession {
public:
    GnbMethods(const GnbSessionPolicy& policy, nb::handle serving_cell_common_uper,
               nb::handle minimum_feedback_delay, nb::handle srs_mode, nb::handle timeout_ms);

    nb::bytes add_ue(nb::handle rnti, nb::handle cell_group_uper);
    void configure_ue_bearers(nb::handle rnti, nb::handle cell_group_uper);
    void remove_ue(nb::handle rnti);
    void enqueue_downlink_sdu(nb::handle rnti, nb::handle logical_channel_id, nb::handle sdu);
    void enqueue_paging(nb::handle paging_identity, nb::handle paging_ue_id);
    nb::bytes ue_snapshot(nb::handle rnti);
    void exit(nb::handle, nb::handle, nb::handle) { close_session(); }

    // The dict of a STEP or COMMIT response that has passed its shape check.
    nb::dict step_result(const Segments& response) const;

private:
    // Made once for each session: making and hashing them is a large part of what a step costs.
    std::array<nb::object, 5> segment_keys;
    nb::object uplink_sdus_key = interned("uplink_sdus");
};

}  // namespace velk
