"""Type stub of zorvan._core, the compiled part of the zorvan package: the
program state (Session) the Python functions drive. Use the functions of
zorvan, not this."""

from typing import Dict, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

__version__: str

def mechanisms() -> List[str]:
    """The mechanism dialog's captions of mechanisms 1 .. 17."""

def fit_slots() -> List[Tuple[int, str, str]]:
    """The fit table's slots: (slot, symbol, symbol with the unit of mechanism 1)."""

def run_scripts(
    scripts: List[str], threads: int = 0
) -> List[Tuple[int, str, int, List[str], Tuple[np.ndarray, np.ndarray], Optional[float]]]:
    """Each script on a fresh session, spread over threads, without the
    interpreter's lock: (status, script error, error line, messages, (E, I),
    estimated error) per script."""

class ProfileSource:
    """The concentration profiles of a session's last digital run."""

    @property
    def points(self) -> int: ...
    def at(self, point: int) -> Tuple[float, List[Tuple[str, np.ndarray, List[np.ndarray]]]]:
        """(potential, [(line name, distances in cm, [concentration in M of each species])])."""

class Session:
    def __init__(self, drawing: bool = False) -> None: ...
    def reset(self) -> None:
        """Makes the session a fresh one, reusing its memory."""
    def run(self, script: str) -> int:
        """Runs script text as zorvan-batch runs a file; the exit status."""
    @property
    def script_error(self) -> str: ...
    @property
    def error_line(self) -> int: ...
    def menu(self, item: str, file: Optional[str] = None) -> bool: ...
    def load_curve(self, E: npt.ArrayLike, I: npt.ArrayLike) -> None: ...
    def curve(self, slot: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
        """The current curve (or a slot 1..5): potentials (V) and values."""
    def times(self) -> Optional[np.ndarray]:
        """The current curve's times (s) where known."""
    def facts(self) -> Dict[str, str]:
        """What the current curve's file header stated."""
    def check_import(self, path: str) -> Dict[str, object]:
        """read_points, kept_points, keep_every and error of Import Data on path."""
    def profile_source(self) -> ProfileSource:
        """The profiles of the last digital run (points 0 without one)."""
    def curve_records(self) -> List[Tuple[str, np.ndarray, np.ndarray]]:
        """Every record of the curve list: (name, E, values)."""
    def experiment(self) -> Dict[str, object]:
        """The values the state's parameter set describes (after a run: the run's)."""
    def fit_summary(self) -> Optional[Dict[str, object]]:
        """The last Auto Fit as data in the fit table's slot order (None without one)."""
    def peaks(self, curve: int = 1) -> np.ndarray: ...
    def control(self, name: str) -> Optional[Dict[str, object]]: ...
    sweep_points: int
    @property
    def estimated_error(self) -> Optional[float]: ...
    @property
    def messages(self) -> List[str]: ...
    @property
    def window(self) -> List[str]: ...
    @property
    def stdout(self) -> str: ...
    @property
    def stderr(self) -> str: ...
