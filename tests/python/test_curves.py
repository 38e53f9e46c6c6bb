"""read_curve, semi_integrate and find_peaks over arrays: the same numbers as
the batch's Import Data followed by the analysis command, peaks where a
curve of known shape has them, and the importer's messages."""

import numpy as np
import pytest

import zorvan
from conftest import ROOT, as_written, read_export


def write_exact(path, E, I):
    path.write_text("".join(f"{e!r},{i!r}\n" for e, i in zip(E, I)))


def test_read_curve_takes_every_value_as_written(tmp_path):
    E = np.linspace(0.3, -0.3, 97)
    I = 1e-6 * np.sin(7 * E) + 1e-9 / 3
    write_exact(tmp_path / "c.csv", E, I)
    E2, I2 = zorvan.read_curve(tmp_path / "c.csv")
    assert E2.tobytes() == E.tobytes() and I2.tobytes() == I.tobytes()


def test_read_curve_of_an_exported_simulation(run_batch_exe):
    status, _, err = run_batch_exe("show FormExpr\nset ComboScan cycle\nmnuSimulate\nmnuExport c.csv\n")
    assert status == 0, err
    E, I = zorvan.read_curve(run_batch_exe.folder / "c.csv")
    e_file, i_file = read_export(run_batch_exe.folder / "c.csv")
    assert np.array_equal(E, e_file) and np.array_equal(I, i_file)
    E_sim, I_sim = zorvan.simulate(scan="cycle")
    assert np.array_equal(E, as_written(E_sim)) and np.array_equal(I, as_written(I_sim))


IMPORT_DATA = ROOT / "tests" / "data" / "import"


@pytest.mark.parametrize(
    "name,kwargs,lines",
    [
        ("ec_lab_cv.mpt", {}, ""),
        ("ec_lab_cv.mpt", dict(reverse_sign=False), "set CheckImportSign 0\n"),
        ("chi_cv.txt", dict(cycle="all"), "set ComboImportCycle all cycles\n"),
        ("chi_cv.txt", dict(cycle=2), "set ComboImportCycle 2\n"),
        ("gamry_cv.DTA", {}, ""),
        ("nova_cv.txt", {}, ""),
        ("semicolon_decimal_comma.csv", {}, ""),
        ("tab_mv_ua.txt", {}, ""),
        ("three_columns.csv", dict(i_column=3), "set txtImportI 3\n"),
    ],
)
def test_read_curve_of_an_instrument_file_equals_the_batch_import(name, kwargs, lines, run_batch_exe):
    path = IMPORT_DATA / name
    E, I = zorvan.read_curve(path, **kwargs)
    assert len(E) > 3 and np.all(np.isfinite(I))
    batch = zorvan.run_batch(f"{lines}mnuImport {path}\n")
    assert batch.status == 0, batch.stderr
    assert E.tobytes() == batch.E.tobytes() and I.tobytes() == batch.I.tobytes()
    status, _, err = run_batch_exe(f"{lines}mnuImport {path}\nmnuExport c.csv\n")
    assert status == 0, err
    e_file, i_file = read_export(run_batch_exe.folder / "c.csv")
    assert np.array_equal(e_file, as_written(E)) and np.array_equal(i_file, as_written(I))


def test_read_curve_options_change_what_is_read():
    path = IMPORT_DATA / "ec_lab_cv.mpt"
    E, I = zorvan.read_curve(path)
    E2, I2 = zorvan.read_curve(path, reverse_sign=False)
    assert np.array_equal(E, E2) and np.array_equal(I, -I2)
    with pytest.raises(zorvan.ControlError, match="cycle: unknown list entry"):
        zorvan.read_curve(path, cycle="second")
    for cycle in (True, 1.0):
        with pytest.raises(zorvan.ControlError, match='is not "first", "all" or a cycle number'):
            zorvan.read_curve(path, cycle=cycle)


