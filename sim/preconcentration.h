// The preconcentration model: how much of species A a stirred preconcentration
// step collects into the electrode.
#pragma once

#include "params/parameter_set.h"

namespace zorvan {

// The pre-treatment step as the experimental dialog states it.
struct PreconcentrationStep {
  double transportConst = 0;  // txtPconst
  double stirRpm = 0;         // txtRStir, revolutions per minute
  double time = 0;            // txtTPre, s
  double potential = 0;       // txtEPre, V
};

// The factor by which preconcentration multiplies the bulk concentration of
// A, from the step and the loaded DCoef(1), Area, ElectrodeVolume,
// Viscosity, EFormal(1), NElec(1) and TempK. Raises RuntimeError when the
// arithmetic fails (for example an empty ElectrodeVolume or TempK: "Division
// by zero").
double PreconcentrationFactor(const ParameterSet& ps, const PreconcentrationStep& step);

}  // namespace zorvan
