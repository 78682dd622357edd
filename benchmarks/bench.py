"""Measures each call beside its yardstick, as the median ratio of interleaved rounds.

Usage: bench.py BARE_EXCHANGE_LIBRARY. It only reports: times belong to a machine.
"""

import ctypes
import multiprocessing
import os
import struct
import sys
from concurrent.futures import ProcessPoolExecutor
from contextlib import suppress
from pathlib import Path
from statistics import median
from timeit import Timer, default_timer

from velk_native import (
    _brackwin,
    _caldrey,
    _dovrika,
    _elsquin,
    _fendrel,
    _gorvath,
    _hestwyn,
    _tessaly,
)

ROUNDS = 41
STEP = "session.step(0, 0, b'', b'', indication, b'', b'')"
PLMN = (1, 1, 2)
SPAWN = multiprocessing.get_context("spawn")


def timer(statement, **names):
    """A function that gives the seconds which a number of runs of `statement` take."""
    return Timer(statement, globals=names).timeit


def side_by_side(ours, theirs, calls):
    """The seconds per call of each, and their ratio."""
    rounds = [(ours(calls) / calls, theirs(calls) / calls) for _ in range(ROUNDS)]
    return *map(median, zip(*rounds, strict=True)), median(a / b for a, b in rounds)


def open_sockets():
    return {int(link.name) for link in Path("/proc/self/fd").iterdir() if link.is_socket()}


def place(cores):
    """Pins this process to one core and its children to the same one, or to a second.

    Waking an idle core can cost more than a whole exchange, and the scheduler need not place two
    pairs of processes alike. With `cores` None that is left to it.
    """
    if cores:
        chosen = sorted(os.sched_getaffinity(0))[:cores]
        os.sched_setaffinity(0, chosen[:1])
        for child in Path(f"/proc/self/task/{os.getpid()}/children").read_text().split():
            os.sched_setaffinity(int(child), chosen[-1:])


def step_frame(indication):
    payload = struct.pack(">HHI16x", 1, 0, 16)
    if indication:
        payload += struct.pack(">HHI", 8, 0, len(indication)) + indication
    return b"HXTB" + struct.pack(">HHII", 1, 5, 1, len(payload)) + payload


def step_against_c(library, size, calls, cores):
    """The C loop borrows the session's own socket, so both talk to the very same process."""
    bare_exchanges = ctypes.CDLL(library).bare_exchanges
    indication = os.urandom(size)
    frame = step_frame(indication)

    def bare(count):
        start = default_timer()
        if bare_exchanges(socket, frame, ctypes.c_size_t(len(frame)), count) != 0:
            raise RuntimeError("the bare exchange failed")
        return default_timer() - start

    sockets_before = open_sockets()
    with _caldrey.NativeGnbMacSession(b"cell") as session:
        (socket,) = open_sockets() - sockets_before
        place(cores)
        return side_by_side(timer(STEP, session=session, indication=indication), bare, calls)


def answer_steps(pipe, result):
    while pipe.recv():
        pipe.send(result)


def step_against_pipe(size, calls, cores):
    indication = os.urandom(size)
    with _caldrey.NativeGnbMacSession(b"cell") as session:
        ours, theirs = SPAWN.Pipe()
        result = session.step(0, 0, b"", b"", b"", b"", b"")
        server = SPAWN.Process(target=answer_steps, args=(theirs, result))
        server.start()
        place(cores)
        round_trip = "pipe.send((0, 0, b'', b'', indication, b'', b'')); pipe.recv()"
        try:
            return side_by_side(
                timer(STEP, session=session, indication=indication),
                timer(round_trip, pipe=ours, indication=indication),
                calls,
            )
        finally:
            ours.send(None)
            server.join()


def header_against_struct():
    return side_by_side(
        timer("generate(1, 2)", generate=_fendrel.gen_dl_header),
        timer("pack(0x080A, 0x20, 0, 0x800040)", pack=struct.Struct("<HHII").pack),
        20_000,
    )


def snapshot_against_dict():
    row = _gorvath.read_rlc_snapshot(1, 1)
    return side_by_side(
        timer("read(1, 1)", read=_gorvath.read_rlc_snapshot),
        timer("dict(zip(keys, values))", keys=list(row), values=list(row.values())),
        2000,
    )


