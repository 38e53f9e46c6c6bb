"""Curve.profiles: the concentration profiles of a digital run, against
Nernst's equation at the surface of a reversible couple and the conservation
of A + B for equal diffusion coefficients, the disc's two lines, and the
refusals."""

import numpy as np
import pytest

import zorvan

F_RT = 96484.6 / (8.31441 * 298.14)  # 25 degrees C


def test_surface_follows_nernst_and_a_plus_b_is_conserved():
    curve = zorvan.simulate(technique=1, scan_rate=0.1, e_step=0.001, e0=0.0, accuracy="fine")
    E = curve.E
    for point in (100, 300, len(E)):
        distance, conc = curve.profiles(point)
        assert list(conc) == ["A", "B"]
        assert distance[0] == 0 and np.all(np.diff(distance) > 0)
        assert conc["A"][0] / conc["B"][0] == pytest.approx(np.exp(F_RT * E[point - 1]), rel=1e-3)
        total = conc["A"] + conc["B"]
        np.testing.assert_allclose(total, total[-1], rtol=1e-6)


def test_disc_has_an_axis_and_a_surface():
    curve = zorvan.simulate(technique=1, electrode=4, radius=5e-4, accuracy="fine", scan_rate=0.1)
    axis, on_axis = curve.profiles(100)
    radial, on_surface = curve.profiles(100, line="surface")
    assert axis[0] == 0 and np.all(np.diff(axis) > 0)
    assert np.all(np.diff(radial) > 0) and radial[-1] < 5e-4
    for conc in (on_axis, on_surface):
        np.testing.assert_allclose(conc["A"] + conc["B"], conc["A"][-1] + conc["B"][-1], rtol=1e-4)


def test_refusals():
    analytical = zorvan.simulate(digital=False)
    with pytest.raises(zorvan.Error):
        analytical.profiles(1)
    digital = zorvan.simulate()
    with pytest.raises(ValueError):
        digital.profiles(0)
    with pytest.raises(ValueError):
        digital.profiles(len(digital[0]) + 1)
    with pytest.raises(ValueError):
        digital.profiles(1, line="surface")
