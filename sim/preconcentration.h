// The preconcentration model: how much of species A a stirred preconcentration
// step collects into the electrode.
#pragma once

namespace zorvan {

struct State;

// The factor by which preconcentration multiplies the bulk concentration of
// A, from the experimental dialog's pre-treatment fields (txtPconst,
// txtRStir, txtTPre, txtEPre) and the loaded DCoef(1), Area, ElectrodeVolume,
// Viscosity, EFormal(1), NElec(1) and TempK. Raises RuntimeError when a field
// holds no number or the arithmetic fails (for example an empty
// ElectrodeVolume or TempK: "Division by zero").
double PreconcentrationFactor(State& st);

}  // namespace zorvan
