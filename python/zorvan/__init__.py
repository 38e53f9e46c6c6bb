"""Zorvan from Python: simulations, fits and curve analyses with NumPy arrays.

Every call works on a program state as the program starts (each thread
keeps one and makes it fresh for each call), and drives it through the
dialogs' controls and the menu commands exactly as a zorvan-batch script
does, so the numbers are the batch's and the desktop's, bit for bit. The
interpreter's lock is released while a simulation or a fit runs, so threads
(and Dask workers) run calls in parallel.

    >>> import zorvan
    >>> E, I = zorvan.simulate(technique=1, scan="cycle", scan_rate=0.1, ks=0.01)

A message box the program would show (a field the dialogs refuse, a failed
simulation or fit) is raised as zorvan.Error with the message's text; a
control that a user could not set (unknown, hidden, disabled) as
zorvan.ControlError.
"""

import math
import numbers
import os
import threading
import time
import warnings
from dataclasses import dataclass
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core
from ._typed import (
    EXPERIMENT_FIELDS,
    TEMPERATURE_RANGE_C,
    Curve,
    Electrode,
    Experiment,
    FitResult,
    Indexed,
    SimulationResult,
    Technique,
    _ELECTRODE_NAMES,
    _TECHNIQUE_NAMES,
    _selection,
    temperature_text,
)

__version__ = _core.__version__

# The seventeen mechanisms by number, as the mechanism dialog captions them
# ({1: "A + ne = B", 7: "A + ne = B, B = C", ...}): mechanism=7 selects one.
MECHANISMS = {k: caption.split(")", 1)[-1].strip() for k, caption in enumerate(_core.mechanisms(), start=1)}

__all__ = [
    "Error",
    "ControlError",
    "Experiment",
    "Technique",
    "Electrode",
    "MECHANISMS",
    "TEMPERATURE_RANGE_C",
    "SimulationResult",
    "simulate",
    "simulate_many",
    "Curve",
    "simulation_script",
    "fit",
    "FitResult",
    "FIT_NAMES",
    "read_curve",
    "semi_integrate",
    "find_peaks",
    "PeakResult",
    "run_batch",
    "BatchResult",
    "FIT_PARAMETERS",
]


class Error(Exception):
    """A message box the program showed. messages holds every text shown."""

    def __init__(self, message, messages=()):
        super().__init__(message)
        self.messages = list(messages) or [message]


class ControlError(Error, ValueError):
    """A setting that cannot be made as a user makes it: an unknown control
    or list entry, a hidden, disabled or read-only control, a value that is
    not a finite number or holds a line break."""


# ---- Sessions ---------------------------------------------------------------

_local = threading.local()


def _fresh_session():
    """A program state as it is at start-up, for one call. Each thread keeps
    one and makes it fresh again for its next call, which reuses the memory
    (the calls of one thread never overlap; those of two threads never share
    a state)."""
    session = getattr(_local, "session", None)
    if session is None:
        session = _local.session = _core.Session()
    else:
        session.reset()
    return session


# ---- Settings -> batch lines ------------------------------------------------

# The experimental dialog's fields by their Python names, in no particular
# order: the caller's order is kept.
_FIELDS = {
    "e_start": "Estart",
    "e_end": "Eend",
    "e_step": "Estep",
    "scan_rate": "V",
    "scan": "ComboScan",
    "temperature": "txttemp",
    "frequency": "TextF",
    "t_pulse": "tp",
    "e_pulse": "Epulse",
    "noise": "Noise",
    "cdl": "Cdl",
    "ru": "Ru",
    "area": "ARE",
    "radius": "radius",
    "length": "leng",
    "rotation": "TextRrate",
    "viscosity": "TextVis",
    "electrolyte": "TextElectrolyteC",
    "accuracy": "ComboAccuracy",
}

# Per reaction or species: a scalar sets index 1, a sequence indexes 1, 2, ...,
# a dict the indexes it names.
_INDEXED = {"n": "NEL", "ks": "ks", "alpha": "alph", "e0": "Eze", "kf": "kf", "kb": "kb", "p": "pl", "D": "D", "C": "C"}

