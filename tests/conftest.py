"""The tests run on a private copy of the installed package.

A module only ever launches the worker that lies beside it, and a process can't hold two copies of
a module. With a copy, a test can put a hostile worker there without touching the installation.
"""

import importlib.util
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

pytest.register_assert_rewrite("sessions", "support")


def pytest_configure(config):
    installed = Path(importlib.util.find_spec("velk_native").origin).parent
    site = Path(tempfile.mkdtemp(prefix="velk-tests-"))
    config.add_cleanup(lambda: shutil.rmtree(site))
    site.chmod(0o755)
    shutil.copytree(installed, site / "velk_native")
    sys.path.insert(0, str(site))
    config.pluginmanager.import_plugin("sessions")
