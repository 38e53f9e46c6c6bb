// Pulse currents by superposition over the potential history.
//
// A pulse program holds the electrode at a sequence of potentials E_1, E_2,
// ... for whole sub-steps of length tp, as the digital engine does. For a
// couple whose response to a potential step from the bulk is R(E, t) (the
// sampled-current functions of sim/current_functions.h), the current at the
// end of sub-step k is
//
//   I_k = R(E_1, k tp) + sum_{j=2..k} [R(E_j, (k-j+1) tp) - R(E_{j-1}, (k-j+1) tp)],
//
// each change of potential starting a new step response while the earlier
// ones go on. The sum is exact for a reversible couple (the diffusion problem
// is linear in the surface state that Nernst's law fixes; at a sphere this
// needs equal diffusion coefficients), and for a quasi-reversible couple it
// is the step-response approximation of the same program.
#pragma once

#include <vector>

#include "sim/current_functions.h"

namespace zorvan {

// The step response R(E, t) of one couple: planar, or spherical of radius r0.
struct StepResponse {
  Couple couple;
  bool spherical = false;
  double radius = 0.0;
  double operator()(double e, double t) const;
};

// Sub-steps of one normal- or differential-pulse point: TDrop / TPulse
// rounded to the nearest integer (at least 2), made even. Raises Overflow
// beyond kMaxPulseSubSteps.
inline constexpr int kMaxPulseSubSteps = 32767;
int PulseSubSteps(double tDrop, double tPulse);

// A normal-pulse point on a fresh drop: subSteps - 1 sub-steps at eBase, the
// last at ePulsed; the current sampled at its end.
double NormalPulseCurrent(const StepResponse& r, double eBase, double ePulsed, int subSteps, double tPulse);

// A differential-pulse point on a fresh drop: subSteps - 1 sub-steps at e,
// the last at e + pulse; the current at the end of the last sub-step minus
// that at the end of the one before.
double DifferentialPulseCurrent(const StepResponse& r, double e, double pulse, int subSteps, double tPulse);

// The square wave over the staircase e[0 .. n-1], one continuous experiment:
// each point holds e - ePulse for one sub-step, then e + ePulse; out[p] is the
// current at the end of the second half minus that at the end of the first.
// work is resized to 4n doubles once and reused.
void SquareWaveCurrents(const StepResponse& r, const double* e, int n, double ePulse, double tPulse,
                        double* out, std::vector<double>& work);

}  // namespace zorvan

namespace zorvan {

// The net peak current of a reversible couple under the square wave, in
// units of n F A C sqrt(D / (pi tp)) (the dimensionless net current): a
// staircase from far positive of E1/2 to far negative in steps of
// |nF dEs / RT|, each point's halves in the program's order (first the
// potential minus the pulse, then plus), net = second half - first half.
// nfPulse = nF EPulse / RT (signed), nfStep = nF EStep / RT. The staircase
// passes through E1/2 itself.
double ReversibleSquareWavePeak(double nfPulse, double nfStep);

}  // namespace zorvan
