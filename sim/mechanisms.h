// The catalogue of the seventeen reaction mechanisms: for each its caption,
// species, electrode reactions, homogeneous reactions and surface rows, and
// what the dialogs and the analytical formulas do with it. Every part of the
// program that depends on the mechanism reads it here.
#pragma once

#include <array>

#include "params/parameter_set.h"

namespace zorvan {

inline constexpr int kMechanismCount = 17;

// Species counted from 0.
inline constexpr int kSpeciesA = 0, kSpeciesB = 1, kSpeciesC = 2, kSpeciesD = 3;
inline constexpr int kNoSpecies = -1;

// An electrode reaction ox + n e = red.
struct ElectrodeStep {
  const char* label = nullptr;  // as the experimental dialog shows it: "A+ne=B"
  int ox = kNoSpecies, red = kNoSpecies;
  // The species whose surface row carries the step's kinetics (the digital
  // engine's M_kin row); the other rows are link rows.
  int kineticRow = kNoSpecies;
};

enum class Homogeneous {
  None,
  Exchange,      // X = Y, first order both ways
  Dimerisation,  // 2X = Y
  Cross,         // B + C = A + D (from B and C to A and D)
  Dissociation,  // C = A + pD (from C to A and D)
};

// A homogeneous reaction from species `from` to species `to` (for the cross
// reaction and the dissociation: the first reactant and the first product).
struct HomogeneousStep {
  const char* label = nullptr;  // as the experimental dialog shows it: "C=A"
  Homogeneous kind = Homogeneous::None;
  int from = kNoSpecies, to = kNoSpecies;
};

// A link entry of the surface relations: row `row` takes the diffusion flux
// of species `column` into its balance.
struct LinkEntry {
  int row = kNoSpecies, column = kNoSpecies;
};

// How the experimental dialog's initial concentrations follow from
// equilibration at the start potential.
enum class PreEquilibrium {
  SingleCouple,        // the couple A/B only
  Chain,               // consecutive transfers A -> B -> C -> D
  IndependentCouples,  // the couples A/B and C/D
  PrecedingExchange,   // C = A, then the couple A/B
  FollowingExchange,   // the couple A/B, then B = C (or 2B = C)
  Dissociation,        // C = A + pD only
};

// The theoretical peaks the mechanism has.
enum class Theory {
  None,
  SimpleTransfer,       // the full table of A + ne = B
  CatalyticByB,         // regeneration of A from B itself: rate kf
  CatalyticByCrossing,  // regeneration of A by C: rate kf C(C)
};

struct MechanismInfo {
  const char* caption = "";  // as the mechanism dialog shows it
  int species = 0, nHet = 0, nHom = 0;
  std::array<ElectrodeStep, 3> steps{};
  std::array<HomogeneousStep, 2> homogeneous{};
  std::array<LinkEntry, 4> links{};
  int nLinks = 0;
  bool analytical = false;  // the analytical simulator offers it
  PreEquilibrium preEquilibrium = PreEquilibrium::SingleCouple;
  Theory theory = Theory::None;

  // Step r = 1 .. nHet and homogeneous reaction h = 1 .. nHom.
  const ElectrodeStep& Step(int r) const;
  const HomogeneousStep& Reaction(int h) const;
  // A homogeneous reaction whose rate is not linear in the concentrations.
  bool SecondOrder() const;
  // The analytical engine's catalytic column: regeneration of A from B.
  bool CatalyticColumn() const { return theory == Theory::CatalyticByB; }
  // The electrode reaction is preceded by the dissociation C = A + pD: the
  // analytical couple is C + ne = B + pD.
  bool PrecedingDissociation() const { return homogeneous[0].kind == Homogeneous::Dissociation; }
};

// Entry of mechanism m = 1..17 (a logic error otherwise).
const MechanismInfo& Mechanism(int m);

// Mechanism m is one of the catalogue's.
bool IsMechanism(int m);
// The entry of the parameter set's Mechanism; while it holds no catalogue
// number, an entry without species, steps or reactions.
const MechanismInfo& MechanismOf(const ParameterSet& ps);

// Species pair (oxidised, reduced) of electrode step r of mechanism m, species
// counted from 0 (A = 0 .. D = 3); a logic error for a step the mechanism
// does not have.
std::array<int, 2> DigitalStepSpecies(int m, int r);

// MechSpecies, NHet, NHom and NSpecies of the parameter set's Mechanism;
// unchanged while Mechanism holds no catalogue number.
void LoadMechanismCounts(ParameterSet& ps);

}  // namespace zorvan