def in_fresh_process(function, *arguments):
    """Where the allocator has not yet been warmed up by other measurements."""
    with ProcessPoolExecutor(1, SPAWN) as process:
        return process.submit(function, *arguments).result()


def comparisons(library):
    for payload, size, calls, limit in [("empty", 0, 500, 1.15), ("1 MiB", 2**20, 25, 1.5)]:
        for placement, cores in [("unpinned", None), ("two cores", 2), ("one core", 1)]:
            call = f"step, {payload}, {placement}"
            yield call, "bare C exchange", limit, step_against_c, library, size, calls, cores
            yield call, "multiprocessing.Pipe", 1, step_against_pipe, size, calls, cores
    yield "gen_dl_header", "struct.Struct.pack", 2.5, header_against_struct
    yield "read_rlc_snapshot", "dict(zip(...))", 2.5, snapshot_against_dict


def report_ratios(library):
    print(f"{'call':<25}{'against':<21}{'ours':>12}{'theirs':>12}{'ratio':>8}{'limit':>8}")
    for call, yardstick, limit, *measurement in comparisons(library):
        ours, theirs, ratio = in_fresh_process(*measurement)
        times = f"{ours * 1e6:9.2f} us{theirs * 1e6:9.2f} us"
        missed = "  MISSED" if ratio > limit else ""
        print(f"{call:<25}{yardstick:<21}{times}{ratio:8.2f}{limit:8.2f}{missed}")


def last_ue_lookup(count):
    context = _elsquin.RlcRoutingContext()
    for ue in range(1, count + 1):
        context.ensure_ue(ue)
    return timer("context.lcid_for_bearer(ue, 'drb', 1)", context=context, ue=count)


def tai_comparison(count):
    value = (1, [(PLMN, [(1, sd) for sd in range(1, count + 1)])])
    return timer("equal(value, value)", equal=_hestwyn.eq_xnap_tai_support, value=value)


def report_growth():
    for title, make_timer, counts in [
        ("lcid_for_bearer of the last UE, by UEs", last_ue_lookup, (1, 100, 1000, 10_000)),
        ("eq_xnap_tai_support, by S-NSSAIs", tai_comparison, (1, 100, 1000, 10_000, 65535)),
    ]:
        print(f"\n{title}")
        for count in counts:
            run, calls = make_timer(count), max(1, 10_000 // count)
            seconds = median(run(calls) for _ in range(ROUNDS)) / calls
            print(f"{count:>8}{seconds * 1e6:12.2f} us{seconds / count * 1e9:10.1f} ns each")


def resident_kib():
    return int(Path("/proc/self/statm").read_text().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def use_routing_context():
    with _elsquin.RlcRoutingContext() as context, suppress(ValueError):
        context.ensure_ue(1000)
        context.lcid_for_bearer(2000, "drb", 1)


def report_memory():
    none = (b"",) * 5
    gnb = _caldrey.NativeGnbMacSession(b"cell")
    open_gnb = _brackwin.NativeOpenGnbMacSession(b"cell")
    ue = _dovrika._UeMacSession(0, 0, 0, 10**9)
    tai = (1, [(PLMN, [(1, 1000)])])
    print("\nresident memory gained over 100,000 calls")
    for module, call in {
        "_caldrey": lambda: gnb.step(0, 0, *none),
        "_brackwin": lambda: open_gnb.commit(open_gnb.prepare(0, 0, *none)["token"], b"decision"),
        "_dovrika": lambda: ue.step(0, 0, (), ((1, b"received"),)),
        "_elsquin": use_routing_context,
        "_gorvath": lambda: _gorvath.read_rlc_snapshot(1000, 1, b"sdu", True, b"pdu"),
        "_tessaly": lambda: _tessaly.ParamResponse(0, 0, {"cell.phy_state": 1000}, [(1, 2)]).values,
        "_hestwyn": lambda: _hestwyn.eq_xnap_tai_support(tai, tai),
        "_fendrel": lambda: _fendrel.BufferSet("raw", 1, 1).snapshot_rx(),
    }.items():
        Timer(call).timeit(1000)
        before = resident_kib()
        Timer(call).timeit(100_000)
        print(f"{module:>12}{resident_kib() - before:8} KiB")


if __name__ == "__main__":
    report_ratios(os.path.abspath(sys.argv[1]))
    report_growth()
    report_memory()
