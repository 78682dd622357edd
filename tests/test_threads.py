import contextlib
import os
import random
import signal
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from functools import partial

import pytest

from sessions import (
    BRACKWIN,
    CALDREY,
    DOVRIKA,
    FAMILIES,
    assert_open,
    child_pids,
    each_family,
    each_gnb_family,
)
from support import raises, run_in_forked_child, run_in_threads, run_python
from velk_native import _caldrey, _elsquin, _fendrel, _gorvath, _hestwyn, _tessaly


@contextlib.contextmanager
def exchange_in_flight(script, folder, call, answer=b""):
    """Holds another thread in the middle of an exchange for the length of the block."""
    os.mkfifo(gate := folder / "gate")
    script.reply(answer, gate=str(gate))
    with ThreadPoolExecutor(2) as pool:
        exchange = pool.submit(call)
        with open(gate, "wb"):
            yield pool
        assert exchange.result() is None


@pytest.mark.threads
@each_family
def test_a_close_waits_for_the_exchange_in_flight(family, script, scripted, tmp_path):
    with exchange_in_flight(script, tmp_path, partial(family.ask, scripted)) as pool:
        script.reply()
        closing = pool.submit(scripted.close)
        with pytest.raises(TimeoutError):
            closing.result(timeout=0.1)
    assert closing.result() is None
    assert_open(family, scripted, False)


@each_gnb_family
def test_overlapping_constructors_leave_one_worker(family, script, tmp_path):
    session_type = type(script.open())
    session = session_type.__new__(session_type)
    construct = partial(session.__init__, b"cell")
    with exchange_in_flight(script, tmp_path, construct, family.opened):
        script.reply(family.opened)
        construct()
    assert_open(family, session, True)
    session._abort()
    assert_open(family, session, False)


@each_gnb_family
def test_a_child_never_waits_for_a_mutex_held_at_the_fork(family, script, scripted, tmp_path):
    def check():
        signal.alarm(60)
        assert scripted.closed
        for use in (scripted.configuration_snapshot, partial(family.ask, scripted)):
            with raises(RuntimeError("gNB MAC session cannot be used after fork")):
                use()
        scripted._abort()
        scripted.close()

    with exchange_in_flight(script, tmp_path, partial(family.ask, scripted)):
        run_in_forked_child(check)


@pytest.mark.threads
@each_gnb_family
def test_threads_on_one_session_each_get_their_own_answers(session):
    def use(rnti):
        session.add_ue(rnti, b"group")
        for _ in range(200):
            assert int.from_bytes(session.ue_snapshot(rnti)[:2]) == rnti
            assert not session.closed

    run_in_threads(*(partial(use, rnti) for rnti in range(1, 5)))


SURVIVABLE = {
    "gNB MAC session is closed",
    "an open gNB MAC slot is already prepared",
    "cannot send to native gNB MAC session worker",
    "cannot receive from native gNB MAC session worker",
    "native gNB MAC session worker exited without a complete response",
    "native gNB MAC session failed during teardown",
    "native UE MAC session is closed",
    "cannot send to the native UE MAC worker",
    "cannot receive from the native UE MAC worker",
    "native UE MAC worker exited unexpectedly",
    "native UE MAC worker failed during teardown",
}


def kill_a_worker(choose):
    # A pidfd pins the process, so a worker that has just been reaped can't be mistaken for another.
    with contextlib.suppress(IndexError, OSError):
        pid = choose(sorted(child_pids()))
        with open(os.pidfd_open(pid)) as process:
            if pid in child_pids():
                signal.pidfd_send_signal(process.fileno(), signal.SIGKILL)


@pytest.mark.threads
def test_workers_killed_at_random_give_only_the_stated_errors():
    shared = {family: family.open() for family in FAMILIES}
    errors = set()
    finished = threading.Event()

    def use(seed):
        chance = random.Random(seed)
        while not finished.is_set():
            family = chance.choice(FAMILIES)
            session, roll = shared[family], chance.random()
            try:
                if roll < 0.002:
                    session.close()
                elif roll < 0.004:
                    session._abort()
                elif roll < 0.01 and family is DOVRIKA:
                    session.reset(0)
                elif roll < 0.2 and session.closed:
                    shared[family] = family.open()
                elif roll < 0.5 and family is DOVRIKA:
                    session.snapshot()
                else:
                    family.run_slot(session)
            except RuntimeError as error:
                errors.add(str(error))

    def kill():
        chance = random.Random(0)
        try:
            for _ in range(150):
                kill_a_worker(chance.choice)
        finally:
            finished.set()

    run_in_threads(kill, *(partial(use, seed) for seed in range(4)))
    shared.clear()
    assert errors <= SURVIVABLE
    assert any("worker" in error for error in errors)


@pytest.mark.threads
def test_routing_contexts_never_see_each_others_ues():
    def use(lcid):
        for _ in range(100):
            with _elsquin.RlcRoutingContext() as context:
                assert context.ensure_ue(1)
                assert context.map_bearer(1, "drb", 1, lcid)
                assert context.update_ue_id(1, 2)
                assert context.lcid_for_bearer(2, "drb", 1) == lcid
                assert _gorvath.read_rlc_snapshot(2, 1, bytes(lcid))["rxsdu_bytes"] == lcid
                assert context.remove_ue(2)
                assert context.ue_count == 0

    run_in_threads(*(partial(use, lcid) for lcid in range(1, 5)))


