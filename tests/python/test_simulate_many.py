"""simulate_many: one call for a list of experiments, spread over threads,
each curve the one simulate() gives to the last bit, and a failing
experiment named by its index."""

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


def test_four_threads_beat_one_by_one():
    experiments = [{}] * 2000
    zorvan.simulate_many(experiments[:50], threads=4)  # warm up
    best_serial = best_many = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        for x in experiments:
            zorvan.simulate(**x)
        best_serial = min(best_serial, time.perf_counter() - start)
        start = time.perf_counter()
        zorvan.simulate_many(experiments, threads=4)
        best_many = min(best_many, time.perf_counter() - start)
    print(f"2000 default simulations: one by one {best_serial:.3f} s, simulate_many on 4 threads {best_many:.3f} s")
    # 3x and more on an idle machine (see the README); a call that held the
    # lock or serialised its threads would come out near 1x.
    assert best_many < best_serial / 2
