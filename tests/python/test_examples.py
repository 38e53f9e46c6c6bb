"""The README's examples run as written: the scan-rate plot with its fit,
and the Dask sweep against a scheduler and workers started as separate
programs, the way a cluster of several machines is set up."""

import json
import os
import pathlib
import subprocess
import sys
import time

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "python" / "examples"


def test_scan_rate_example_plots_and_fits(tmp_path):
    plot = tmp_path / "cv.png"
    out = subprocess.run(
        [sys.executable, str(EXAMPLES / "scan_rates.py"), str(plot)],
        capture_output=True, text=True, timeout=300, check=True,
    ).stdout
    assert plot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    # The example fits its own simulated curve: the fit lands on its values.
    assert "'ks(1)': 0.000999" in out and ("converged" in out or "exact fit" in out)


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and one worker process (two worker processes behind it),
    each its own program as on separate machines; yields the address."""
    info = tmp_path / "scheduler.json"
    env = dict(os.environ, MALLOC_MMAP_THRESHOLD_="16777216")
    common = ["--no-dashboard", "--scheduler-file", str(info)]
    procs = [subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--port", "0", *common],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        deadline = time.monotonic() + 60
        while not info.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(info.read_text())["address"]
        procs.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", address, "--nworkers", "2", "--nthreads", "1",
             "--no-dashboard"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        yield address
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in procs:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()


def test_sweep_example_on_a_scheduler_address(cluster):
    out = subprocess.run(
        [sys.executable, str(EXAMPLES / "sweep_dask.py"), "--scheduler", cluster, "--ks", "10", "--rates", "20",
         "--wait-workers", "2"],
        capture_output=True, text=True, timeout=300, check=True,
    ).stdout
    assert out.startswith("200 simulations on 2 workers in ")
