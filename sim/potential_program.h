// The potential program of a run: one sweep from EStart towards EEnd of
// SweepPoints points, and for a cycle the reverse sweep back; two cycles
// repeat the first.
#pragma once

namespace zorvan {

// Point p (1-based) of a program whose sweeps are sweepPoints long lies on a
// reverse sweep: the second and the fourth sweep of two cycles.
constexpr bool IsReverseSweep(int p, int sweepPoints) {
  return (p > sweepPoints && p <= 2 * sweepPoints) || p > 3 * sweepPoints;
}

}  // namespace zorvan