_SELECTIONS = ("digital", "technique", "mechanism", "electrode")
# Keywords that are no single field of their own.
_SPECIAL = ("temperature_k",)

# A custom scheme (mechanism given as its text): each quantity is one field of
# the mechanism dialog, its values in the order of the electrode steps, the
# homogeneous steps or the species (in order of first appearance).
_SCHEME = {"n": "TextSchemeN", "e0": "TextSchemeE0", "ks": "TextSchemeKs", "alpha": "TextSchemeAlpha",
           "kf": "TextSchemeKf", "kb": "TextSchemeKb", "D": "TextSchemeD", "C": "TextSchemeC"}


def _text(value, origin):
    """The text a user would type for value."""
    if isinstance(value, (bool, np.bool_)):
        return "1" if value else "0"
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        x = float(value)
        if not math.isfinite(x):
            raise ControlError(f"{origin}: {value!r} is not a finite number")
        # The shortest text that reads back as the same double.
        return repr(x)
    if isinstance(value, str):
        if "\n" in value or "\r" in value:
            raise ControlError(f"{origin}: a value cannot hold a line break")
        if "\0" in value:
            raise ControlError(f"{origin}: a value cannot hold a NUL character")
        return value
    raise ControlError(f"{origin}: {value!r} is neither a number nor a text")


def _control_name(name, origin):
    if not isinstance(name, str) or not name or any(c in name for c in " \t\r\n"):
        raise ControlError(f"{origin}: {name!r} is not a control name")
    return name


def _choice(value, origin, low, high, flag=False):
    """A whole number low..high (a flag: True, False, 1 or 0)."""
    if isinstance(value, (bool, np.bool_)):
        if flag:
            return int(bool(value))
    elif isinstance(value, numbers.Integral) and low <= value <= high:
        return int(value)
    raise ControlError(f"{origin}: {value!r} is not " + ("True or False" if flag else f"one of {low} to {high}"))


def _items(controls):
    if controls is None:
        return []
    if hasattr(controls, "items"):
        return list(controls.items())
    problem = f"controls: {controls!r} is neither a dict nor a list of (name, value) pairs"
    if isinstance(controls, (str, bytes)):
        raise ControlError(problem)
    try:
        pairs = [tuple(pair) for pair in controls]
    except TypeError:
        raise ControlError(problem) from None
    for pair in pairs:
        if len(pair) != 2:
            raise ControlError(f"controls: {pair!r} is not a pair (name, value)")
    return pairs


def _setting_lines(controls, params):
    """The batch lines that make the given settings, each with the argument
    it came from: the simulator, technique and mechanism (each confirmed by
    its dialog's OK), the experimental dialog opened (always), the
    electrode, the keyword fields in the order given, then the controls in
    their order."""
    unknown = [k for k in params if k not in _FIELDS and k not in _INDEXED and k not in _SELECTIONS + _SPECIAL]
    if unknown:
        raise TypeError(f"unknown keyword argument {unknown[0]!r}")
    params = dict(params)
    if params.get("temperature") is not None or params.get("temperature_k") is not None:
        # One temperature, in °C within a plausible range or in K, typed in °C.
        celsius = temperature_text(params.get("temperature"), params.pop("temperature_k", None), ControlError)
        params["temperature"] = celsius
    params.pop("temperature_k", None)
    lines = []
    if params.get("digital") is not None:
        lines.append((f"set CheckDigital {_choice(params['digital'], 'digital', 0, 1, flag=True)}", "digital"))
    if params.get("technique") is not None:
        t = _selection(params["technique"], "technique", Technique, _TECHNIQUE_NAMES, 5, ControlError)
        lines += [(f"click optTech({t})", "technique"), ("click CmdOK", "technique")]
    scheme = isinstance(params.get("mechanism"), str)
    if scheme:
        lines.append((f"set TextScheme {_text(params['mechanism'], 'mechanism')}", "mechanism"))
    elif params.get("mechanism") is not None:
        m = _choice(params["mechanism"], "mechanism", 1, 17)
        lines += [(f"click mech({m})", "mechanism"), ("click Command1", "mechanism")]
    # The experimental dialog is opened as a user opens it to type the
    # experiment's values: opening it arranges its fields for the technique
    # and mechanism and works out the initial concentrations.
    lines.append(("show FormExpr", "the experimental dialog"))
    if params.get("electrode") is not None:
        e = _selection(params["electrode"], "electrode", Electrode, _ELECTRODE_NAMES, 8, ControlError)
        lines.append((f"click optElectrode({e})", "electrode"))
    for key, value in params.items():
        if value is None or key in _SELECTIONS:
            continue
        if key == "accuracy" and isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_)):
            # A number is the target setting's relative tolerance.
            lines += [("set ComboAccuracy target", key), (f"set TextAccuracyTarget {_text(value, key)}", key)]
            continue
        if key in _FIELDS:
            lines.append((f"set {_FIELDS[key]} {_text(value, key)}", key))
            continue
        if scheme:
            if key not in _SCHEME:
                raise TypeError(f"{key!r} is not a number of a custom scheme")
            if isinstance(value, dict) or isinstance(value, (str, bytes)):
                raise ControlError(f"{key}: a custom scheme takes a number or a sequence in the order of its steps")
            values = list(value) if isinstance(value, (list, tuple, np.ndarray)) else [value]
            text = ", ".join(_text(v, f"{key}[{i}]") for i, v in enumerate(values))
            lines.append((f"set {_SCHEME[key]} {text}", key))
            continue
        base = _INDEXED[key]
        if isinstance(value, dict):
            pairs = list(value.items())
        elif isinstance(value, (list, tuple, np.ndarray)):
            pairs = list(enumerate(value, start=1))
        else:
            pairs = [(1, value)]
        for index, v in pairs:
            if v is None:
                continue
            origin = f"{key}[{index!r}]"
            index = _choice(index, origin, 1, 9)
            lines.append((f"set {base}({index}) {_text(v, origin)}", origin))
    return lines + _control_lines(controls)


