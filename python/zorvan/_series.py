"""The global fit of a series of measured curves (Run > Fit Series): each
curve simulated on its own potentials at its own scan rate, parameters
shared by all curves or fitted per curve."""

from dataclasses import dataclass, field
from typing import Dict, List, Optional

import numpy as np

# The terms the series fit adds to the dialog's fit table, by the names
# fit=[...] takes.
EXTRA_TERMS = ("Cdl", "Ru", "offset", "slope")


@dataclass
class SeriesFitResult:
    """What fit(curves, ...) returns. values and std_errors: a shared
    parameter's number, a per-curve parameter's list (one per curve);
    best_fit and residuals: one (E, I) pair / array per curve; rms: each
    curve's rms residual (A)."""

    values: Dict[str, object]
    std_errors: Dict[str, object]
    best_fit: List[tuple]
    residuals: List[np.ndarray]
    rms: List[float]
    stop_reason: Optional[str] = None
    report: List[str] = field(default_factory=list)
    messages: List[str] = field(default_factory=list)

    @property
    def converged(self):
        return self.stop_reason is not None and not self.stop_reason.startswith(("iteration", "cancelled"))


def _float_or_none(text):
    try:
        return float(text)
    except ValueError:
        return None


def fit_series(z, curves, fit, shared=None, window=None, bounds=None, rates=None, lines=()):
    """The fit through a session of the package z (its private helpers are
    passed in as z): curves loaded as measured curves, the series table and
    the fit table set, Fit Series run, its report read back."""
    if isinstance(curves, tuple) and len(curves) == 2 and np.ndim(curves[0]) == 1 and np.ndim(curves[1]) == 1 \
            and len(curves[0]) and np.isscalar(curves[0][0]):
        curves = [curves]
    curves = list(curves)
    if not curves:
        raise z.ControlError("fit: no curve given")
    names = [fit] if isinstance(fit, str) else list(fit)
    extras = [n for n in names if n in EXTRA_TERMS]
    slots = {n: z._fit_slot(n) for n in names if n not in EXTRA_TERMS}
    if len(set(slots.values())) != len(slots):
        raise z.ControlError("fit: a parameter is named twice")
    shared = names if shared is None else list(shared)
    for n in shared:
        if n not in names:
            raise z.ControlError(f"shared: {n!r} is not among the fitted parameters")
    per_curve = [n for n in names if n not in shared]
    symbols = {s: sym for s, sym, _ in z._core.fit_slots()}

    session = z._fresh_session()
    for k, c in enumerate(curves):
        E, I = c
        session.load_curve(np.asarray(E, dtype=float), np.asarray(I, dtype=float))
        z._raise_messages(session)
        if k == 0:
            session.run("mnuOverlap\n")
    z._run(session, list(lines))
    script = ["mnuFitSeries"]
    for k, c in enumerate(curves, start=1):
        rate = None if rates is None else rates[k - 1]
        if rate is None:
            meta = getattr(c, "meta", {}) or {}
            t = getattr(c, "t", None)
            if t is not None and len(t) > 1:
                rate = float(np.median(np.abs(np.diff(c[0])))) / float(np.median(np.abs(np.diff(t))))
            elif "scan rate /V/s" in meta:
                rate = float(meta["scan rate /V/s"])
        if rate is not None:
            script.append(f"set txtFitSetRate({k}) {rate!r}")
    for s in range(1, 20):
        box = session.control(f"CheckFitted({s})")
        want = s in slots.values()
        if want or (box["value"] and box["visible"]):
            script.append(f"set CheckFitted({s}) {1 if want else 0}")
    for n in EXTRA_TERMS:
        script.append(f"set CheckFitExtra({n}) {1 if n in extras else 0}")
    per_words = [symbols[slots[n]] if n in slots else n for n in per_curve]
    script.append("set txtPerCurve " + " ".join(per_words))
    for name, (lo, hi) in (bounds or {}).items():
        if name in EXTRA_TERMS:
            script += [f"set txtExtraMin({name}) {lo!r}", f"set txtExtraMax({name}) {hi!r}"]
        else:
            s = z._fit_slot(name)
            script += [f"set TextCmin({s}) {lo!r}", f"set TextCmax({s}) {hi!r}"]
    if window is not None:
        lo, hi = window
        script += [f"set txtFitEmin {'' if lo is None else repr(lo)}", f"set txtFitEmax {'' if hi is None else repr(hi)}"]
    before = len(session.messages)
    status = session.run("\n".join(script + ["click cmdFitSeries"]) + "\n")
    if status == 2:
        raise z.ControlError(f"Fit Series: {session.script_error}")
    shown = session.messages[before:]
    report = list(session.window)
    header = next((k for k, ln in enumerate(report) if ln.startswith("Parameter") and "Standard error" in ln), None)
    if header is None:
        raise z.Error("\n".join(shown) if shown else "the fit printed no report", shown)

    # The report's rows: the dialog's slots in slot order, then the extra
    # terms, each once or once per curve.
    order = sorted(slots, key=lambda n: slots[n]) + [n for n in EXTRA_TERMS if n in extras]
    h = report[header]
    fitted_at, error_at = h.index("Fitted value"), h.index("Standard error")
    width = error_at - fitted_at
    values, errors = {}, {}
    row = header + 1
    for n in order:
        count = len(curves) if n in per_curve else 1
        vals, errs = [], []
        for _ in range(count):
            line = report[row]
            vals.append(float(line[fitted_at:error_at].split()[0]))
            errs.append(_float_or_none(line[error_at:error_at + width].strip()))
            row += 1
        values[n] = vals if n in per_curve else vals[0]
        errors[n] = errs if n in per_curve else errs[0]
    stop = next((ln[len("Stop reason: "):].rsplit(" (flag ", 1)[0] for ln in report if ln.startswith("Stop reason: ")),
                None)
    rms = [float(ln.split("rms residual ")[1].split()[0]) for ln in report if "rms residual" in ln]
    records = session.curve_records()
    fits = [r for r in records if r[0].startswith("fit ")][-len(curves):]
    res = [r for r in records if r[0].startswith("residuals ")][-len(curves):]
    return SeriesFitResult(
        values=values,
        std_errors=errors,
        best_fit=[(np.asarray(r[1]), np.asarray(r[2])) for r in fits],
        residuals=[np.asarray(r[2]) for r in res],
        rms=rms,
        stop_reason=stop,
        report=report,
        messages=shown,
    )
