"""A custom scheme through zorvan.simulate: the text as the mechanism and its
numbers as sequences in the order of the steps and species."""

import numpy as np
import pytest

import zorvan


def test_scheme_keywords_become_the_dialog_fields():
    script = zorvan.simulation_script(mechanism="A + e = B; B = C; C + e = D", e0=[0.0, 0.2], kf=5.0,
                                      kb=[0], D=(1e-5, 2e-5, 1e-5, 1e-5))
    assert "set TextScheme A + e = B; B = C; C + e = D\n" in script
    assert "set TextSchemeE0 0.0, 0.2\n" in script
    assert "set TextSchemeKf 5.0\n" in script
    assert "set TextSchemeKb 0\n" in script
    assert "set TextSchemeD 1e-05, 2e-05, 1e-05, 1e-05\n" in script
    assert "click mech(" not in script


def test_scheme_gives_the_catalogue_curve_of_its_mechanism():
    # A + e = B with the dialog's values of mechanism 1 as the scheme's own.
    E, I = zorvan.simulate(mechanism=1, e0=0.05, ks=0.01, alpha=0.4, e_start=0.7)
    Es, Is = zorvan.simulate(mechanism="A + e = B", e0=[0.05], ks=[0.01], alpha=[0.4], e_start=0.7)
    np.testing.assert_array_equal(Es, E)
    np.testing.assert_allclose(Is, I, rtol=0, atol=1e-9 * np.abs(I).max())


def test_ece_takes_the_second_electron():
    # Fast chemistry between two couples: the peak of two electrons, more
    # than the one-electron peak of the same sweep.
    _, one = zorvan.simulate(mechanism="A + e = B")
    _, two = zorvan.simulate(mechanism="A + e = B; B = C; C + e = D", e0=[0.0, 0.2], kf=[1e3], kb=[0])
    assert two.max() > 1.5 * one.max()


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(mechanism="A + e = "), "at character 9"),
        (dict(mechanism="A + e = B; C = D"), "species C is never formed nor present"),
        (dict(mechanism="A + e = B", e0=[0.1, 0.2]), "e0 has 2 values for 1 electrode steps"),
    ],
)
def test_faulty_scheme_is_refused_with_its_message(arguments, message):
    with pytest.raises(zorvan.Error, match=message):
        zorvan.simulate(**arguments)


def test_catalogue_keyword_of_no_scheme_is_refused():
    with pytest.raises(TypeError, match="'p' is not a number of a custom scheme"):
        zorvan.simulate(mechanism="A + e = B", p=2)


def test_fit_varies_the_scheme_through_the_fit_table():
    # The ECE's rate constant left to the experimental dialog's kf(1), which
    # the fit table varies (mechanism 7 shows its box).
    scheme = {"TextScheme": "A + e = B; B = C; C + e = D", "TextSchemeE0": "0, 0.2", "TextSchemeKb": "0"}
    E, I = zorvan.simulate(mechanism=7, kf=2.0, scan_rate=0.1, controls=scheme)
    r = zorvan.fit(E, I, fit=["kf(1)"], bounds={"kf(1)": (0.1, 50)}, mechanism=7, kf=0.5, scan_rate=0.1,
                   controls=scheme)
    assert r.converged
    assert r.values["kf(1)"] == pytest.approx(2.0, rel=1e-4)
