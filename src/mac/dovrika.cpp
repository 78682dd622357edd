// _dovrika: an NR UE MAC session.

#include <nanobind/nanobind.h>

#include <new>

#include "common/python_objects.h"
#include "mac/ue_requests.h"
#include "mac/ue_session.h"

namespace velk {
namespace {

using namespace nb::literals;
using enum UeMacRequestKind;
using Kind = UeMacSegmentKind;
using Session = NativeUeMacSession;

nb::bytes segment_bytes(const Segments& response, Kind kind, Presence presence) {
    return bytes_from_vector(find_segment(response, kind, presence));
}

nb::bytes snapshot_of(const Segments& response) {
    return segment_bytes(response, Kind::SNAPSHOT, Presence::required);
}

nb::dict make_result_dict(const Segments& response) {
    nb::dict result = new_dict();
    result["snapshot"] = segment_bytes(response, Kind::SNAPSHOT, Presence::optional);
    result["msg3"] = segment_bytes(response, Kind::MSG3, Presence::optional);
    result["downlink"] = segment_bytes(response, Kind::DOWNLINK, Presence::optional);
    result["uplink"] = segment_bytes(response, Kind::UPLINK, Presence::optional);
    nb::list rrc_sdus = new_list();
    for (const auto& [kind, bytes] : response) {
        if (kind == Kind::RRC_SDU) rrc_sdus.append(bytes_from_vector(bytes));
    }
    result["rrc_sdus"] = rrc_sdus;
    return result;
}

void open_session(Session* storage, nb::handle numerology, nb::handle physical_cell_id,
                  nb::handle ssb_subcarrier_offset, nb::handle downlink_frequency_hz) {
    new (storage) Session(parse_cell_parameters(numerology, physical_cell_id, ssb_subcarrier_offset,
                                                downlink_frequency_hz));
}

nb::bytes configure(Session& session, nb::handle serving_cell_common, nb::handle cell_group,
                    nb::handle capability) {
    const Payload request = configure_payload(serving_cell_common, cell_group, capability);
    return snapshot_of(session.call_worker(CONFIGURE, request));
}

void enqueue_srb0(Session& session, nb::handle payload) {
    session.call_worker(ENQUEUE_SRB0, srb0_payload(payload));
}

void enqueue_uplink(Session& session, nb::handle logical_channel, nb::handle payload) {
    session.call_worker(ENQUEUE_UPLINK, uplink_payload(logical_channel, payload));
}

nb::dict begin_random_access(Session& session, nb::handle cause, nb::handle seed) {
    const Payload request = random_access_payload(cause, seed);
    return make_result_dict(session.call_worker(BEGIN_RANDOM_ACCESS, request));
}

nb::dict step(Session& session, nb::handle frame, nb::handle slot, nb::handle dcis,
              nb::handle receives) {
    const Payload request = step_payload(session.cell.numerology, frame, slot, dcis, receives);
    return make_result_dict(session.call_worker(STEP, request));
}

nb::bytes reset(Session& session, nb::handle cause) {
    const uint8_t number = parse_reset_cause(cause);
    if (number == restart_cause) return bytes_from_vector(session.restart());
    return snapshot_of(session.call_worker(RESET, reset_payload(number)));
}

nb::bytes snapshot(Session& session) {
    return bytes_from_vector(session.snapshot());
}

void test_crash(Session& session) {
    session.call_worker(TEST_CRASH, {});
}

void register_ue_session_module(nb::module_& module) {
    module.doc() = "Private failure-isolated pinned-Velk NR UE MAC session.";
    module.def("_live_children", live_workers);

    nb::class_<Session>(module, "_UeMacSession")
        .def("__init__", open_session, "numerology"_a, "physical_cell_id"_a,
             "ssb_subcarrier_offset"_a, "downlink_frequency_hz"_a)
        .def("configure", configure, "serving_cell_common"_a, "cell_group"_a,
             "capability"_a = nb::none())
        .def("enqueue_srb0", enqueue_srb0, "payload"_a)
        .def("enqueue_uplink", enqueue_uplink, "logical_channel"_a, "payload"_a)
        .def("begin_random_access", begin_random_access, "cause"_a, "seed"_a = nb::none())
        .def("step", step, "frame"_a, "slot"_a, "dcis"_a = nb::tuple(), "receives"_a = nb::tuple())
        .def("reset", reset, "cause"_a)
        .def("snapshot", snapshot)
        .def("close", &Session::close)
        .def("_abort", &Session::abort)
        .def_prop_ro("closed", &Session::closed)
        .def("_test_crash", test_crash)
        .def("_test_malformed_next_snapshot", &Session::malform_next_snapshot);
}

}  // namespace
}  // namespace velk

NB_MODULE(_dovrika, module) {
    velk::register_ue_session_module(module);
}
