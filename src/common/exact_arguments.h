// Checks that go by an argument's own type: no subclass and no conversion passes.
//
// A refusal reads as the argument's name followed by a phrase. Each module brings its own phrases,
// and no text is built unless the argument is refused.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace velk {

namespace nb = nanobind;

[[noreturn]] inline void refuse_type(const char* name, std::string_view phrase) {
    throw nb::type_error(std::string(name).append(phrase).c_str());
}

[[noreturn]] inline void refuse_value(const char* name, std::string_view phrase) {
    throw std::invalid_argument(std::string(name).append(phrase));
}

[[noreturn]] inline void refuse_range(const char* name, uint64_t minimum, uint64_t maximum) {
    refuse_value(name,
                 " must be between " + std::to_string(minimum) + " and " + std::to_string(maximum));
}

// The value of an exact int, or nothing when it is negative or needs more than 64 bits.
inline std::optional<uint64_t> exact_uint(nb::handle value, const char* name,
                                          const char* type_phrase) {
    if (!PyLong_CheckExact(value.ptr())) refuse_type(name, type_phrase);
    const uint64_t number = PyLong_AsUnsignedLongLong(value.ptr());
    if (number == UINT64_MAX && PyErr_Occurred()) {
        PyErr_Clear();
        return std::nullopt;
    }
    return number;
}

// The contents of a bytes object, in place. They never change, so the view holds, also without the
// interpreter lock, for as long as the call holds its arguments.
inline ByteView view_of(nb::handle bytes) {
    return {reinterpret_cast<const uint8_t*>(PyBytes_AsString(bytes.ptr())),
            static_cast<size_t>(PyBytes_Size(bytes.ptr()))};
}

inline ByteView exact_bytes(nb::handle value, const char* name, const char* type_phrase) {
    if (!PyBytes_CheckExact(value.ptr())) refuse_type(name, type_phrase);
    return view_of(value);
}

}  // namespace velk
