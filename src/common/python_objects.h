// Python results. Each function needs the interpreter lock and raises the pending MemoryError when
// its object can't be made, which nanobind's own dict and list constructors don't check.
#pragma once

#include <nanobind/nanobind.h>

#include "common/bytes.h"

namespace velk {

namespace nb = nanobind;

template <class Object = nb::object>
Object steal_or_raise(PyObject* created) {
    if (created == nullptr) nb::raise_python_error();
    return nb::steal<Object>(created);
}

inline nb::dict new_dict() {
    return steal_or_raise<nb::dict>(PyDict_New());
}

inline nb::list new_list() {
    return steal_or_raise<nb::list>(PyList_New(0));
}

inline nb::object interned(const char* text) {
    return steal_or_raise(PyUnicode_InternFromString(text));
}

inline nb::bytes bytes_from_vector(ByteView bytes) {
    return nb::bytes(bytes.data(), bytes.size());
}

}  // namespace velk
