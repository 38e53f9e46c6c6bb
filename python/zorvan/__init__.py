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
from dataclasses import dataclass, field
from typing import Dict, List, Optional

import numpy as np

from . import _core

__version__ = _core.__version__

__all__ = [
    "Error",
    "ControlError",
    "simulate",
    "simulate_many",
    "Curve",
    "simulation_script",
    "fit",
    "FitResult",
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
    unknown = [k for k in params if k not in _FIELDS and k not in _INDEXED and k not in _SELECTIONS]
    if unknown:
        raise TypeError(f"unknown keyword argument {unknown[0]!r}")
    lines = []
    if params.get("digital") is not None:
        lines.append((f"set CheckDigital {_choice(params['digital'], 'digital', 0, 1, flag=True)}", "digital"))
    if params.get("technique") is not None:
        t = _choice(params["technique"], "technique", 1, 5)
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
        e = _choice(params["electrode"], "electrode", 1, 8)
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


def simulation_script(controls=None, **params):
    """The zorvan-batch script that simulate() runs for the same arguments."""
    return "".join(text + "\n" for text, _ in _setting_lines(controls, params)) + "mnuSimulate\n"


def simulate(controls=None, *, digital=None, technique=None, mechanism=None, electrode=None, **params):
    """Simulates one curve and returns (E, I) as NumPy arrays: the curve that
    the settings followed by Run > Simulate give (the quantity the plot
    options choose, the current by default).

    Keywords (each optional; None leaves the dialog's default):
      digital     True: the digital simulator (default), False: the analytical one
      technique   1 linear sweep / cyclic, 2 DC, 3 normal pulse, 4 differential pulse, 5 square wave
      mechanism   1 .. 17, or a scheme of one's own as text ("A + e = B; B = C"); its numbers are
                  then sequences in order: n, e0, ks, alpha for the electrode steps, kf, kb for the
                  homogeneous steps (L/mol per order above the first), D and C for the species in
                  order of first appearance
      electrode   1 .. 8
      e_start, e_end, e_step, scan_rate, scan ("single", "cycle", "2 cycles"), temperature (deg C),
      frequency, t_pulse, e_pulse, noise, cdl, ru, area, radius, length, rotation, viscosity,
      electrolyte, accuracy ("classic", "fine", "very fine", or a relative tolerance such as 1e-3
      for the cheapest digital run that meets it)
      n, ks, alpha, e0, kf, kb, p, D, C: a scalar (index 1), a sequence (indexes 1, 2, ...) or a
      dict {index: value}
    controls: more settings as {control name: value} (or a list of pairs), applied after the
    keywords in the order given, each exactly as a batch line `set NAME VALUE`.
    """
    params = dict(digital=digital, technique=technique, mechanism=mechanism, electrode=electrode, **params)
    lines = _setting_lines(controls, params) + [("mnuSimulate", "Run > Simulate")]
    session = _fresh_session()
    _run(session, lines)
    return Curve(*session.curve(), estimated_error=session.estimated_error)


class Curve(tuple):
    """(E, I) of a simulation. estimated_error: the estimated relative error
    of a digital run's current in the finer accuracy settings (the largest
    deviation from the converged current relative to the largest current),
    None in the classic setting and for the analytical simulator."""

    def __new__(cls, E, I, estimated_error=None):
        curve = super().__new__(cls, (E, I))
        curve.estimated_error = estimated_error
        return curve


def simulate_many(experiments, threads=None):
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

# The fit table's slots: CheckFitted(s) with its bounds TextCmin(s) and TextCmax(s).
FIT_PARAMETERS = {}
for _k in range(1, 5):
    FIT_PARAMETERS[f"C({_k})"] = _k
for _r in range(1, 4):
    FIT_PARAMETERS[f"ks({_r})"] = 4 + _r
    FIT_PARAMETERS[f"alpha({_r})"] = 7 + _r
    FIT_PARAMETERS[f"E0({_r})"] = 10 + _r
    FIT_PARAMETERS[f"kf({_r})"] = 13 + _r
    FIT_PARAMETERS[f"kb({_r})"] = 16 + _r
_FIT_ALIASES = {"Cinit": "C", "alph": "alpha", "Eze": "E0", "e0": "E0", "c": "C"}
_NUM_FIT_SLOTS = 19


def _fit_slot(name):
    if not isinstance(name, str):
        raise ControlError(f"fit: {name!r} is not a parameter name")
    base, _, rest = name.partition("(")
    index = rest[:-1] if rest.endswith(")") else ("1" if not rest else None)
    base = _FIT_ALIASES.get(base, base)
    key = f"{base}({index})"
    if index is None or key not in FIT_PARAMETERS:
        raise ControlError(f"fit: unknown parameter {name!r} (one of {', '.join(FIT_PARAMETERS)})")
    return FIT_PARAMETERS[key]


@dataclass
class FitResult:
    """The Auto Fit report. values and initial are keyed by the names given in
    fit=[...]; the numbers are the report's (15 significant digits)."""

    values: Dict[str, float]
    initial: Dict[str, float]
    least_square: float
    variance: float  # of the measured curve ("Standard deviation^2")
    flag: int  # convergence flag: -1 exact fit, -2 converged, > 0 still iterating at the limit
    iterations: int
    evaluations: int  # objective-function evaluations (simulations)
    marquardt: int  # damping increases
    seconds: float
    report: List[str] = field(default_factory=list)  # the results window's lines
    messages: List[str] = field(default_factory=list)  # message boxes shown during the fit
    # From the report's named table, where the report has one:
    stop_reason: Optional[str] = None  # why the fit stopped
    std_errors: Dict[str, Optional[float]] = field(default_factory=dict)  # None: no error (see notes)
    notes: Dict[str, str] = field(default_factory=dict)  # why a parameter has no error, "" when it has one
    bounds_hit: Dict[str, str] = field(default_factory=dict)  # "at upper bound", "held by lower bound", ...
    warnings: List[str] = field(default_factory=list)  # "Warning: ..." lines printed before the fit
    correlated: List[str] = field(default_factory=list)  # the parameters of the correlation matrix
    correlation: Optional[np.ndarray] = None

    @property
    def converged(self):
        return self.flag < 0


def _number_after(lines, prefix):
    value = None
    for line in lines:
        if line.startswith(prefix):
            value = float(line[len(prefix) :].split()[0])
    return value


def _parse_fit_report(lines, names):
    header = next((k for k, line in enumerate(lines) if line.startswith("No.") and "Initial value" in line), None)
    if header is None or _number_after(lines, "Convergence flag = ") is None:
        return None
    values, initial = {}, {}
    for offset, name in enumerate(names):
        row = lines[header + 1 + offset].split()
        initial[name] = float(row[1])
        values[name] = float(row[2])
    return FitResult(
        values=values,
        initial=initial,
        least_square=_number_after(lines, "Least square = "),
        variance=_number_after(lines, "Standard deviation^2 = "),
        flag=int(_number_after(lines, "Convergence flag = ")),
        iterations=int(_number_after(lines, "No. of iteration = ")),
        evaluations=int(_number_after(lines, "No. of obj. fun. = ")),
        marquardt=int(_number_after(lines, "No. of MARQUARDS = ")),
        seconds=_number_after(lines, "Computation time (s) ="),
        report=list(lines),
    )


def _float_or_none(text):
    try:
        return float(text)
    except ValueError:
        return None


def _parse_fit_details(result, lines, names):
    """The readable part of the report, after the classic lines: the stop
    reason, the named table (columns found by its header) and the
    correlation matrix, its rows in the order of names."""
    result.warnings = [line for line in lines if line.startswith("Warning: ")]
    for line in lines:
        if line.startswith("Stop reason: "):
            text = line[len("Stop reason: ") :]
            cut = text.rfind(" (flag ")
            result.stop_reason = text[:cut] if cut >= 0 else text
    header = next((k for k, line in enumerate(lines) if line.startswith("Parameter") and "Standard error" in line), None)
    if header is not None:
        h = lines[header]
        start, fitted, error = h.index("Initial value"), h.index("Fitted value"), h.index("Standard error")
        width = error - fitted
        for offset, name in enumerate(names):
            row = lines[header + 1 + offset]
            err_text, mark = row[error : error + width].strip(), row[error + width :].strip()
            value = _float_or_none(err_text)
            result.std_errors[name] = value
            result.notes[name] = "" if value is not None else err_text
            result.bounds_hit[name] = mark
    corr = next((k for k, line in enumerate(lines) if line.startswith("Correlation")), None)
    if corr is not None:
        result.correlated = [n for n in names if result.std_errors.get(n) is not None]
        m = len(result.correlated)
        rows = [line.split()[-m:] for line in lines[corr + 1 : corr + 1 + m]]
        result.correlation = np.array([[float(x) for x in r] for r in rows])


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


def fit(E, I, fit, bounds=None, controls=None, **params):
    """Fits the named parameters to the measured curve (E, I) by Run > Auto
    Fit: the curve is taken in as Import Data takes a file (which also sets
    E start and E step from it), then the settings are made as simulate()
    makes them, the boxes of the fit table ticked for exactly the names in
    fit, their bounds set, and the fit run.

    fit: names such as "E0(1)", "ks(1)", "alpha(1)", "C(1)", "kf(1)", "kb(1)"
         (the control names "Eze(1)", "alph(1)" work too).
    bounds: {name: (min, max)} or a list of (min, max) in the order of fit;
            a parameter without bounds keeps the dialog's.
    Returns a FitResult; a fit that ends without its report raises Error.
    """
    if isinstance(fit, str):
        names = [fit]
    else:
        try:
            names = list(fit)
        except TypeError:
            raise ControlError(f"fit: {fit!r} is neither a parameter name nor a list of them") from None
    slots = [_fit_slot(n) for n in names]
    if len(set(slots)) != len(slots):
        raise ControlError("fit: a parameter is named twice")
    bound_pairs = _bound_pairs(bounds, names)
    setting_lines = _setting_lines(controls, params)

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
    status = session.run("mnuAutoFit\n")
    if status == 2:
        raise ControlError(f"Run > Auto Fit: {session.script_error}")
    shown = session.messages[before:]
    # Report rows follow the fit table's order.
    ordered = [origin[s] for s in sorted(origin)]
    result = _parse_fit_report(session.window, ordered)
    if result is None:
        raise Error("\n".join(shown) if shown else "the fit printed no report", shown)
    _parse_fit_details(result, session.window, ordered)
    result.values = {n: result.values[n] for n in names}
    result.initial = {n: result.initial[n] for n in names}
    result.messages = shown
    return result


# ---- Curves -----------------------------------------------------------------


_CYCLES = {"first": "first complete cycle", "all": "all cycles"}


def read_curve(path, *, cycle=None, reverse_sign=None, e_column=None, i_column=None, controls=None):
    """Reads a data file as File > Import Data does (CSV and the instrument
    formats it recognises); returns (E, I).

    The import dialog's settings, each None for its default:
      cycle         "first" (first complete cycle), "all", or a cycle number 1, 2, ...
      reverse_sign  True: reduction current positive (the instrument's sign reversed)
      e_column, i_column  a column's number or name
    controls: further settings, {control name: value}, made after these."""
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
    session.menu("mnuImport", os.fspath(path))
    _raise_messages(session)
    return session.curve()


def _loaded(E, I):
    session = _fresh_session()
    session.load_curve(np.asarray(E, dtype=float), np.asarray(I, dtype=float))
    _raise_messages(session)
    return session


def semi_integrate(E, I):
    """Analysis > Semi-integrate over the curve (E, I), equally spaced in E;
    returns (E, M)."""
    session = _loaded(E, I)
    _run(session, [("mnuSemiInte", "Analysis > Semi-integrate")])
    return session.curve()


@dataclass
class PeakResult:
    """Analysis > Find Peak: peaks as rows (Ep, Ip), and the lines it printed
    (with the peak ratio, the separation and the area where it gives them)."""

    peaks: np.ndarray
    lines: List[str]


def find_peaks(E, I, sweep_points: Optional[int] = None):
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


def run_batch(script):
    """Runs a zorvan-batch script in this process (files relative to the
    current folder, as the batch does) and returns a BatchResult."""
    session = _core.Session(drawing=True)
    status = session.run(script)
    E, I = session.curve()
    return BatchResult(status=status, stdout=session.stdout, stderr=session.stderr, E=E, I=I)
