"""What the modules give back to the C heap, and what they do when it runs out."""

import ctypes
import gc

import pytest
from velk_native._elsquin import RlcRoutingContext
from velk_native._tessaly import ParamRequest

from support import run_python

# A sanitizer's allocator has no mallinfo2, and ends the process where the C library's would fail.
pytestmark = pytest.mark.optimised


class Mallinfo2(ctypes.Structure):
    _fields_ = (
        ("before", ctypes.c_size_t * 7),
        ("uordblks", ctypes.c_size_t),
        ("after", ctypes.c_size_t * 2),
    )


def heap_in_use():
    mallinfo2 = ctypes.CDLL(None).mallinfo2
    mallinfo2.restype = Mallinfo2
    gc.collect()
    return mallinfo2().uordblks


@pytest.mark.parametrize(
    ("owner_type", "arguments"), [(RlcRoutingContext, ()), (ParamRequest, (0, 0xF001))]
)
def test_close_frees_what_the_constructor_allocated(owner_type, arguments):
    owners = [owner_type.__new__(owner_type) for _ in range(10_000)]
    before = heap_in_use()
    for owner in owners:
        owner.__init__(*arguments)
    while_open = heap_in_use()
    for owner in owners:
        owner.close()
    # A block takes 32 bytes at the least, so one for each owner stands well clear of the noise.
    assert heap_in_use() - before < 8 * len(owners) < while_open - before


@pytest.mark.parametrize(
    ("setup", "call"),
    [
        ("it = ParamResponse(0, 0, {}, [(1, 2)] * 254)", "it.config_tlvs_to_report"),
        # The instances are made beforehand, so that it is a context that finds no memory.
        (
            "it = [BufferSet.__new__(BufferSet) for _ in kept]",
            "it[i].__init__('udp', 4, 4)",
        ),
    ],
)
def test_running_out_of_memory_raises_memory_error(setup, call):
    source = f"""
        import contextlib, resource
        from velk_native._fendrel import BufferSet
        from velk_native._tessaly import ParamRequest, ParamResponse

        kept = [None] * 10_000
        {setup}
        # The first C++ exception of a thread needs memory itself, and the loader aborts without it.
        with contextlib.suppress(ValueError):
            ParamRequest(0, 0)
        with open("/proc/self/statm") as statm:
            limit = int(statm.read().split()[0]) * resource.getpagesize() + 20 * 2**20
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            for i in range(len(kept)):
                kept[i] = {call}
        except MemoryError:
            del kept
            print("MemoryError")
    """
    result = run_python(source)
    assert (result.returncode, result.stdout) == (0, "MemoryError\n"), result.stderr
