"""A parameter sweep (ks x scan rate, 2000 cyclic voltammograms) through
dask.distributed on a local cluster of worker processes, every curve
checked against the same simulation in this process."""

import sys

import cloudpickle
import dask
import distributed
import numpy as np

import zorvan

# The workers receive this module's functions by value: they cannot import
# the test module, but they import zorvan as this process does.
cloudpickle.register_pickle_by_value(sys.modules[__name__])

KS = np.logspace(-4, 0, 50)
RATES = np.logspace(-2, 1, 40)


def sweep_row(ks, rates):
    """One task: the curves of one ks at every scan rate, as rows, from one
    simulate_many call over the worker's two threads."""
    curves = zorvan.simulate_many([dict(scan="cycle", ks=ks, scan_rate=v) for v in rates], threads=2)
    return np.stack([I for _, I in curves])


def test_dask_sweep_equals_in_process_results():
    # As the example does: large blocks from the heap in the workers.
    dask.config.set({"distributed.nanny.pre-spawn-environ.MALLOC_MMAP_THRESHOLD_": 16777216})
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=2, processes=True, dashboard_address=":0"
    ) as cluster, distributed.Client(cluster) as client:
        futures = [client.submit(sweep_row, ks, RATES, pure=False) for ks in KS]
        rows = client.gather(futures)
        workers = {w["id"] for w in client.scheduler_info()["workers"].values()}
    assert len(workers) == 2
    E, _ = zorvan.simulate(scan="cycle")
    for ks, row in zip(KS, rows):
        assert row.shape == (len(RATES), len(E))
        for v, I in zip(RATES, row):
            assert I.tobytes() == zorvan.simulate(scan="cycle", ks=ks, scan_rate=v)[1].tobytes()
    # A slower scan or a faster electrode gives a different curve: the
    # sweep really varied both.
    assert not np.array_equal(rows[0][0], rows[0][1]) and not np.array_equal(rows[0][0], rows[1][0])