def _control_lines(controls):
    lines = []
    for name, value in _items(controls):
        origin = f"controls[{name!r}]"
        lines.append((f"set {_control_name(name, origin)} {_text(value, origin)}", origin))
    return lines


def _run(session, lines):
    """Runs the lines on session; a line that cannot be run raises
    ControlError naming its argument, a message box raises Error."""
    if not lines:
        return
    before = len(session.messages)
    status = session.run("".join(text + "\n" for text, _ in lines))
    if status == 2:
        n = session.error_line
        origin = lines[n - 1][1] if 1 <= n <= len(lines) else "script"
        raise ControlError(f"{origin}: {session.script_error}")
    _raise_messages(session, before)


def _raise_messages(session, before=0):
    shown = session.messages[before:]
    if shown:
        raise Error("\n".join(shown), shown)


def _experiment_of(experiment, controls, keywords, where="simulate"):
    """The Experiment a call describes: the one given (or the defaults),
    with the keywords set and the controls after its own. A dict or a list
    given in the experiment's place is the controls, as it always was."""
    if experiment is not None and not isinstance(experiment, Experiment):
        if isinstance(experiment, (dict, list, tuple)) and controls is None:
            experiment, controls = None, experiment
        else:
            raise ControlError(f"{where}: {experiment!r} is not an Experiment")
    base = experiment if experiment is not None else Experiment()
    merged = base.controls
    if controls is not None:
        merged = controls if merged is None else _items(merged) + _items(controls)
    return base.replace(**keywords, controls=merged)


def _experiment_lines(x):
    """The batch lines of an experiment, in the order of its fields, then
    its controls."""
    return _setting_lines(x.controls, x.keywords())


def simulation_script(experiment: Optional[Experiment] = None, controls: Any = None, **keywords: Any) -> str:
    """The zorvan-batch script that simulate() runs for the same arguments."""
    x = _experiment_of(experiment, controls, keywords, "simulation_script")
    return "".join(text + "\n" for text, _ in _experiment_lines(x)) + "mnuSimulate\n"


