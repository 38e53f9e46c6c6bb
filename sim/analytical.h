// Analytical simulation: closed-form current functions per electrode step,
// used by the driver when DigitalSim is off. The current functions themselves
// are in sim/current_functions.h.
//
// Electrode step r is the couple of species 2r-1 (oxidised) and 2r (reduced);
// for mechanism 17 (C = A + pD, A + ne = B) the concentrations are those of
// C (oxidised side) and B (reduced side), reduced as C + ne = B + pD at
// E0 + (RT/nF)(ln Keq - p ln C_D) by the sampled-current functions of the
// sweep and DC techniques (the rotating disk and the pulse techniques use
// EFormal). The form for each technique at each electrode is
// AnalyticalFormOf (sim/electrodes.h). The sweeps are exact
// for reversible couples: the planar sweep is the time semi-derivative of the
// sampled-current curve (independent of the potential step and of td), the
// thin-film sweep the potential derivative of the reduced charge (peak
// n^2 F^2 A v L C / 4RT at E0', whatever the step), the rotating disk's
// function is itself the steady-state sweep. The pulse techniques superpose
// the step responses over the digital engine's own pulse program
// (sim/pulse_superposition.h), exact for reversible couples, with no
// factor. The differential pulse reverses its pulse on the reverse sweeps
// only.
#pragma once

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// Fills CurveWork columns 1..NHet (and column 7 for mechanism 9) for points
// 1..NData of the potential program e, already multiplied by the scale
// Q = Area * 96484.6 * 0.001.
// Raises RuntimeError on an arithmetic failure (the driver reports it).
void ComputeAnalyticalCurrents(const ParameterSet& ps, const Table<double, 0, kMaxPoints>& e,
                               WorkTables& work);
// The corrections that follow the total column, in this order:
// semi-differentiation of columns 1..TotalColumn for the planar and
// spherical sweep forms with the scale 2 sqrt(TDrop ScanRate / h); the
// steady-state term of the spherical sweep; the thin-film sweep's
// derivative; the catalytic term of mechanism 9. A program of a single point is left as computed.
// h is the program's step: |e(2) - e(1)| for the classic program, and for a
// program of the run's own (`ownProgram`, a measured curve's potentials) the
// step its clock takes, TDrop * ScanRate, since measured potentials jitter
// about a sweep sampled at even times.
void ApplyAnalyticalCorrections(const ParameterSet& ps, const Table<double, 0, kMaxPoints>& e,
                                WorkTables& work, bool ownProgram = false);

// The column forms of the corrections on work.CurveWork, points 1..n: the
// derivative with step h and the semi-derivative with scale g (see
// numerics/calculus.h). A column outside 1..7 raises RuntimeError.
void DifferentiateWorkColumn(WorkTables& work, int column, int n, double h);
void SemiDifferentiateWorkColumn(WorkTables& work, int column, int n, double g);

}  // namespace zorvan
