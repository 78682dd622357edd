import re
import subprocess
from functools import partial

import pytest
from velk_native._fendrel import BufferSet, gen_dl_header, gen_prach_header, gen_ul_header

from support import BytesSubclass, raises, refused_by_binding, short_id
from velk_native import _fendrel, _hestwyn

BAD_MODE = ValueError("mode must be 'raw' or 'udp'")


@pytest.mark.parametrize(
    ("generate", "arguments", "header"),
    [
        (gen_dl_header, (1, 2), "0a08 2000 00000000 40008000"),
        (gen_dl_header, (65535, 9), "0a08 2000 00000000 c0ff7f02"),
        (gen_ul_header, (25, 1023, 9), "0a08 1900 00000000 c0ff4002"),
        (gen_ul_header, (65535, 0, 0), "0a08 ffff 00000000 00000000"),
        (gen_prach_header, (512, 5), "0a08 2100 00000000 00804001"),
    ],
)
def test_headers_match_byte_for_byte(generate, arguments, header):
    assert generate(*arguments) == bytes.fromhex(header)


@pytest.mark.parametrize(
    ("call", "arguments", "error"),
    [
        (gen_dl_header, (True, 10), TypeError("frame must be an exact int")),
        (gen_dl_header, (-1, 10), OverflowError("frame is outside its unsigned range")),
        (gen_dl_header, (0, 2**64), OverflowError("subframe is outside its unsigned range")),
        (gen_prach_header, (65536, 10), ValueError("frame must be between 0 and 65535")),
        (gen_ul_header, (0, 0, 10), ValueError("subframe must be between 0 and 9")),
        (gen_ul_header, (65536, -1, -1), ValueError("packet_subtype must be between 0 and 65535")),
        (BufferSet, ("RAW", 0, 9), BAD_MODE),
        (BufferSet, ("raw\0", 1, 1), BAD_MODE),
        (BufferSet, ("raw", 0, 9), ValueError("tx_antennas must be between 1 and 4")),
        (BufferSet, ("raw", 5, 0), ValueError("tx_antennas must be between 0 and 4")),
        (BufferSet, ("udp", 4, 2.0), TypeError("rx_antennas must be an exact int")),
    ],
    ids=short_id,
)
def test_arguments_are_checked_in_order(call, arguments, error):
    with raises(error):
        call(*arguments)


def snapshots(buffers):
    tx = [buffers.snapshot_tx(index) for index in range(10)]
    return [*tx, buffers.snapshot_tx_prach(), buffers.snapshot_rx()]


@pytest.mark.parametrize(
    ("mode", "tx", "rx", "tx_size", "rx_size"),
    [("raw", 1, 3, 3382, 10146), ("udp", 4, 2, 13744, 6872)],
)
def test_twelve_separate_buffers_start_as_zeros(mode, tx, rx, tx_size, rx_size):
    buffers = BufferSet(mode, tx, rx)
    assert (buffers.mode, buffers.tx_antennas, buffers.rx_antennas) == (mode, tx, rx)
    assert (buffers.tx_size, buffers.tx_prach_size, buffers.rx_size) == (tx_size, rx_size, rx_size)

    expected = [bytearray(size) for size in [tx_size] * 10 + [rx_size] * 2]
    writers = [partial(buffers.write_tx, index) for index in range(10)]
    for number, write in enumerate([*writers, buffers.write_tx_prach, buffers.write_rx]):
        assert snapshots(buffers) == expected
        write(100 + number, BytesSubclass(b"abc"))
        expected[number][100 + number : 103 + number] = b"abc"
    assert snapshots(buffers) == expected


def test_a_write_must_lie_within_its_buffer_or_changes_nothing():
    buffers = BufferSet("raw", 2, 1)
    buffers.write_rx(0, b"r" * 3382)
    buffers.write_rx(3382, b"")
    before = snapshots(buffers)
    does_not_fit = ValueError("input does not fit within the selected buffer")
    for write, arguments, error in [
        (buffers.write_rx, (3382, b"x"), does_not_fit),
        (buffers.write_tx_prach, (0, b"x" * 3383), does_not_fit),
        (buffers.write_rx, (3383, b""), ValueError("offset must be between 0 and 3382")),
        (buffers.write_tx, (0, 2**64 - 1, b"xx"), ValueError("offset must be between 0 and 6764")),
        (buffers.write_tx, (10, -1, b"x"), ValueError("index must be between 0 and 9")),
        (buffers.snapshot_tx, (10,), ValueError("index must be between 0 and 9")),
    ]:
        with raises(error):
            write(*arguments)
    with refused_by_binding():
        buffers.write_rx(0, bytearray(b"x"))
    assert snapshots(buffers) == before


def calls_into_the_c_library(module, function):
    listing = subprocess.check_output(["objdump", "--disassemble", module.__file__], text=True)
    return len(re.findall(rf"\b(?:call|j\w+)\s+\w+ <{function}@plt>", listing))


@pytest.mark.optimised
def test_every_malloc_of_the_module_goes_through_the_plan_and_none_is_exported():
    # _hestwyn shows what nanobind calls by itself. In _fendrel that leaves the one way out of the
    # plan, and the calloc of the context record.
    assert calls_into_the_c_library(_hestwyn, "malloc") > 1
    assert calls_into_the_c_library(_fendrel, "malloc") == 1
    assert calls_into_the_c_library(_fendrel, "calloc") == 1
    exports = subprocess.check_output(["nm", "-D", "--defined-only", _fendrel.__file__], text=True)
    assert "PyInit__fendrel" in exports
    assert "malloc" not in exports
