"""zorvan.simulate against zorvan-batch: for each case the module's curve is
bit for bit the curve of the hand-written script run in process, and equals
the executable's exported file (15 significant digits, as Export writes)."""

import numpy as np
import pytest

import zorvan
from conftest import as_written, read_export

# (arguments, the batch script a user would write for the same settings)
CASES = [
    (dict(technique=1), "click optTech(1)\nclick CmdOK\nshow FormExpr\n"),
    (dict(), "show FormExpr\n"),
    (
        dict(controls={"ComboScan": "cycle", "V": "0.1", "ks(1)": "0.01"}),
        "show FormExpr\nset ComboScan cycle\nset V 0.1\nset ks(1) 0.01\n",
    ),
    (
        dict(technique=1, scan="cycle", scan_rate=1.0, ks=1e-3, alpha=0.3, e0=0.05),
        "click optTech(1)\nclick CmdOK\nshow FormExpr\nset ComboScan cycle\nset V 1\nset ks(1) 0.001\n"
        "set alph(1) 0.3\nset Eze(1) 0.05\n",
    ),
    (
        dict(digital=False, technique=3, mechanism=9, electrode=4, radius=0.01),
        "set CheckDigital 0\nclick optTech(3)\nclick CmdOK\nclick mech(9)\nclick Command1\nshow FormExpr\n"
        "click optElectrode(4)\nset radius 0.01\n",
    ),
    (
        dict(digital=False, technique=2, mechanism=4, electrode=8, rotation=1000),
        "set CheckDigital 0\nclick optTech(2)\nclick CmdOK\nclick mech(4)\nclick Command1\nshow FormExpr\n"
        "click optElectrode(8)\nset TextRrate 1000\n",
    ),
    (
        dict(technique=4, mechanism=13, electrode=1),
        "click optTech(4)\nclick CmdOK\nclick mech(13)\nclick Command1\nshow FormExpr\nclick optElectrode(1)\n",
    ),
    (
        dict(technique=5, mechanism=16, electrode=5, radius=0.001, length=0.1, kf=1e3, C={3: 2e-3}),
        "click optTech(5)\nclick CmdOK\nclick mech(16)\nclick Command1\nshow FormExpr\nclick optElectrode(5)\n"
        "set radius 0.001\nset leng 0.1\nset kf(1) 1000.0\nset C(3) 0.002\n",
    ),
    (
        dict(mechanism=7, D=[None, 3e-5], kf=1e3, kb=10),
        "click mech(7)\nclick Command1\nshow FormExpr\nset D(2) 3e-5\nset kf(1) 1e3\nset kb(1) 10\n",
    ),
    (
        dict(scan="cycle", ru=100, cdl=2e-5, noise=3),
        "show FormExpr\nset ComboScan cycle\nset Ru 100\nset Cdl 2e-5\nset Noise 3\n",
    ),
    (dict(temperature=50, scan="cycle"), "show FormExpr\nset txttemp 50\nset ComboScan cycle\n"),
    (dict(technique=4, scan="2 cycles"), "click optTech(4)\nclick CmdOK\nshow FormExpr\nset ComboScan 2 cycles\n"),
    (dict(controls=[("CheckPreCon", True)]), "show FormExpr\nclick CheckPreCon\n"),
    (
        dict(scan="cycle", controls={"ComboY": "surface concentration C"}),
        "show FormExpr\nset ComboScan cycle\nset ComboY surface concentration C\n",
    ),
    (dict(mechanism=2, n=[2], e_step=0.001, controls={"NEL(2)": "3"}),
     "click mech(2)\nclick Command1\nshow FormExpr\nset NEL(1) 2\nset Estep 0.001\nset NEL(2) 3\n"),
    (dict(e_start=0.5, e_end=-0.5, e_step=0.0003), "show FormExpr\nset Estart 0.5\nset Eend -0.5\nset Estep 0.0003\n"),
    (dict(accuracy="fine", scan="cycle"), "show FormExpr\nset ComboAccuracy fine\nset ComboScan cycle\n"),
    (
        dict(technique=4, mechanism=5, accuracy="very fine"),
        "click optTech(4)\nclick CmdOK\nclick mech(5)\nclick Command1\nshow FormExpr\nset ComboAccuracy very fine\n",
    ),
]


@pytest.mark.parametrize("args,script", CASES, ids=[str(i) for i in range(len(CASES))])
def test_simulate_equals_batch(args, script, run_batch_exe):
    E, I = zorvan.simulate(**args)
    assert E.dtype == np.float64 and E.shape == I.shape and len(E) > 10
    assert np.all(np.isfinite(I)) and np.any(I != 0)

    inprocess = zorvan.run_batch(script + "mnuSimulate\n")
    assert inprocess.status == 0, inprocess.stderr
    assert E.tobytes() == inprocess.E.tobytes()
    assert I.tobytes() == inprocess.I.tobytes()

    status, _, err = run_batch_exe(script + "mnuSimulate\nmnuExport curve.csv\n")
    assert status == 0, err
    e_file, i_file = read_export(run_batch_exe.folder / "curve.csv")
    assert np.array_equal(e_file, as_written(E))
    assert np.array_equal(i_file, as_written(I))