@pytest.mark.threads
def test_closing_a_routing_context_in_use_stops_its_users():
    context = _elsquin.RlcRoutingContext()
    everyone_is_busy = threading.Barrier(4, timeout=60)

    def use(ue):
        everyone_is_busy.wait()
        with raises(RuntimeError("RlcRoutingContext is closed")):
            while True:
                assert context.ensure_ue(ue)
                assert context.remove_ue(ue)

    def close():
        everyone_is_busy.wait()
        for _ in range(200):
            assert context.ue_count <= 3
        context.close()

    run_in_threads(close, *(partial(use, ue) for ue in range(3)))


@pytest.mark.threads
def test_no_snapshot_holds_part_of_a_write():
    buffers = _fendrel.BufferSet("udp", 4, 4)

    def use(fill):
        for _ in range(2000):
            buffers.write_rx(0, bytes([fill]) * buffers.rx_size)
            snapshot = buffers.snapshot_rx()
            assert snapshot.count(snapshot[0]) == len(snapshot)

    run_in_threads(*(partial(use, fill) for fill in range(1, 5)))


def lets_another_thread_run(call, patience):
    """With switching turned off, only a call that releases the interpreter lock can let one in."""
    go, ran = threading.Event(), []
    thread = threading.Thread(target=lambda: ran.append(go.wait()))
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread.start()
        go.set()
        give_up = time.monotonic() + patience
        while not ran and time.monotonic() < give_up:
            call()
        return bool(ran)
    finally:
        sys.setswitchinterval(interval)
        thread.join()


def test_exactly_the_stated_calls_release_the_interpreter_lock():
    def time_out():
        with contextlib.suppress(RuntimeError):
            _caldrey._test_timeout()

    gnb, open_gnb, ue = CALDREY.open(), BRACKWIN.open(), DOVRIKA.open()
    context, buffers = _elsquin.RlcRoutingContext(), _fendrel.BufferSet("raw", 1, 1)
    releasing = [
        CALDREY.open,
        partial(CALDREY.run_slot, gnb),
        partial(BRACKWIN.run_slot, open_gnb),
        partial(DOVRIKA.run_slot, ue),
        partial(ue.reset, 0),
        ue.snapshot,
        time_out,
        partial(context.ensure_ue, 1),
        lambda: context.closed,
        partial(_hestwyn.eq_xnap_cause, (0, 0), (0, 0)),
        partial(_fendrel.gen_dl_header, 0, 0),
        partial(_fendrel.BufferSet, "raw", 1, 1),
        buffers.snapshot_rx,
        partial(buffers.write_rx, 0, b"x"),
    ]
    keeping = [
        DOVRIKA.open,
        lambda: (gnb.closed, gnb.__enter__(), gnb.configuration_snapshot(), open_gnb._abort()),
        lambda: (ue.closed, ue._test_malformed_next_snapshot()),
        _elsquin.RlcRoutingContext,
        partial(_gorvath.read_rlc_snapshot, 1, 1),
        lambda: _tessaly.ParamRequest().clone(),
        lambda: buffers.rx_size,
    ]
    assert [call for call in releasing if not lets_another_thread_run(call, 30)] == []
    assert [call for call in keeping if lets_another_thread_run(call, 0.1)] == []


@pytest.mark.parametrize(
    ("setup", "call"),
    [
        ("it = _caldrey.NativeGnbMacSession(b'x')", "it.step(0, 0, b'', b'', b'', b'', b'')"),
        ("it = _brackwin.NativeOpenGnbMacSession(b'x')", "it.remove_ue(1)"),
        ("it = _dovrika._UeMacSession(0, 0, 0, 10**9)", "it.snapshot()"),
        ("it = _elsquin.RlcRoutingContext()", "it.ensure_ue(1)"),
        ("it = (0, 0)", "_hestwyn.eq_xnap_cause(it, it)"),
        ("it = 0", "_fendrel.gen_dl_header(it, it)"),
    ],
)
def test_a_daemon_thread_inside_a_call_does_not_abort_the_exit(setup, call):
    # Switching is turned off, so the main thread only ever runs while the daemon is inside a call,
    # and its wait during finalisation gives the daemon the time to come back for the lock.
    source = f"""
        import sys, threading, time
        from velk_native import _brackwin, _caldrey, _dovrika, _elsquin, _fendrel, _hestwyn

        class Linger:
            def __del__(self, sleep=time.sleep):
                sleep(0.05)

        def keep_calling():
            started.set()
            while True:
                try:
                    {call}
                except KeyError:
                    pass

        {setup}
        sys.linger = Linger()
        sys.setswitchinterval(1000)
        started = threading.Event()
        threading.Thread(target=keep_calling, daemon=True).start()
        started.wait()
    """
    result = run_python(source)
    assert result.returncode == 0, result.stderr
