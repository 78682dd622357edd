#include "mac/ue_requests.h"

#include <stdexcept>

#include "mac/arguments.h"

namespace velk {
namespace {

using ue::parse_exact_int;
using enum UeMacSegmentKind;

constexpr uint64_t min_frequency_hz = 50'000'000;
constexpr uint64_t max_frequency_hz = 100'000'000'000;
constexpr uint8_t max_logical_channel = 32;
constexpr uint8_t reestablishment_cause = 4;
constexpr size_t max_indications = 63;
constexpr uint16_t subframes_per_frame = 10;

ByteView parse_blob(nb::handle value, const char* name) {
    return parse_exact_bytes(value, name, 1, max_payload_size);
}

nb::tuple parse_exact_tuple(nb::handle value, const char* name) {
    if (!PyTuple_CheckExact(value.ptr())) refuse_type(name, " must be an exact tuple");
    return nb::borrow<nb::tuple>(value);
}

nb::tuple parse_item(nb::handle item, Py_ssize_t arity, const char* refusal) {
    if (!PyTuple_CheckExact(item.ptr()) || PyTuple_Size(item.ptr()) != arity) {
        throw nb::type_error(refusal);
    }
    return nb::borrow<nb::tuple>(item);
}

DciRecord parse_dci(nb::handle item) {
    const nb::tuple fields = parse_item(item, 7, "dcis must contain exact seven-item tuples");
    // The payload is checked first, since its length bounds `payload_bits`.
    const ByteView payload = parse_exact_bytes(fields[3], "dci.payload", 1, 16);
    const DciRecord dci{
        .rnti = parse_exact_int<uint16_t>(fields[0], "dci.rnti", UINT16_MAX),
        .format = parse_exact_int<uint8_t>(fields[1], "dci.format", 1),
        .search_space_type = parse_exact_int<uint8_t>(fields[2], "dci.search_space_type", 2),
        .payload_bits =
            parse_exact_int<uint16_t>(fields[4], "dci.payload_bits", 8 * payload.size()),
        .cce_index = parse_exact_int<uint16_t>(fields[5], "dci.cce_index", 135),
        .cce_count = parse_exact_int<uint16_t>(fields[6], "dci.cce_count", 136),
        .payload = payload,
    };
    if (dci.rnti == 0 || dci.search_space_type == 0 || dci.payload_bits == 0) {
        throw std::invalid_argument("DCI fields must be non-zero where required");
    }
    const bool cce_absent = dci.cce_index == 0 && dci.cce_count == 0;
    if (!cce_absent && dci.cce_index >= dci.cce_count) {
        throw std::invalid_argument("DCI CCE metadata must be absent or valid");
    }
    return dci;
}

ReceiveRecord parse_receive(nb::handle item) {
    const nb::tuple fields = parse_item(item, 2, "receives must contain exact two-item tuples");
    const ByteView payload = parse_exact_bytes(fields[1], "receive.payload", 1, UINT16_MAX);
    const auto kind = parse_exact_int<uint8_t>(fields[0], "receive.kind", 2);
    if (kind == 0) throw std::invalid_argument("rx_kind must be non-zero");
    return {kind, payload};
}

}  // namespace

UeCellParameters parse_cell_parameters(nb::handle numerology, nb::handle physical_cell_id,
                                       nb::handle ssb_subcarrier_offset,
                                       nb::handle downlink_frequency_hz) {
    const UeCellParameters cell{
        parse_exact_int<uint8_t>(numerology, "numerology", 4),
        parse_exact_int<uint16_t>(physical_cell_id, "physical_cell_id", 1007),
        parse_exact_int<uint16_t>(ssb_subcarrier_offset, "ssb_subcarrier_offset", 31),
        parse_exact_int<uint64_t>(downlink_frequency_hz, "downlink_frequency_hz", max_frequency_hz),
    };
    if (cell.downlink_frequency_hz < min_frequency_hz) {
        throw std::invalid_argument("downlink_frequency_hz must be at least 50000000");
    }
    return cell;
}

uint8_t parse_reset_cause(nb::handle cause) {
    const auto number = parse_exact_int<uint8_t>(cause, "cause", 5);
    if (number == reestablishment_cause) {
        throw std::invalid_argument("reestablishment is a random-access cause");
    }
    return number;
}

Payload configure_payload(nb::handle serving_cell_common, nb::handle cell_group,
                          nb::handle capability) {
    const ByteView serving_cell_bytes = parse_blob(serving_cell_common, "serving_cell_common");
    const ByteView cell_group_bytes = parse_blob(cell_group, "cell_group");
    const ByteView capability_bytes =
        capability.is_none() ? ByteView() : parse_blob(capability, "capability");

    Payload payload = ue_payload(SERVING_CELL_COMMON, serving_cell_bytes);
    payload.append_segment(CELL_GROUP, cell_group_bytes);
    if (!capability_bytes.empty()) payload.append_segment(CAPABILITY, capability_bytes);
    return payload;
}

Payload srb0_payload(nb::handle payload) {
    return ue_payload(SRB0_PAYLOAD, parse_exact_bytes(payload, "payload", 6, 4096));
}

Payload uplink_payload(nb::handle logical_channel, nb::handle payload) {
    const auto channel =
        parse_exact_int<uint8_t>(logical_channel, "logical_channel", max_logical_channel);
    if (channel == 0) refuse_range("logical_channel", 1, max_logical_channel);
    return ue_payload(UPLINK_DATA, big_endian(channel),
                      parse_exact_bytes(payload, "payload", 1, UINT16_MAX));
}

Payload random_access_payload(nb::handle cause, nb::handle seed) {
    Payload payload =
        ue_payload(RANDOM_ACCESS_CAUSE, big_endian(parse_exact_int<uint8_t>(cause, "cause", 2)));
    if (!seed.is_none()) {
        const auto number = parse_exact_int<uint32_t>(seed, "seed", UINT32_MAX);
        if (number == 0) throw std::invalid_argument("seed must be non-zero");
        payload.append_segment(SEED, big_endian(number));
    }
    return payload;
}

Payload step_payload(uint8_t numerology, nb::handle frame, nb::handle slot, nb::handle dcis,
                     nb::handle receives) {
    const uint16_t last_slot = (subframes_per_frame << numerology) - 1;
    const auto frame_number = parse_exact_int<uint16_t>(frame, "frame", max_frame);
    const auto slot_number = parse_exact_int<uint16_t>(slot, "slot", last_slot);
    Payload payload = ue_payload(PARAMETERS, big_endian(frame_number, slot_number));

    const nb::tuple dci_items = parse_exact_tuple(dcis, "dcis");
    const nb::tuple receive_items = parse_exact_tuple(receives, "receives");
    if (dci_items.size() + receive_items.size() > max_indications) {
        throw std::invalid_argument(
            "dcis and receives may contain at most 63 indications in total");
    }
    for (size_t i = 0; i < dci_items.size(); ++i) {
        const DciRecord dci = parse_dci(dci_items[i]);
        payload.append_segment(DCI, dci.encode_head(), dci.payload);
    }
    for (size_t i = 0; i < receive_items.size(); ++i) {
        const ReceiveRecord receive = parse_receive(receive_items[i]);
        payload.append_segment(RECEIVE, receive.encode_head(), receive.payload);
    }
    return payload;
}

Payload reset_payload(uint8_t cause) {
    return ue_payload(RESET_CAUSE, big_endian(cause));
}

}  // namespace velk
