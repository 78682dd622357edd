// Ownership of records that live on the C library's heap, where exhaustion is a null pointer.
#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace velk {

struct Free {
    void operator()(void* block) const { std::free(block); }
};

template <class Record>
using CPointer = std::unique_ptr<Record, Free>;

// A zero-filled record, or null.
template <class Record>
    requires std::is_trivial_v<Record>
CPointer<Record> calloc_record() {
    return CPointer<Record>(static_cast<Record*>(std::calloc(1, sizeof(Record))));
}

}  // namespace velk
