// The nFAPI P5 operations on the PARAM records. None of them throws or takes a lock.
#pragma once

#include "values/param_records.h"

namespace velk {

// `destination` must be fresh: an extension that it owns would be lost. When the copy of the
// source's extension can't be allocated, the destination is left without one.
void copy_param_request(const ParamRequestMessage& source, ParamRequestMessage& destination);

// Copies the value when the destination's tag is a known one, and traces an error otherwise.
void copy_vendor_extension_value(VendorExtensionTlv& destination, const VendorExtensionTlv& source);

// Releases the vendor extension. The caller clears the pointer.
void free_param_request(ParamRequestMessage& request);

// Compares the header alone: the vendor extension plays no part.
bool eq_param_request(const ParamRequestMessage& left, const ParamRequestMessage& right);

// Compares the header and each TLV's tag and value, but no TLV's length.
bool eq_param_response(const ParamResponseMessage& left, const ParamResponseMessage& right);

}  // namespace velk
