"""Shared fixtures of the Python tests: the zorvan-batch executable that CTest
names, and a runner that gives its exported curve and its message boxes."""

import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def batch_exe():
    exe = os.environ.get("ZORVAN_BATCH_EXE", str(ROOT / "build" / "zorvan-batch"))
    assert os.access(exe, os.X_OK), f"zorvan-batch not found at {exe}"
    return os.path.abspath(exe)


def read_export(path):
    """The (E, I) columns of a file written by Export Data."""
    rows = [line.split(",") for line in pathlib.Path(path).read_text().splitlines() if line.strip()]
    return np.array([[float(r[0]), float(r[-1])] for r in rows]).T


def as_written(x):
    """Values as Export Data writes them: 15 significant digits."""
    return np.array([float("%.15g" % v) for v in x])


@pytest.fixture
def run_batch_exe(batch_exe, tmp_path):
    """Runs a script in the zorvan-batch executable (in a fresh folder);
    returns (status, stdout, stderr lines without the "<stdin>:N: " that
    names their script line)."""

    def run(script):
        p = subprocess.run([batch_exe, "-"], input=script, cwd=tmp_path, capture_output=True, text=True, timeout=300)
        return p.returncode, p.stdout, [re.sub(r"^<stdin>:\d+: ", "", line) for line in p.stderr.splitlines()]

    run.folder = tmp_path
    return run


@pytest.fixture
def lock_margin():
    """Sets a short switch interval of the interpreter's lock for the test and
    gives the time from either end of a call within which a thread may still
    wait for the lock (five intervals): a call of a few hundredths of a second
    then shows whether it ran without the lock, however fast the machine."""
    before = sys.getswitchinterval()
    sys.setswitchinterval(0.001)
    yield 5 * sys.getswitchinterval()
    sys.setswitchinterval(before)
