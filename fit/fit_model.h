// The fit parameter table: the members of the parameter set a fit adjusts.
// The simulation as the fitter's model is in app/fit_commands.h.
#pragma once

#include "fit/marquardt.h"
#include "params/parameter_set.h"

namespace zorvan {

// The fit parameter table: slot 1..4 CInit(species), 5..7 StdRate(slot - 4),
// 8..10 Alpha(slot - 7), 11..13 EFormal(slot - 10), 14..16
// ForwardRate(slot - 13), 17..19 BackwardRate(slot - 16).
inline constexpr int kFitSlots = 19;
Num& FitSlotMember(ParameterSet& ps, int slot);

// Writes q(k) into the member of slot FitSlots(k), k = 1 .. FitCount.
void WriteFitTrial(ParameterSet& ps, const FitVector& q);

}  // namespace zorvan
