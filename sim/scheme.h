// Reaction schemes written down as text: electrode steps "A + e = B",
// "B + 2e = C" and homogeneous steps "B = C", "2B = A + C", "B + Z = A + P",
// separated by ';', ',' or line breaks. Species are named by letters or short
// names (a letter followed by letters, digits or '_'); "e" is the electron.
// The parser turns the text into a Scheme; SchemeValues hold the numbers of
// its steps and species, and CheckScheme finds the schemes that cannot run
// before the run.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

inline constexpr int kMaxSchemeSpecies = 16;
inline constexpr int kMaxSchemeSteps = 24;

// A species with its stoichiometric coefficient in one side of a step.
struct SchemeTerm {
  int species = 0;
  double coefficient = 1.0;
};

// An electrode step ox + n e = red, written with its electrons on either
// side (the side with the electrons is the oxidised form).
struct SchemeElectrodeStep {
  int ox = 0, red = 0;
  int electrons = 1;
  std::string text;  // "A + e = B" as normalised by the parser
};

// A homogeneous step reactants = products, forward at kf, backward at kb.
struct SchemeReaction {
  std::vector<SchemeTerm> reactants, products;
  std::string text;
  // The order of either side (the sum of its coefficients).
  double ForwardOrder() const;
  double BackwardOrder() const;
};

struct Scheme {
  // Species in order of first appearance in the text.
  std::vector<std::string> species;
  std::vector<SchemeElectrodeStep> electrode;  // in the order written
  std::vector<SchemeReaction> homogeneous;     // in the order written
  int Species() const { return static_cast<int>(species.size()); }
  // "A + e = B; B = C": the steps in a canonical writing.
  std::string Text() const;
};

// A scheme that does not read: the character offset (0-based) in the text at
// which reading stopped and what was wrong there.
class SchemeError : public std::runtime_error {
 public:
  SchemeError(std::size_t position, const std::string& what);
  std::size_t Position() const { return position_; }
  // "at character 9 (step 2): ..." (characters counted from 1).
  const std::string& Detail() const { return detail_; }

 private:
  std::size_t position_;
  std::string detail_;
};

// Reads a scheme: at least one electrode step, at most kMaxSchemeSpecies
// species and kMaxSchemeSteps steps. SchemeError for a text that does not
// read as one.
Scheme ParseScheme(std::string_view text);

// The numbers of a scheme: for each electrode step in order its electron
// count n, E0' (V), ks (cm/s) and alpha; for each homogeneous step kf and kb
// (s^-1 times L/mol for each order above the first); for each species in
// order of first appearance D (cm2/s) and the initial concentration C
// (mol/L).
struct SchemeValues {
  std::vector<double> n, e0, ks, alpha;
  std::vector<double> kf, kb;
  std::vector<double> D, C;
  // The homogeneous steps bring the bulk to equilibrium before the run
  // (the initial concentrations are what was put into the solution).
  bool preEquilibrate = true;
};

// A scheme with its numbers: what a run of a custom scheme needs.
struct CustomScheme {
  Scheme scheme;
  SchemeValues values;
};

// Defaults for every step and species: n from the text, E0' 0, ks 1e4 cm/s,
// alpha 0.5, kf 1 and kb 0, D 1e-5 cm2/s, 1 mM of the first species and
// none of the others.
SchemeValues DefaultSchemeValues(const Scheme& scheme);

// What makes a scheme with these numbers meaningless, the first found, in
// words naming the step or species: sequences of another length than the
// scheme's steps or species; a value out of range; a species never formed
// nor present; a cycle of equilibria whose constants disagree with each
// other or with the electrode potentials (the message gives the constant
// the others demand). nullopt when the scheme can run. frt is F/RT (1/V).
std::optional<std::string> CheckScheme(const Scheme& scheme, const SchemeValues& values, double frt);

}  // namespace zorvan
