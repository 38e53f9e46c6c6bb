// Peak separation: each electrode reaction's current of the last simulation
// as a curve of its own, after a fit.
#pragma once

#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// CurveCount = 2, then the current column of electrode reaction r = 1 .. NHet
// of work.CurveWork into curve slot 2 + r (CurveCount counting them).
void SeparateComponents(ParameterSet& ps, CurveStore& cs, const WorkTables& work);

}  // namespace zorvan
