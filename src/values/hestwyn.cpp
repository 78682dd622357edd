// _hestwyn: equality of XnAP values.

#include <nanobind/nanobind.h>

#include "common/interpreter_lock.h"
#include "values/xnap_converters.h"
#include "values/xnap_equality.h"

namespace velk {
namespace {

using namespace nb::literals;

struct Sides {
    const char* left;
    const char* right;
};

constexpr Sides values{"left value", "right value"};
constexpr Sides plmn_supports{"left PLMN support", "right PLMN support"};
constexpr Sides tai_supports{"left TAI support", "right TAI support"};

template <auto load, auto equal, const Sides& names>
bool compare(nb::handle a, nb::handle b) {
    const auto left = load(a, names.left);
    const auto right = load(b, names.right);
    InterpreterUnlocked unlocked;
    return equal(left, right);
}

template <auto load, auto equal, const Sides& names = values>
void def_equality(nb::module_& module, const char* name) {
    module.def(name, compare<load, equal, names>, "a"_a, "b"_a);
}

void register_xnap_module(nb::module_& module) {
    module.doc() = "Strict owning-value bindings for pinned Velk XNAP equality helpers.";

    // clang-format off
    def_equality<load_xnap_plmn, xnap_plmn_equal>(module, "eq_xnap_plmn");
    def_equality<load_xnap_cause, xnap_cause_equal>(module, "eq_xnap_cause");
    def_equality<load_xnap_snssai, xnap_snssai_equal>(module, "eq_xnap_snssai");
    def_equality<load_nr_guami, nr_guami_equal>(module, "eq_nr_guami");
    def_equality<load_xnap_ngran_cgi, xnap_ngran_cgi_equal>(module, "eq_xnap_ngran_cgi");
    def_equality<load_transport_layer_addr, transport_layer_addr_equal>(module, "eq_transport_layer_addr");
    def_equality<load_gtpu_tunnel, gtpu_tunnel_equal>(module, "eq_gtpu_tunnel");
    def_equality<load_plmn_support, xnap_plmn_support_equal, plmn_supports>(module, "eq_xnap_plmn_support");
    def_equality<load_tai_support, xnap_tai_support_equal, tai_supports>(module, "eq_xnap_tai_support");
    // clang-format on
}

}  // namespace
}  // namespace velk

NB_MODULE(_hestwyn, module) {
    velk::register_xnap_module(module);
}
