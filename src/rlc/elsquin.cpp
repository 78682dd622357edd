// _elsquin: which UEs exist, and which logical channel carries which of their bearers.

#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string_view.h>

#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/c_memory.h"
#include "common/exact_arguments.h"
#include "common/interpreter_lock.h"
#include "rlc/routing.h"

namespace velk {
namespace {

using namespace nb::literals;

constexpr const char* no_such_ue = "ue_id does not exist";

// An empty result of `exact_uint` and a number above 2147483647 get the same message, so the cast
// keeps the value. Zero passes here, which makes it a valid UE id.
int32_t exact_non_negative_int(nb::handle value, const char* name) {
    const auto number = exact_uint(value, name, " must be an exact integer");
    if (!number || *number > INT32_MAX) refuse_value(name, " must fit a non-negative C int");
    return static_cast<int32_t>(*number);
}

int32_t bounded_positive_int(nb::handle value, const char* name, int32_t maximum) {
    const int32_t number = exact_non_negative_int(value, name);
    if (number < 1 || number > maximum) refuse_range(name, 1, maximum);
    return number;
}

BearerKind parse_bearer_kind(std::string_view text) {
    if (text == "srb") return BearerKind::srb;
    if (text == "drb") return BearerKind::drb;
    throw std::invalid_argument("kind must be 'srb' or 'drb'");
}

// The limit on `rb_id` depends on the kind, so the kind is parsed first, and a wrong kind is
// reported before a wrong `rb_id`.
LcidRoute parse_bearer(std::string_view kind_text, nb::handle rb_id) {
    const BearerKind kind = parse_bearer_kind(kind_text);
    return {kind, bounded_positive_int(rb_id, "rb_id", max_rb_id(kind))};
}

// Callers that have a clearer exception for some code test for it before they come here.
int32_t require_success(int32_t code, const char* failure) {
    if (code < 0) throw std::runtime_error(failure);
    return code;
}

// One routing table, owned by a Python object. The methods check and convert their Python
// arguments while they hold the interpreter lock; `call` then releases it, takes the mutex and
// runs the routing function, whose code becomes a result or an exception. Once the context is
// closed, `call` raises, while `close` and `closed` still work.
class RlcRoutingContext {
public:
    RlcRoutingContext() : handle(rlc_routing_create()) {
        if (!handle) throw std::bad_alloc();
    }

    // Frees a table that was never closed. It waits for the mutex with the interpreter lock held,
    // which can't deadlock because the methods let go of the mutex before they take the
    // interpreter lock back.
    ~RlcRoutingContext() {
        std::lock_guard lock(mutex);
        handle.reset();
    }

    void close() {
        InterpreterUnlocked unlocked;
        std::lock_guard lock(mutex);
        handle.reset();
    }

    bool closed() {
        InterpreterUnlocked unlocked;
        std::lock_guard lock(mutex);
        return !handle;
    }

    int32_t ue_count() {
        return require_success(call(rlc_routing_ue_count), "Velk RLC routing context is invalid");
    }

    // True when this call added the UE, false when it was there already.
    bool ensure_ue(nb::handle ue_id) {
        const int32_t code = call(rlc_routing_ensure_ue, exact_non_negative_int(ue_id, "ue_id"));
        if (code < 0) throw std::bad_alloc();
        return code == routing::done;
    }

    bool contains_ue(nb::handle ue_id) {
        return call(rlc_routing_contains_ue, exact_non_negative_int(ue_id, "ue_id")) != 0;
    }

    // The arguments are checked before the call, so the codes that follow tell of the table's
    // state. If DRB 1 is put on LCID 4 twice, the first call returns true and the second false.
    // DRB 2 on LCID 4 then fails because the LCID is taken, and DRB 1 on LCID 5 because the bearer
    // is.
    bool map_bearer(nb::handle ue_id, std::string_view kind, nb::handle rb_id, nb::handle lcid) {
        const int32_t ue = exact_non_negative_int(ue_id, "ue_id");
        const LcidRoute bearer = parse_bearer(kind, rb_id);
        const int32_t channel = bounded_positive_int(lcid, "lcid", max_lcid);
        const int32_t code = call(rlc_routing_map_bearer, ue, bearer.kind, bearer.rb_id, channel);
        if (code == routing::ue_absent) throw std::invalid_argument(no_such_ue);
        if (code == routing::lcid_taken) throw std::invalid_argument("lcid is already mapped");
        if (code == routing::bearer_taken) throw std::invalid_argument("bearer is already mapped");
        return require_success(code, "Velk RLC routing map rejected valid input") == routing::done;
    }

