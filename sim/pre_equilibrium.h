// The initial concentrations after equilibration at the start potential:
// the Nernst equilibrium of the electrode couples and the equilibrium of the
// homogeneous reaction that precedes or follows them, as the mechanism's
// catalogue entry says (PreEquilibrium, sim/mechanisms.h).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "sim/experiment.h"
#include "sim/mechanisms.h"

namespace zorvan {

// The inputs, each missing when its field holds no number.
struct PreEquilibriumInputs {
  std::array<std::optional<double>, 4> bulk;       // C of species A .. D, mol/L
  std::array<std::optional<double>, 3> electrons;  // n of electrode reaction 1 .. 3
  std::array<std::optional<double>, 3> eFormal;    // E0' of electrode reaction 1 .. 3, V
  std::optional<double> eStart;                    // V
  std::optional<double> keq;                       // equilibrium constant of homogeneous reaction 1
  std::optional<double> p;                         // its coefficient p (C = A + pD)
  std::optional<double> frt;                       // F/RT, 1/V
};

// The equilibrated concentration of each species A .. D of mechanism info
// with nHet electrode reactions in use; a species whose value cannot be
// computed (a missing input, a division by zero, an overflow) or that the
// equilibrium does not change has nothing.
std::array<std::optional<double>, 4> PreEquilibratedConcentrations(const MechanismInfo& info, int nHet,
                                                                   const PreEquilibriumInputs& in);

// The experimental dialog's captions of the derived values: four
// significant digits, "0.###e-#" for an initial concentration ("9.996e-4"),
// "#.###e-#" for an equilibrium constant ("2.5e2").
std::string ConcentrationCaption(double c);
std::string EquilibriumConstantCaption(double k);

// The classic rule: a run starts from the derived values as their captions
// show them, each rounded to the caption's four significant digits (the
// value the caption's text reads as). Every accuracy setting keeps it, so
// that the finer settings solve the same problem the dialog shows and the
// parameter file does not depend on the setting.
double ClassicConcentration(double c);
double ClassicEquilibriumConstant(double k);

// Derives from x.bulk (nothing happens without it), each value rounded by
// the classic rule:
// - the equilibrium constant keq = kf / kb of every homogeneous reaction
//   (0 when kb is 0 or the quotient fails);
// - the initial concentration of every species A .. D: the bulk one, unless
//   pre-equilibration at E start gives another (PreEquilibratedConcentrations
//   with the mechanism's electrode reactions, keq of reaction 1 and F/RT of
//   the experiment's temperature), then for preconcentration B = A times
//   PreconcentrationFactor (sim/preconcentration.h). A step whose computation
//   fails leaves the value before it.
// A species with given[k] keeps the concentration x holds (a fit's trial
// value of it).
void DeriveInitialState(Experiment& x, const std::array<bool, 4>& given = {});

}  // namespace zorvan
