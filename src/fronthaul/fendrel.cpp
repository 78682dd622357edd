// _fendrel: IF4p5 packet headers and fronthaul buffers.

#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <concepts>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "common/exact_arguments.h"
#include "common/interpreter_lock.h"
#include "common/python_objects.h"
#include "fronthaul/buffer_context.h"
#include "fronthaul/if4p5_header.h"

namespace velk {
namespace {

using namespace nb::literals;
using enum BufferKind;

constexpr uint8_t max_subframe = 9;
constexpr uint8_t max_antennas = 4;

// Sorts bad input into three Python errors. With a maximum of 9, `True` is a TypeError because
// bool is a subclass of int, -1 is an OverflowError, and 10 is a ValueError. The final cast loses
// nothing, since `maximum` itself fits `Integer`.
template <std::unsigned_integral Integer>
Integer exact_uint_arg(nb::handle value, Integer maximum, const char* name) {
    const auto number = exact_uint(value, name, " must be an exact int");
    if (!number) throw std::overflow_error(std::string(name) + " is outside its unsigned range");
    if (*number > maximum) refuse_range(name, 0, maximum);
    return static_cast<Integer>(*number);
}

uint8_t antenna_count_arg(nb::handle value, const char* name) {
    const uint8_t count = exact_uint_arg(value, max_antennas, name);
    // Zero passes the general check and has to be stopped here: `if4p5_context_create` answers it
    // with null, which `BufferSet` would report as exhausted memory.
    if (count == 0) refuse_range(name, 1, max_antennas);
    return count;
}

// `create_context` treats every mode but "raw" as UDP, so a misspelt mode must be refused before
// it gets there.
const std::string& mode_arg(const std::string& mode) {
    if (mode != "raw" && mode != "udp") throw std::invalid_argument("mode must be 'raw' or 'udp'");
    return mode;
}

BufferSelector tx_buffer_arg(nb::handle index) {
    return {tx, exact_uint_arg<uint8_t>(index, TX_BUFFER_COUNT - 1, "index")};
}

template <class MakeHeader>
nb::bytes gen_header(nb::handle frame, nb::handle subframe, MakeHeader make_header) {
    // The arguments are Python objects, so they are read before the interpreter lock is released.
    // The header is built as a plain array without the lock, and becomes a bytes object once the
    // lock is held again.
    const auto frame_number = exact_uint_arg<uint16_t>(frame, UINT16_MAX, "frame");
    const auto subframe_number = exact_uint_arg(subframe, max_subframe, "subframe");
    return bytes_from_vector(
        without_interpreter_lock([&] { return make_header(frame_number, subframe_number); }));
}

nb::bytes gen_dl_header(nb::handle frame, nb::handle subframe) {
    return gen_header(frame, subframe, if4p5_make_dl_header);
}

nb::bytes gen_ul_header(nb::handle packet_subtype, nb::handle frame, nb::handle subframe) {
    const auto subtype = exact_uint_arg<uint16_t>(packet_subtype, UINT16_MAX, "packet_subtype");
    // The subtype is bound as the leading argument, which leaves the two-argument callable that
    // `gen_header` expects.
    return gen_header(frame, subframe, std::bind_front(if4p5_make_ul_header, subtype));
}

nb::bytes gen_prach_header(nb::handle frame, nb::handle subframe) {
    return gen_header(frame, subframe, if4p5_make_prach_header);
}

// Python's handle on one buffer context. Arguments are checked while the interpreter lock is held,
// and the native copy then runs without it, so a thread waiting for the context's mutex does not
// hold up the interpreter.
class BufferSet {
public:
    BufferSet(const std::string& mode, nb::handle tx_antennas, nb::handle rx_antennas)
        : mode(mode_arg(mode)),
          tx_antennas(antenna_count_arg(tx_antennas, "tx_antennas")),
          rx_antennas(antenna_count_arg(rx_antennas, "rx_antennas")),
          context(create_context()) {
        // The arguments have passed their checks by now, so null means that the mutex or the
        // buffers could not be had. Python sees a MemoryError.
        if (!context) throw std::bad_alloc();
    }

    template <BufferKind kind>
    uint64_t size() const {
        return if4p5_buffer_size(context.get(), {kind});
    }

    nb::bytes snapshot_tx(nb::handle index) { return read(tx_buffer_arg(index)); }
    nb::bytes snapshot_tx_prach() { return read({tx_prach}); }
    nb::bytes snapshot_rx() { return read({rx}); }

    void write_tx(nb::handle index, nb::handle offset, const nb::bytes& data) {
        write(tx_buffer_arg(index), offset, view_of(data));
    }

    void write_tx_prach(nb::handle offset, const nb::bytes& data) {
        write({tx_prach}, offset, view_of(data));
    }

