"""simulate_many: one call for a list of experiments, spread over threads,
each curve the one simulate() gives to the last bit, and a failing
experiment named by its index."""

import threading
import time

import pytest

import zorvan

CASES = [
    dict(scan="cycle", ks=1e-3, scan_rate=0.1),
    dict(technique=4, mechanism=5),
    dict(mechanism=16, accuracy="fine"),
    dict(digital=False, ks=0.01),
    dict(accuracy=1e-3, controls={"V": 0.1}),
]


def test_many_equal_the_calls_one_by_one():
    alone = [zorvan.simulate(**c) for c in CASES]
    for threads in (1, 3, None):
        many = zorvan.simulate_many(CASES * 3, threads=threads)
        assert len(many) == 3 * len(CASES)
        for k, (E, I) in enumerate(many):
            assert E.tobytes() == alone[k % len(CASES)][0].tobytes()
            assert I.tobytes() == alone[k % len(CASES)][1].tobytes()
            assert many[k].estimated_error == alone[k % len(CASES)].estimated_error
    assert zorvan.simulate_many([]) == []


@pytest.mark.parametrize(
    "experiments, error, match",
    [
        ([{}, dict(mechanism=99)], zorvan.ControlError, r"^experiments\[1\]: mechanism"),
        ([dict(frobnicate=1)], TypeError, r"^experiments\[0\]: unknown keyword argument 'frobnicate'"),
        ([{}, {}, dict(area=0)], zorvan.Error, r"^experiments\[2\]: Digital simulation Error: ARE = 0"),
        (["not a dict"], zorvan.ControlError, r"^experiments\[0\]"),
    ],
)
def test_a_failing_experiment_is_named(experiments, error, match):
    with pytest.raises(error, match=match):
        zorvan.simulate_many(experiments, threads=2)


def test_python_runs_while_the_list_does(lock_margin):
    # The lock is released for the whole list: this thread keeps ticking
    # while the call runs.
    done = threading.Event()
    span = {}

    def work():
        span["start"] = time.perf_counter()
        span["curves"] = zorvan.simulate_many([dict(technique=4, mechanism=16, e_step=0.00016)] * 4, threads=2)
        span["end"] = time.perf_counter()
        done.set()

    worker = threading.Thread(target=work)
    ticks = []
    worker.start()
    while not done.is_set():
        ticks.append(time.perf_counter())
    worker.join()
    margin = lock_margin
    assert span["end"] - span["start"] > 4 * margin, "the list is too short to show anything"
    assert len([t for t in ticks if span["start"] + margin < t < span["end"] - margin]) > 1000
    assert len(span["curves"]) == 4
