import os
import signal
from pathlib import Path

import pytest

from sessions import (
    CALDREY,
    DOVRIKA,
    PACKAGE,
    assert_open,
    child_pids,
    each_family,
    only,
    worded,
)
from support import raises, run_in_forked_child, run_python


def untrusted(family, what, path, mode, reason):
    component = "native UE MAC" if family is DOVRIKA else "native gNB MAC session"
    shown = f" (mode {mode})" if mode else ""
    return RuntimeError(f"{component} {what} '{path}'{shown} is not trusted: {reason}")


@each_family
def test_a_worker_inherits_nothing_but_its_socket(family):
    mask = signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
    session = family.open()
    signal.pthread_sigmask(signal.SIG_SETMASK, mask)
    (process,) = (Path(f"/proc/{pid}") for pid in child_pids())

    assert (process / "cmdline").read_text() == f"{PACKAGE / family.worker}\0"
    assert (process / "environ").read_text().split("\0")[:-1] == (
        ["LC_ALL=C", "LANG=C", "TZ=UTC"]
        if family is DOVRIKA
        else ["PATH=/usr/bin:/bin", "LANG=C", "LC_ALL=C", "TZ=UTC"]
    )
    streams = {int(link.name): os.readlink(link) for link in (process / "fd").iterdir()}
    sockets = [link for number, link in streams.items() if number != 2 and "socket:" in link]
    assert sockets == [streams[0], streams[0]] == [streams[1], streams[1]]
    assert streams[2] == ("/dev/null" if family is DOVRIKA else os.readlink("/proc/self/fd/2"))
    status = dict(line.split(":", 1) for line in (process / "status").read_text().splitlines())
    assert int(status["SigBlk"], 16) == 0
    assert not int(status["SigIgn"], 16) & 1 << signal.SIGPIPE - 1  # Python ignores that one.
    session.close()


@each_family
def test_a_session_works_in_a_process_without_standard_streams(family):
    def check():
        os.close(0)
        os.close(1)
        session = family.open()
        family.run_slot(session)
        session.close()

    run_in_forked_child(check)


@each_family
@pytest.mark.parametrize(
    ("mode", "reason"),
    [
        ("4757", "reinstall the wheel so the executable is not world-writable"),
        ("0666", "reinstall the wheel so the executable is not world-writable"),
        ("0644", "reinstall the wheel so the file has executable permissions"),
    ],
)
def test_an_executable_with_a_bad_mode_is_refused(family, worker_path, mode, reason):
    worker_path.touch()
    worker_path.chmod(int(mode, 8))
    with raises(untrusted(family, "private executable", worker_path, mode, reason)):
        family.open()


@each_family
def test_a_missing_or_linked_executable_is_refused(family, worker_path):
    reason = "cannot inspect it: No such file or directory"
    with raises(untrusted(family, "private executable", worker_path, None, reason)):
        family.open()

    worker_path.symlink_to(worker_path.with_suffix(".saved"))
    reason = "it must be a regular file, not a link or another file type"
    with raises(untrusted(family, "private executable", worker_path, "0777", reason)):
        family.open()


@only(CALDREY)
def test_an_executable_that_this_user_may_not_run_is_refused(family, worker_path):
    def check():
        if os.geteuid() == 0:
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
        reason = "reinstall the wheel so the file is executable by this user"
        with raises(untrusted(family, "private executable", worker_path, "0610", reason)):
            family.open()

    worker_path.touch()
    worker_path.chmod(0o610)
    run_in_forked_child(check)


@each_family
def test_a_group_may_write_to_the_directory_but_not_the_world(family):
    reason = "reinstall into a directory without world-write access"
    try:
        PACKAGE.chmod(0o1777)
        with raises(untrusted(family, "package directory", PACKAGE, "1777", reason)):
            family.open()
        PACKAGE.chmod(0o775)
        assert_open(family, family.open(), True)
    finally:
        PACKAGE.chmod(0o755)


def test_a_module_loaded_through_a_relative_path_launches_nothing():
    source = """
        from importlib.machinery import ExtensionFileLoader, ModuleSpec
        from importlib.util import module_from_spec
        loader = ExtensionFileLoader("_caldrey", "./_caldrey.abi3.so")
        module = module_from_spec(ModuleSpec("_caldrey", loader, origin=loader.path))
        loader.exec_module(module)
        module.NativeGnbMacSession(b"cell")
    """
    assert run_python(source, cwd=PACKAGE).stderr.endswith(
        "RuntimeError: native gNB MAC session module path is not absolute\n"
    )


@each_family
def test_a_trusted_file_that_is_no_program_fails_the_launch(family, worker_path):
    worker_path.write_text("no program")
    worker_path.chmod(0o755)
    gnb = "cannot launch native gNB MAC session worker: Exec format error"
    with raises(worded(family, gnb, "cannot start the native UE MAC worker")):
        family.open()
