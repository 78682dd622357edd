#include "values/param_response.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "values/param_schema.h"

namespace velk {
namespace {

const ParamField* find_field(std::string_view key) {
    const ParamField* found = std::ranges::find(param_schema, key, &ParamField::key);
    return found == std::end(param_schema) ? nullptr : found;
}

void write_field(ParamResponseMessage& message, const std::string& key, uint32_t value) {
    const ParamField* field = find_field(key);
    if (field == nullptr) throw std::invalid_argument("unknown PARAM.response field: " + key);
    if (field->width == Width::uint8 && value > UINT8_MAX) {
        throw std::invalid_argument(key + " value exceeds uint8");
    }
    if (value > UINT16_MAX) throw std::invalid_argument(key + " value exceeds uint16");
    field->write(message, static_cast<uint16_t>(value));
}

}  // namespace

TessalyParamResponse::TessalyParamResponse(uint32_t message_length, uint8_t error_code,
                                           FieldValues values,
                                           const ReportEntries& config_tlvs_to_report)
    : fields(std::move(values)) {
    const size_t tlv_count = fields.size() + 1 + config_tlvs_to_report.size();
    if (tlv_count > UINT8_MAX) {
        throw std::invalid_argument(
            "fixed TLVs, report-count TLV, and report-list TLVs exceed PARAM.response num_tlv");
    }
    message.message_id = param_response_id;
    message.message_length = message_length;
    message.error_code = error_code;
    message.num_tlv = static_cast<uint8_t>(tlv_count);
    for (const auto& [key, value] : fields) write_field(message, key, value);

    report_list.reserve(config_tlvs_to_report.size());
    for (const auto& [tag, value] : config_tlvs_to_report) {
        report_list.push_back({tag, 1, value, 0});
    }
    message.report_count = {report_count_tag, 2, static_cast<uint16_t>(report_list.size())};
    message.report_list = report_list.empty() ? nullptr : report_list.data();
}

FieldValues TessalyParamResponse::values() const {
    FieldValues stored = fields;
    for (auto& [key, value] : stored) {
        const ParamField* field = find_field(key);
        if (field == nullptr) {
            throw std::runtime_error("internal PARAM.response field schema mismatch");
        }
        value = field->value_in(message);
    }
    return stored;
}

ReportEntries TessalyParamResponse::config_tlvs_to_report() const {
    ReportEntries entries;
    entries.reserve(message.report_count.value);
    for (const Uint8Tlv& entry : std::span(message.report_list, message.report_count.value)) {
        entries.emplace_back(entry.tag, entry.value);
    }
    return entries;
}

}  // namespace velk
