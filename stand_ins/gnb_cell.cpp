#include "gnb_cell.h"

#include <algorithm>

namespace velk::stand_in {
namespace {

using enum GnbMacSegmentKind;
using enum GnbMacStatus;

constexpr size_t max_ues = 64;
constexpr size_t max_queued_sdus = 1024;
constexpr size_t max_queued_bytes = 4 * max_payload_size;

constexpr GnbMacSegmentKind schedule_segments[] = {DOWNLINK_REQUEST, TRANSMIT_REQUEST,
                                                   UPLINK_DCI_REQUEST, UPLINK_REQUEST};
constexpr size_t schedule_size = 4;

// What a step response holds before its first SDU, and what that leaves for one.
constexpr size_t fixed_segments = 1 + std::size(schedule_segments);
constexpr size_t fixed_size = fixed_segments * segment_header_size + step_summary_size +
                              std::size(schedule_segments) * schedule_size;
constexpr size_t sdu_overhead = segment_header_size + SduRecord::head_size;
constexpr size_t max_returned_sdu_size = max_payload_size - fixed_size - sdu_overhead;

// Appends a segment of `size` bytes: `fields`, then zeros.
template <size_t size, size_t used>
void append_padded(Payload& response, Code kind, const std::array<uint8_t, used>& fields) {
    response.append_segment(kind, fields, std::array<uint8_t, size - used>{});
}

}  // namespace

void GnbCell::handle(const Request& request, Payload& response) {
    using Kind = GnbMacRequestKind;
    if (request.kind == open_request) return open(request, response);
    require_open();
    switch (request.kind.as<Kind>()) {
        case Kind::ADD_UE: return add_ue(request, response);
        case Kind::REMOVE_UE: return remove_ue(request);
        case Kind::CONFIGURE_UE_BEARERS: return configure_ue_bearers(request);
        case Kind::ENQUEUE_DOWNLINK_SDU: return enqueue_sdu(request);
        case Kind::ENQUEUE_PAGING: return enqueue_paging(request);
        case Kind::UE_SNAPSHOT: return snapshot_ue(request, response);
        default: throw Refusal{PROTOCOL_ERROR};
    }
}

GnbCell::Slot GnbCell::read_slot(const Request& request) const {
    require_open();
    const ByteView parameters = request.required(PARAMETERS, 16);
    Slot slot{read_u16_be(parameters, 0), read_u16_be(parameters, 2), 0};
    for (const auto& [kind, bytes] : request.segments) {
        if (kind != PARAMETERS) slot.indication_bytes += bytes.size();
    }
    return slot;
}

void GnbCell::observe(const Slot& slot, Payload& response) const {
    response.append_segment(OBSERVATION, describe(slot));
}

void GnbCell::run(const Slot& slot, Payload& response) {
    append_padded<step_summary_size>(response, SUMMARY, describe(slot));
    const std::array<uint8_t, schedule_size> empty_schedule = big_endian(slot.frame, slot.number);
    for (const Code kind : schedule_segments) response.append_segment(kind, empty_schedule);

    for (size_t count = fixed_segments; count < max_response_segments && !queue.empty(); ++count) {
        const auto& [rnti, logical_channel_id, data] = queue.front();
        if (response.size() + sdu_overhead + data.size() > max_payload_size) break;
        const SduRecord record{rnti, logical_channel_id, data};
        response.append_segment(UPLINK_SDU, record.encode_head(), record.data);
        queue.pop_front();
    }
    pending_pages = 0;
    ++slots_run;
}

void GnbCell::require_open() const {
    if (!is_open) throw Refusal{CLOSED};
}

uint16_t GnbCell::known_rnti(ByteView bytes) const {
    const uint16_t rnti = read_u16_be(bytes);
    if (!configurations_by_rnti.contains(rnti)) throw Refusal{UE_NOT_FOUND};
    return rnti;
}

uint32_t GnbCell::queued_bytes() const {
    uint32_t total = 0;
    for (const Sdu& sdu : queue) total += sdu.data.size();
    return total;
}

std::array<uint8_t, min_observation_size> GnbCell::describe(const Slot& slot) const {
    const uint32_t ues = configurations_by_rnti.size();
    const uint32_t sdus = queue.size();
    return big_endian(slot.frame, slot.number, slot.indication_bytes, ues, sdus, queued_bytes(),
                      pending_pages, slots_run);
}

void GnbCell::open(const Request& request, Payload& response) {
    if (is_open) throw Refusal{PROTOCOL_ERROR};
    const ByteView parameters = request.required(PARAMETERS, 16);
    const uint32_t serving_cell_size = request.required(SERVING_CELL_COMMON).size();
    is_open = true;
    append_padded<configuration_head_size>(response, CONFIGURATION,
                                           big_endian(read_u32_be(parameters), serving_cell_size));
}

void GnbCell::add_ue(const Request& request, Payload& response) {
    const uint16_t rnti = read_u16_be(request.required(RNTI, 2));
    const uint32_t cell_group_size = request.required(CELL_GROUP).size();
    if (configurations_by_rnti.contains(rnti)) throw Refusal{UE_EXISTS};
    if (configurations_by_rnti.size() == max_ues) throw Refusal{CAPACITY_EXCEEDED};
    configurations_by_rnti[rnti] = 1;
    const uint16_t ues = configurations_by_rnti.size();
    append_padded<ue_summary_size>(response, SUMMARY, big_endian(rnti, ues, cell_group_size));
}

void GnbCell::remove_ue(const Request& request) {
    const uint16_t rnti = known_rnti(request.required(RNTI, 2));
    configurations_by_rnti.erase(rnti);
    std::erase_if(queue, [&](const Sdu& sdu) { return sdu.rnti == rnti; });
}

void GnbCell::configure_ue_bearers(const Request& request) {
    request.required(CELL_GROUP);
    ++configurations_by_rnti[known_rnti(request.required(RNTI, 2))];
}

void GnbCell::enqueue_sdu(const Request& request) {
    const ByteView record = request.required(DOWNLINK_SDU);
    // This rejects logical channel 0, on which no uplink SDU may come back.
    if (!SduRecord::is_valid(record)) throw Refusal{REJECTED};
    const uint16_t rnti = known_rnti(record);
    ByteView data = record.subspan(SduRecord::head_size);
    if (queue.size() >= max_queued_sdus || queued_bytes() + data.size() > max_queued_bytes) {
        throw Refusal{CAPACITY_EXCEEDED};
    }
    // A request has room for a larger SDU than a step response has. That one returns in two pieces.
    while (!data.empty()) {
        const ByteView piece = data.first(std::min(data.size(), max_returned_sdu_size));
        queue.push_back({rnti, record[2], copy_of(piece)});
        data = data.subspan(piece.size());
    }
}

void GnbCell::enqueue_paging(const Request& request) {
    request.required(PAGING, 16);
    ++pending_pages;
}

void GnbCell::snapshot_ue(const Request& request, Payload& response) const {
    const uint16_t rnti = known_rnti(request.required(RNTI, 2));
    const uint16_t sdus = std::ranges::count(queue, rnti, &Sdu::rnti);
    response.append_segment(UE_SNAPSHOT, big_endian(rnti, configurations_by_rnti.at(rnti), sdus));
}

}  // namespace velk::stand_in
