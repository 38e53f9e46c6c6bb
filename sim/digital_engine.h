// The digital simulation engine: implicit finite differences in space and
// time, one block-tridiagonal solve per sub-step.
#pragma once

#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

class Platform;

// Simulates points 1..NData of the potential program eData with the
// parameter set ps and the uncompensated resistance ru (ohm); writes
// CurveWork columns 1..NHet and SurfConc. A run-time error is shown as
// "CV Error: ..." through ui and ends the run; points computed stay.
void DigitalSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     WorkTables& work, Platform* ui);

}  // namespace zorvan
