"""Python throughput: 2,000 default simulations one by one against one
simulate_many call on 1, 2, 4 and 8 threads (best of five).

    PYTHONPATH=build/python python3 bench/simulate_many.py
"""

import time

import zorvan

N = 2000


def best(f, repeats=5):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    experiments = [{}] * N
    zorvan.simulate_many(experiments[:100], threads=4)  # warm up
    serial = best(lambda: [zorvan.simulate(**x) for x in experiments])
    print(f"one by one: {serial * 1e3:.1f} ms ({N / serial:.0f} simulations/s)")
    for threads in (1, 2, 4, 8):
        t = best(lambda: zorvan.simulate_many(experiments, threads=threads))
        print(f"simulate_many, {threads} threads: {t * 1e3:.1f} ms ({N / t:.0f}/s, {serial / t:.2f}x one by one)")


if __name__ == "__main__":
    main()
