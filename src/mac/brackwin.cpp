// _brackwin: a gNB MAC session that prepares a slot, lets the caller decide, and then commits it.

#include <nanobind/nanobind.h>

#include <stdexcept>

#include "mac/arguments.h"
#include "mac/gnb_bindings.h"

namespace velk {
namespace {

using enum GnbMacRequestKind;
using Kind = GnbMacSegmentKind;

// A refusal leaves the slot as it was. Any other failure of a slot request may have run part of it.
bool closes_session(GnbMacRequestKind request, const std::exception& failure) {
    // Tells a refusal from a failure by exception type or, for slot state errors, by the message
    // text. Changing the wording of such a message without updating `is_slot_state_message` would
    // turn a refusal into a reason to close.
    const bool refused = dynamic_cast<const std::invalid_argument*>(&failure) ||
                         dynamic_cast<const KeyError*>(&failure) ||
                         is_slot_state_message(failure.what());
    // Other request kinds give false whatever the failure, so a failed `TEST_FAIL_NEXT_OPEN_CHILD`
    // does not count as a reason to close.
    return (request == PREPARE || request == COMMIT) && !refused;
}

// Supplies the policy for this kind of session: the profile to open, the request that opens it,
// and the rule above for failures.
struct NativeOpenGnbMacSession : GnbMethods {
    static constexpr GnbSessionPolicy policy{open_gnb_profile, OPEN_TRANSACTIONAL, closes_session};
    using GnbMethods::GnbMethods;
};

nb::dict prepare(NativeOpenGnbMacSession& session, nb::handle frame, nb::handle slot,
                 nb::handle rach, nb::handle crc, nb::handle rx_data, nb::handle uci,
                 nb::handle srs) {
    const Payload request = slot_payload(frame, slot, {rach, crc, rx_data, uci, srs});
    const Segments response = session.call_worker(PREPARE, request);
    nb::dict result = new_dict();
    // The response is read by position: the token comes first and the observation second. The
    // caller passes the token back to `commit` with its decision.
    result["token"] = bytes_from_vector(response[0].bytes);
    result["observation"] = bytes_from_vector(response[1].bytes);
    return result;
}

nb::dict commit(NativeOpenGnbMacSession& session, nb::handle token, nb::handle decision) {
    // The length is checked in two steps with different messages. An empty or overlong token is
    // refused here as an unsupported length, and a shorter one that is not empty by the next
    // check.
    const ByteView token_bytes = parse_exact_bytes(token, "token", 1, token_size);
    if (token_bytes.size() != token_size) {
        throw std::invalid_argument("token must contain exactly 16 bytes");
    }
    Payload payload = gnb_payload(Kind::TOKEN, token_bytes);
    // The decision is checked before `call_worker`, as the token was, so a bad argument raises
    // without a request being made. An empty decision is refused.
    payload.append_segment(Kind::DECISION,
                           parse_exact_bytes(decision, "decision", 1, max_blob_size));
    return session.step_result(session.call_worker(COMMIT, payload));
}

void test_fail_next_open_child(NativeOpenGnbMacSession& session, nb::handle kind) {
    constexpr uint8_t max_kind = 6;
    const auto number = gnb::parse_exact_int<uint8_t>(kind, "kind", max_kind);
    // The parser's lower bound is 0, so this kind needs its own check: 0 is refused here, 7
    // already above, and 1 to 6 go to the worker.
    if (number == 0) refuse_range("kind", 1, max_kind);
    session.call_worker(TEST_FAIL_NEXT_OPEN_CHILD,
                        gnb_payload(Kind::PARAMETERS, big_endian(number)));
}

void register_open_gnb_session_module(nb::module_& module) {
    module.doc() = "Private transactional worker controller for one open gNB MAC session.";

    auto session = bind_gnb_session<NativeOpenGnbMacSession>(module, "NativeOpenGnbMacSession");
    def_slot_method(session, "prepare", prepare);
    session.def("commit", commit, "token"_a, "decision"_a);
    def_snapshot_and_closing(session);
    session.def("_test_fail_next_open_child", test_fail_next_open_child, "kind"_a);
    def_context_manager(session);

    module.def("_test_live_children", live_workers);
}

}  // namespace
}  // namespace velk

NB_MODULE(_brackwin, module) {
    velk::register_open_gnb_session_module(module);
}
