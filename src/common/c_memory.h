// Ownership of what C-style functions hand out, where exhaustion is a null pointer.
#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace velk {

template <auto release>
struct ReleaseWith {
    void operator()(auto* resource) const { release(resource); }
};

template <class Resource, auto release>
using Owned = std::unique_ptr<Resource, ReleaseWith<release>>;

template <class Record>
using CPointer = Owned<Record, std::free>;

// A zero-filled record, or null.
template <class Record>
    requires std::is_trivial_v<Record>
CPointer<Record> calloc_record() {
    return CPointer<Record>(static_cast<Record*>(std::calloc(1, sizeof(Record))));
}

}  // namespace velk
