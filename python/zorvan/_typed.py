"""The typed values of the zorvan functions: the experiment a simulation or
a fit describes, the names of techniques and electrodes, and the results
(curves, simulations, fits). The functions in zorvan/__init__.py turn them
into the dialogs' settings and back."""

import dataclasses
import enum
import math
import numbers
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

import numpy as np


class Technique(enum.IntEnum):
    """The five techniques, numbered as the technique dialog lists them."""

    LINEAR_SWEEP = 1  # linear sweep and cyclic voltammetry
    DC = 2  # sampled DC voltammetry, a new drop every point
    NORMAL_PULSE = 3
    DIFFERENTIAL_PULSE = 4
    SQUARE_WAVE = 5


class Electrode(enum.IntEnum):
    """The eight electrode geometries, numbered as the experimental dialog
    lists them."""

    PLANAR = 1
    SPHERICAL = 2
    HEMISPHERICAL = 3
    MICRODISC = 4
    CYLINDRICAL = 5
    HEMICYLINDRICAL = 6
    THIN_FILM = 7
    ROTATING_DISK = 8


_TECHNIQUE_NAMES = {
    "linear sweep": 1, "lsv": 1, "cyclic": 1, "cv": 1,
    "dc": 2, "sampled dc": 2,
    "normal pulse": 3, "npv": 3,
    "differential pulse": 4, "dpv": 4,
    "square wave": 5, "swv": 5,
}
_ELECTRODE_NAMES = {e.name.lower().replace("_", " "): e.value for e in Electrode}


def _selection(value, origin, enum_type, names, high, error):
    """A technique or electrode given as its enum, its number or its name."""
    if value is None:
        return None
    if isinstance(value, enum_type):
        return int(value)
    if isinstance(value, str):
        key = value.strip().lower().replace("_", " ")
        if key in names:
            return names[key]
        raise error(f"{origin}: unknown name {value!r} (one of {', '.join(sorted(names))})")
    if isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_)) and 1 <= value <= high:
        return int(value)
    raise error(f"{origin}: {value!r} is not one of 1 to {high} or a name")


# The plausible range of a temperature given in degrees Celsius: a value
# outside it (298.15, say) is almost surely meant in Kelvin.
TEMPERATURE_RANGE_C = (-100.0, 250.0)
# The program's own Kelvin offset: the experimental dialog's T (°C) plus it.
_KELVIN_OFFSET = 273.14

Indexed = Union[float, Sequence[float], Mapping[int, float], None]


@dataclasses.dataclass(frozen=True)
class Experiment:
    """One experiment, by the names simulate() and fit() take. Every field is
    optional: None keeps the program's default (the dialogs' value at
    start-up). Build one with keywords and vary it with dataclasses.replace()
    or Experiment.replace().

    Selections:
      digital      True: the digital (finite-difference) simulator, the default; False: the analytical one
      technique    Technique, 1 .. 5 or a name ("cv", "dc", "npv", "dpv", "swv", "square wave", ...)
      mechanism    1 .. 17, as the mechanism dialog numbers them, or a scheme of one's own as
                   text ("A + e = B; B = C"), whose values are sequences in its own order
      electrode    Electrode, 1 .. 8 or a name ("planar", "microdisc", "rotating disk", ...)
    Potential program:
      e_start, e_end  V;  e_step  V;  scan_rate  V/s;  scan  "single", "cycle" or "2 cycles"
      t_pulse  s (normal and differential pulse);  frequency  Hz (square wave);  e_pulse  V
    Conditions:
      temperature    °C, within TEMPERATURE_RANGE_C (-100 to 250 °C)
      temperature_k  K, instead of temperature
      area  cm² (planar and thin film; the others derive it from their dimensions)
      radius  cm;  length  cm (a cylinder's length, a thin film's thickness)
      rotation  rpm (rotating disk);  viscosity  cm²/s (kinematic, rotating disk)
      cdl  F/cm²;  ru  Ω (uncompensated resistance, digital simulator)
      noise  % of the largest current;  electrolyte  mol/L (supporting electrolyte)
      accuracy  "classic", "fine", "very fine", or a relative tolerance such as 1e-3
    Per reaction or species (a scalar sets index 1, a sequence indexes 1, 2, ...,
    a dict the indexes it names):
      n  electrons;  ks  cm/s;  alpha  transfer coefficient;  e0  V (formal potential)
      kf, kb  s⁻¹ (first order) or M⁻¹ s⁻¹ (second order);  p  stoichiometric coefficient
      D  cm²/s;  C  mol/L (initial concentrations of A, B, C, D)
    controls: further settings {control name: value} (or a list of pairs), made
    after all of these, each exactly as a batch line `set NAME VALUE`.
    """

    digital: Optional[bool] = None
    technique: Union[Technique, int, str, None] = None
    mechanism: Union[int, str, None] = None
    electrode: Union[Electrode, int, str, None] = None
    e_start: Optional[float] = None
    e_end: Optional[float] = None
    e_step: Optional[float] = None
    scan_rate: Optional[float] = None
    scan: Optional[str] = None
    temperature: Optional[float] = None
    temperature_k: Optional[float] = None
    frequency: Optional[float] = None
    t_pulse: Optional[float] = None
    e_pulse: Optional[float] = None
    noise: Optional[float] = None
    cdl: Optional[float] = None
    ru: Optional[float] = None
    area: Optional[float] = None
    radius: Optional[float] = None
    length: Optional[float] = None
    rotation: Optional[float] = None
    viscosity: Optional[float] = None
    electrolyte: Optional[float] = None
    accuracy: Union[str, float, None] = None
    n: Indexed = None
    ks: Indexed = None
    alpha: Indexed = None
    e0: Indexed = None
    kf: Indexed = None
    kb: Indexed = None
    p: Indexed = None
    D: Indexed = None
    C: Indexed = None
    controls: Any = None

    def keywords(self) -> Dict[str, Any]:
        """The fields that are set, in field order (controls left out)."""
        return {
            f.name: getattr(self, f.name)
            for f in dataclasses.fields(self)
            if f.name != "controls" and getattr(self, f.name) is not None
        }

    def replace(self, **changes) -> "Experiment":
        """A copy with the given fields changed."""
        return dataclasses.replace(self, **changes)