def test_accuracy_target_and_estimated_error():
    # A number is the target's tolerance; a finer run carries its estimate.
    assert "set ComboAccuracy target\nset TextAccuracyTarget 0.0001\n" in zorvan.simulation_script(accuracy=1e-4)
    E, I = curve = zorvan.simulate(accuracy=1e-3, scan_rate=0.1)
    assert 0 < curve.estimated_error < 1e-3
    assert len(E) == len(I) > 0
    assert zorvan.simulate(accuracy="fine").estimated_error > 0
    assert zorvan.simulate().estimated_error is None
    with pytest.raises(zorvan.Error, match="TextAccuracyTarget = 5"):
        zorvan.simulate(accuracy=5)


def test_simulation_script_runs_the_settings_in_order():
    script = zorvan.simulation_script(
        controls={"V": 0.1, "ks(1)": "1e-2"}, technique=2, ks=[0.5, 0.25], e_start=0.4
    )
    assert script == (
        "click optTech(2)\nclick CmdOK\nshow FormExpr\nset Estart 0.4\nset ks(1) 0.5\nset ks(2) 0.25\n"
        "set V 0.1\nset ks(1) 1e-2\nmnuSimulate\n"
    )
    assert "set ComboAccuracy very fine\n" in zorvan.simulation_script(accuracy="very fine")
    # Without settings Simulate runs on the dialogs' defaults, the
    # experimental dialog opened as for any other simulation.
    assert zorvan.simulation_script() == "show FormExpr\nmnuSimulate\n"


def test_a_message_box_is_raised_with_the_batch_text(run_batch_exe):
    # Each of these makes the program show a message; the exception carries it.
    for args, line in [
        (dict(scan_rate="1e999"), "set V 1e999"),
        (dict(e_step=0), "set Estep 0"),
        (dict(controls={"Eend": "0.3"}), "set Eend 0.3"),
    ]:
        status, _, err = run_batch_exe("show FormExpr\n" + line + "\nmnuSimulate\n")
        assert status == 1 and err
        with pytest.raises(zorvan.Error) as e:
            zorvan.simulate(**args)
        assert e.value.messages == err
        assert str(e.value) == "\n".join(err)
        assert not isinstance(e.value, zorvan.ControlError)


@pytest.mark.parametrize(
    "args,text",
    [
        (dict(controls={"Nonsense": "1"}), "controls['Nonsense']: unknown control Nonsense"),
        (dict(controls={"radius": 0.01}), "controls['radius']: radius is hidden"),
        (dict(scan="three cycles"), 'scan: unknown list entry "three cycles" for ComboScan'),
        (dict(digital=False, mechanism=2), "mechanism: mech(2) is hidden"),
        (dict(controls={"td": "1"}), "controls['td']: td is not editable"),
        (dict(technique=6), "technique: 6 is not one of 1 to 5 or a name"),
        (dict(e_start=float("nan")), "e_start: nan is not a finite number"),
        (dict(controls={"V": "0.1\nmnuExit"}), "controls['V']: a value cannot hold a line break"),
        (dict(controls={"V V": "1"}), "controls['V V']: 'V V' is not a control name"),
        (dict(digital="0"), "digital: '0' is not True or False"),
        (dict(ks={0: 0.1}), "ks[0]: 0 is not one of 1 to 9"),
        (dict(ks=[0.1, 0.2]), "ks[2]: ks(2) is hidden"),  # mechanism 1 has one electrode reaction
        (dict(controls=5), "controls: 5 is neither a dict nor a list of (name, value) pairs"),
        (dict(controls="V"), "controls: 'V' is neither a dict nor a list of (name, value) pairs"),
        (dict(controls=[("V", "0.1", "x")]), "controls: ('V', '0.1', 'x') is not a pair (name, value)"),
    ],
)
def test_a_setting_a_user_could_not_make_names_its_argument(args, text):
    with pytest.raises(zorvan.ControlError) as e:
        zorvan.simulate(**args)
    assert str(e.value) == text


def test_unknown_keyword_is_a_type_error():
    with pytest.raises(TypeError, match="scanrate"):
        zorvan.simulate(scanrate=0.1)


def test_each_call_starts_from_the_program_start_up():
    # A thread's state is reused from call to call; whatever a call leaves
    # (overlapped curves, a fit's work record, other controls, a message)
    # must not reach the next one.
    fresh = zorvan.run_batch("show FormExpr\nset ComboScan cycle\nmnuSimulate\n")
    zorvan.simulate(noise=3, controls={"formOption.overlap": 1})
    E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=1.0, ks=1e-3)
    zorvan.fit(E, I, fit=["ks(1)"], technique=1, scan="cycle", scan_rate=1.0, ks=5e-4)
    with pytest.raises(zorvan.Error):
        zorvan.simulate(scan_rate="1e999")
    E, I = zorvan.simulate(scan="cycle")
    assert E.tobytes() == fresh.E.tobytes() and I.tobytes() == fresh.I.tobytes()
