"""The surface of the package, and how its modules get along in one process."""

import importlib
import random
from pathlib import Path

import pytest

from sessions import FAMILIES
from support import run_python

MODULES = [
    "_caldrey",
    "_brackwin",
    "_dovrika",
    "_elsquin",
    "_gorvath",
    "_tessaly",
    "_hestwyn",
    "_fendrel",
]


def describe(namespace, indent=""):
    """Each member in the order of its registration, with its signature and docstring."""
    for name, member in vars(namespace).items():
        if isinstance(member, type):
            yield f"class {name}: {member.__doc__}"
            yield from describe(member, "    ")
        elif isinstance(member, property):
            yield f"{indent}{name} {'rw' if member.fset else 'ro'} {member.fget.__doc__}"
        elif isinstance(member, int):
            yield f"{name} = {member}"
        elif hasattr(member, "__nb_signature__"):
            yield indent + member.__doc__.replace("\n\n", "  # ")


def surface():
    for name in MODULES:
        module = importlib.import_module(f"velk_native.{name}")
        yield from [f"{name}: {module.__doc__}", *describe(module), ""]


def test_names_signatures_docstrings_and_their_order_stay_as_callers_know_them():
    assert "\n".join(surface()) == Path(__file__).with_name("surface.txt").read_text()


@pytest.mark.parametrize("seed", range(4))
def test_importing_in_any_order_is_silent_and_starts_nothing(seed):
    source = """
        import importlib, os, sys
        def resources():
            try:
                children = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                children = None
            return os.listdir("/proc/self/task"), os.listdir("/proc/self/fd"), children

        before = resources()
        import velk_native
        assert [name for name in sys.modules if name.startswith("velk_native.")] == []
        for name in sys.argv[1:]:
            importlib.import_module(f"velk_native.{name}")
        assert resources() == before

        velk_native._caldrey.NativeGnbMacSession(b"cell").close()
        velk_native._brackwin.NativeOpenGnbMacSession(b"cell").close()
        velk_native._dovrika._UeMacSession(0, 0, 0, 10**9).close()
    """
    result = run_python(source, *random.Random(seed).sample(MODULES, len(MODULES)))
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")


def test_each_session_module_counts_its_own_workers():
    held = [family.open() for count, family in enumerate(FAMILIES, 1) for _ in range(count)]
    assert [family.live_workers() for family in FAMILIES] == [1, 2, 3]
    for session in held:
        session.close()
