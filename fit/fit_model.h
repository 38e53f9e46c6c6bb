// The model the fit commands adjust: a complete simulation run with the
// trial values written into the parameter set.
#pragma once

#include "fit/marquardt.h"

namespace zorvan {

struct State;
struct ParameterSet;

// The fit parameter table: slot 1..4 CInit(species), 5..7 StdRate(slot - 4),
// 8..10 Alpha(slot - 7), 11..13 EFormal(slot - 10), 14..16
// ForwardRate(slot - 13), 17..19 BackwardRate(slot - 16).
inline constexpr int kFitSlots = 19;
Num& FitSlotMember(ParameterSet& ps, int slot);

// Writes q(k) into the member of slot FitSlots(k), k = 1 .. FitCount.
void WriteFitTrial(ParameterSet& ps, const FitVector& q);

// FitModel(q, m, yc): writes the trial, runs Simulate over the whole potential
// program and copies yc(i) = IData(i, 2), i = 1 .. NData. While FitActive is
// set every simulation writes curve slot 2 without noise. The display step at
// the end of Simulate reloads the dialog into the parameter set; the trial is
// written again afterwards, so the parameter set always holds the values of
// the last evaluated trial.
void FitModel(State& st, const FitVector& q, FitCurve& yc);

// FitModel and the store's NData as the fitter's model.
ModelCurve SimulationModel(State& st);

}  // namespace zorvan
