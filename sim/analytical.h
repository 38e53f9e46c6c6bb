// Analytical simulation: closed-form current functions per electrode step,
// used by the driver when DigitalSim is off.
#pragma once

namespace zorvan {

struct State;

// Fills CurveWork columns 1..NHet (and column 7 for mechanism 9) for points
// 1..NData, already multiplied by the scale Q = Area * 96484.6 * 0.001.
// Raises RuntimeError on an arithmetic failure (the driver reports it).
void ComputeAnalyticalCurrents(State& st);
// The corrections that follow the total column (semi-differentiation for
// planar sweeps, steady-state term, thin-film derivative, catalytic term).
void ApplyAnalyticalCorrections(State& st);

}  // namespace zorvan
