// The initial concentrations after equilibration at the start potential:
// the Nernst equilibrium of the electrode couples and the equilibrium of the
// homogeneous reaction that precedes or follows them, as the mechanism's
// catalogue entry says (PreEquilibrium, sim/mechanisms.h).
#pragma once

#include <array>
#include <optional>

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

}  // namespace zorvan
