// The catalogue of the seventeen reaction mechanisms.
#pragma once

#include <array>

#include "params/parameter_set.h"

namespace zorvan {

inline constexpr int kMechanismCount = 17;

struct MechanismInfo {
  const char* caption;               // as the mechanism dialog shows it
  std::array<const char*, 3> heter;  // electrode-step labels (nullptr when absent)
  std::array<const char*, 2> homo;   // homogeneous-step labels (nullptr when absent)
  int species, nHet, nHom;
};

// Entry of mechanism m = 1..17 (a logic error otherwise).
const MechanismInfo& Mechanism(int m);

// Species pair (oxidised, reduced) of electrode step r of mechanism m as the
// digital engine uses them, species counted from 0 (A = 0 .. D = 3).
std::array<int, 2> DigitalStepSpecies(int m, int r);

// Mechanism m is one of the catalogue's.
bool IsMechanism(int m);

// MechSpecies, NHet, NHom and NSpecies of the parameter set's Mechanism;
// unchanged while Mechanism holds no catalogue number.
void LoadMechanismCounts(ParameterSet& ps);

}  // namespace zorvan
