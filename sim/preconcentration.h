// The preconcentration model: how much of species A a stirred preconcentration
// step collects into the electrode.
#pragma once

#include "sim/experiment.h"

namespace zorvan {

// The factor by which preconcentration multiplies the bulk concentration of
// A, from the step and the experiment's D of A, electrode area and volume,
// viscosity, E0' and n of electrode reaction 1 and temperature. Raises
// RuntimeError when the arithmetic fails (for example an electrode without
// a volume or a temperature of 0 K: "Division by zero").
double PreconcentrationFactor(const Experiment& x, const PreconcentrationStep& step);

}  // namespace zorvan
