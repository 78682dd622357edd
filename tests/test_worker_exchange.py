"""What the worker client makes of a hostile worker, in all three modules."""

import signal
import time
from contextlib import contextmanager

import pytest

from sessions import (
    DOVRIKA,
    MAX_PAYLOAD,
    assert_open,
    await_exit,
    each_family,
    each_gnb_family,
    only,
    segment,
    worded,
)
from support import raises, run_in_forked_child, short_id

MISMATCH = ("native gNB MAC session protocol mismatch", "native UE MAC worker protocol mismatch")
EXITED = (
    "native gNB MAC session worker exited without a complete response",
    "native UE MAC worker exited unexpectedly",
)
OVERSIZED = (
    "native gNB MAC session returned an oversized response",
    "native UE MAC worker returned an oversized response",
)
MALFORMED = (
    "native gNB MAC response is malformed",
    "native UE MAC worker returned malformed segments",
)
TRUNCATED = ("native gNB MAC response is truncated", MALFORMED[1])
WRONG_SHAPE = (
    "native gNB MAC operation returned a malformed response",
    "native UE MAC worker returned an unknown segment",
)
TIMED_OUT = ("native gNB MAC session worker timed out", "native UE MAC worker timed out")
BAD_EXIT = (
    "native gNB MAC session failed during teardown",
    "native UE MAC worker failed during teardown",
)
TIMEOUT_MS = 1500


@contextmanager
def lasting_one_deadline(family):
    """The block may overrun by a wide margin, but not by enough to hide a second deadline."""
    deadline = 5 if family is DOVRIKA else TIMEOUT_MS / 1000
    start = time.monotonic()
    yield
    assert deadline <= time.monotonic() - start < 2 * deadline


@each_family
@pytest.mark.parametrize(
    ("reply", "texts"),
    [
        ({"magic": b"HXTX"}, MISMATCH),
        ({"version": 2}, MISMATCH),
        ({"sequence_shift": 1, "length": MAX_PAYLOAD + 1}, MISMATCH),
        ({"length": MAX_PAYLOAD + 1, "status": 1}, OVERSIZED),
        ({"cut_at": 0, "then": "die"}, EXITED),
        ({"cut_at": 15, "then": 0}, EXITED),
        ({"length": 1, "status": 1, "then": 0}, EXITED),
        ({"payload": segment(1) + bytes(7)}, TRUNCATED),
        ({"payload": segment(1) * 64 + bytes(1)}, TRUNCATED),
        ({"payload": bytes.fromhex("0001 0001 00000000")}, MALFORMED),
        ({"payload": segment(1, b"ab")[:-1]}, MALFORMED),
        ({"payload": bytes.fromhex("0001 0000 ffffffff")}, MALFORMED),
        ({"payload": segment(1) * 65}, MALFORMED),
        ({"payload": segment(1) * 64}, WRONG_SHAPE),
        ({"payload": segment(1, bytes(MAX_PAYLOAD - 8))}, WRONG_SHAPE),
    ],
)
def test_a_broken_response_closes_the_session(family, script, scripted, reply, texts):
    script.reply(**reply)
    with raises(worded(family, *texts)):
        family.ask(scripted)
    assert_open(family, scripted, False)
    with raises(worded(family, "gNB MAC session is closed", "native UE MAC session is closed")):
        family.ask(scripted)


@each_family
@pytest.mark.parametrize("closing", [False, True])
def test_a_silent_worker_is_killed_at_the_deadline(family, script, closing):
    session = script.open(timeout_ms=TIMEOUT_MS)
    script.reply(cut_at=8, then="hang")
    with lasting_one_deadline(family), raises(worded(family, *TIMED_OUT)):
        session.close() if closing else family.ask(session)
    assert_open(family, session, False)


@each_gnb_family
def test_the_opening_has_the_deadline_of_the_session(family, script):
    script.reply(cut_at=0, then="hang")
    with lasting_one_deadline(family), raises(RuntimeError(TIMED_OUT[0])):
        family.open(timeout_ms=TIMEOUT_MS)


