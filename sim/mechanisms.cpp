// The catalogue of the seventeen reaction mechanisms.
#include "sim/mechanisms.h"

#include <stdexcept>
#include <string>

namespace zorvan {

namespace {

constexpr int A = kSpeciesA, B = kSpeciesB, C = kSpeciesC, D = kSpeciesD;
using H = Homogeneous;
using P = PreEquilibrium;
using T = Theory;

constexpr ElectrodeStep Step(const char* label, int ox, int red, int row) { return {label, ox, red, row}; }
// The arguments carry no stoichiometry. Mechanisms 7 and 8 both pass B and C here, and only the
// kind separates B = C from 2B = C, so code that reads a step must look at the kind before it uses
// the species.
constexpr HomogeneousStep Hom(const char* label, H kind, int from, int to) { return {label, kind, from, to}; }

// The electrode steps the mechanisms share, and their kinetic rows.
constexpr ElectrodeStep kAB = Step("A+ne=B", A, B, A);
constexpr ElectrodeStep kBC = Step("B+ne=C", B, C, C);
constexpr ElectrodeStep kCD = Step("C+ne=D", C, D, C);
// Row C already holds the kinetics of B+ne=C in mechanism 3, so the third transfer takes row D.
// With kCD instead, two steps would claim row C and row D would have none.
constexpr ElectrodeStep kCD3 = Step("C+ne=D", C, D, D);  // the third of three transfers

// The surface links: with one step the row of B balances A and B; two
// consecutive steps link A, B and C through B; two independent couples link
// each pair; three consecutive steps link all four species through B, and C
// with D.
constexpr std::array<LinkEntry, 4> kLinkAB = {{{B, A}}};
// Only the first nLinks entries count, here 2. The last two keep kNoSpecies, -1, as row and
// column, which is no valid index.
constexpr std::array<LinkEntry, 4> kLinkChain = {{{B, A}, {B, C}}};
constexpr std::array<LinkEntry, 4> kLinkCouples = {{{B, A}, {D, C}}};
constexpr std::array<LinkEntry, 4> kLinkThree = {{{B, A}, {B, C}, {B, D}, {C, D}}};

// The counts are passed by hand beside the arrays and nothing compares them. A count that is too
// high lets Step or Reaction hand out an empty entry with a null label and species -1; one that is
// too low hides the last step. Change both together when a row of the table changes.
constexpr MechanismInfo Entry(const char* caption, int species, std::array<ElectrodeStep, 3> steps, int nHet,
                              std::array<HomogeneousStep, 2> homogeneous, int nHom,
                              std::array<LinkEntry, 4> links, int nLinks, bool analytical, P pre, T theory) {
  MechanismInfo m;
  m.caption = caption;
  m.species = species;
  m.nHet = nHet;
  m.nHom = nHom;
  m.steps = steps;
  m.homogeneous = homogeneous;
  m.links = links;
  m.nLinks = nLinks;
  m.analytical = analytical;
  m.preEquilibrium = pre;
  m.theory = theory;
  return m;
}

// Index 0 is unused so that entry m is mechanism m.
constexpr MechanismInfo kCatalogue[kMechanismCount + 1] = {
    {},
    Entry("1)  A + ne = B", 2, {kAB}, 1, {}, 0, kLinkAB, 1, true, P::SingleCouple, T::SimpleTransfer),
    Entry("2)  A + ne = B, B + ne = C", 3, {kAB, kBC}, 2, {}, 0, kLinkChain, 2, false, P::Chain, T::None),
    Entry("3)  A + ne = B, B + ne = C, C + ne = D", 4, {kAB, kBC, kCD3}, 3, {}, 0, kLinkThree, 4, false,
          P::Chain, T::None),
    Entry("4)  A + ne = B, C + ne = D", 4, {kAB, kCD}, 2, {}, 0, kLinkCouples, 2, true, P::IndependentCouples,
          T::None),
    Entry("5)  C = A, A + ne = B", 3, {kAB}, 1, {Hom("C=A", H::Exchange, C, A)}, 1, kLinkAB, 1, false,
          P::PrecedingExchange, T::None),
    Entry("6)  C = A, A + ne = B, B = D", 4, {kAB}, 1,
          {Hom("C=A", H::Exchange, C, A), Hom("B=D", H::Exchange, B, D)}, 2, kLinkAB, 1, false,
          P::PrecedingExchange, T::None),
    Entry("7)  A + ne = B, B = C", 3, {kAB}, 1, {Hom("B=C", H::Exchange, B, C)}, 1, kLinkAB, 1, false,
          P::FollowingExchange, T::None),
    Entry("8)  A + ne = B, 2B = C", 3, {kAB}, 1, {Hom("2B=C", H::Dimerisation, B, C)}, 1, kLinkAB, 1, false,
          P::FollowingExchange, T::None),
    Entry("9)  A + ne = B, B = A", 2, {kAB}, 1, {Hom("B=A", H::Exchange, B, A)}, 1, kLinkAB, 1, true,
          P::SingleCouple, T::CatalyticByB),
    Entry("10)  A + ne = B, 2B = A", 2, {kAB}, 1, {Hom("2B=A", H::Dimerisation, B, A)}, 1, kLinkAB, 1, false,
          P::SingleCouple, T::None),
    Entry("11)  A + ne = B, B = C, C + ne = D", 4, {kAB, kCD}, 2, {Hom("B=C", H::Exchange, B, C)}, 1,
          kLinkCouples, 2, false, P::IndependentCouples, T::None),
    Entry("12)  A + ne = B, B = D, C + ne = D", 4, {kAB, kCD}, 2, {Hom("B=D", H::Exchange, B, D)}, 1,
          kLinkCouples, 2, false, P::IndependentCouples, T::None),
    Entry("13)  A + ne = B, B = D, C + ne = D, C = A", 4, {kAB, kCD}, 2,
          {Hom("B=D", H::Exchange, B, D), Hom("C=A", H::Exchange, C, A)}, 2, kLinkCouples, 2, false,
          P::IndependentCouples, T::None),
    Entry("14)  A + ne = B, B + ne = C, C = D", 4, {kAB, kBC}, 2, {Hom("C=D", H::Exchange, C, D)}, 1,
          kLinkChain, 2, false, P::Chain, T::None),
    Entry("15)  A + ne = B, B + ne = C, B = D", 4, {kAB, kBC}, 2, {Hom("B=D", H::Exchange, B, D)}, 1,
          kLinkChain, 2, false, P::Chain, T::None),
    Entry("16)  A + ne = B, B + C = A + D", 4, {kAB}, 1, {Hom("B+C=A+D", H::Cross, B, A)}, 1, kLinkAB, 1,
          false, P::SingleCouple, T::CatalyticByCrossing),
    Entry("17)  C = A + pD, A + ne = B", 4, {kAB}, 1, {Hom("C=A+pD", H::Dissociation, C, A)}, 1, kLinkAB, 1,
          false, P::Dissociation, T::None),
};

}  // namespace

// The limit is the mechanism's own nHet, not the array's length of 3. Mechanism 1 has one step, so
// r = 2 throws although steps[1] exists, since that element is empty.
const ElectrodeStep& MechanismInfo::Step(int r) const {
  if (r < 1 || r > nHet)
    throw std::logic_error("MechanismInfo::Step: no electrode step " + std::to_string(r));
  return steps[static_cast<size_t>(r - 1)];
}

const HomogeneousStep& MechanismInfo::Reaction(int h) const {
  if (h < 1 || h > nHom)
    throw std::logic_error("MechanismInfo::Reaction: no homogeneous reaction " + std::to_string(h));
  return homogeneous[static_cast<size_t>(h - 1)];
}

// Every kind but Exchange counts, so a kind added to the enum is second order until this test
// names it. Mechanism 6, with two exchanges, gives false; mechanism 8, with a dimerisation, gives
// true; without homogeneous reactions the loop is skipped and the result is false.
bool MechanismInfo::SecondOrder() const {
  for (int h = 1; h <= nHom; ++h)
    if (Reaction(h).kind != Homogeneous::Exchange) return true;
  return false;
}

bool IsMechanism(int m) { return m >= 1 && m <= kMechanismCount; }

const MechanismInfo& Mechanism(int m) {
  if (!IsMechanism(m)) throw std::logic_error("Mechanism: no mechanism " + std::to_string(m));
  return kCatalogue[m];
}

// Unlike Mechanism, this does not throw for a number such as 0 or 18: it gives entry 0, whose
// counts are zero, so loops over its steps do nothing. Calling Step or Reaction on that entry
// still throws for any index.
const MechanismInfo& MechanismOf(const ParameterSet& ps) {
  const int m = AsInt(ps.Mechanism);
  return IsMechanism(m) ? kCatalogue[m] : kCatalogue[0];
}

std::array<int, 2> DigitalStepSpecies(int m, int r) {
  const MechanismInfo& info = Mechanism(m);
  // Step would refuse r as well, but its message lacks the mechanism number. For m = 4 and r = 2
  // the step is kCD and the result is {2, 3}.
  if (r < 1 || r > info.nHet)
    throw std::logic_error("DigitalStepSpecies: mechanism " + std::to_string(m) + " has no electrode step " +
                           std::to_string(r));
  const ElectrodeStep& step = info.Step(r);
  return {step.ox, step.red};
}

void LoadMechanismCounts(ParameterSet& ps) {
  // Mechanism only ever holds a catalogue number; while it is still empty no
  // option has been read yet and the counts stay as they are.
  const int m = AsInt(ps.Mechanism);
  if (!IsMechanism(m)) return;
  const MechanismInfo& info = kCatalogue[m];
  // CheckRunInputs bounds its loops by these counts, so they must be loaded before it runs.
  // Mechanism 6 gives 4 species, 1 electrode step and 2 homogeneous reactions.
  ps.MechSpecies = info.species;
  ps.NHet = info.nHet;
  ps.NHom = info.nHom;
  ps.NSpecies = ps.MechSpecies;
}

}  // namespace zorvan