def simulate(
    experiment: Optional[Experiment] = None,
    controls: Any = None,
    *,
    digital: Optional[bool] = None,
    technique: Union[Technique, int, str, None] = None,
    mechanism: Union[int, str, None] = None,
    electrode: Union[Electrode, int, str, None] = None,
    e_start: Optional[float] = None,
    e_end: Optional[float] = None,
    e_step: Optional[float] = None,
    scan_rate: Optional[float] = None,
    scan: Optional[str] = None,
    temperature: Optional[float] = None,
    temperature_k: Optional[float] = None,
    frequency: Optional[float] = None,
    t_pulse: Optional[float] = None,
    e_pulse: Optional[float] = None,
    noise: Optional[float] = None,
    cdl: Optional[float] = None,
    ru: Optional[float] = None,
    area: Optional[float] = None,
    radius: Optional[float] = None,
    length: Optional[float] = None,
    rotation: Optional[float] = None,
    viscosity: Optional[float] = None,
    electrolyte: Optional[float] = None,
    accuracy: Union[str, float, None] = None,
    n: Indexed = None,
    ks: Indexed = None,
    alpha: Indexed = None,
    e0: Indexed = None,
    kf: Indexed = None,
    kb: Indexed = None,
    p: Indexed = None,
    D: Indexed = None,
    C: Indexed = None,
) -> SimulationResult:
    """Simulates one curve: Run > Simulate after the settings. Returns a
    SimulationResult with E (V), I (A, reduction positive; or the quantity
    the plot options choose), t (s) as NumPy arrays, the experiment and the
    values the run used; it unpacks as E, I = zorvan.simulate(...).

    experiment: an Experiment (the keywords given here change its fields);
    the keywords and their units are those of Experiment (see
    help(zorvan.Experiment)): technique, mechanism, electrode, digital,
    e_start, e_end, e_step (V), scan_rate (V/s), scan, temperature (°C) or
    temperature_k (K), frequency (Hz), t_pulse (s), e_pulse (V), noise (%),
    cdl (F/cm²), ru (Ω), area (cm²), radius, length (cm), rotation (rpm),
    viscosity (cm²/s), electrolyte (mol/L), accuracy, and per reaction or
    species n, ks (cm/s), alpha, e0 (V), kf, kb, p, D (cm²/s), C (mol/L).
    Each None keeps the dialog's default. mechanism may also be a scheme of
    one's own as text ("A + e = B; B = C"); its numbers are then sequences
    in order: n, e0, ks, alpha for the electrode steps, kf, kb for the
    homogeneous steps (L/mol per order above the first), D and C for the
    species in order of first appearance.
    controls: more settings as {control name: value} (or a list of pairs),
    made after the keywords in the order given, each exactly as a batch line
    `set NAME VALUE`.
    """
    keywords = {k: v for k, v in locals().items() if k in EXPERIMENT_FIELDS and v is not None}
    x = _experiment_of(experiment, controls, keywords)
    lines = _experiment_lines(x) + [("mnuSimulate", "Run > Simulate")]
    session = _fresh_session()
    _run(session, lines)
    E, I = session.curve()
    return SimulationResult(
        E,
        I,
        session.estimated_error,
        t=session.times(),
        experiment=x,
        settings=session.experiment(),
        profiles=session.profile_source(),
    )


def simulate_many(experiments: Sequence[Dict[str, Any]], threads: Optional[int] = None) -> List[Curve]:
    """Simulates many experiments in one call: a list of {keyword: value}
    dicts, each holding what simulate() takes (its keywords, and "controls"
    for more settings), and returns their curves in the same order, each as
    simulate() would return it (the same numbers to the last bit). The
    interpreter's lock is released once for the whole list, which is spread
    over `threads` threads (None: one per processor). An experiment that
    cannot run raises as simulate() would, its message starting
    "experiments[k]: "; no curve is returned then."""
    experiments = list(experiments)
    if threads is None:
        threads = os.cpu_count() or 1
    threads = _choice(threads, "threads", 1, 1024)
    scripts, origins = [], []
    for k, x in enumerate(experiments):
        if not isinstance(x, dict):
            raise ControlError(f"experiments[{k}]: {x!r} is not a dict of simulate() keywords")
        x = dict(x)
        controls = x.pop("controls", None)
        params = {name: x.pop(name, None) for name in _SELECTIONS}
        params.update(x)
        try:
            lines = _setting_lines(controls, params) + [("mnuSimulate", "Run > Simulate")]
        except ControlError as e:
            raise ControlError(f"experiments[{k}]: {e}") from None
        except TypeError as e:
            raise TypeError(f"experiments[{k}]: {e}") from None
        scripts.append("".join(text + "\n" for text, _ in lines))
        origins.append(lines)
    curves = []
    for k, (status, problem, line, messages, (E, I), estimate) in enumerate(_core.run_scripts(scripts, threads)):
        if status == 2:
            origin = origins[k][line - 1][1] if 1 <= line <= len(origins[k]) else "script"
            raise ControlError(f"experiments[{k}]: {origin}: {problem}")
        if status < 0:
            raise Error(f"experiments[{k}]: {problem}")
        if messages:
            raise Error(f"experiments[{k}]: " + "\n".join(messages), messages)
        curves.append(Curve(E, I, estimated_error=estimate))
    return curves


