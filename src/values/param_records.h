// The PARAM.request and PARAM.response records of the FAPI P5 interface, in host byte order.
// Reserved bytes and padding are zero from the start, and are never written or compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velk {

inline constexpr uint16_t param_response_id = 1;

struct VendorExtensionTlv {
    uint16_t tag;
    uint16_t length;
    uint32_t value;
};

constexpr bool is_vendor_extension_tag(uint16_t tag) {
    return tag == 0xF001 || tag == 0xF002;
}

struct ParamRequestMessage {
    uint8_t reserved_0[2];
    uint16_t message_id;
    uint32_t message_length;
    uint8_t reserved_8[8];
    VendorExtensionTlv* vendor_extension;  // Null, or owned by the record and from `calloc`.
};

struct Uint16Tlv {
    uint16_t tag;
    uint16_t length;
    uint16_t value;
};

struct Uint8Tlv {
    uint16_t tag;
    uint16_t length;
    uint8_t value;
    uint8_t padding;
};

// The TLV of one schema field: a Uint16Tlv or a Uint8Tlv, by the field's width. It is all zero for
// a field that is absent, which therefore differs from one that is present with the value 0.
using FieldTlv = std::array<uint16_t, 3>;

inline constexpr uint16_t report_count_tag = 0x0005;

struct ParamResponseMessage {
    uint8_t reserved_0[2];
    uint16_t message_id;
    uint32_t message_length;
    uint8_t reserved_8[4];
    uint8_t error_code;
    uint8_t num_tlv;
    uint8_t reserved_14[10];
    std::array<FieldTlv, 4> leading_fields;  // The tags below `report_count_tag`, in order.
    Uint16Tlv report_count;
    uint8_t padding[2];
    const Uint8Tlv* report_list;               // Null when `report_count` says 0. Not owned.
    std::array<FieldTlv, 49> trailing_fields;  // The tags above `report_count_tag`, in order.
    uint8_t reserved_358[122];
};

static_assert(sizeof(VendorExtensionTlv) == 8 && offsetof(VendorExtensionTlv, value) == 4);
static_assert(sizeof(Uint16Tlv) == 6 && offsetof(Uint16Tlv, value) == 4);
static_assert(sizeof(Uint8Tlv) == 6 && offsetof(Uint8Tlv, value) == 4);
static_assert(sizeof(FieldTlv) == 6);

static_assert(sizeof(ParamRequestMessage) == 24);
static_assert(offsetof(ParamRequestMessage, message_id) == 2);
static_assert(offsetof(ParamRequestMessage, message_length) == 4);
static_assert(offsetof(ParamRequestMessage, vendor_extension) == 16);

static_assert(sizeof(ParamResponseMessage) == 480);
static_assert(offsetof(ParamResponseMessage, message_id) == 2);
static_assert(offsetof(ParamResponseMessage, message_length) == 4);
static_assert(offsetof(ParamResponseMessage, error_code) == 12);
static_assert(offsetof(ParamResponseMessage, num_tlv) == 13);
static_assert(offsetof(ParamResponseMessage, leading_fields) == 24);
static_assert(offsetof(ParamResponseMessage, report_count) == 48);
static_assert(offsetof(ParamResponseMessage, report_list) == 56);
static_assert(offsetof(ParamResponseMessage, trailing_fields) == 64);
static_assert(offsetof(ParamResponseMessage, reserved_358) == 358);

}  // namespace velk
