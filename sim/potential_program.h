// The potential program of a run: one sweep from EStart towards EEnd of
// SweepPoints points, and for a cycle the reverse sweep back; two cycles
// repeat the first.
#pragma once

namespace zorvan {

// Point p (1-based) of a program whose sweeps are sweepPoints long lies on a
// reverse sweep: the second and the fourth sweep of two cycles (twoCycles),
// otherwise every point after the first sweep, however long the way back of
// a program of the run's own (a measured curve's) is.
constexpr bool IsReverseSweep(int p, int sweepPoints, bool twoCycles) {
  return twoCycles ? (p > sweepPoints && p <= 2 * sweepPoints) || p > 3 * sweepPoints : p > sweepPoints;
}

}  // namespace zorvan
