// From the Python arguments of a UE session's methods to their request payloads. Each function
// checks its arguments in a fixed order and raises for the first bad one.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>

#include "worker/ue_protocol.h"

namespace velk {

namespace nb = nanobind;

// The reset cause that replaces the worker. No RESET request carries it.
inline constexpr uint8_t restart_cause = 0;

UeCellParameters parse_cell_parameters(nb::handle numerology, nb::handle physical_cell_id,
                                       nb::handle ssb_subcarrier_offset,
                                       nb::handle downlink_frequency_hz);
uint8_t parse_reset_cause(nb::handle cause);

Payload configure_payload(nb::handle serving_cell_common, nb::handle cell_group,
                          nb::handle capability);
Payload srb0_payload(nb::handle payload);
Payload uplink_payload(nb::handle logical_channel, nb::handle payload);
Payload random_access_payload(nb::handle cause, nb::handle seed);
Payload step_payload(uint8_t numerology, nb::handle frame, nb::handle slot, nb::handle dcis,
                     nb::handle receives);
Payload reset_payload(uint8_t cause);

}  // namespace velk