    void write_rx(nb::handle offset, const nb::bytes& data) { write({rx}, offset, view_of(data)); }

    const std::string mode;
    const uint8_t tx_antennas;
    const uint8_t rx_antennas;

private:
    if4p5_buffer_context* create_context() const {
        // Allocating and clearing twelve buffers touches no Python object: `mode` is a C++ string
        // and the counts are plain integers.
        InterpreterUnlocked unlocked;
        return if4p5_context_create(mode == "raw", tx_antennas, rx_antennas);
    }

    nb::bytes read(BufferSelector buffer) {
        // The bytes are copied twice. The first copy fills this vector under the mutex but without
        // the interpreter lock; the second makes the Python object, which needs that lock.
        Bytes copy(if4p5_buffer_size(context.get(), buffer));
        const int result = without_interpreter_lock(
            [&] { return if4p5_buffer_read(context.get(), buffer, 0, copy); });
        if (result != 0) throw std::runtime_error("native IF4p5 buffer copy failed");
        return bytes_from_vector(copy);
    }

    void write(BufferSelector buffer, nb::handle offset, ByteView data) {
        const uint64_t size = if4p5_buffer_size(context.get(), buffer);
        // An offset equal to the size is allowed, but then just empty data fits. As `start` is at
        // most `size`, the subtraction below can't wrap. The size is fixed, so the check still
        // holds when the mutex is taken later.
        const uint64_t start = exact_uint_arg(offset, size, "offset");
        if (data.size() > size - start) {
            throw std::invalid_argument("input does not fit within the selected buffer");
        }
        const int result = without_interpreter_lock(
            [&] { return if4p5_buffer_write(context.get(), buffer, start, data); });
        if (result != 0) throw std::runtime_error("native IF4p5 buffer write failed");
    }

    // Must stay declared after `mode` and the antenna counts: members are initialised in the order
    // of declaration, and `create_context` reads all three.
    const OwnedBufferContext context;
};

void register_fronthaul_module(nb::module_& module) {
    module.doc() = "Owned bindings for pinned Velk IF4p5 headers and buffers.";

    module.attr("IF4P5_PACKET_TYPE") = IF4P5_PACKET_TYPE;
    module.attr("IF4P5_PULFFT") = IF4P5_PULFFT;
    module.attr("IF4P5_PDLFFT") = IF4P5_PDLFFT;
    module.attr("IF4P5_PRACH") = IF4P5_PRACH;
    module.attr("IF4P5_PRACH_BR_CE0") = IF4P5_PRACH_BR_CE0;
    module.attr("IF4P5_PRACH_BR_CE1") = IF4P5_PRACH_BR_CE1;
    module.attr("IF4P5_PRACH_BR_CE2") = IF4P5_PRACH_BR_CE2;
    module.attr("IF4P5_PRACH_BR_CE3") = IF4P5_PRACH_BR_CE3;
    module.attr("IF4P5_PULTICK") = IF4P5_PULTICK;
    module.attr("HEADER_SIZE") = HEADER_SIZE;
    module.attr("TX_BUFFER_COUNT") = TX_BUFFER_COUNT;

    module.def("gen_dl_header", gen_dl_header, "frame"_a, "subframe"_a);
    module.def("gen_ul_header", gen_ul_header, "packet_subtype"_a, "frame"_a, "subframe"_a);
    module.def("gen_prach_header", gen_prach_header, "frame"_a, "subframe"_a);

    // Numbers are taken as bare handles, so that the exact checks see the caller's own object and
    // not the result of a conversion by nanobind.
    nb::class_<BufferSet>(module, "BufferSet")
        .def(nb::init<const std::string&, nb::handle, nb::handle>(), "mode"_a, "tx_antennas"_a,
             "rx_antennas"_a)
        .def_ro("mode", &BufferSet::mode)
        .def_ro("tx_antennas", &BufferSet::tx_antennas)
        .def_ro("rx_antennas", &BufferSet::rx_antennas)
        .def_prop_ro("tx_size", &BufferSet::size<tx>)
        .def_prop_ro("tx_prach_size", &BufferSet::size<tx_prach>)
        .def_prop_ro("rx_size", &BufferSet::size<rx>)
        .def("snapshot_tx", &BufferSet::snapshot_tx, "index"_a)
        .def("snapshot_tx_prach", &BufferSet::snapshot_tx_prach)
        .def("snapshot_rx", &BufferSet::snapshot_rx)
        .def("write_tx", &BufferSet::write_tx, "index"_a, "offset"_a, "data"_a)
        .def("write_tx_prach", &BufferSet::write_tx_prach, "offset"_a, "data"_a)
        .def("write_rx", &BufferSet::write_rx, "offset"_a, "data"_a);
}

}  // namespace
}  // namespace velk

NB_MODULE(_fendrel, module) {
    velk::register_fronthaul_module(module);
}
