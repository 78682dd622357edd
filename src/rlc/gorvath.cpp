// _gorvath: E2 RLC statistics, read from a real transparent-mode bearer.

#include <nanobind/nanobind.h>

#include <stdexcept>
#include <vector>

#include "common/exact_arguments.h"
#include "common/python_objects.h"
#include "rlc/snapshot.h"
#include "rlc/tm_bearer.h"

namespace velk {
namespace {

using namespace nb::literals;

constexpr int assigned_row_count = 3;

// The range is tested before the cast, so an `rnti` of 65536 is refused and not cut down to 0.
template <class Integer>
Integer parse_snapshot_int(nb::handle value, const char* name, Integer maximum) {
    const auto number = exact_uint(value, name, " must be an exact built-in int");
    if (!number) refuse_value(name, " is outside the supported range");
    if (*number < 1 || *number > maximum) refuse_range(name, 1, maximum);
    return static_cast<Integer>(*number);
}

ByteView parse_snapshot_bytes(nb::handle value, const char* name) {
    const ByteView bytes = exact_bytes(value, name, " must be exact bytes");
    // The message spells the limit out, so a change of `max_sdu_size` needs a change here too.
    if (bytes.size() > max_sdu_size) refuse_value(name, " must contain at most 16000 bytes");
    return bytes;
}

// Returns for `done` alone. `empty` falls under the default and raises, so a caller that expects
// it must test for it first. The case for `no_memory` sets a Python error and therefore needs the
// interpreter lock.
void raise_snapshot_status(SnapshotStatus status) {
    switch (status) {
        case SnapshotStatus::done: return;
        case SnapshotStatus::bad_arguments:
            throw std::invalid_argument("native RLC snapshot arguments are invalid");
        case SnapshotStatus::no_memory: PyErr_NoMemory(); nb::raise_python_error();
        default: throw std::runtime_error("pinned RLC snapshot failed");
    }
}

// Calls `visit(key, value)` for each item of the result dictionary, in order.
template <class Visitor>
void for_each_item(const RlcSnapshot& snapshot, Visitor visit) {
    for_each_counter(snapshot.row.counters, visit);
    visit("rnti", snapshot.row.rnti);
    visit("mode", snapshot.row.mode);
    visit("rbid", snapshot.row.rbid);
    visit("timestamp_us", snapshot.timestamp_us);
}

// `read_rlc_snapshot`. It is an object so that it can own the dictionary's keys: making and hashing
// them anew would cost more than the snapshot does.
class ReadRlcSnapshot {
public:
    // Visits an all-zero snapshot for its keys and ignores the values, so that the names come from
    // the same list as the values of a real one.
    ReadRlcSnapshot() {
        for_each_item({}, [&](const char* key, auto) { keys.push_back(interned(key)); });
    }

    // All arguments are checked before the run starts, and the status before the dictionary is
    // made, so a failed run raises and gives no partial result.
    nb::dict operator()(nb::handle rnti, nb::handle rb_id, nb::handle tx_sdu, bool drain_tx,
                        nb::handle rx_pdu) const {
        const auto ue = parse_snapshot_int<uint16_t>(rnti, "rnti", UINT16_MAX);
        const auto drb = parse_snapshot_int<uint8_t>(rb_id, "rb_id", max_reported_drb_id);
        const ByteView sdu = parse_snapshot_bytes(tx_sdu, "tx_sdu");
        const ByteView pdu = parse_snapshot_bytes(rx_pdu, "rx_pdu");

        RlcSnapshot snapshot{};
        raise_snapshot_status(run_rlc_snapshot(ue, drb, sdu, drain_tx, pdu, &snapshot));
        return make_dict(snapshot);
    }

private:
    nb::dict make_dict(const RlcSnapshot& snapshot) const {
        nb::dict result = new_dict();
        auto key = keys.begin();
        // Pairs keys and values by position: the first visit takes the first key, and the name it
        // brings is ignored. This works because the constructor went through the same
        // `for_each_item`. An item visited only under some condition would shift the values after
        // it to wrong keys.
        for_each_item(snapshot, [&](const char*, auto value) { result[*key++] = value; });
        return result;
    }

    std::vector<nb::object> keys;
};

bool empty_runtime_has_active_bearers() {
    const SnapshotStatus status = probe_empty_runtime();
    // `empty` is the normal outcome for a runtime without UEs, and `raise_snapshot_status` would
    // turn it into an exception.
    if (status != SnapshotStatus::empty) raise_snapshot_status(status);
    return false;
}

void register_rlc_snapshot_module(nb::module_& module) {
    module.doc() = "Owned source-exact E2 RLC service-model statistics snapshots.";
    module.attr("ASSIGNED_ROW_COUNT") = assigned_row_count;
    module.attr("NATIVE_ROW_COUNT") = snapshot_row_count;
    module.attr("RLC_MODE_TM") = rlc_mode_tm;

    module.def("empty_runtime_has_active_bearers", empty_runtime_has_active_bearers,
               "Call the pinned reader against an owned runtime with no UEs.");
    // The object is built once, at import, and kept by the Python function, so its keys live as
    // long as the function does.
    module.def("read_rlc_snapshot", ReadRlcSnapshot(), "rnti"_a, "rb_id"_a,
               "tx_sdu"_a = nb::bytes(""), "drain_tx"_a = false, "rx_pdu"_a = nb::bytes(""),
               "Run the pinned E2 RLC reader over an owned genuine NR-RLC TM bearer.");
}

}  // namespace
}  // namespace velk

NB_MODULE(_gorvath, module) {
    velk::register_rlc_snapshot_module(module);
}