@pytest.mark.parametrize(
    "content,message",
    [
        (None, "ReadData Error: File not found"),
        ("0.1,2e-6\n0.2,abc\n", "ReadData Error: line 2: no number in the current column"),
        ("0.1,2e-6\n0.2\n", "ReadData Error: line 2: the current column is empty"),
    ],
)
def test_read_curve_raises_the_importer_message(tmp_path, run_batch_exe, content, message):
    path = tmp_path / "bad.csv"
    if content is not None:
        path.write_text(content)
    with pytest.raises(zorvan.Error) as e:
        zorvan.read_curve(path)
    status, _, err = run_batch_exe(f"mnuImport {path}\n")
    assert status == 1 and err == [message] == e.value.messages


def test_semi_integrate_equals_the_batch_command(run_batch_exe):
    E, I = zorvan.simulate(scan="cycle", scan_rate=0.1)
    E2, M = zorvan.semi_integrate(E, I)
    assert np.array_equal(E2, E) and M.shape == I.shape and np.all(np.isfinite(M))
    write_exact(run_batch_exe.folder / "c.csv", E, I)
    status, _, err = run_batch_exe("mnuImport c.csv\nmnuSemiInte\nmnuExport m.csv\n")
    assert status == 0, err
    _, m_file = read_export(run_batch_exe.folder / "m.csv")
    assert np.array_equal(m_file, as_written(M))
    assert M.tobytes() == zorvan.run_batch(f"mnuImport {run_batch_exe.folder / 'c.csv'}\nmnuSemiInte\n").I.tobytes()


def test_semi_integrate_of_a_constant_grows_as_the_square_root():
    # The running integral of a constant c is c h i; its half-order
    # derivative, taken after removing the first value c h and adding it
    # back, grows as the square root of the distance from the first point
    # (the convolution sum is exact for a straight line). The end points are
    # copied from their neighbours.
    E = np.linspace(0.5, -0.5, 1001)
    c, h = 2e-6, 0.001
    _, M = zorvan.semi_integrate(E, np.full_like(E, c))
    k = np.arange(3, 999)
    assert (M[k] - c * h) / (M[100] - c * h) == pytest.approx(np.sqrt(k / 100), rel=1e-12)


def test_semi_integrate_refuses_a_curve_of_one_step_zero(run_batch_exe):
    with pytest.raises(zorvan.Error) as e:
        zorvan.semi_integrate([0.1, 0.1, 0.2], [1e-6, 2e-6, 3e-6])
    (run_batch_exe.folder / "c.csv").write_text("0.1,1e-6\n0.1,2e-6\n0.2,3e-6\n")
    status, _, err = run_batch_exe("mnuImport c.csv\nmnuSemiInte\n")
    assert status == 1 and e.value.messages == err == ["Error: The first two potentials are equal!"]


def test_find_peaks_of_two_gaussians():
    E = np.linspace(0.4, -0.4, 801)
    I = 3e-6 * np.exp(-(((E - 0.1) / 0.03) ** 2)) + 1e-6 * np.exp(-(((E + 0.2) / 0.03) ** 2))
    r = zorvan.find_peaks(E, I)
    assert r.peaks.shape == (2, 2)
    assert r.peaks[:, 0] == pytest.approx([0.1, -0.2], abs=1e-12)
    assert r.peaks[:, 1] == pytest.approx([3e-6, 1e-6], rel=1e-3)
    assert r.lines[0].split() == ["Curve", "1", ":"] and any(line.split()[:2] == ["Peak", "2"] for line in r.lines)


def test_find_peaks_of_a_cycle_split_at_its_switching_point(run_batch_exe):
    E, I = zorvan.simulate(scan="cycle", scan_rate=0.1)
    sweep = int(np.argmin(E)) + 1  # the switching point, counted from 1
    r = zorvan.find_peaks(E, I, sweep_points=sweep)
    assert len(r.peaks) == 2
    # The batch finds the same peaks after the same simulation.
    status, out, err = run_batch_exe("show FormExpr\nset ComboScan cycle\nset V 0.1\nmnuSimulate\nmnuFindPeak\n")
    assert status == 0, err
    batch_peaks = [line for line in out.splitlines() if line.startswith("Peak ") and "Ep" in line]
    assert [line for line in r.lines if line.startswith("Peak ") and "Ep" in line] == batch_peaks
    assert (r.peaks[0, 1] > 0) != (r.peaks[1, 1] > 0)  # one anodic, one cathodic