EXPERIMENT_FIELDS = tuple(f.name for f in dataclasses.fields(Experiment) if f.name != "controls")


def temperature_text(temperature, temperature_k, error):
    """The text typed into the experimental dialog's T (°C) for a temperature
    in °C or in K (None when neither is given)."""
    if temperature is not None and temperature_k is not None:
        raise error("temperature and temperature_k: give the temperature once, in °C or in K")
    if temperature is not None:
        if isinstance(temperature, (bool, np.bool_)) or not isinstance(temperature, numbers.Real):
            raise error(f"temperature: {temperature!r} is not a number of °C")
        low, high = TEMPERATURE_RANGE_C
        if not (low <= float(temperature) <= high):
            raise error(
                f"temperature: {temperature!r} °C is outside {low:g} to {high:g} °C; "
                f"a temperature in Kelvin goes into temperature_k={temperature!r}"
            )
        return float(temperature)
    if temperature_k is not None:
        if isinstance(temperature_k, (bool, np.bool_)) or not isinstance(temperature_k, numbers.Real):
            raise error(f"temperature_k: {temperature_k!r} is not a number of K")
        if not (math.isfinite(float(temperature_k)) and float(temperature_k) > 0):
            raise error(f"temperature_k: {temperature_k!r} K is not above absolute zero")
        return float(temperature_k) - _KELVIN_OFFSET
    return None


class Curve(tuple):
    """A curve that unpacks as (E, I): E potentials (V), I the current (A,
    reduction positive) or the quantity the plot options chose; t the times
    (s) of its points where known, else None; meta what is known of its
    origin (for a file, the facts its header states, e.g. "format",
    "scan rate /V/s"). estimated_error: for a digital simulation in the finer
    accuracy settings, the estimated relative error of the current (None
    otherwise)."""

    def __new__(cls, E, I, estimated_error=None, *, t=None, meta=None):
        curve = super().__new__(cls, (E, I))
        curve.estimated_error = estimated_error
        curve.t = t
        curve.meta = dict(meta or {})
        return curve

    @property
    def E(self) -> np.ndarray:
        return self[0]

    @property
    def I(self) -> np.ndarray:  # noqa: E743 (the electrochemists' name)
        return self[1]

    def __repr__(self):
        return f"{type(self).__name__}({len(self[0])} points)"