# ---- Fitting ----------------------------------------------------------------

def _fit_table():
    """The fit table's slots by their Python names ("C(1)" .. "C(4)", "ks(1)",
    "alpha(1)", "E0(1)", "kf(1)", "kb(1)", ...), from the core's table, and
    the core's own symbols ("C(A)", "α(1)", "E°′(1)") as further names."""
    slots, symbols = {}, {}
    for slot, symbol, _ in _core.fit_slots():
        base, _, index = symbol.partition("(")
        index = index.rstrip(")")
        python_base = {"\u03b1": "alpha", "E\u00b0\u2032": "E0"}.get(base, base)
        if python_base == "C" and index in "ABCD":
            index = str("ABCD".index(index) + 1)
        slots[f"{python_base}({index})"] = slot
        symbols[symbol] = slot
    return slots, symbols


# The fit table's slots: CheckFitted(s) with its bounds TextCmin(s) and TextCmax(s).
FIT_PARAMETERS, _FIT_SYMBOLS = _fit_table()
# Each slot's name with its unit (of mechanism 1) as the report prints it.
FIT_NAMES = {name: unit for name, (_, _, unit) in zip(FIT_PARAMETERS, _core.fit_slots())}
_FIT_ALIASES = {"Cinit": "C", "alph": "alpha", "Eze": "E0", "e0": "E0", "c": "C"}
_NUM_FIT_SLOTS = len(FIT_PARAMETERS)


def _fit_slot(name):
    if not isinstance(name, str):
        raise ControlError(f"fit: {name!r} is not a parameter name")
    if name in _FIT_SYMBOLS:
        return _FIT_SYMBOLS[name]
    base, _, rest = name.partition("(")
    index = rest[:-1] if rest.endswith(")") else ("1" if not rest else None)
    base = _FIT_ALIASES.get(base, base)
    key = f"{base}({index})"
    if index is None or key not in FIT_PARAMETERS:
        raise ControlError(f"fit: unknown parameter {name!r} (one of {', '.join(FIT_PARAMETERS)})")
    return FIT_PARAMETERS[key]


def _bound_pairs(bounds, names):
    if bounds is None:
        return []
    if hasattr(bounds, "items"):
        pairs = list(bounds.items())
    else:
        bounds = list(bounds)
        if len(bounds) != len(names):
            raise ControlError(f"bounds: {len(bounds)} pairs for {len(names)} fitted parameters")
        pairs = list(zip(names, bounds))
    out = []
    for name, pair in pairs:
        if name not in names:
            raise ControlError(f"bounds: {name!r} is not among the fitted parameters")
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise ControlError(f"bounds[{name!r}]: {pair!r} is not a pair (min, max)") from None
        out.append((_fit_slot(name), name, lo, hi))
    return out


_START_FIELDS = ("C", "ks", "alph", "Eze", "kf", "kb")


def _start_lines(start):
    """start={name: value} (a FitResult's values, say): each value typed
    into the dialog field of its parameter, as Use Fitted Values does; a
    per-curve list of a series fit is left out."""
    lines = []
    for name, value in (start or {}).items():
        if isinstance(value, (list, tuple)) or name in ("Cdl", "Ru", "offset", "slope"):
            continue
        s = _fit_slot(name)
        if s <= 4:
            field, index = "C", s
        else:
            g = (s - 5) // 3
            field, index = _START_FIELDS[g + 1], (s - 5) % 3 + 1
        lines.append((f"set {field}({index}) {_text(value, f'start[{name!r}]')}", f"start[{name!r}]"))
    return lines


