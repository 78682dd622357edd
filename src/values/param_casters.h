// nanobind converts the two collections of a ParamResponse, but its conversions crash in a few
// cases. These casters take over where they would, and leave all the rest to nanobind.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/stl/map.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <exception>

#include "values/param_response.h"

namespace nanobind::detail {

// A caster that refuses must leave no error pending: nanobind raises its own TypeError.
inline bool refuse_argument() {
    PyErr_Clear();
    return false;
}

// The map caster takes it on trust that a mapping's items are pairs. The pair caster looks.
template <>
struct type_caster<velk::FieldValues> : dict_caster<velk::FieldValues, std::string, uint32_t> {
    bool from_python(handle mapping, uint8_t flags, cleanup_list* cleanup) noexcept {
        const object items = steal(PyMapping_Items(mapping.ptr()));
        if (!items.is_valid()) return refuse_argument();
        make_caster<std::vector<std::pair<std::string, uint32_t>>> pairs;
        if (!pairs.from_python(items, flags, cleanup)) return false;
        value = {pairs.value.begin(), pairs.value.end()};
        return true;
    }
};

template <>
struct type_caster<velk::ReportEntries>
    : list_caster<velk::ReportEntries, velk::ReportEntries::value_type> {
    // The list caster overflows when it sizes its buffer for a sequence as long as range(2**61).
    // No check ahead of it can help, since a sequence may give another length each time it's asked.
    bool from_python(handle sequence, uint8_t flags, cleanup_list* cleanup) noexcept {
        PyObject* const source = sequence.ptr();
        if (!PySequence_Check(source) || PyUnicode_CheckExact(source) ||
            PyBytes_CheckExact(source)) {
            return false;
        }
        const Py_ssize_t length = PySequence_Size(source);
        if (length < 0) return refuse_argument();
        try {
            value.reserve(length);
        } catch (const std::exception&) {
            return false;
        }
        for (Py_ssize_t i = 0; i < length; ++i) {
            const object item = steal(PySequence_GetItem(source, i));
            if (!item.is_valid()) return refuse_argument();
            Caster pair;
            if (!pair.from_python(item, flags, cleanup)) return false;
            value.push_back(Value::value_type(pair));
        }
        return true;
    }

    // The pair caster fills its new tuple without checking that there was memory for one.
    static handle from_cpp(const Value& entries, rv_policy, cleanup_list*) noexcept {
        object pairs = steal(PyList_New(0));
        if (!pairs.is_valid()) return {};
        for (const auto& [tag, number] : entries) {
            const object pair = steal(Py_BuildValue("(ii)", tag, number));
            if (!pair.is_valid() || PyList_Append(pairs.ptr(), pair.ptr()) != 0) return {};
        }
        return pairs.release();
    }
};

}  // namespace nanobind::detail