    std::optional<int32_t> lcid_for_bearer(nb::handle ue_id, std::string_view kind,
                                           nb::handle rb_id) {
        const int32_t ue = exact_non_negative_int(ue_id, "ue_id");
        const LcidRoute bearer = parse_bearer(kind, rb_id);
        const int32_t code = call(rlc_routing_lcid_for_bearer, ue, bearer.kind, bearer.rb_id);
        if (code == routing::ue_absent) throw std::invalid_argument(no_such_ue);
        // This code means that the bearer has no LCID, so it must be sorted out before the number
        // is returned as one.
        if (code == routing::nothing_to_do) return std::nullopt;
        return require_success(code, "Velk RLC route lookup failed");
    }

    // False when no UE has `from_id`, even if `to_id` is taken, because `from_id` is looked up
    // first.
    bool update_ue_id(nb::handle from_id, nb::handle to_id) {
        const int32_t from = exact_non_negative_int(from_id, "from_id");
        const int32_t to = exact_non_negative_int(to_id, "to_id");
        const int32_t code = call(rlc_routing_update_ue_id, from, to);
        if (code == routing::id_taken) throw std::invalid_argument("to_id already exists");
        return require_success(code, "Velk RLC UE identifier update failed") == routing::done;
    }

    bool remove_ue(nb::handle ue_id) {
        const int32_t code = call(rlc_routing_remove_ue, exact_non_negative_int(ue_id, "ue_id"));
        return require_success(code, "Velk RLC UE removal failed") == routing::done;
    }

    // The context is open from its construction, so this has nothing to set up. It returns itself,
    // and `with` binds the object it was given.
    RlcRoutingContext& enter() {
        if (closed()) raise_closed();
        return *this;
    }

    // Returns None to Python, so an exception raised in the `with` block carries on after the
    // close.
    void exit(nb::handle, nb::handle, nb::handle) { close(); }

private:
    [[noreturn]] static void raise_closed() {
        throw std::runtime_error("RlcRoutingContext is closed");
    }

    // `Arguments` is deduced from the function and from the values alike, so each value must have
    // exactly the parameter's type; an `int64_t` for an `int32_t` doesn't compile.
    template <class... Arguments>
    int32_t call(int32_t (&function)(RlcRoutingHandle*, Arguments...), Arguments... arguments) {
        // This order matters. The two are undone in reverse, so the mutex is free before the
        // thread waits for the interpreter lock. The other way round, one thread could hold the
        // mutex and wait for the interpreter while another holds the interpreter and waits for the
        // mutex.
        InterpreterUnlocked unlocked;
        std::lock_guard lock(mutex);
        // Tested under the mutex, so that `close` can't free the handle between the test and its
        // use.
        if (!handle) raise_closed();
        return function(handle.get(), arguments...);
    }

    std::mutex mutex;  // Serialises every use of `handle`, as the routing functions require.
    Owned<RlcRoutingHandle, rlc_routing_destroy> handle;
};

void register_rlc_routing_module(nb::module_& module) {
    using Context = RlcRoutingContext;
    module.doc() = "Owned NR RLC UE routing and identifier lifecycle.";

    // `none()` lets None through to the methods, where it meets the same integer check as any
    // other wrong type.
    nb::class_<Context>(module, "RlcRoutingContext")
        .def(nb::init<>())
        .def("close", &Context::close)
        .def_prop_ro("closed", &Context::closed)
        .def_prop_ro("ue_count", &Context::ue_count)
        .def("ensure_ue", &Context::ensure_ue, "ue_id"_a.none())
        .def("contains_ue", &Context::contains_ue, "ue_id"_a.none())
        .def("map_bearer", &Context::map_bearer, "ue_id"_a.none(), "kind"_a, "rb_id"_a.none(),
             "lcid"_a.none())
        .def("lcid_for_bearer", &Context::lcid_for_bearer, "ue_id"_a.none(), "kind"_a,
             "rb_id"_a.none())
        .def("update_ue_id", &Context::update_ue_id, "from_id"_a.none(), "to_id"_a.none())
        .def("remove_ue", &Context::remove_ue, "ue_id"_a.none())
        .def("__enter__", &Context::enter, nb::rv_policy::reference)
        .def("__exit__", &Context::exit, "exception_type"_a.none(), "exception_value"_a.none(),
             "traceback"_a.none());
}

}  // namespace
}  // namespace velk

NB_MODULE(_elsquin, module) {
    velk::register_rlc_routing_module(module);
}
