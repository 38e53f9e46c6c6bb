// PLACEHOLDER so the tree links while the analytical simulation is being
// written. Delete this file when sim/analytical.cpp lands.
#include "params/core.h"
#include "sim/analytical.h"

namespace zorvan {
void ComputeAnalyticalCurrents(State&) { throw RuntimeError("the analytical simulation is not built yet"); }
void ApplyAnalyticalCorrections(State&) {}
}  // namespace zorvan