@each_family
@pytest.mark.parametrize("closing", [False, True])
def test_sending_to_a_dead_worker_raises_and_sends_no_sigpipe(family, script, closing):
    def check():
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        script.reply(family.opened, then="die")
        session = family.open()
        await_exit(script.pids[0])
        gnb = "cannot send to native gNB MAC session worker"
        with raises(worded(family, gnb, "cannot send to the native UE MAC worker")):
            session.close() if closing else family.ask(session)
        assert_open(family, session, False)

    run_in_forked_child(check)


@each_gnb_family
def test_a_gnb_refusal_is_read_to_its_end_but_not_parsed(family, script, scripted):
    script.reply(b"no segments", status=1)
    with raises(ValueError("native gNB MAC session rejected the input")):
        family.ask(scripted)
    script.reply()
    assert family.ask(scripted) is None


@only(DOVRIKA)
def test_a_ue_refusal_must_parse(family, script, scripted):
    script.reply(segment(99, b"any kind will do"), status=1)
    with raises(ValueError("native UE MAC rejected the request")):
        family.ask(scripted)
    script.reply(b"no segments", status=1)
    with raises(RuntimeError(MALFORMED[1])):
        family.ask(scripted)
    assert_open(family, scripted, False)


@each_family
@pytest.mark.parametrize(
    ("reply", "texts"),
    [
        ({"status": 2}, ("native gNB MAC session is closed", "native UE MAC session is closed")),
        ({"cut_at": 0, "then": 1}, EXITED),
        (
            {},
            (
                "native gNB MAC initialization returned a malformed response",
                "native UE MAC worker returned invalid snapshot cardinality",
            ),
        ),
    ],
)
def test_a_failed_opening_leaves_no_worker(family, script, reply, texts):
    script.reply(**reply)
    with raises(worded(family, *texts)):
        family.open()
    assert family.live_workers() == 0


@each_family
def test_close_sends_one_request_and_may_be_repeated(family, script, scripted):
    script.reply()
    assert [scripted.close(), scripted.close(), scripted._abort()] == [None] * 3
    assert script.frames[1:] == [script.frame(8 if family is DOVRIKA else 7, 2)]
    assert_open(family, scripted, False)


@each_family
@pytest.mark.parametrize("then", [None, "hang"], ids=["listening", "hanging"])
def test_abort_and_collection_kill_a_worker_without_asking(family, script, then):
    script.reply(family.opened, then=then)
    script.reply(family.opened, then=then)
    aborted, dropped = family.open(), family.open()
    assert family.live_workers() == 2
    aborted._abort()
    del dropped
    assert_open(family, aborted, False)
    assert len(script.frames) == 2


@each_family
@pytest.mark.parametrize(
    ("reply", "texts"),
    [
        ({"then": 3}, BAD_EXIT),
        ({"then": "die"}, BAD_EXIT),
        (
            {"payload": segment(32)},
            ("native gNB MAC close returned a malformed response", WRONG_SHAPE[1]),
        ),
        (
            {"status": 99},
            ("native gNB MAC session operation failed", "native UE MAC operation failed"),
        ),
    ],
    ids=short_id,
)
def test_a_failed_close_still_closes(family, script, reply, texts):
    session = script.open()
    script.reply(**reply)
    with raises(worded(family, *texts)):
        session.close()
    assert_open(family, session, False)
    assert session.close() is None


@each_family
def test_a_worker_that_will_not_exit_is_killed_at_the_deadline(family, script):
    session = script.open(timeout_ms=TIMEOUT_MS)
    script.reply(then="hang")
    timed_out = worded(family, TIMED_OUT[0], "native UE MAC worker timed out during teardown")
    with lasting_one_deadline(family), raises(timed_out):
        session.close()
    assert_open(family, session, False)
    assert session.close() is None


@each_family
def test_a_worker_that_someone_else_reaps_is_forgotten(family):
    def check():
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)
        session = family.open()
        gnb = "cannot reap native gNB MAC session worker"
        with raises(worded(family, gnb, "cannot reap the native UE MAC worker")):
            session.close()
        assert_open(family, session, False)

    run_in_forked_child(check)
