"""The README's example as a script: cyclic voltammograms at four scan
rates (plotted into docs/python/cv_scan_rates.png, or the file given), then
E0 and ks fitted back from one of them and its peaks found.

    PYTHONPATH=build/python python3 python/examples/scan_rates.py [PLOT.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import zorvan  # noqa: E402

# Cyclic voltammograms of a quasi-reversible couple at four scan rates
fig, ax = plt.subplots(figsize=(6, 4))
for v in (0.01, 0.1, 1.0, 10.0):
    E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=v, ks=1e-3, e0=0.0)
    ax.plot(E, I / np.sqrt(v), label=f"{v:g} V/s")
ax.invert_xaxis()
ax.set_xlabel("E (V)")
ax.set_ylabel("I / v$^{1/2}$ (A s$^{1/2}$ V$^{-1/2}$)")
ax.legend(title="scan rate")
fig.tight_layout()
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "docs/python/cv_scan_rates.png", dpi=100)

# Fit E0 and ks back from the 1 V/s curve, starting elsewhere
E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=1.0, ks=1e-3, e0=0.0)
r = zorvan.fit(E, I, fit=["E0(1)", "ks(1)"], bounds={"ks(1)": (1e-5, 0.1)},
               technique=1, scan="cycle", scan_rate=1.0, e0=0.02, ks=5e-4)
print(r.values, r.stop_reason)

peaks = zorvan.find_peaks(E, I, sweep_points=int(np.argmin(E)) + 1)
print(peaks.peaks)
