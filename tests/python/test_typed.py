"""The typed face of the module: Experiment in, result objects out, the fit's
covariance against one computed here from a finite-difference Jacobian, and
read_curve's curve object."""

import math
import pathlib
import re
import warnings

import numpy as np
import pytest

import zorvan

ROOT_DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "import"


def test_an_experiment_simulates_as_its_keywords_and_the_result_unpacks():
    x = zorvan.Experiment(technique=zorvan.Technique.LINEAR_SWEEP, scan="cycle", scan_rate=0.1, ks=0.01)
    r = zorvan.simulate(x)
    E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=0.1, ks=0.01)
    assert np.array_equal(r.E, E) and np.array_equal(r.I, I)
    E2, I2 = r  # the classic unpacking
    assert np.array_equal(E2, E) and r[1] is r.I
    assert r.experiment == x
    # The times of the program: a point every drop time E step / v.
    assert r.t.shape == E.shape
    assert r.t[0] == pytest.approx(0.05) and np.allclose(np.diff(r.t), 0.05)
    # What the run used, in the units of the names.
    assert r.settings["scan_rate"] == 0.1 and r.settings["ks"][0] == 0.01 and r.settings["cycles"] == 1
    # Keywords change the experiment's fields; names and enums select alike.
    assert np.array_equal(zorvan.simulate(x, ks=0.02).I, zorvan.simulate(x.replace(ks=0.02)).I)
    # The mechanisms by number with the dialog's captions.
    assert len(zorvan.MECHANISMS) == 17 and zorvan.MECHANISMS[7] == "A + ne = B, B = C"
    assert zorvan.simulate(mechanism=7).settings["mechanism"] == 7
    dpv = zorvan.simulate(technique="dpv", electrode="microdisc")
    assert dpv.settings["technique"] == zorvan.Technique.DIFFERENTIAL_PULSE
    assert dpv.settings["electrode"] == zorvan.Electrode.MICRODISC


@pytest.mark.parametrize(
    "kwargs,message",
    [
        (dict(temperature=298.15), "temperature: 298.15 °C is outside -100 to 250 °C"),
        (dict(temperature=-150), "outside -100 to 250 °C"),
        (dict(temperature_k=0), "temperature_k: 0 K is not above absolute zero"),
        (dict(temperature=25, temperature_k=298.15), "give the temperature once"),
        (dict(technique="polarography"), "technique: unknown name 'polarography'"),
        (dict(electrode=9), "electrode: 9 is not one of 1 to 8"),
    ],
)
def test_settings_that_cannot_be_meant_are_refused(kwargs, message):
    with pytest.raises(zorvan.ControlError, match=message):
        zorvan.simulate(**kwargs)


def test_temperature_in_kelvin_is_the_same_run_as_in_celsius():
    warm = zorvan.simulate(temperature=45.0)
    assert warm.settings["temperature_k"] == pytest.approx(318.14)
    kelvin = zorvan.simulate(temperature_k=318.14)
    assert np.allclose(kelvin.I, warm.I, rtol=1e-12, atol=0)
    assert not np.allclose(zorvan.simulate().I, warm.I)


# A quasi-reversible cycle; ks and alpha are fitted (E0 stays at its true
# value, so the initial concentrations the fit holds are the model's here).
SETTINGS = dict(scan="cycle", scan_rate=0.1, e0=0.1)
TRUE = {"ks(1)": 0.01, "alpha(1)": 0.5}


def _model(values):
    return zorvan.simulate(**SETTINGS, ks=values["ks(1)"], alpha=values["alpha(1)"]).I


