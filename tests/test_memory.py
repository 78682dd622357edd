"""What the modules do when memory runs out."""

import pytest

from support import run_python

# A sanitizer brings its own allocator, which ends the process where the C library's would fail.
pytestmark = pytest.mark.optimised


@pytest.mark.parametrize(
    ("setup", "call"),
    [
        ("it = ParamResponse(0, 0, {}, [(1, 2)] * 254)", "it.config_tlvs_to_report"),
    ],
)
def test_running_out_of_memory_raises_memory_error(setup, call):
    source = f"""
        import contextlib, resource
        from velk_native._tessaly import ParamRequest, ParamResponse

        {setup}
        kept = [None] * 10_000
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
