// _tessaly: PARAM.request and PARAM.response values. Every call keeps the interpreter lock, and
// every argument is converted by nanobind.

#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/unique_ptr.h>

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "common/c_memory.h"
#include "common/python_objects.h"
#include "values/p5_operations.h"
#include "values/param_casters.h"
#include "values/param_response.h"

namespace velk {
namespace {

using namespace nb::literals;

// Each rises by one right after its P5 operation has returned.
struct {
    std::atomic<uint64_t> copy_param_request;
    std::atomic<uint64_t> free_param_request;
    std::atomic<uint64_t> eq_param_request;
    std::atomic<uint64_t> eq_param_response;
} call_counters;

VendorExtensionTlv* create_vendor_extension(uint16_t tag) {
    if (!is_vendor_extension_tag(tag)) {
        throw std::invalid_argument("vendor_extension_tag must be 0xF001, 0xF002, or None");
    }
    auto extension = calloc_record<VendorExtensionTlv>();
    if (!extension) throw std::bad_alloc();
    extension->tag = tag;
    extension->length = sizeof extension->value;
    return extension.release();
}

class ParamRequest {
public:
    ParamRequest() = default;

    ParamRequest(uint32_t message_length, std::optional<uint16_t> extension_tag) {
        message.message_length = message_length;
        if (extension_tag) message.vendor_extension = create_vendor_extension(*extension_tag);
    }

    ParamRequest(const ParamRequest&) = delete;
    ~ParamRequest() { close(); }

    std::unique_ptr<ParamRequest> clone() const {
        if (open_message().vendor_extension) {
            throw std::invalid_argument(
                "the pinned PARAM.request copy cannot safely preserve a vendor extension");
        }
        auto copy = std::make_unique<ParamRequest>();
        copy_param_request(message, copy->message);
        ++call_counters.copy_param_request;
        return copy;
    }

    bool native_equal(const ParamRequest& other) const {
        const bool equal = eq_param_request(open_message(), other.open_message());
        ++call_counters.eq_param_request;
        return equal;
    }

    void close() {
        if (closed) return;
        free_param_request(message);
        ++call_counters.free_param_request;
        message.vendor_extension = nullptr;
        closed = true;
    }

    bool is_closed() const { return closed; }
    uint16_t message_id() const { return open_message().message_id; }
    uint32_t message_length() const { return open_message().message_length; }

    std::optional<uint16_t> vendor_extension_tag() const {
        const VendorExtensionTlv* extension = open_message().vendor_extension;
        return extension ? std::optional(extension->tag) : std::nullopt;
    }

private:
    const ParamRequestMessage& open_message() const {
        if (closed) throw std::runtime_error("PARAM.request is closed");
        return message;
    }

    ParamRequestMessage message{};
    bool closed = false;
};

bool responses_equal(const TessalyParamResponse& response, const TessalyParamResponse& other) {
    const bool equal = eq_param_response(response.record(), other.record());
    ++call_counters.eq_param_response;
    return equal;
}

nb::dict native_call_counts() {
    nb::dict counts = new_dict();
    counts["copy_param_request"] = call_counters.copy_param_request.load();
    counts["free_param_request"] = call_counters.free_param_request.load();
    counts["eq_param_request"] = call_counters.eq_param_request.load();
    counts["eq_param_response"] = call_counters.eq_param_response.load();
    return counts;
}

void register_param_module(nb::module_& module) {
    using Response = TessalyParamResponse;
    module.doc() = "Owned PARAM.request values and strict PARAM.response equality values";

    nb::class_<ParamRequest>(module, "ParamRequest")
        .def(nb::init<uint32_t, std::optional<uint16_t>>(), "message_length"_a = 0,
             "vendor_extension_tag"_a = nb::none(),
             "Create an owned PARAM.request; message_id is fixed to 0x00.")
        .def("clone", &ParamRequest::clone)
        .def("native_equal", &ParamRequest::native_equal, "other"_a)
        .def("close", &ParamRequest::close)
        .def_prop_ro("closed", &ParamRequest::is_closed)
        .def_prop_ro("message_id", &ParamRequest::message_id)
        .def_prop_ro("message_length", &ParamRequest::message_length)
        .def_prop_ro("vendor_extension_tag", &ParamRequest::vendor_extension_tag);

    nb::class_<Response>(module, "ParamResponse")
        .def(nb::init<uint32_t, uint8_t, FieldValues, const ReportEntries&>(), "message_length"_a,
             "error_code"_a, "values"_a, "config_tlvs_to_report"_a,
             "Create an immutable PARAM.response comparison value backed by C++ storage.")
        .def("native_equal", responses_equal, "other"_a)
        .def_prop_ro("message_id", &Response::message_id)
        .def_prop_ro("message_length", &Response::message_length)
        .def_prop_ro("error_code", &Response::error_code)
        .def_prop_ro("num_tlv", &Response::num_tlv)
        .def_prop_ro("values", &Response::values)
        .def_prop_ro("config_tlvs_to_report", &Response::config_tlvs_to_report);

    module.def("_native_call_counts", native_call_counts,
               "Return exact wrapper-to-native call counts for non-skipping tests.");
}

}  // namespace
}  // namespace velk

NB_MODULE(_tessaly, module) {
    velk::register_param_module(module);
}
