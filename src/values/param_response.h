#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "values/param_records.h"

namespace velk {

using FieldValues = std::map<std::string, uint32_t>;
using ReportEntries = std::vector<std::pair<uint16_t, uint8_t>>;

// An immutable PARAM.response, together with the report list that its record points to.
class TessalyParamResponse {
public:
    // Throws std::invalid_argument when there are more TLVs than `num_tlv` can count, and then for
    // the first key, in ascending order, that is unknown or whose value is too wide for its field.
    TessalyParamResponse(uint32_t message_length, uint8_t error_code, FieldValues values,
                         const ReportEntries& config_tlvs_to_report);
    TessalyParamResponse(const TessalyParamResponse&) = delete;

    const ParamResponseMessage& record() const { return message; }

    uint16_t message_id() const { return message.message_id; }
    uint32_t message_length() const { return message.message_length; }
    uint8_t error_code() const { return message.error_code; }
    uint8_t num_tlv() const { return message.num_tlv; }

    // Both are read back from the record.
    FieldValues values() const;
    ReportEntries config_tlvs_to_report() const;

private:
    ParamResponseMessage message{};
    const FieldValues fields;
    std::vector<Uint8Tlv> report_list;
};

}  // namespace velk
