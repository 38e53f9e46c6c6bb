// The accuracy target: the digital engine's grid, sub-steps and time scheme
// for the cheapest run whose current meets a relative tolerance, and the
// estimate of a run's error from a companion run on a grid twice as coarse
// in space and time.
//
// The error of a run is the largest deviation of its current from the
// converged one over the whole program, relative to the largest current.
// The finer grids take second-order steps in time (on a sweep, along the
// ramp) and are second order in space, so that halving the box widths,
// the expansion and the time step quarters the error; the companion run's
// difference from the run is then three times the run's own error
// (Richardson). Measured at 25 degrees C on cycles at 0.1 V/s (reversible,
// ks = 0.005 cm/s, a following reaction of 10 /s, a sphere of 10 um), with
// zeta = nF |E step| / RT the potential step of a point:
//
//   error = kSpaceError zeta / rx^2 + kTimeError (zeta / rt)^2
//
// for the grid of space refinement rx (first box 2 rx narrower than the
// classic one, expansion e^(0.25 / rx)) and rt sub-steps per point. The
// fine setting is rx = rt = 1, very fine rx = rt = 2.
//
// On a sweep with chemistry of the first order the target takes
// third-order steps (BDF3) instead, whose time error is
//
//   kTimeError3 (zeta / rt)^3,
//
// a sixth of the second-order one at zeta / rt = 0.2 and less below;
// its companion is 1.5 times as coarse in time (1.5^3 = 3.4, close to the
// space part's 4), so that the difference stays about three times the
// error whichever part leads.
#pragma once

#include <string>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"

namespace zorvan {

// The coefficients of the measured error model (the largest of the cases).
inline constexpr double kSpaceError = 9e-4;
inline constexpr double kTimeError = 0.045;
// The time part of third-order steps: kTimeError3 (zeta / rt)^3.
inline constexpr double kTimeError3 = 0.035;
// The tolerances a target may ask for.
inline constexpr double kTightestTarget = 1e-7;
inline constexpr double kLoosestTarget = 0.1;

// The finer grid of space refinement rx and rt sub-steps per point (a pulse
// sub-step in 20 rt parts), with backward difference steps up to `order`.
AccuracyGrid RefinedGrid(double rx, int rt, int order = 2);
// The model's error of that grid for the potential program of ps.
double ModelError(const ParameterSet& ps, double rx, int rt);
// The cheapest grid (boxes times implicit steps) whose model error is
// within `tolerance` of the loaded parameter set's program, within the
// engine's box limit. For the pulse techniques, whose error the model does
// not describe, the fine grid with two sub-steps; the run's estimate then
// refines it.
AccuracyGrid ChooseTargetGrid(const ParameterSet& ps, double tolerance);
// The companion of a grid: twice as coarse in space and time (a sweep of
// one sub-step per point takes its points in pairs); with third-order steps
// on a sweep, 1.5 times as coarse in time (its points in threes).
AccuracyGrid CompanionGrid(const AccuracyGrid& grid, int technique);
// The estimated relative error of a run's current (the total of electrode
// steps 1 .. nHet, points 1 .. n) from that of its companion on
// companionGrid.
double EstimateError(const WorkTables& run, const WorkTables& companion, int nHet, int n,
                     const AccuracyGrid& companionGrid, int technique);

// Runs the digital engine at the accuracy setting of ps (classic: the engine
// as it is) and, for the finer settings, writes ps.EstimatedError from the
// companion run. The target setting refines its grid until the estimate
// meets the tolerance. `estimate` false skips the companion (a fit's
// simulations): the target's grid is then the model's choice. info, when
// given, describes the grid of the run whose currents work holds.
void DigitalSimulateAtAccuracy(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                               WorkTables& work, bool estimate, DigitalRunInfo* info = nullptr,
                               const RunControl& control = {});

// The results line of a run's estimate: "Estimated error = 1.27E-04".
std::string EstimatedErrorLine(double error);

}  // namespace zorvan
