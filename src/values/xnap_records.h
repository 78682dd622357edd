// The XnAP values that can be compared.
#pragma once

#include <array>
#include <cstdint>

namespace velk {

struct xnap_plmn {
    uint16_t mcc;
    uint16_t mnc;
    uint8_t mnc_digit_length;
};

struct xnap_snssai {
    uint8_t sst;
    uint32_t sd;  // 0 when there is none.
};

struct xnap_cause {
    uint32_t type;
    uint8_t value;
};

struct nr_guami {
    xnap_plmn plmn;
    uint8_t amf_region_id;
    uint16_t amf_set_id;
    uint8_t amf_pointer;
};

struct xnap_ngran_cgi {
    xnap_plmn plmn;
    uint64_t nr_cell_identity;
};

struct transport_layer_addr {
    uint8_t length;
    std::array<uint8_t, 20> buffer;
};

struct gtpu_tunnel {
    uint32_t teid;
    transport_layer_addr address;
};

// The two nested values are views: they don't own their arrays, which are null when empty.

struct xnap_plmn_support {
    xnap_plmn plmn;
    uint16_t snssai_count;
    const xnap_snssai* snssais;
};

struct xnap_tai_support {
    uint32_t tac;
    uint8_t plmn_support_count;
    const xnap_plmn_support* plmn_supports;
};

}  // namespace velk
