import os
import subprocess
import sys
import textwrap
import traceback
from concurrent.futures import ThreadPoolExecutor
from contextlib import contextmanager

import pytest


class IntSubclass(int):
    pass


class BytesSubclass(bytes):
    pass


class TupleSubclass(tuple):
    pass


@contextmanager
def raises(expected):
    """Expects exactly the type and the text of the exception `expected`."""
    with pytest.raises(type(expected)) as caught:
        yield
    assert (caught.type, caught.value.args) == (type(expected), expected.args)


def refused_by_binding():
    return pytest.raises(TypeError, match="incompatible function arguments")


def short_id(value):
    """A test id for a table whose cells may be megabytes long."""
    return str(value)[:60] if isinstance(value, str | Exception) else type(value).__name__


def run_python(source, *arguments, **options):
    command = [sys.executable, "-c", textwrap.dedent(source), *arguments]
    return subprocess.run(command, capture_output=True, text=True, timeout=100, **options)


def run_in_forked_child(check):
    if (pid := os.fork()) == 0:
        try:
            check()
        except BaseException:
            os.write(2, traceback.format_exc().encode())
            os._exit(1)
        os._exit(0)
    assert os.waitpid(pid, 0)[1] == 0


def run_in_threads(*tasks):
    with ThreadPoolExecutor(len(tasks)) as pool:
        return [future.result() for future in [pool.submit(task) for task in tasks]]
