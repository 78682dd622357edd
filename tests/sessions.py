"""The three session modules as data, and the means to script their workers."""

import gc
import marshal
import os
import shutil
import struct
import sys
from collections.abc import Callable
from contextlib import contextmanager
from dataclasses import asdict, dataclass
from itertools import count
from pathlib import Path

import pytest

from velk_native import _brackwin, _caldrey, _dovrika

PACKAGE = Path(_caldrey.__file__).parent
MAX_PAYLOAD = 4194304
NO_INDICATIONS = (b"",) * 5


def segment(kind, data=b""):
    return struct.pack(">HHI", kind, 0, len(data)) + data


def sdu_record(rnti, channel, data):
    return struct.pack(">HBxI", rnti, channel, len(data)) + data


CONFIGURATION = segment(37, bytes(26))
GNB_STEP = segment(1, bytes(56)) + b"".join(segment(kind, b"x") for kind in (33, 34, 35, 36))
UE_SNAPSHOT = segment(32, b"snapshot")
UE_STEP = UE_SNAPSHOT + segment(33, b"down") + segment(34, b"up")


@dataclass(frozen=True)
class Family:
    worker: str
    magic: bytes
    open: Callable
    opened: bytes  # A good answer to the opening request.
    live_workers: Callable[[], int]
    ask: Callable  # Makes a request whose good answer is empty.
    run_slot: Callable

    def __str__(self):
        return self.worker


CALDREY = Family(
    "jostrel",
    b"HXTB",
    lambda **options: _caldrey.NativeGnbMacSession(b"cell", **options),
    CONFIGURATION,
    _caldrey._test_live_children,
    lambda session: session.enqueue_paging(1, 2),
    lambda session: session.step(0, 0, *NO_INDICATIONS),
)
BRACKWIN = Family(
    "ilvarn",
    b"HXTB",
    lambda **options: _brackwin.NativeOpenGnbMacSession(b"cell", **options),
    CONFIGURATION,
    _brackwin._test_live_children,
    CALDREY.ask,
    lambda session: session.commit(session.prepare(0, 0, *NO_INDICATIONS)["token"], b"decision"),
)
DOVRIKA = Family(
    "kaverin",
    b"HXTQ",
    lambda timeout_ms=None: _dovrika._UeMacSession(1, 0x0102, 3, 0x0405060708),
    UE_SNAPSHOT,
    _dovrika._live_children,
    lambda session: session.enqueue_srb0(b"srb0 sdu"),
    lambda session: session.step(0, 0),
)
FAMILIES = (CALDREY, BRACKWIN, DOVRIKA)

each_family = pytest.mark.parametrize("family", FAMILIES, ids=str)
each_gnb_family = pytest.mark.parametrize("family", [CALDREY, BRACKWIN], ids=str)


def only(family):
    return pytest.mark.parametrize("family", [family], ids=str)


def too_high(name):
    return ValueError(f"{name} is outside the supported range")


def bad_length(name):
    return ValueError(f"{name} has an unsupported length")


def worded(family, gnb, ue):
    return RuntimeError(ue if family is DOVRIKA else gnb)


@dataclass(frozen=True)
class Reply:
    payload: bytes = b""
    status: int = 0
    magic: bytes | None = None
    version: int = 1
    sequence_shift: int = 0
    length: int | None = None
    cut_at: int | None = None  # Send only this many bytes of the frame.
    gate: str | None = None  # Answer only once this FIFO has been opened and closed.
    then: int | str | None = None  # An exit status, "hang" or "die"; None goes on serving.


class Script:
    """Queues the replies of a family's scripted workers, and reads back what they were sent."""

    def __init__(self, family, folder):
        self.family = family
        self.folder = folder
        self.numbers = count()

    def reply(self, *arguments, **options):
        reply = marshal.dumps(asdict(Reply(*arguments, **options)))
        (self.folder / "replies" / f"{next(self.numbers):04}").write_bytes(reply)

    def open(self, **options):
        self.reply(self.family.opened)
        return self.family.open(**options)

    def log(self):
        """The pid of the worker and the frame, for each request so far."""
        with open(self.folder / "requests", "rb") as log:
            while log.peek(1):
                yield marshal.load(log)

    @property
    def pids(self):
        return [pid for pid, _ in self.log()]

    @property
    def frames(self):
        return [frame for _, frame in self.log()]

    def frame(self, kind, sequence, payload=b""):
        return self.family.magic + struct.pack(">HHII", 1, kind, sequence, len(payload)) + payload


def child_pids():
    def is_child(process):
        try:
            return (
                int((process / "stat").read_bytes().rpartition(b")")[2].split()[1]) == os.getpid()
            )
        except OSError:
            return False

    return {int(process.name) for process in Path("/proc").glob("[0-9]*") if is_child(process)}


def await_exit(pid):
    """Waits until a child has ended, and leaves it for its owner to reap."""
    return os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)


def has_children():
    try:
        os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
    except ChildProcessError:
        return False
    return True


def assert_open(family, session, expected):
    """The session's state, its module's count and the process table must all agree."""
    assert (not session.closed, family.live_workers(), has_children()) == (expected,) * 3


@pytest.fixture(autouse=True)
def nothing_is_left_behind():
    descriptors = os.listdir("/proc/self/fd")
    yield
    if has_children():
        gc.collect()
    assert not has_children()
    assert [family.live_workers() for family in FAMILIES] == [0, 0, 0]
    assert os.listdir("/proc/self/fd") == descriptors


@contextmanager
def set_aside(path):
    saved = path.rename(path.with_suffix(".saved"))
    try:
        yield saved
    finally:
        saved.replace(path)


@pytest.fixture
def worker_path(family):
    """The place of the family's worker, vacant for the length of the test."""
    with set_aside(PACKAGE / family.worker):
        yield PACKAGE / family.worker


@pytest.fixture
def script(family, worker_path):
    source = Path(__file__).with_name("scripted_worker.py").read_text()
    worker_path.write_text(f"#!{os.path.realpath(sys.executable)} -IS\n{source}")
    worker_path.chmod(0o755)
    folder = worker_path.with_suffix(".script")
    (folder / "replies").mkdir(parents=True)
    yield Script(family, folder)
    shutil.rmtree(folder)


@pytest.fixture
def scripted(script):
    """An open session on a scripted worker."""
    session = script.open()
    yield session
    session._abort()


@pytest.fixture
def session(family):
    """An open session on the stand-in."""
    session = family.open()
    yield session
    session.close()
