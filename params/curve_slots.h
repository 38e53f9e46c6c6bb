// The curve store's slot rules: which slot the next curve goes into.
#pragma once

#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// The slot of the next simulated or imported curve: slot 2 while a fit runs
// (the data stays in slot 1), the next slot while curves overlap and one is
// free, otherwise slot 1. Sets the store's CurveCount, CurrentCurve and
// TargetCurve.
void AdvanceCurveSlot(CurveStore& cs, bool fitActive, bool overlap);
// Unless overlap (the plot options' saved overlap box), the current curve is
// copied into slot 1 and becomes the only one.
void KeepCurrentCurveOnly(ParameterSet& ps, CurveStore& cs, bool overlap);

}  // namespace zorvan
