"""zorvan.fit: a round trip (a curve simulated with known values is fitted
from other start values) and the report equal to the batch's Auto Fit of
the same points imported from a file."""

import numpy as np
import pytest

import zorvan

CV = dict(technique=1, scan="cycle", scan_rate=1.0)


@pytest.fixture(scope="module")
def measured():
    return zorvan.simulate(ks=1e-3, e0=0.0, **CV)


def test_fit_recovers_the_values_the_curve_was_simulated_with(measured):
    E, I = measured
    r = zorvan.fit(E, I, fit=["E0(1)", "ks(1)"], bounds={"ks(1)": (1e-5, 1e-1)}, e0=0.02, ks=5e-4, **CV)
    assert r.converged and r.flag in (-1, -2)
    assert list(r.values) == ["E0(1)", "ks(1)"]
    assert r.initial == {"E0(1)": 0.02, "ks(1)": 5e-4}
    assert abs(r.values["E0(1)"]) < 1e-5
    assert r.values["ks(1)"] == pytest.approx(1e-3, rel=1e-3)
    assert r.least_square < 1e-6 * r.variance
    assert r.iterations >= 1 and r.evaluations > r.iterations and r.seconds >= 0
    assert any(line.startswith("Convergence flag = ") for line in r.report)


def test_fit_report_equals_the_batch_fit_of_the_imported_points(measured, run_batch_exe):
    E, I = measured
    r = zorvan.fit(E, I, fit=["ks(1)", "E0(1)"], bounds=[(1e-5, 1e-1), (-0.1, 0.1)], e0=0.02, ks=5e-4, **CV)
    # The same points in a file that reads back exactly, then the same settings by hand.
    (run_batch_exe.folder / "m.csv").write_text("".join(f"{e!r},{i!r}\n" for e, i in zip(E, I)))
    script = (
        "mnuImport m.csv\nclick optTech(1)\nclick CmdOK\nshow FormExpr\nset ComboScan cycle\nset V 1.0\n"
        "set Eze(1) 0.02\nset ks(1) 0.0005\nset CheckFitted(1) 0\nset CheckFitted(5) 1\nset CheckFitted(11) 1\n"
        "set TextCmin(5) 1e-05\nset TextCmax(5) 0.1\nset TextCmin(11) -0.1\nset TextCmax(11) 0.1\nmnuAutoFit\n"
    )
    status, out, err = run_batch_exe(script)
    assert status == 0, err
    report = out.splitlines()[2:]  # after the import's two lines

    def timeless(lines):
        return [line for line in lines if not line.startswith("Computation time")]

    assert timeless(r.report) == timeless(report)
    # The names keep the caller's order; the rows follow the fit table's.
    assert list(r.values) == ["ks(1)", "E0(1)"]


@pytest.mark.parametrize(
    "kwargs,text",
    [
        (dict(fit=["Q(1)"]), "fit: unknown parameter 'Q(1)'"),
        (dict(fit=["ks(1)", "ks"]), "fit: a parameter is named twice"),
        (dict(fit=None), "fit: None is neither a parameter name nor a list of them"),
        (dict(fit=["ks(2)"]), "fit: ks(2): CheckFitted(6) is hidden"),
        (dict(fit=["ks(1)"], bounds={"E0(1)": (0, 1)}), "bounds: 'E0(1)' is not among the fitted parameters"),
        (dict(fit=["ks(1)"], bounds={"ks(1)": 0.1}), "bounds['ks(1)']: 0.1 is not a pair (min, max)"),
        (dict(fit=["ks(1)"], bounds=[(0, 1), (0, 1)]), "bounds: 2 pairs for 1 fitted parameters"),
    ],
)
def test_fit_settings_a_user_could_not_make(measured, kwargs, text):
    with pytest.raises(zorvan.ControlError) as e:
        zorvan.fit(*measured, **kwargs)
    assert str(e.value).startswith(text)


def test_a_failed_fit_raises_its_message():
    E = np.linspace(0.3, -0.3, 121)
    with pytest.raises(zorvan.Error) as e:
        zorvan.fit(E, np.full(121, 1e300), fit=["E0(1)"])
    assert str(e.value).startswith("Fit Error: ")
    assert str(e.value).endswith("! Please try again by other initial values.")


def test_a_curve_the_store_cannot_take_is_a_value_error():
    for E, I, text in [
        ([0.1, 0.2], [1e-6], "E and I differ in length (2 and 1 points)"),
        ([], [], "the curve has no point"),
        ([0.1], [1e-6], "the curve has only one point; a curve needs two or more"),
        ([0.1, 0.2], [1e-6, float("nan")], "I[1] is not a finite number"),
        (np.zeros(4001), np.zeros(4001), "the curve has 4001 points; at most 4000 fit into the store"),
    ]:
        with pytest.raises(ValueError) as e:
            zorvan.fit(E, I, fit=["E0(1)"])
        assert str(e.value) == text


def test_fit_result_carries_the_named_report():
    # A noisy curve (the program's own reproducible noise) fitted from
    # elsewhere: the true values lie within a few standard errors.
    E, I = zorvan.simulate(ks=1e-3, e0=0.0, noise=1, **CV)
    r = zorvan.fit(E, I, fit=["E0(1)", "ks(1)"], bounds={"ks(1)": (1e-5, 1e-1)}, e0=0.02, ks=5e-4, **CV)
    assert r.stop_reason.startswith("converged")
    assert r.notes == {"E0(1)": "", "ks(1)": ""} and r.bounds_hit == {"E0(1)": "", "ks(1)": ""}
    for name, true in (("E0(1)", 0.0), ("ks(1)", 1e-3)):
        assert 0 < r.std_errors[name] < 0.1 * max(abs(true), 1e-3)
        assert abs(r.values[name] - true) < 4 * r.std_errors[name]
    assert sorted(r.correlated) == ["E0(1)", "ks(1)"]
    assert r.correlation.shape == (2, 2)
    assert np.allclose(np.diag(r.correlation), 1.0) and r.correlation[0, 1] == r.correlation[1, 0]
    assert -1 < r.correlation[0, 1] < 1


def test_fit_result_of_a_parameter_held_at_its_bound(measured):
    E, I = measured
    r = zorvan.fit(E, I, fit=["ks(1)", "E0(1)"], bounds={"ks(1)": (1e-5, 5e-4)}, e0=0.02, ks=8e-4, **CV)
    assert r.values["ks(1)"] == 5e-4
    assert r.bounds_hit["ks(1)"] == "held by upper bound"  # the truth 1e-3 lies beyond it
    assert r.std_errors["ks(1)"] is None and r.notes["ks(1)"] == "held at a bound"
    assert r.std_errors["E0(1)"] > 0
    assert len(r.warnings) == 1 and "above its upper bound" in r.warnings[0]
    assert r.correlation is None  # one estimated parameter: no matrix
