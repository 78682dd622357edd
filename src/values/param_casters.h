// nanobind converts the two collections of a ParamResponse, but each of its conversions crashes on
// one kind of argument. These casters refuse that kind, and leave all the rest to nanobind.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/stl/map.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "values/param_response.h"

namespace nanobind::detail {

// The map caster takes it on trust that a mapping's items are pairs. The pair caster looks.
template <>
struct type_caster<velk::FieldValues> : dict_caster<velk::FieldValues, std::string, uint32_t> {
    bool from_python(handle mapping, uint8_t flags, cleanup_list* cleanup) noexcept {
        const object items = steal(PyMapping_Items(mapping.ptr()));
        if (!items.is_valid()) {
            PyErr_Clear();
            return false;
        }
        make_caster<std::vector<std::pair<std::string, uint32_t>>> pairs;
        if (!pairs.from_python(items, flags, cleanup)) return false;
        value = {pairs.value.begin(), pairs.value.end()};
        return true;
    }
};

// The list caster overflows when it sizes its buffer for a sequence as long as range(2**61).
template <>
struct type_caster<velk::ReportEntries>
    : list_caster<velk::ReportEntries, velk::ReportEntries::value_type> {
    bool from_python(handle sequence, uint8_t flags, cleanup_list* cleanup) noexcept {
        constexpr Py_ssize_t max_length = PY_SSIZE_T_MAX / sizeof(PyObject*) - 1;
        const Py_ssize_t length = PySequence_Size(sequence.ptr());
        if (length < 0) PyErr_Clear();
        return length <= max_length && list_caster::from_python(sequence, flags, cleanup);
    }
};

}  // namespace nanobind::detail
