#include "mac/gnb_methods.h"

#include <algorithm>
#include <stdexcept>

#include "mac/arguments.h"

namespace velk {
namespace {

using gnb::parse_exact_int;
using Request = GnbMacRequestKind;
using enum GnbMacSegmentKind;

constexpr uint16_t min_timeout_ms = 10;
constexpr uint16_t max_timeout_ms = 30000;
constexpr size_t max_serving_cell_size = max_payload_size - 64;
constexpr size_t max_sdu_size = max_payload_size - segment_header_size - SduRecord::head_size;
constexpr uint64_t max_paging_identity = (uint64_t{1} << 48) - 1;

struct NamedSegment {
    Code kind;
    const char* name;
};

constexpr NamedSegment indication_segments[] = {
    {RACH_INDICATION, "rach_indication"},       {CRC_INDICATION, "crc_indication"},
    {RX_DATA_INDICATION, "rx_data_indication"}, {UCI_INDICATION, "uci_indication"},
    {SRS_INDICATION, "srs_indication"},
};

constexpr NamedSegment step_result_segments[] = {
    {SUMMARY, "summary"},
    {DOWNLINK_REQUEST, "downlink_request"},
    {TRANSMIT_REQUEST, "transmit_request"},
    {UPLINK_DCI_REQUEST, "uplink_dci_request"},
    {UPLINK_REQUEST, "uplink_request"},
};

GnbOpening parse_opening(nb::handle serving_cell_common_uper, nb::handle minimum_feedback_delay,
                         nb::handle srs_mode, nb::handle timeout_ms) {
    const auto timeout = parse_exact_int<uint16_t>(timeout_ms, "timeout_ms", max_timeout_ms);
    if (timeout < min_timeout_ms) refuse_range("timeout_ms", min_timeout_ms, max_timeout_ms);
    const ByteView serving_cell = parse_exact_bytes(
        serving_cell_common_uper, "serving_cell_common_uper", 1, max_serving_cell_size);
    const OpenParameters parameters{
        parse_exact_int<uint8_t>(minimum_feedback_delay, "minimum_feedback_delay", 64),
        parse_exact_int<uint8_t>(srs_mode, "srs_mode", 2),
    };

    GnbOpening opening{gnb_payload(PARAMETERS, parameters.encode()), Timeout(timeout)};
    opening.payload.append_segment(SERVING_CELL_COMMON, serving_cell);
    return opening;
}

void require_real_rnti(uint16_t rnti) {
    if (rnti == 0) throw std::invalid_argument("rnti must be non-zero");
}

Payload rnti_payload(nb::handle rnti) {
    const auto number = parse_exact_int<uint16_t>(rnti, "rnti", UINT16_MAX);
    require_real_rnti(number);
    return gnb_payload(RNTI, big_endian(number));
}

Payload cell_group_payload(nb::handle rnti, nb::handle cell_group_uper) {
    Payload payload = rnti_payload(rnti);
    payload.append_segment(CELL_GROUP,
                           parse_exact_bytes(cell_group_uper, "cell_group_uper", 1, max_blob_size));
    return payload;
}

void append_optional_segment(Payload& payload, nb::handle value, const NamedSegment& segment) {
    const ByteView bytes = parse_exact_bytes(value, segment.name, 0, max_payload_size);
    if (!bytes.empty()) payload.append_segment(segment.kind, bytes);
}

}  // namespace

Payload slot_payload(nb::handle frame, nb::handle slot,
                     const std::array<nb::handle, 5>& indications) {
    const SlotParameters parameters{
        parse_exact_int<uint16_t>(frame, "frame", max_frame),
        parse_exact_int<uint16_t>(slot, "slot", UINT16_MAX),
    };
    Payload payload = gnb_payload(PARAMETERS, parameters.encode());
    for (size_t i = 0; i < indications.size(); ++i) {
        append_optional_segment(payload, indications[i], indication_segments[i]);
    }
    return payload;
}

GnbMethods::GnbMethods(const GnbSessionPolicy& policy, nb::handle serving_cell_common_uper,
                       nb::handle minimum_feedback_delay, nb::handle srs_mode,
                       nb::handle timeout_ms)
    : GnbSession(policy, parse_opening(serving_cell_common_uper, minimum_feedback_delay, srs_mode,
                                       timeout_ms)) {
    std::ranges::transform(step_result_segments, segment_keys.begin(), interned,
                           &NamedSegment::name);
}

nb::bytes GnbMethods::add_ue(nb::handle rnti, nb::handle cell_group_uper) {
    const Segments response =
        call_worker(Request::ADD_UE, cell_group_payload(rnti, cell_group_uper));
    return bytes_from_vector(single_segment(response, SUMMARY));
}

void GnbMethods::configure_ue_bearers(nb::handle rnti, nb::handle cell_group_uper) {
    call_worker(Request::CONFIGURE_UE_BEARERS, cell_group_payload(rnti, cell_group_uper));
}

void GnbMethods::remove_ue(nb::handle rnti) {
    call_worker(Request::REMOVE_UE, rnti_payload(rnti));
}

void GnbMethods::enqueue_downlink_sdu(nb::handle rnti, nb::handle logical_channel_id,
                                      nb::handle sdu) {
    const SduRecord record{
        parse_exact_int<uint16_t>(rnti, "rnti", UINT16_MAX),
        parse_exact_int<uint8_t>(logical_channel_id, "logical_channel_id", max_logical_channel),
        parse_exact_bytes(sdu, "sdu", 1, max_sdu_size),
    };
    require_real_rnti(record.rnti);
    const Payload payload = gnb_payload(DOWNLINK_SDU, record.encode_head(), record.data);
    call_worker(Request::ENQUEUE_DOWNLINK_SDU, payload);
}

void GnbMethods::enqueue_paging(nb::handle paging_identity, nb::handle paging_ue_id) {
    const PagingRecord record{
        parse_exact_int<uint64_t>(paging_identity, "paging_identity", max_paging_identity),
        parse_exact_int<uint16_t>(paging_ue_id, "paging_ue_id", 1023),
    };
    const Payload payload = gnb_payload(PAGING, record.encode());
    call_worker(Request::ENQUEUE_PAGING, payload);
}

nb::bytes GnbMethods::ue_snapshot(nb::handle rnti) {
    const Segments response = call_worker(Request::UE_SNAPSHOT, rnti_payload(rnti));
    return bytes_from_vector(single_segment(response, UE_SNAPSHOT));
}

nb::dict GnbMethods::step_result(const Segments& response) const {
    nb::dict result = new_dict();
    nb::list uplink_sdus = new_list();
    for (const auto& [kind, bytes] : response) {
        if (kind == UPLINK_SDU) {
            uplink_sdus.append(bytes_from_vector(bytes));
        } else {
            const auto row = std::ranges::find(step_result_segments, kind, &NamedSegment::kind);
            result[segment_keys.at(row - step_result_segments)] = bytes_from_vector(bytes);
        }
    }
    result[uplink_sdus_key] = uplink_sdus;
    return result;
}

}  // namespace velk
