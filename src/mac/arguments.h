// The argument checks of the session modules. The two families word their integer checks apart.
#pragma once

#include <concepts>
#include <cstdint>

#include "common/exact_arguments.h"

namespace velk {

struct IntegerTexts {
    const char* not_exact;
    const char* not_unsigned;
};

template <std::unsigned_integral Integer, const IntegerTexts& texts>
Integer bounded_exact_int(nb::handle value, const char* name, Integer maximum) {
    const auto number = exact_uint(value, name, texts.not_exact);
    if (!number) refuse_value(name, texts.not_unsigned);
    if (*number > maximum) refuse_value(name, " is outside the supported range");
    return static_cast<Integer>(*number);
}

namespace gnb {

inline constexpr IntegerTexts integer_texts{" must be an exact int", " must be non-negative"};

template <std::unsigned_integral Integer>
inline constexpr auto& parse_exact_int = bounded_exact_int<Integer, integer_texts>;

}  // namespace gnb

namespace ue {

inline constexpr IntegerTexts integer_texts{" must be an exact integer",
                                            " must be a non-negative integer"};

template <std::unsigned_integral Integer>
inline constexpr auto& parse_exact_int = bounded_exact_int<Integer, integer_texts>;

}  // namespace ue

// A view and not a copy: the bytes are copied once, straight into the request payload.
inline ByteView parse_exact_bytes(nb::handle value, const char* name, size_t minimum,
                                  size_t maximum) {
    const ByteView bytes = exact_bytes(value, name, " must be exact bytes");
    if (bytes.size() < minimum || bytes.size() > maximum) {
        refuse_value(name, " has an unsupported length");
    }
    return bytes;
}

inline constexpr uint16_t max_frame = 1023;

}  // namespace velk
