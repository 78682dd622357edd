// From Python values to XnAP records, strictly: exact types, exact arities, bounded numbers.
//
// A converter raises for the first bad entry, depth first. `name` appears only in the messages
// about the outermost object; the entries inside have fixed names.
#pragma once

#include <nanobind/nanobind.h>

#include <vector>

#include "values/xnap_records.h"

namespace velk {

namespace nb = nanobind;

// A view with the arrays that it points into. A move keeps those in place; a copy would not.

struct owned_plmn_support {
    owned_plmn_support() = default;
    owned_plmn_support(owned_plmn_support&&) = default;
    operator const xnap_plmn_support&() const { return view; }

    xnap_plmn_support view{};
    std::vector<xnap_snssai> snssai_storage;
};

struct owned_tai_support {
    owned_tai_support() = default;
    owned_tai_support(owned_tai_support&&) = default;
    operator const xnap_tai_support&() const { return view; }

    xnap_tai_support view{};
    std::vector<owned_plmn_support> item_owners;
    std::vector<xnap_plmn_support> item_views;
};

xnap_plmn load_xnap_plmn(nb::handle value, const char* name);
xnap_snssai load_xnap_snssai(nb::handle value, const char* name);
xnap_cause load_xnap_cause(nb::handle value, const char* name);
nr_guami load_nr_guami(nb::handle value, const char* name);
xnap_ngran_cgi load_xnap_ngran_cgi(nb::handle value, const char* name);
transport_layer_addr load_transport_layer_addr(nb::handle value, const char* name);
gtpu_tunnel load_gtpu_tunnel(nb::handle value, const char* name);
owned_plmn_support load_plmn_support(nb::handle value, const char* name);
owned_tai_support load_tai_support(nb::handle value, const char* name);

}  // namespace velk
