// The fields of a PARAM.response: one table for the writer, the reader and the comparison.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "values/param_records.h"

namespace velk {

enum class Width { uint8, uint16 };

struct ParamField {
    // The field's place in a message follows from its tag.
    template <class Message>
    constexpr auto& tlv_in(Message& message) const {
        return tag < report_count_tag ? message.leading_fields[tag - 1]
                                      : message.trailing_fields[tag - report_count_tag - 1];
    }

    // The tag that the message holds in the field's place: the field's own, or 0 when it is absent.
    constexpr uint16_t tag_in(const ParamResponseMessage& message) const {
        return std::bit_cast<Uint16Tlv>(tlv_in(message)).tag;
    }

    constexpr uint16_t value_in(const ParamResponseMessage& message) const {
        return width == Width::uint8 ? std::bit_cast<Uint8Tlv>(tlv_in(message)).value
                                     : std::bit_cast<Uint16Tlv>(tlv_in(message)).value;
    }

    // `value` must fit the field's width.
    constexpr void write(ParamResponseMessage& message, uint16_t value) const {
        tlv_in(message) =
            width == Width::uint8
                ? std::bit_cast<FieldTlv>(Uint8Tlv{tag, 1, static_cast<uint8_t>(value), 0})
                : std::bit_cast<FieldTlv>(Uint16Tlv{tag, 2, value});
    }

    uint16_t tag;
    std::string_view key;
    Width width;
};

// Callers depend on every key as it is spelled, "premption" and "pduschs" included.
inline constexpr ParamField param_schema[] = {
    {0x0001, "cell.release_capability", Width::uint16},
    {0x0002, "cell.phy_state", Width::uint16},
    {0x0003, "cell.skip_blank_dl_config", Width::uint8},
    {0x0004, "cell.skip_blank_ul_config", Width::uint8},
    {0x0006, "carrier.cyclic_prefix", Width::uint8},
    {0x0007, "carrier.supported_subcarrier_spacings_dl", Width::uint16},
    {0x0008, "carrier.supported_bandwidth_dl", Width::uint16},
    {0x0009, "carrier.supported_subcarrier_spacings_ul", Width::uint8},
    {0x000A, "carrier.supported_bandwidth_ul", Width::uint16},
    {0x000B, "pdcch.cce_mapping_type", Width::uint8},
    {0x000C, "pdcch.coreset_outside_first_3_of_ofdm_syms_of_slot", Width::uint8},
    {0x000D, "pdcch.coreset_precoder_granularity_coreset", Width::uint8},
    {0x000E, "pdcch.pdcch_mu_mimo", Width::uint8},
    {0x000F, "pdcch.pdcch_precoder_cycling", Width::uint8},
    {0x0010, "pdcch.max_pdcch_per_slot", Width::uint8},
    {0x0011, "pucch.pucch_formats", Width::uint8},
    {0x0012, "pucch.max_pucchs_per_slot", Width::uint8},
    {0x0013, "pdsch.pdsch_mapping_type", Width::uint8},
    {0x0014, "pdsch.pdsch_allocation_types", Width::uint8},
    {0x0015, "pdsch.pdsch_vrb_to_prb_mapping", Width::uint8},
    {0x0016, "pdsch.pdsch_cbg", Width::uint8},
    {0x0017, "pdsch.pdsch_dmrs_config_types", Width::uint8},
    {0x0018, "pdsch.pdsch_dmrs_max_length", Width::uint8},
    {0x0019, "pdsch.pdsch_dmrs_additional_pos", Width::uint8},
    {0x001A, "pdsch.max_pdsch_tbs_per_slot", Width::uint8},
    {0x001B, "pdsch.max_number_mimo_layers_pdsch", Width::uint8},
    {0x001C, "pdsch.supported_max_modulation_order_dl", Width::uint8},
    {0x001D, "pdsch.max_mu_mimo_users_dl", Width::uint8},
    {0x001E, "pdsch.pdsch_data_in_dmrs_symbols", Width::uint8},
    {0x001F, "pdsch.premption_support", Width::uint8},
    {0x0020, "pdsch.pdsch_non_slot_support", Width::uint8},
    {0x0021, "pusch.uci_mux_ulsch_in_pusch", Width::uint8},
    {0x0022, "pusch.uci_only_pusch", Width::uint8},
    {0x0023, "pusch.pusch_frequency_hopping", Width::uint8},
    {0x0024, "pusch.pusch_dmrs_config_types", Width::uint8},
    {0x0025, "pusch.pusch_dmrs_max_len", Width::uint8},
    {0x0026, "pusch.pusch_dmrs_additional_pos", Width::uint8},
    {0x0027, "pusch.pusch_cbg", Width::uint8},
    {0x0028, "pusch.pusch_mapping_type", Width::uint8},
    {0x0029, "pusch.pusch_allocation_types", Width::uint8},
    {0x002A, "pusch.pusch_vrb_to_prb_mapping", Width::uint8},
    {0x002B, "pusch.pusch_max_ptrs_ports", Width::uint8},
    {0x002C, "pusch.max_pduschs_tbs_per_slot", Width::uint8},
    {0x002D, "pusch.max_number_mimo_layers_non_cb_pusch", Width::uint8},
    {0x002E, "pusch.supported_modulation_order_ul", Width::uint8},
    {0x002F, "pusch.max_mu_mimo_users_ul", Width::uint8},
    {0x0030, "pusch.dfts_ofdm_support", Width::uint8},
    {0x0031, "pusch.pusch_aggregation_factor", Width::uint8},
    {0x0032, "prach.prach_long_formats", Width::uint8},
    {0x0033, "prach.prach_short_formats", Width::uint8},
    {0x0034, "prach.prach_restricted_sets", Width::uint8},
    {0x0035, "prach.max_prach_fd_occasions_in_a_slot", Width::uint8},
    {0x0036, "measurement.rssi_measurement_support", Width::uint8},
};

static_assert(std::size(param_schema) == ParamResponseMessage{}.leading_fields.size() +
                                             ParamResponseMessage{}.trailing_fields.size());

}  // namespace velk
