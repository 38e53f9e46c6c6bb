// The largest current an experiment can plausibly carry, and the runs whose
// result is not kept.
#pragma once

#include <string>

#include "numerics/checked.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// A run whose curve is not kept: nothing it wrote stays. `reported` is set
// when the engine has shown its own message already (a singular matrix).
class RunDiscarded : public RuntimeError {
 public:
  RunDiscarded(const std::string& why, bool reported) : RuntimeError(why), reported(reported) {}
  bool reported;
};

// How far past the experiment's own scale a current may go before the run
// is judged absurd.
inline constexpr double kPlausibilityFactor = 100.0;

// The scale of the largest current of the experiment, A: the charge of every
// species of the loaded parameter set at its concentration over the area and
// all the electrons of the mechanism, times the sum of the transport rates
// (cm/s) that can bring it to the electrode: diffusion over the shortest time
// of the program (a sweep's time per point, a pulse, a drop), homogeneous
// chemistry at the fastest rate constant, the steady state of a small
// electrode, a thin film emptied in that shortest time, and convection at a
// rotating disk; plus the double-layer charging at the program's fastest
// potential change. The currents of a sound run stay far below it, catalytic
// ones included.
double CurrentScale(const ParameterSet& ps);

// Raises RunDiscarded when a total current of points 1..NData (column
// TotalColumn of the work table) lies past kPlausibilityFactor times
// CurrentScale, naming the largest rate constant of the mechanism as the
// likely cause.
void CheckPlausibleCurrents(const ParameterSet& ps, const WorkTables& work);

}  // namespace zorvan