def fit(
    E: Sequence[float],
    I: Optional[Sequence[float]] = None,
    fit: Union[str, Sequence[str], None] = None,
    bounds: Any = None,
    controls: Any = None,
    *,
    shared: Optional[Sequence[str]] = None,
    window: Optional[Sequence[Optional[float]]] = None,
    rates: Optional[Sequence[Optional[float]]] = None,
    start: Optional[Dict[str, Any]] = None,
    experiment: Optional[Experiment] = None,
    digital: Optional[bool] = None,
    technique: Union[Technique, int, str, None] = None,
    mechanism: Union[int, str, None] = None,
    electrode: Union[Electrode, int, str, None] = None,
    e_start: Optional[float] = None,
    e_end: Optional[float] = None,
    e_step: Optional[float] = None,
    scan_rate: Optional[float] = None,
    scan: Optional[str] = None,
    temperature: Optional[float] = None,
    temperature_k: Optional[float] = None,
    frequency: Optional[float] = None,
    t_pulse: Optional[float] = None,
    e_pulse: Optional[float] = None,
    noise: Optional[float] = None,
    cdl: Optional[float] = None,
    ru: Optional[float] = None,
    area: Optional[float] = None,
    radius: Optional[float] = None,
    length: Optional[float] = None,
    rotation: Optional[float] = None,
    viscosity: Optional[float] = None,
    electrolyte: Optional[float] = None,
    accuracy: Union[str, float, None] = None,
    n: Indexed = None,
    ks: Indexed = None,
    alpha: Indexed = None,
    e0: Indexed = None,
    kf: Indexed = None,
    kb: Indexed = None,
    p: Indexed = None,
    D: Indexed = None,
    C: Indexed = None,
) -> FitResult:
    """Fits the named parameters to the measured curve (E in V, I in A) by
    Run > Auto Fit: the curve is taken in as Import Data takes a file (which
    also sets E start and E step from it), then the experiment's settings are
    made as simulate() makes them (the same keywords and units, or
    experiment=an Experiment), the boxes of the fit table ticked for exactly
    the names in fit, their bounds set, and the fit run.

    fit: names such as "E0(1)" (V), "ks(1)" (cm/s), "alpha(1)", "C(1)"
         (mol/L), "kf(1)", "kb(1)" (FIT_PARAMETERS lists them, FIT_NAMES with
         units; the control names "Eze(1)", "alph(1)" and the report's
         symbols "E°′(1)", "α(1)", "C(A)" work too).
    bounds: {name: (min, max)} or a list of (min, max) in the order of fit;
            a parameter without bounds keeps the dialog's.
    Returns a FitResult in the order of fit; a fit that ends without its
    report raises Error.
    """
    keywords = {k: v for k, v in locals().items() if k in EXPERIMENT_FIELDS and v is not None}
    if fit is None:
        raise ControlError("fit: None is neither a parameter name nor a list of them")
    if I is None or shared is not None or window is not None or rates is not None:
        # A list of curves (or one): the global fit of the series.
        import sys

        from ._series import fit_series

        settings = _experiment_lines(_experiment_of(experiment, controls, keywords, "fit")) + _start_lines(start)
        return fit_series(sys.modules[__name__], E if I is None else [(E, I)], fit, shared=shared, window=window,
                          bounds=bounds, rates=rates, lines=settings)
    if isinstance(fit, str):
        names = [fit]
    else:
        try:
            names = list(fit)
        except TypeError:
            raise ControlError(f"fit: {fit!r} is neither a parameter name nor a list of them") from None
    slots = [_fit_slot(name) for name in names]
    if len(set(slots)) != len(slots):
        raise ControlError("fit: a parameter is named twice")
    bound_pairs = _bound_pairs(bounds, names)
    x = _experiment_of(experiment, controls, keywords, "fit")
    setting_lines = _experiment_lines(x) + _start_lines(start)

    session = _fresh_session()
    session.load_curve(np.asarray(E, dtype=float), np.asarray(I, dtype=float))
    _raise_messages(session)
    _run(session, setting_lines)
    origin = dict(zip(slots, names))
    lines = []
    for s in range(1, _NUM_FIT_SLOTS + 1):
        box = session.control(f"CheckFitted({s})")
        if s in origin:
            lines.append((f"set CheckFitted({s}) 1", f"fit: {origin[s]}"))
        elif box["value"] and box["visible"] and box["enabled"]:
            lines.append((f"set CheckFitted({s}) 0", "fit"))
    for s, name, lo, hi in bound_pairs:
        lines.append((f"set TextCmin({s}) {_text(lo, f'bounds[{name!r}]')}", f"bounds[{name!r}]"))
        lines.append((f"set TextCmax({s}) {_text(hi, f'bounds[{name!r}]')}", f"bounds[{name!r}]"))
    _run(session, lines)

    before = len(session.messages)
    started = time.perf_counter()
    status = session.run("mnuAutoFit\n")
    seconds = time.perf_counter() - started
    if status == 2:
        raise ControlError(f"Run > Auto Fit: {session.script_error}")
    shown = session.messages[before:]
    summary = session.fit_summary()
    if summary is None or set(summary["slots"]) != set(slots):
        raise Error("\n".join(shown) if shown else "the fit printed no report", shown)
    return _fit_result(summary, names, origin, session.window, shown, seconds)


