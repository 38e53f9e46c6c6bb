// The fit parameter table: the members of the parameter set a fit adjusts.
// The simulation as the fitter's model is in app/fit_commands.h.
#pragma once

#include "fit/marquardt.h"
#include "params/parameter_set.h"
#include "sim/experiment.h"

namespace zorvan {

// The members a fit can adjust. Each group holds consecutive slots: CInit of
// species 1..4 in slots 1..4, then StdRate, Alpha and EFormal of electrode
// reactions 1..3, then ForwardRate and BackwardRate of homogeneous reactions
// 1..3 (slots 5..19).
enum class FitParam { CInit, StdRate, Alpha, EFormal, ForwardRate, BackwardRate };

inline constexpr int kFitSlots = 19;

// The slot of member `param` with index i (species or reaction number).
constexpr int FitSlot(FitParam param, int i) {
  constexpr int kOffset[] = {0, 4, 7, 10, 13, 16};
  return kOffset[static_cast<int>(param)] + i;
}

// The member and index a slot stands for: the inverse of FitSlot.
struct FitSlotEntry {
  FitParam param = FitParam::CInit;
  int index = 0;
};
// RuntimeError("Subscript out of range") for a slot outside 1..kFitSlots.
FitSlotEntry FitSlotEntryOf(int slot);

// The member of slot 1..kFitSlots; RuntimeError("Subscript out of range")
// for any other slot.
Num& FitSlotMember(ParameterSet& ps, int slot);

// The parameter set's values by fit slot; the slots of species and
// reactions the mechanism does not use stay 0.
FitVector FitSlotValues(const ParameterSet& ps);

// Writes q(k) into the member of slot FitSlots(k), k = 1 .. FitCount.
void WriteFitTrial(ParameterSet& ps, const FitVector& q);

// The experiment's value of slot 1..kFitSlots (the initial concentration of
// a species, a constant of an electrode or homogeneous reaction);
// RuntimeError("Subscript out of range") for any other slot.
double& FitSlotValue(Experiment& x, int slot);
double FitSlotValue(const Experiment& x, int slot);

// The experiment with q(k) in slot slots(k), k = 1 .. n: a fit's trial,
// with what follows from the varied values derived afresh
// (DeriveInitialState: the equilibrium constants and the pre-equilibrated
// initial concentrations; a varied concentration is the trial's).
Experiment WithFitTrial(const Experiment& base, const Table<Num, 0, 20>& slots, int n, const FitVector& q);

}  // namespace zorvan
