import os

import pytest

from sessions import DOVRIKA, assert_open, await_exit, each_family, each_gnb_family, only
from support import raises, run_in_forked_child, run_python


@each_gnb_family
def test_an_inherited_gnb_session_refuses_every_use(family, session):
    def check():
        assert session.closed
        for use in (family.ask, family.run_slot, type(session).__enter__):
            with raises(RuntimeError("gNB MAC session cannot be used after fork")):
                use(session)
        with raises(ValueError("rnti must be non-zero")):
            session.remove_ue(0)
        session.close()
        assert family.live_workers() == 0
        with raises(RuntimeError("gNB MAC session cannot be used after fork")):
            session.configuration_snapshot()

    run_in_forked_child(check)
    family.run_slot(session)


@each_family
@pytest.mark.parametrize("aborting", [False, True])
def test_a_child_that_lets_go_leaves_the_worker_to_its_parent(family, aborting):
    held = [family.open()]

    def check():
        descriptors = len(os.listdir("/proc/self/fd"))
        held[0]._abort() if aborting else held.clear()
        assert family.live_workers() == 0
        assert len(os.listdir("/proc/self/fd")) == descriptors - 1

    run_in_forked_child(check)
    family.run_slot(held[0])
    held[0].close()


def test_the_ordinary_exit_of_a_child_spares_the_parents_ue_worker():
    source = """
        import os, sys
        from velk_native._dovrika import _UeMacSession
        session = _UeMacSession(0, 0, 0, 10**9)
        if os.fork() == 0:
            sys.exit()
        os.wait()
        session.step(0, 0)
        session.close()
    """
    result = run_python(source)
    assert (result.returncode, result.stderr) == (0, "")


@only(DOVRIKA)
def test_a_child_may_use_a_ue_session_but_its_failures_kill_nothing(family, script, scripted):
    def check():
        assert not scripted.closed
        family.ask(scripted)
        with raises(RuntimeError("native UE MAC operation failed")):
            family.ask(scripted)
        assert_open(family, scripted, False)

    for status in (0, 6, 0):
        script.reply(status=status)
    run_in_forked_child(check)
    assert family.ask(scripted) is None


@only(DOVRIKA)
def test_a_child_that_closes_a_ue_session_shuts_the_worker_down(family, script, scripted):
    def check():
        with raises(RuntimeError("cannot reap the native UE MAC worker")):
            scripted.close()
        assert_open(family, scripted, False)

    script.reply(then=42)
    run_in_forked_child(check)
    assert await_exit(script.pids[0]).si_status == 42
