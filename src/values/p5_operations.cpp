#include "values/p5_operations.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "common/c_memory.h"
#include "values/nfapi_trace.h"
#include "values/param_schema.h"

namespace velk {
namespace {

template <class Tlv>
bool same_tlv(const Tlv& left, const Tlv& right) {
    return left.tag == right.tag && left.value == right.value;
}

bool same_reports(const ParamResponseMessage& left, const ParamResponseMessage& right) {
    return same_tlv(left.report_count, right.report_count) &&
           std::equal(left.report_list, left.report_list + left.report_count.value,
                      right.report_list, same_tlv<Uint8Tlv>);
}

bool same_fields(std::span<const ParamField> fields, const ParamResponseMessage& left,
                 const ParamResponseMessage& right) {
    return std::ranges::all_of(fields, [&](const ParamField& field) {
        return field.tag_in(left) == field.tag_in(right) &&
               field.value_in(left) == field.value_in(right);
    });
}

}  // namespace

void copy_param_request(const ParamRequestMessage& source, ParamRequestMessage& destination) {
    destination.message_id = source.message_id;
    destination.message_length = source.message_length;
    if (source.vendor_extension == nullptr) return;

    auto copy = calloc_record<VendorExtensionTlv>();
    if (copy) {
        copy->tag = source.vendor_extension->tag;
        copy->length = source.vendor_extension->length;
        copy_vendor_extension_value(*copy, *source.vendor_extension);
    }
    destination.vendor_extension = copy.release();
}

void copy_vendor_extension_value(VendorExtensionTlv& destination,
                                 const VendorExtensionTlv& source) {
    if (is_vendor_extension_tag(destination.tag)) {
        destination.value = source.value;
    } else if (nfapi_trace_init() != TraceLevel::none) {
        trace_write(TraceLevel::error, __func__, "Unknown Vendor Extension tag %d\n",
                    destination.tag);
    }
}

void free_param_request(ParamRequestMessage& request) {
    std::free(request.vendor_extension);
}

bool eq_param_request(const ParamRequestMessage& left, const ParamRequestMessage& right) {
    return left.message_id == right.message_id && left.message_length == right.message_length;
}

bool eq_param_response(const ParamResponseMessage& left, const ParamResponseMessage& right) {
    const std::span<const ParamField> schema = param_schema;
    const size_t leading = left.leading_fields.size();
    return left.message_id == right.message_id && left.message_length == right.message_length &&
           left.num_tlv == right.num_tlv && left.error_code == right.error_code &&
           same_fields(schema.first(leading), left, right) && same_reports(left, right) &&
           same_fields(schema.subspan(leading), left, right);
}

}  // namespace velk
