#include "values/xnap_equality.h"

#include <algorithm>
#include <span>

namespace velk {

bool xnap_plmn_equal(const xnap_plmn& left, const xnap_plmn& right) {
    return left.mcc == right.mcc && left.mnc == right.mnc &&
           left.mnc_digit_length == right.mnc_digit_length;
}

bool xnap_snssai_equal(const xnap_snssai& left, const xnap_snssai& right) {
    return left.sst == right.sst && left.sd == right.sd;
}

bool xnap_cause_equal(const xnap_cause& left, const xnap_cause& right) {
    return left.type == right.type && left.value == right.value;
}

bool nr_guami_equal(const nr_guami& left, const nr_guami& right) {
    return xnap_plmn_equal(left.plmn, right.plmn) && left.amf_region_id == right.amf_region_id &&
           left.amf_set_id == right.amf_set_id && left.amf_pointer == right.amf_pointer;
}

bool xnap_ngran_cgi_equal(const xnap_ngran_cgi& left, const xnap_ngran_cgi& right) {
    return xnap_plmn_equal(left.plmn, right.plmn) &&
           left.nr_cell_identity == right.nr_cell_identity;
}

bool transport_layer_addr_equal(const transport_layer_addr& left,
                                const transport_layer_addr& right) {
    return std::ranges::equal(std::span(left.buffer).first(left.length),
                              std::span(right.buffer).first(right.length));
}

bool gtpu_tunnel_equal(const gtpu_tunnel& left, const gtpu_tunnel& right) {
    return left.teid == right.teid && transport_layer_addr_equal(left.address, right.address);
}

bool xnap_plmn_support_equal(const xnap_plmn_support& left, const xnap_plmn_support& right) {
    return xnap_plmn_equal(left.plmn, right.plmn) &&
           std::ranges::equal(std::span(left.snssais, left.snssai_count),
                              std::span(right.snssais, right.snssai_count), xnap_snssai_equal);
}

bool xnap_tai_support_equal(const xnap_tai_support& left, const xnap_tai_support& right) {
    return left.tac == right.tac &&
           std::ranges::equal(std::span(left.plmn_supports, left.plmn_support_count),
                              std::span(right.plmn_supports, right.plmn_support_count),
                              xnap_plmn_support_equal);
}

}  // namespace velk
