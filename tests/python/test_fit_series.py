"""zorvan.fit on a series: several curves, each on its own potentials and
scan rate, fitted together with shared and per-curve parameters; the fitted
values as the start of the next call."""

import numpy as np

import zorvan

CV = dict(technique=1, scan="cycle", e_start=0.4, e_end=-0.2)
RATES = (0.05, 0.2, 0.5)


def series(noise=0.0):
    # The simulations know their times: the scan rate follows from them.
    return [zorvan.simulate(ks=5e-3, e0=0.1, cdl=2e-5, noise=noise, scan_rate=v, **CV) for v in RATES]


def test_series_fit_recovers_shared_and_per_curve_values():
    r = zorvan.fit(series(), fit=["E0(1)", "ks(1)", "Cdl"], shared=["E0(1)", "ks(1)"], e0=0.08, ks=0.01, cdl=1e-5,
                   **CV)
    assert r.converged, r.report
    assert abs(r.values["E0(1)"] - 0.1) < 1e-4
    assert abs(r.values["ks(1)"] / 5e-3 - 1) < 1e-2
    assert len(r.values["Cdl"]) == len(RATES) and len(r.std_errors["Cdl"]) == len(RATES)
    assert all(abs(c / 2e-5 - 1) < 0.05 for c in r.values["Cdl"])
    assert len(r.best_fit) == len(RATES) and len(r.residuals) == len(RATES) and len(r.rms) == len(RATES)
    for (E, I), (Ef, If), res in zip(series(), r.best_fit, r.residuals):
        assert np.array_equal(E, Ef)
        assert np.allclose(I - If, res, atol=1e-12)


def test_one_curve_and_fitted_values_as_the_next_start():
    E, I = series(noise=1)[1]
    r = zorvan.fit(E, I, fit=["E0(1)", "ks(1)"], e0=0.08, ks=0.01, scan_rate=0.2, **CV)
    again = zorvan.fit(E, I, fit=["E0(1)", "ks(1)"], start=r.values, scan_rate=0.2, **CV)
    assert again.initial == r.values
    assert again.iterations <= 2
    # A single curve through the series path gives the same fit.
    s = zorvan.fit((E, I), fit=["E0(1)", "ks(1)"], rates=[0.2], e0=0.08, ks=0.01, scan_rate=0.2, **CV)
    assert abs(s.values["E0(1)"] - r.values["E0(1)"]) < 1e-5
