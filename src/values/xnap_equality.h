// Equality of XnAP values, field by field: padding, unused address bytes and the pointers of views
// play no part, while the order of an array does. Any thread may call these, without any lock.
#pragma once

#include "values/xnap_records.h"

namespace velk {

bool xnap_plmn_equal(const xnap_plmn& left, const xnap_plmn& right);
bool xnap_snssai_equal(const xnap_snssai& left, const xnap_snssai& right);
bool xnap_cause_equal(const xnap_cause& left, const xnap_cause& right);
bool nr_guami_equal(const nr_guami& left, const nr_guami& right);
bool xnap_ngran_cgi_equal(const xnap_ngran_cgi& left, const xnap_ngran_cgi& right);
bool transport_layer_addr_equal(const transport_layer_addr& left,
                                const transport_layer_addr& right);
bool gtpu_tunnel_equal(const gtpu_tunnel& left, const gtpu_tunnel& right);
bool xnap_plmn_support_equal(const xnap_plmn_support& left, const xnap_plmn_support& right);
bool xnap_tai_support_equal(const xnap_tai_support& left, const xnap_tai_support& right);

}  // namespace velk
