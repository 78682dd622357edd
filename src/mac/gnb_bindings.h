// The registrations that the two gNB modules share. They come in runs, between which each module
// puts the members of its own.
//
// `Session` derives from GnbMethods and has a static `policy`. Its name must be unique among the
// modules: nanobind matches native types by name, even across anonymous namespaces.
#pragma once

#include <nanobind/nanobind.h>

#include <exception>
#include <new>

#include "mac/gnb_methods.h"

namespace velk {

using namespace nb::literals;

inline void translate_key_error(const std::exception_ptr& thrown, void*) {
    try {
        std::rethrow_exception(thrown);
    } catch (const KeyError& error) {
        PyErr_SetString(PyExc_KeyError, error.what());
    }
}

template <class Session>
void open_session(Session* storage, nb::handle serving_cell_common_uper,
                  nb::handle minimum_feedback_delay, nb::handle srs_mode, nb::handle timeout_ms) {
    new (storage) Session(Session::policy, serving_cell_common_uper, minimum_feedback_delay,
                          srs_mode, timeout_ms);
}

template <class Session>
Session& enter_session(Session& session) {
    session.enter();
    return session;
}

template <class Session>
nb::class_<Session> bind_gnb_session(nb::module_& module, const char* name) {
    nb::register_exception_translator(translate_key_error);
    return nb::class_<Session>(module, name)
        .def("__init__", open_session<Session>, "serving_cell_common_uper"_a.none(),
             "minimum_feedback_delay"_a.none() = 2, "srs_mode"_a.none() = 0,
             "timeout_ms"_a.none() = 5000)
        .def("configuration_snapshot", &Session::configuration_snapshot)
        .def("add_ue", &Session::add_ue)
        .def("configure_ue_bearers", &Session::configure_ue_bearers)
        .def("remove_ue", &Session::remove_ue)
        .def("enqueue_downlink_sdu", &Session::enqueue_downlink_sdu)
        .def("enqueue_paging", &Session::enqueue_paging);
}

template <class Session>
void def_slot_method(nb::class_<Session>& session, const char* name, auto method) {
    session.def(name, method, "frame"_a, "slot"_a, "rach_indication"_a, "crc_indication"_a,
                "rx_data_indication"_a, "uci_indication"_a, "srs_indication"_a);
}

template <class Session>
void def_snapshot_and_closing(nb::class_<Session>& session) {
    session.def("ue_snapshot", &Session::ue_snapshot)
        .def("close", &Session::close_session)
        .def("_abort", &Session::abort);
}

template <class Session>
void def_context_manager(nb::class_<Session>& session) {
    session.def_prop_ro("closed", &Session::closed)
        .def("__enter__", enter_session<Session>, nb::rv_policy::reference)
        .def("__exit__", &Session::exit, "exception_type"_a.none(), "exception_value"_a.none(),
             "traceback"_a.none());
}

}  // namespace velk
