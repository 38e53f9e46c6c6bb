// The catalogue of the seventeen reaction mechanisms.
#pragma once

#include <array>

namespace zorvan {

struct State;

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

// Reads the mechanism dialog's selected option (first set in index order;
// none set keeps Mechanism) and sets Mechanism, MechSpecies, NHet, NHom and
// NSpecies. Runs ApplyTechniqueSelection first.
void SetMechanismCounts(State& st);
// Writes the current mechanism's reaction strings into heter(r) and homo(h).
void ShowMechanismReactions(State& st);

}  // namespace zorvan