def _fit_result(summary, names, origin, report, messages, seconds):
    """A FitResult from the core's summary, whose rows follow the fit
    table's slots, reordered to the names as given."""
    order = [summary["slots"].index(slot) for slot in (_fit_slot(name) for name in names)]
    position = {origin[slot]: k for k, slot in enumerate(summary["slots"])}

    def by_name(values):
        return {name: float(values[position[name]]) for name in names}

    stderr = by_name(summary["stderr"])
    residuals = np.asarray(summary["residuals"])
    return FitResult(
        parameters=list(names),
        values=by_name(summary["values"]),
        initial=by_name(summary["start"]),
        stderr=stderr,
        covariance=np.asarray(summary["covariance"])[np.ix_(order, order)],
        correlation_matrix=np.asarray(summary["correlation"])[np.ix_(order, order)],
        s2=float(summary["s2"]),
        E=np.asarray(summary["E"]),
        residuals=residuals,
        best_fit=np.asarray(summary["best_fit"]),
        stop_reason=summary["stop_reason"],
        flag=int(summary["flag"]),
        iterations=int(summary["iterations"]),
        evaluations=int(summary["evaluations"]),
        marquardt=int(summary["marquardt"]),
        least_square=float(np.sum(residuals * residuals)),
        variance=float(summary["data_variance"]),
        seconds=seconds,
        names={name: summary["names"][position[name]] for name in names},
        notes={
            name: "" if not math.isnan(stderr[name]) else summary["status"][position[name]] for name in names
        },
        bounds_hit={name: summary["bound_marks"][position[name]] for name in names},
        groups=[[origin[summary["slots"][k]] for k in group] for group in summary["groups"]],
        report=list(report),
        warnings=[line for line in report if line.startswith("Warning: ")],
        messages=list(messages),
    )


# ---- Curves -----------------------------------------------------------------


_CYCLES = {"first": "first complete cycle", "all": "all cycles"}


