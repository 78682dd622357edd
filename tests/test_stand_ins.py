"""The stand-in workers, driven through their sessions."""

import resource
import signal
import socket
import struct
import subprocess

import pytest

from sessions import (
    BRACKWIN,
    CALDREY,
    DOVRIKA,
    NO_INDICATIONS,
    PACKAGE,
    assert_open,
    each_family,
    each_gnb_family,
    only,
    sdu_record,
)
from support import raises

FULL = ValueError("native gNB MAC session capacity was exceeded")
STALE = RuntimeError("the scheduler decision token is stale or has already been committed")


@each_gnb_family
def test_a_cell_keeps_a_bounded_set_of_ues(session):
    for rnti in range(1, 65):
        session.add_ue(rnti, b"group")
    with raises(ValueError("gNB MAC session UE already exists")):
        session.add_ue(1, b"group")
    with raises(FULL):
        session.add_ue(65, b"group")
    with raises(ValueError("native gNB MAC session rejected the input")):
        session.enqueue_downlink_sdu(1, 0, b"sdu")

    session.configure_ue_bearers(1, b"group")
    session.enqueue_downlink_sdu(1, 4, b"sdu")
    assert struct.unpack(">HHH", session.ue_snapshot(1)) == (1, 2, 1)
    session.remove_ue(1)
    with raises(KeyError("gNB MAC session UE was not found")):
        session.ue_snapshot(1)
    session.add_ue(1, b"group")
    assert struct.unpack(">HHH", session.ue_snapshot(1)) == (1, 1, 0)


@each_gnb_family
def test_sdus_come_back_in_order_within_the_response_limits(family, session):
    def drain():
        return list(iter(lambda: family.run_slot(session)["uplink_sdus"], []))

    session.add_ue(7, b"group")
    small = [b"%d" % number for number in range(60)]
    for sdu in small:
        session.enqueue_downlink_sdu(7, 4, sdu)
    records = [sdu_record(7, 4, sdu) for sdu in small]
    assert drain() == [records[:59], records[59:]]

    largest = (bytes(range(251)) * 17000)[:4194288]
    for _ in range(4):
        session.enqueue_downlink_sdu(7, 4, largest)
    with raises(FULL):
        session.enqueue_downlink_sdu(7, 4, largest)
    assert b"".join(record[8:] for slot in drain() for record in slot) == largest * 4


@only(BRACKWIN)
def test_a_token_commits_its_own_slot_once(session):
    with raises(RuntimeError("no open gNB MAC slot is prepared")):
        session.commit(bytes(16), b"decision")
    first = session.prepare(0, 0, *NO_INDICATIONS)["token"]
    with raises(RuntimeError("an open gNB MAC slot is already prepared")):
        session.prepare(0, 1, *NO_INDICATIONS)
    session.commit(first, b"decision")
    with raises(STALE):
        session.commit(first, b"decision")

    second = session.prepare(5, 6, *NO_INDICATIONS)["token"]
    with raises(STALE):
        session.commit(first, b"decision")
    assert session.commit(second, b"decision")["summary"][:4] == struct.pack(">HH", 5, 6)


@only(BRACKWIN)
def test_the_failure_hook_fails_the_next_slot_request_only(family, session):
    session._test_fail_next_open_child(5)
    family.ask(session)
    with raises(FULL):
        family.run_slot(session)
    assert family.run_slot(session)["uplink_sdus"] == []


@only(DOVRIKA)
def test_a_ue_shows_its_state_in_its_answers(family, session):
    def state(snapshot):
        return struct.unpack(">HHBBHII", snapshot)

    fresh = session.snapshot()
    assert state(session.configure(b"cell", b"group")) == (0x0102, 1, 0, 0, 0, 0, 0)
    session.enqueue_srb0(b"set up")
    session.enqueue_uplink(4, b"first")
    session.enqueue_uplink(5, b"second")
    assert state(session.begin_random_access(0)["snapshot"]) == (0x0102, 1, 1, 0, 6, 2, 0)

    result = session.step(1, 2, receives=((1, b"r" * 65535),) * 63)
    assert (result["msg3"], result["uplink"]) == (b"set up", b"\4first")
    assert result["rrc_sdus"] == [b"r" * 65535] * 60
    assert state(session.reset(3)) == (0x0102, 1, 0, 3, 0, 0, 1)
    assert session.reset(0) == fresh

    with raises(RuntimeError("native UE MAC worker exited unexpectedly")):
        session._test_crash()
    assert_open(family, session, False)


def allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.getrlimit(resource.RLIMIT_CORE)[1],) * 2)


def exit_status_after(family, request, folder):
    ours, theirs = socket.socketpair()
    with ours, theirs:
        ours.sendall(request)
        ours.shutdown(socket.SHUT_WR)
        options = {"stdin": theirs, "stdout": theirs, "cwd": folder, "preexec_fn": allow_core_files}
        return subprocess.call([PACKAGE / family.worker], timeout=60, **options)


@each_family
def test_a_stand_in_ends_with_its_stream(family, tmp_path):
    assert exit_status_after(family, b"", tmp_path) == 0


@pytest.mark.parametrize(("kind", "status"), [(240, -signal.SIGABRT), (241, 0), (242, 1)])
def test_the_test_kinds_really_happen_and_leave_no_core_file(kind, status, tmp_path):
    request = CALDREY.magic + struct.pack(">HHII", 1, kind, 1, 0)
    assert exit_status_after(CALDREY, request, tmp_path) == status
    assert not list(tmp_path.iterdir())
