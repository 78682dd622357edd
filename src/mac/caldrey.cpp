// _caldrey: a gNB MAC session that runs each slot in one step.

#include <nanobind/nanobind.h>

#include "common/interpreter_lock.h"
#include "mac/gnb_bindings.h"

namespace velk {
namespace {

using enum GnbMacRequestKind;

// A slot that failed may have been run in part, so the worker's state can't be trusted any more.
bool closes_session(GnbMacRequestKind request, const std::exception&) {
    return request == STEP;
}

struct NativeGnbMacSession : GnbMethods {
    static constexpr GnbSessionPolicy policy{persistent_gnb_profile, OPEN, closes_session};
    using GnbMethods::GnbMethods;
};

nb::dict step(NativeGnbMacSession& session, nb::handle frame, nb::handle slot, nb::handle rach,
              nb::handle crc, nb::handle rx_data, nb::handle uci, nb::handle srs) {
    const Payload request = slot_payload(frame, slot, {rach, crc, rx_data, uci, srs});
    return session.step_result(session.call_worker(STEP, request));
}

template <GnbMacRequestKind kind, int timeout_ms>
void run_test_request() {
    const auto worker = spawn_worker(persistent_gnb_profile);
    InterpreterUnlocked unlocked;
    worker->transact(kind, {}, Timeout(timeout_ms));
}

void register_gnb_session_module(nb::module_& module) {
    module.doc() = "Private persistent worker controller for one owned gNB MAC session.";

    auto session = bind_gnb_session<NativeGnbMacSession>(module, "NativeGnbMacSession");
    def_slot_method(session, "step", step);
    def_snapshot_and_closing(session);
    def_context_manager(session);

    module.def("_test_crash", run_test_request<TEST_CRASH, 2000>);
    module.def("_test_oom", run_test_request<TEST_OOM, 2000>);
    module.def("_test_timeout", run_test_request<TEST_TIMEOUT, 50>);
    module.def("_test_live_children", live_workers);
}

}  // namespace
}  // namespace velk

NB_MODULE(_caldrey, module) {
    velk::register_gnb_session_module(module);
}