def _ordinal(n: int) -> str:
    """2 -> "2nd", 3 -> "3rd", 11 -> "11th": for messages that count points."""
    if 10 <= n % 100 <= 20:
        return f"{n}th"
    return str(n) + {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")


def read_curve(
    path: Union[str, "os.PathLike[str]"],
    *,
    cycle: Union[str, int, None] = None,
    reverse_sign: Optional[bool] = None,
    e_column: Union[int, str, None] = None,
    i_column: Union[int, str, None] = None,
    thin: bool = False,
    controls: Any = None,
) -> Curve:
    """Reads a data file as File > Import Data does (CSV and the instrument
    formats it recognises) and returns a Curve: E (V), I (A, reduction
    positive), t (s) where the file gives the times (else None), and meta,
    the facts its header states ({"format": ..., "scan rate /V/s": ...}). It
    unpacks as E, I = zorvan.read_curve(path).

    The import dialog's settings, each None for its default:
      cycle         "first" (first complete cycle), "all", or a cycle number 1, 2, ...
      reverse_sign  True: reduction current positive (the instrument's sign reversed)
      e_column, i_column  a column's number (from 1) or name
    thin: a file with more points than the program holds is refused (Error)
      unless thin=True, which keeps every k-th point, as Import Data does,
      and says so in a warning.
    controls: further settings, {control name: value}, made after these."""
    path = os.fsdecode(path)
    if "\0" in path:
        raise ControlError(f"path: {path!r} holds a NUL character, which no file name can")
    if isinstance(cycle, str):
        cycle = _CYCLES.get(cycle, cycle)
    elif cycle is not None and (isinstance(cycle, (bool, np.bool_)) or not isinstance(cycle, numbers.Integral)):
        raise ControlError(f'cycle: {cycle!r} is not "first", "all" or a cycle number')
    settings = [
        ("cycle", "ComboImportCycle", cycle),
        ("reverse_sign", "CheckImportSign", None if reverse_sign is None else bool(reverse_sign)),
        ("e_column", "txtImportE", None if e_column is None else str(e_column)),
        ("i_column", "txtImportI", None if i_column is None else str(i_column)),
    ]
    lines = [(f"set {name} {_text(value, key)}", key) for key, name, value in settings if value is not None]
    session = _fresh_session()
    _run(session, lines + _control_lines(controls))
    check = session.check_import(path)
    if not check["error"] and check["keep_every"] > 1:
        k, read, kept = check["keep_every"], check["read_points"], check["kept_points"]
        if not thin:
            raise Error(
                f"read_curve: {path} has {read} points, more than the program holds; "
                f"read_curve(..., thin=True) keeps every {_ordinal(k)} point ({kept} points)"
            )
        warnings.warn(f"read_curve: {path}: every {_ordinal(k)} of {read} points kept ({kept} points)", stacklevel=2)
    session.menu("mnuImport", path)
    _raise_messages(session)
    E, I = session.curve()
    return Curve(E, I, t=session.times(), meta=session.facts())


def _loaded(E, I):
    session = _fresh_session()
    session.load_curve(np.asarray(E, dtype=float), np.asarray(I, dtype=float))
    _raise_messages(session)
    return session


def semi_integrate(E: Sequence[float], I: Sequence[float]) -> Tuple[np.ndarray, np.ndarray]:
    """Analysis > Semi-integrate over the curve (E in V, I in A), equally
    spaced in E; returns (E, M), M the semi-integral in A s^1/2."""
    session = _loaded(E, I)
    _run(session, [("mnuSemiInte", "Analysis > Semi-integrate")])
    return session.curve()


@dataclass
class PeakResult:
    """Analysis > Find Peak: peaks as rows (Ep in V, Ip in A), and the lines it printed
    (with the peak ratio, the separation and the area where it gives them)."""

    peaks: np.ndarray
    lines: List[str]


def find_peaks(E: Sequence[float], I: Sequence[float], sweep_points: Optional[int] = None) -> "PeakResult":
    """Analysis > Find Peak over the curve (E, I). sweep_points: the index
    (from 1) of the switching point of a cycle, so that the forward and the
    return sweep are searched apart; by default the curve is searched as one
    sweep."""
    session = _loaded(E, I)
    if sweep_points is not None:
        session.sweep_points = _choice(sweep_points, "sweep_points", 1, len(np.asarray(E)))
    before = len(session.window)
    _run(session, [("mnuFindPeak", "Analysis > Find Peak")])
    return PeakResult(peaks=session.peaks(1), lines=session.window[before:])


# ---- Whole scripts ----------------------------------------------------------


@dataclass
class BatchResult:
    """What zorvan-batch would leave: exit status, standard output and error,
    and the store's current curve (E, I)."""

    status: int
    stdout: str
    stderr: str
    E: np.ndarray
    I: np.ndarray


def run_batch(script: str) -> "BatchResult":
    """Runs a zorvan-batch script in this process (files relative to the
    current folder, as the batch does) and returns a BatchResult."""
    session = _core.Session(drawing=True)
    status = session.run(script)
    E, I = session.curve()
    return BatchResult(status=status, stdout=session.stdout, stderr=session.stderr, E=E, I=I)