class SimulationResult(Curve):
    """What simulate() returns: a Curve (E, I, t; it unpacks as E, I = ...)
    with the experiment asked for and the values the run used.

    experiment: the Experiment given (with the keywords applied).
    settings: every value the run used, as the core read it from the dialogs:
      technique, digital, mechanism, electrode, area (cm², derived where the
      electrode derives it), radius, length (cm), viscosity (cm²/s), rotation
      (rpm), D (cm²/s) and C (mol/L) of A..D, n, ks (cm/s), alpha, e0 (V) of
      reactions 1..3, kf, kb, p of homogeneous reactions 1..3, temperature_k
      (K), cdl (F/cm²), ru (Ω), noise (%), accuracy (0 classic, 1 fine, 2 very
      fine, 3 a target), e_start, e_end, e_step (V), scan_rate (V/s), t_pulse
      (s), frequency (Hz), e_pulse (V), cycles (0.5, 1, 2), drop_time (s).
    """

    def __new__(
        cls, E, I, estimated_error=None, *, t=None, meta=None, experiment=None, settings=None, profiles=None
    ):
        result = super().__new__(cls, E, I, estimated_error, t=t, meta=meta)
        result.experiment = experiment
        result.settings = dict(settings or {})
        result._profiles = profiles
        return result

    def profiles(self, point: int, line: str = "axis") -> Tuple[np.ndarray, Dict[str, np.ndarray]]:
        """The concentration of every species against distance from the
        electrode at point `point` (1 .. len(E)) of a digital run:
        (distance in cm, {"A": concentrations in mol/L, "B": ...}), nearest
        the electrode first. At the two-dimensional microdisc (the finer
        accuracy settings) line="axis" gives the profile along the disc's
        axis and line="surface" the surface concentrations against the
        radial distance from the centre; elsewhere there is one line. The
        profiles are computed when first asked for (kept within 64 MB, other
        points computed again)."""
        from . import Error

        source = self._profiles
        if source is None or source.points == 0:
            raise Error("no profiles: they are kept for a digital simulation of a mechanism")
        if not 1 <= int(point) <= source.points:
            raise ValueError(f"point must be from 1 to {source.points}, not {point}")
        if line not in ("axis", "surface"):
            raise ValueError(f'line must be "axis" or "surface", not {line!r}')
        _, lines = source.at(int(point))
        if line == "surface" and len(lines) < 2:
            raise ValueError("only the two-dimensional microdisc has a surface profile")
        _, distance, species = lines[1 if line == "surface" else 0]
        return distance, {chr(ord("A") + k): c for k, c in enumerate(species)}


@dataclasses.dataclass
class FitResult:
    """What fit() returns: the Auto Fit as data, in the order of the names
    given in fit=[...] (parameters).

    values, initial, stderr: {name: value} at full precision; stderr is NaN
      for a parameter without a standard error (notes says why).
    covariance: n x n array s²(JᵀJ)⁻¹ in the order of parameters (NaN rows
      and columns for a parameter without an error); correlation likewise.
    s2: the residual variance S / (m - n) the errors are scaled by.
    residuals: measured minus fitted current (A) on the fit's potentials E;
      best_fit: the fitted curve there.
    stop_reason: why the fit stopped; flag: the classic convergence flag
      (-1 exact fit, -2 converged, > 0 still iterating at the limit).
    variance: of the measured curve (the report's "Standard deviation^2"),
      not the residual variance (that is s2).
    """

    parameters: List[str]
    values: Dict[str, float]
    initial: Dict[str, float]
    stderr: Dict[str, float]
    covariance: np.ndarray
    correlation_matrix: np.ndarray
    s2: float
    E: np.ndarray
    residuals: np.ndarray
    best_fit: np.ndarray
    stop_reason: str
    flag: int
    iterations: int
    evaluations: int  # objective-function evaluations (simulations)
    marquardt: int  # damping increases
    least_square: float
    variance: float
    seconds: float
    names: Dict[str, str] = dataclasses.field(default_factory=dict)  # the report's name with unit
    notes: Dict[str, str] = dataclasses.field(default_factory=dict)  # "" when it has an error
    bounds_hit: Dict[str, str] = dataclasses.field(default_factory=dict)  # "at upper bound", ...
    groups: List[List[str]] = dataclasses.field(default_factory=list)  # parameters the data cannot tell apart
    report: List[str] = dataclasses.field(default_factory=list)  # the results window's lines
    warnings: List[str] = dataclasses.field(default_factory=list)  # "Warning: ..." lines before the fit
    messages: List[str] = dataclasses.field(default_factory=list)  # message boxes during the fit

    @property
    def converged(self) -> bool:
        return self.flag < 0

    @property
    def std_errors(self) -> Dict[str, Optional[float]]:
        """stderr with None instead of NaN."""
        return {k: (None if math.isnan(v) else v) for k, v in self.stderr.items()}

    @property
    def correlated(self) -> List[str]:
        """The parameters that have a standard error, in parameter order."""
        return [k for k in self.parameters if not math.isnan(self.stderr[k])]

    @property
    def correlation(self) -> Optional[np.ndarray]:
        """The correlation matrix over the correlated parameters (None with
        fewer than two); correlation_matrix is the whole n x n one."""
        keep = [k for k, name in enumerate(self.parameters) if name in self.correlated]
        if len(keep) < 2:
            return None
        return self.correlation_matrix[np.ix_(keep, keep)]
