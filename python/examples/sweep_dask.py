"""A ks x scan-rate sweep of cyclic voltammograms on a Dask cluster.

    PYTHONPATH=build/python python3 python/examples/sweep_dask.py                # a local cluster
    PYTHONPATH=build/python python3 python/examples/sweep_dask.py --workers 4
    PYTHONPATH=build/python python3 python/examples/sweep_dask.py --scheduler tcp://10.0.0.5:8786

Each task simulates one ks at every scan rate and returns the peak
separation of each curve; the script prints the throughput in simulations
per second, in all and per worker, and with --plot FILE draws the peak
separation over log ks and log v.

Workers of a cluster of your own are started with the same allocator
setting as the local cluster's below:
    MALLOC_MMAP_THRESHOLD_=16777216 PYTHONPATH=... dask worker tcp://10.0.0.5:8786
"""

import argparse
import time

import dask
import numpy as np
from distributed import Client, LocalCluster

import zorvan


def peak_separations(ks, rates, threads=1):
    """One task: the peak separation (V) of the cycle at each scan rate, the
    partition's simulations run by one simulate_many call."""
    curves = zorvan.simulate_many([dict(scan="cycle", ks=ks, scan_rate=v) for v in rates], threads=threads)
    return np.array([E[np.argmin(I)] - E[np.argmax(I)] for E, I in curves])


def timed_peak_separations(ks, rates):
    """peak_separations and the processor time its thread spent on it: the
    throughput per worker even on a machine that other work shares."""
    start = time.thread_time()
    out = peak_separations(ks, rates)
    return out, time.thread_time() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster)")
    ap.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster")
    ap.add_argument("--ks", type=int, default=100, help="number of ks values (1e-5 .. 1 cm/s)")
    ap.add_argument("--rates", type=int, default=100, help="number of scan rates (0.01 .. 100 V/s)")
    ap.add_argument("--plot", help="write a plot of the peak separation to this file")
    ap.add_argument("--wait-workers", type=int, default=1, help="wait until this many workers have joined")
    args = ap.parse_args()

    ks_values = np.logspace(-5, 0, args.ks)
    rates = np.logspace(-2, 2, args.rates)
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        # Dask's workers hand freed memory back to the system at once, so
        # each simulation's large tables would be mapped afresh (two to three
        # times slower): large blocks come from the heap instead.
        dask.config.set({"distributed.nanny.pre-spawn-environ.MALLOC_MMAP_THRESHOLD_": 16777216})
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, dashboard_address=":0")
        client = Client(cluster)
    client.wait_for_workers(args.wait_workers, timeout=120)
    workers = len(client.scheduler_info()["workers"])
    # Warm the workers up (imports), then time the sweep.
    client.gather(client.map(peak_separations, ks_values[:workers], [rates[:1]] * workers, pure=False))
    start = time.perf_counter()
    futures = [client.submit(timed_peak_separations, ks, rates, pure=False) for ks in ks_values]
    results = client.gather(futures)
    seconds = time.perf_counter() - start
    separation = np.array([r[0] for r in results])
    cpu = sum(r[1] for r in results)
    n = separation.size
    print(f"{n} simulations on {workers} workers in {seconds:.2f} s: "
          f"{n / seconds:.0f} per second, {n / seconds / workers:.0f} per second per worker "
          f"({n / cpu:.0f} per second of a worker's processor time)")

    if args.plot:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        fig, ax = plt.subplots(figsize=(6, 4.5))
        mesh = ax.pcolormesh(np.log10(rates), np.log10(ks_values), 1000 * separation, shading="auto")
        fig.colorbar(mesh, label="peak separation (mV)")
        ax.set_xlabel("log10 v (V/s)")
        ax.set_ylabel("log10 ks (cm/s)")
        fig.tight_layout()
        fig.savefig(args.plot, dpi=100)
    client.close()


if __name__ == "__main__":
    main()
