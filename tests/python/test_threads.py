"""Calls run without the interpreter's lock, each on a state of its own:
threads give the serial results, and Python code runs while a call does."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import zorvan

# A differential-pulse run of a second-order mechanism on 3751 points: long
# enough (a tenth of a second or more) to be seen running.
LONG = dict(technique=4, mechanism=16, e_step=0.00016)


def test_threads_give_the_serial_results():
    cases = [dict(scan="cycle", ks=ks, scan_rate=v) for ks in (1e-3, 1e-2, 1e-1) for v in (0.01, 0.1, 1.0)]
    serial = [zorvan.simulate(**c) for c in cases]
    with ThreadPoolExecutor(max_workers=6) as pool:
        parallel = list(pool.map(lambda c: zorvan.simulate(**c), cases * 4))
    for k, (E, I) in enumerate(parallel):
        assert E.tobytes() == serial[k % len(cases)][0].tobytes()
        assert I.tobytes() == serial[k % len(cases)][1].tobytes()


def test_python_runs_while_a_simulation_does(lock_margin):
    span = {}
    done = threading.Event()

    def work():
        span["start"] = time.perf_counter()
        span["curve"] = zorvan.simulate(**LONG)
        span["end"] = time.perf_counter()
        done.set()

    worker = threading.Thread(target=work)
    ticks = []
    worker.start()
    while not done.is_set():
        ticks.append(time.perf_counter())
    worker.join()
    # Ticks of this loop well inside the call (beyond the interpreter's
    # switch interval from either end): none if the call held the lock.
    margin = lock_margin
    assert span["end"] - span["start"] > 4 * margin, "the simulation is too short to show anything"
    inside = [t for t in ticks if span["start"] + margin < t < span["end"] - margin]
    assert len(inside) > 1000
    assert np.all(np.isfinite(span["curve"][1]))


def test_threads_run_a_fit_and_simulations_at_once():
    E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=1.0, ks=1e-3, e0=0.0)
    with ThreadPoolExecutor(max_workers=3) as pool:
        fits = [
            pool.submit(zorvan.fit, E, I, fit=["E0(1)"], technique=1, scan="cycle", scan_rate=1.0, ks=1e-3, e0=e0)
            for e0 in (0.01, 0.02, -0.01)
        ]
        sims = [pool.submit(zorvan.simulate, **LONG) for _ in range(2)]
        values = [f.result().values["E0(1)"] for f in fits]
        assert sims[0].result()[1].tobytes() == sims[1].result()[1].tobytes()
    assert np.allclose(values, 0.0, atol=1e-6)
