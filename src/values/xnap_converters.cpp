#include "values/xnap_converters.h"

#include <algorithm>
#include <concepts>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/exact_arguments.h"

namespace velk {
namespace {

constexpr uint64_t max_of_bits(int bits) {
    return (uint64_t{1} << bits) - 1;
}

// An exact list or tuple. No Python code runs during a conversion, so its items stay as they are.
struct Items {
    nb::handle operator[](size_t index) const { return get_item(sequence.ptr(), index); }

    nb::object sequence;
    size_t size;
    PyObject* (*get_item)(PyObject*, Py_ssize_t);
};

Items items_of(nb::handle sequence) {
    return {nb::borrow(sequence), static_cast<size_t>(Py_SIZE(sequence.ptr())),
            PyList_CheckExact(sequence.ptr()) ? PyList_GetItem : PyTuple_GetItem};
}

Items require_exact_tuple(nb::handle value, const char* name, size_t size) {
    if (!PyTuple_CheckExact(value.ptr())) refuse_type(name, " must be a tuple");
    Items items = items_of(value);
    if (items.size != size) {
        refuse_value(name, " must contain exactly " + std::to_string(size) + " entries");
    }
    return items;
}

Items require_list_or_tuple(nb::handle value, const char* name, size_t max_size) {
    if (!PyList_CheckExact(value.ptr()) && !PyTuple_CheckExact(value.ptr())) {
        refuse_type(name, " must be a list or tuple");
    }
    Items items = items_of(value);
    if (items.size > max_size) {
        refuse_value(name, " must contain between 0 and " + std::to_string(max_size) + " entries");
    }
    return items;
}

template <std::unsigned_integral Integer>
Integer require_exact_uint(nb::handle value, const char* name,
                           Integer maximum = std::numeric_limits<Integer>::max()) {
    const auto number = exact_uint(value, name, " must be an exact integer");
    if (!number || *number > maximum) refuse_range(name, 0, maximum);
    return static_cast<Integer>(*number);
}

uint32_t load_slice_differentiator(nb::handle value) {
    if (value.is_none()) return 0;
    const auto sd = require_exact_uint<uint32_t>(value, "S-NSSAI SD", max_of_bits(24));
    if (sd == 0) throw std::invalid_argument("S-NSSAI SD must be None or between 1 and 16777215");
    return sd;
}

template <class Record>
std::vector<Record> load_each(const Items& items, Record (&load)(nb::handle, const char*),
                              const char* item_name) {
    std::vector<Record> records;
    records.reserve(items.size);
    for (size_t i = 0; i < items.size; ++i) records.push_back(load(items[i], item_name));
    return records;
}

template <class Record>
const Record* first_or_null(const std::vector<Record>& records) {
    return records.empty() ? nullptr : records.data();
}

}  // namespace

xnap_plmn load_xnap_plmn(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 3);
    const xnap_plmn plmn{
        require_exact_uint<uint16_t>(entries[0], "PLMN MCC", 999),
        require_exact_uint<uint16_t>(entries[1], "PLMN MNC", 999),
        require_exact_uint<uint8_t>(entries[2], "PLMN MNC digit length", 3),
    };
    if (plmn.mnc_digit_length < 2) {
        throw std::invalid_argument("PLMN MNC digit length must be 2 or 3");
    }
    if (plmn.mnc_digit_length != (plmn.mnc < 100 ? 2 : 3)) {
        throw std::invalid_argument("PLMN MNC must agree with its two- or three-digit length");
    }
    return plmn;
}

xnap_snssai load_xnap_snssai(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    return {
        require_exact_uint<uint8_t>(entries[0], "S-NSSAI SST"),
        load_slice_differentiator(entries[1]),
    };
}

xnap_cause load_xnap_cause(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    return {
        require_exact_uint<uint32_t>(entries[0], "cause type", 4),
        require_exact_uint<uint8_t>(entries[1], "cause value"),
    };
}

nr_guami load_nr_guami(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 4);
    return {
        load_xnap_plmn(entries[0], "GUAMI PLMN"),
        require_exact_uint<uint8_t>(entries[1], "AMF region ID"),
        require_exact_uint<uint16_t>(entries[2], "AMF set ID", max_of_bits(10)),
        require_exact_uint<uint8_t>(entries[3], "AMF pointer", max_of_bits(6)),
    };
}

xnap_ngran_cgi load_xnap_ngran_cgi(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    return {
        load_xnap_plmn(entries[0], "NR CGI PLMN"),
        require_exact_uint<uint64_t>(entries[1], "NR cell identity", max_of_bits(36)),
    };
}

transport_layer_addr load_transport_layer_addr(nb::handle value, const char* name) {
    const ByteView bytes = exact_bytes(value, name, " must be bytes");
    if (bytes.size() != 4 && bytes.size() != 16 && bytes.size() != 20) {
        refuse_value(name, " must contain exactly 4, 16, or 20 bytes");
    }
    transport_layer_addr address{.length = static_cast<uint8_t>(bytes.size()), .buffer{}};
    std::ranges::copy(bytes, address.buffer.begin());
    return address;
}

gtpu_tunnel load_gtpu_tunnel(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    return {
        require_exact_uint<uint32_t>(entries[0], "GTP-U TEID"),
        load_transport_layer_addr(entries[1], "GTP-U address"),
    };
}

owned_plmn_support load_plmn_support(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    const xnap_plmn plmn = load_xnap_plmn(entries[0], "PLMN support PLMN");
    const Items snssais = require_list_or_tuple(entries[1], "supported S-NSSAIs", UINT16_MAX);

    owned_plmn_support owner;
    owner.snssai_storage = load_each(snssais, load_xnap_snssai, "supported S-NSSAI");
    owner.view = {plmn, static_cast<uint16_t>(snssais.size), first_or_null(owner.snssai_storage)};
    return owner;
}

owned_tai_support load_tai_support(nb::handle value, const char* name) {
    const Items entries = require_exact_tuple(value, name, 2);
    const auto tac =
        require_exact_uint<uint32_t>(entries[0], "tracking area code", max_of_bits(24));
    const Items supports = require_list_or_tuple(entries[1], "TAI PLMN supports", UINT8_MAX);

    owned_tai_support owner;
    owner.item_owners = load_each(supports, load_plmn_support, "TAI PLMN support");
    owner.item_views.reserve(supports.size);
    for (const auto& item : owner.item_owners) owner.item_views.push_back(item.view);
    owner.view = {tac, static_cast<uint8_t>(supports.size), first_or_null(owner.item_views)};
    return owner;
}

}  // namespace velk