def test_fit_covariance_is_s2_times_the_inverse_of_JtJ():
    E, I = zorvan.simulate(**SETTINGS, ks=TRUE["ks(1)"], alpha=TRUE["alpha(1)"])
    noisy = I + np.random.default_rng(7).normal(0.0, 2e-3 * np.abs(I).max(), I.size)
    r = zorvan.fit(E, noisy, fit=["alpha(1)", "ks(1)"], **SETTINGS, ks=0.02, alpha=0.6)
    assert r.parameters == ["alpha(1)", "ks(1)"] and r.covariance.shape == (2, 2)
    assert r.stop_reason.startswith("converged")
    # The standard errors at full precision are the covariance's diagonal.
    for k, name in enumerate(r.parameters):
        assert r.stderr[name] == pytest.approx(math.sqrt(r.covariance[k, k]), rel=1e-6)
    # The fitted curve and the residuals are the model at the fitted values.
    best = _model(r.values)
    assert np.allclose(r.best_fit, best, rtol=0, atol=1e-12 * np.abs(best).max())
    assert np.allclose(r.residuals, noisy - best, rtol=0, atol=1e-12 * np.abs(best).max())
    # s^2 (J^T J)^-1 with J from central differences of the model here.
    m, n = len(noisy), len(r.parameters)
    J = np.empty((m, n))
    for k, name in enumerate(r.parameters):
        h = 1e-4 * abs(r.values[name])
        up, down = dict(r.values), dict(r.values)
        up[name] += h
        down[name] -= h
        J[:, k] = (_model(up) - _model(down)) / (up[name] - down[name])
    s2 = np.sum((noisy - best) ** 2) / (m - n)
    assert r.s2 == pytest.approx(s2, rel=1e-9)
    expected = s2 * np.linalg.inv(J.T @ J)
    scale = np.sqrt(np.outer(np.diag(expected), np.diag(expected)))
    assert np.all(np.abs(r.covariance - expected) <= 1e-3 * scale), (r.covariance, expected)
    corr = expected / scale
    assert r.correlation_matrix[0, 1] == pytest.approx(corr[0, 1], abs=1e-3)
    # The truth lies within a few standard errors.
    for name, true in TRUE.items():
        assert abs(r.values[name] - true) < 4 * r.stderr[name]


def test_read_curve_gives_the_header_facts():
    c = zorvan.read_curve(ROOT_DATA / "chi_cv.txt")
    E, I = c
    assert len(E) == len(I) > 10 and c.t is None
    assert c.meta["format"] == "CH Instruments text export"
    assert c.meta["scan rate /V/s"] == "0.1"


def test_read_curve_thins_only_when_asked_and_says_so(tmp_path):
    path = tmp_path / "long.csv"
    E = np.linspace(0.5, -0.5, 5001)
    path.write_text("".join(f"{e!r},{1e-6 * e!r}\n" for e in E))
    with pytest.raises(zorvan.Error, match="5001 points, more than the program holds"):
        zorvan.read_curve(path)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        c = zorvan.read_curve(path, thin=True)
    assert [str(w.message) for w in caught] == [f"read_curve: {path}: every 2nd of 5001 points kept (2501 points)"]
    assert len(c.E) == 2501 and c.E[1] == E[2]
    # A file that fits is read whole, without a warning.
    short = tmp_path / "short.csv"
    short.write_text("".join(f"{e!r},{1e-6 * e!r}\n" for e in E[:4000]))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(zorvan.read_curve(short).E) == 4000


def test_a_path_with_a_nul_character_is_refused(tmp_path):
    (tmp_path / "a.csv").write_text("0.1,1e-6\n0.2,2e-6\n")
    with pytest.raises(zorvan.ControlError, match="NUL"):
        zorvan.read_curve(str(tmp_path / "a.csv") + "\0.txt")


def test_the_stub_names_everything_the_compiled_part_has():
    stub = (pathlib.Path(zorvan.__file__).parent / "_core.pyi").read_text()
    core = zorvan._core
    public = [n for n in dir(core) if not n.startswith("_")]
    public += [f"{c}.{n}" for c in public if isinstance(getattr(core, c), type) for n in dir(getattr(core, c))
               if not n.startswith("_")]
    def declared(name):
        n = re.escape(name.split(".")[-1])
        return re.search(rf"(def {n}\(|class {n}\b|^\s*{n}:)", stub, re.M)

    missing = [n for n in public if not declared(n)]
    assert not missing, f"not in _core.pyi: {missing}"


def test_a_fit_of_e0_rederives_the_pre_equilibrated_start():
    # E start 0.1 V above E0': the start holds a share of B that follows E0'
    # (pre-equilibration is on), so the fit's trials must derive it afresh.
    settings = dict(scan="cycle", scan_rate=0.1, e_start=0.2, e_end=-0.2)
    E, I = zorvan.simulate(**settings, e0=0.1)
    noisy = I + np.random.default_rng(3).normal(0.0, 1e-3 * np.abs(I).max(), I.size)
    r = zorvan.fit(E, noisy, fit=["E0(1)"], **settings, e0=0.12)
    best = zorvan.simulate(**settings, e0=r.values["E0(1)"]).I
    # The fitted curve is the simulation at the fitted value, to round-off,
    # also at E start where the start's share of B shows.
    assert np.allclose(r.best_fit, best, rtol=0, atol=1e-12 * np.abs(best).max())
    assert abs(r.values["E0(1)"] - 0.1) < 4 * r.stderr["E0(1)"]
