// The reaction-scheme notation: parser, defaults and the checks made before
// a run.
#include "sim/scheme.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zorvan {

namespace {

// Six significant digits, for the numbers in messages; the longest such text fits well within the
// buffer.
std::string Number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

// A coefficient as the parser reads it back: the shortest of six or more
// digits that gives the same number.
std::string Coefficient(double x) {
  char buffer[32];
  // 1.5 is settled at six digits, while 1.2345678 fails at six and seven and is settled at eight.
  // Seventeen digits always reproduce a double, so the loop ends with an exact text.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    if (std::strtod(buffer, nullptr) == x) break;
  }
  return buffer;
}

// One side of a step as it was read.
struct RawTerm {
  std::string name;  // empty for electrons
  double coefficient = 1.0;
  // Zero-based position in the scheme text, kept so that an error found after the whole step is
  // read can still point at the term.
  std::size_t at = 0;
};

// A recursive-descent parser with a single cursor, pos_, that moves only forward: Read takes
// steps, ReadStep takes two sides, ReadSide takes terms. Every error leaves through Fail, which
// throws, so a half-built scheme never reaches the caller. One object serves one parse, since the
// cursor is not reset, and the text it views must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Scheme Read() {
    Scheme scheme;
    SkipSeparators();
    if (pos_ >= text_.size())
      Fail(pos_, "the scheme is empty: write at least one electrode step, as A + e = B");
    while (pos_ < text_.size()) {
      // Counted before the step is read, so that an error inside it names the right step, starting
      // from 1.
      ++step_;
      ReadStep(scheme);
      SkipBlanks();
      // ReadStep stops behind its last term without looking further. In "A + e = B = C" it stops
      // at the second '=', which is refused here.
      if (pos_ < text_.size() && !IsSeparator(text_[pos_]))
        Fail(pos_, std::string("'") + text_[pos_] + "' cannot follow a step: separate steps by ';'");
      // A run of separators and blanks counts as one, so empty steps, blank lines and a trailing
      // ';' are accepted.
      SkipSeparators();
    }
    if (scheme.electrode.empty()) Fail(0, "the scheme has no electrode step (as A + e = B)");
    return scheme;
  }

 private:
  static bool IsSeparator(char c) { return c == ';' || c == ',' || c == '\n' || c == '\r'; }
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  void SkipSeparators() {
    while (pos_ < text_.size() && (IsSeparator(text_[pos_]) || text_[pos_] == ' ' || text_[pos_] == '\t'))
      ++pos_;
  }
  // The exception carries the zero-based position, while the message counts characters from 1. The
  // step is named only once one has been started.
  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    std::string where = "at character " + std::to_string(at + 1);
    if (step_ > 0) where += " (step " + std::to_string(step_) + ")";
    throw SchemeError(at, where + ": " + what);
  }

  RawTerm ReadTerm() {
    SkipBlanks();
    RawTerm term;
    term.at = pos_;
    if (pos_ >= text_.size() || IsSeparator(text_[pos_]))
      Fail(pos_, "a species (as A or Fc) or electrons (e, 2e) are expected here");
    // The number is gathered by hand from digits and points because strtod on the whole text would
    // take an 'e' for an exponent. Thus "2e" is 2 electrons, and "2e5" is 2 of a species named
    // "e5".
    const std::size_t numberAt = pos_;
    bool number = false;
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
      ++pos_;
      number = true;
    }
    if (number) {
      const std::string digits(text_.substr(numberAt, pos_ - numberAt));
      char* end = nullptr;
      term.coefficient = std::strtod(digits.c_str(), &end);
      // The end pointer catches a number that is only partly readable, such as "1.2.3" or a lone
      // point. The limits also keep the later conversion of an electron count to int in range.
      if (end != digits.c_str() + digits.size() || !(term.coefficient >= 1.0) || term.coefficient > 16.0)
        Fail(numberAt, "'" + digits + "' is not a coefficient from 1 to 16");
      SkipBlanks();
    }
    if (pos_ >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
      if (pos_ < text_.size() && !IsSeparator(text_[pos_]))
        Fail(pos_, std::string("'") + text_[pos_] + "' is not a species name: names start with a letter");
      Fail(pos_, "a species (as A or Fc) or electrons (e, 2e) are expected here");
    }
    const std::size_t nameAt = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    // The name has been read to its end before it is compared with "e", so only a lone "e" means
    // electrons; "e1" or "eA" is a species. Case counts, so "E" is a species too.
    term.name = std::string(text_.substr(nameAt, pos_ - nameAt));
    if (term.name.size() > 12) Fail(nameAt, "the name '" + term.name + "' is longer than 12 characters");
    if (term.name == "e") {
      term.name.clear();
      if (term.coefficient != std::floor(term.coefficient))
        Fail(numberAt, "the number of electrons must be whole");
    }
    if (!number) term.at = nameAt;
    return term;
  }

  // Returns at least one term, since ReadTerm throws when there is none. ReadStep relies on this
  // when it indexes a side.
  std::vector<RawTerm> ReadSide() {
    std::vector<RawTerm> side{ReadTerm()};
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != '+') return side;
      ++pos_;
      side.push_back(ReadTerm());
    }
  }

  // Finds the species by its exact name or appends it. Indices stay valid because species are
  // never removed or reordered, and the order of the calls decides the numbering.
  int SpeciesIndex(Scheme& scheme, const RawTerm& term) const {
    for (int s = 0; s < scheme.Species(); ++s)
      if (scheme.species[static_cast<std::size_t>(s)] == term.name) return s;
    if (scheme.Species() >= kMaxSchemeSpecies)
      Fail(term.at, "more than " + std::to_string(kMaxSchemeSpecies) + " species");
    scheme.species.push_back(term.name);
    return scheme.Species() - 1;
  }

  void ReadStep(Scheme& scheme) {
    const std::size_t stepAt = pos_;
    // The limit covers electrode and homogeneous steps together and is tested before the step is
    // parsed.
    if (static_cast<int>(scheme.electrode.size() + scheme.homogeneous.size()) >= kMaxSchemeSteps)
      Fail(stepAt, "more than " + std::to_string(kMaxSchemeSteps) + " steps");
    std::vector<RawTerm> left = ReadSide();
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '=') {
      if (pos_ < text_.size() && !IsSeparator(text_[pos_]))
        Fail(pos_, std::string("'") + text_[pos_] + "' where '+' or '=' is expected");
      Fail(pos_, "the step has no '=' (write it as A + e = B or B = C)");
    }
    ++pos_;
    std::vector<RawTerm> right = ReadSide();

    // Counts the terms that are electrons, not the electrons themselves: "2e" counts once. The
    // pointer it stores leads into the vector passed in, so left and right must stay unchanged
    // while it is in use.
    auto electrons = [](const std::vector<RawTerm>& side, const RawTerm** found) {
      int count = 0;
      for (const RawTerm& t : side)
        if (t.name.empty()) {
          ++count;
          *found = &t;
        }
      return count;
    };
    const RawTerm* eLeft = nullptr;
    const RawTerm* eRight = nullptr;
    const int nLeft = electrons(left, &eLeft), nRight = electrons(right, &eRight);
    // Refuses "A + e + e = B" as well as "A + e = B + e". The error points at the right-hand
    // electrons when there are some.
    if (nLeft + nRight > 1) Fail((eRight != nullptr ? eRight : eLeft)->at, "electrons appear more than once");
    if (nLeft + nRight == 1) {
      // An electrode step: one species with its electrons, one without.
      const bool onLeft = nLeft == 1;
      // The side with the electrons holds the oxidised species whichever way the step is written:
      // "B = A + e" gives ox = A and red = B, the same as "A + e = B".
      const std::vector<RawTerm>& oxSide = onLeft ? left : right;
      const std::vector<RawTerm>& redSide = onLeft ? right : left;
      const RawTerm* e = onLeft ? eLeft : eRight;
      const RawTerm* ox = nullptr;
      for (const RawTerm& t : oxSide)
        if (!t.name.empty()) {
          if (ox != nullptr) Fail(t.at, "an electrode step turns one species into one other");
          ox = &t;
        }
      if (ox == nullptr) Fail(e->at, "the electrons need a species to reduce (as A + e = B)");
      // A side is never empty, so a size other than 1 means that element 1 exists.
      if (redSide.size() != 1) Fail(redSide[1].at, "an electrode step turns one species into one other");
      const RawTerm& red = redSide[0];
      if (ox->coefficient != 1.0)
        Fail(ox->at, "an electrode step turns one species into one other: no coefficient");
      if (red.coefficient != 1.0)
        Fail(red.at, "an electrode step turns one species into one other: no coefficient");
      if (ox->name == red.name) Fail(red.at, "'" + red.name + "' is reduced to itself");
      SchemeElectrodeStep step;
      // The species on the left must be looked up first to get the lower number. For "B = A + e"
      // in a new scheme, B gets 0 and A gets 1, stored for the moment in ox and red; the swap then
      // sets ox = 1 and red = 0.
      step.ox = SpeciesIndex(scheme, onLeft ? *ox : red);
      step.red = SpeciesIndex(scheme, onLeft ? red : *ox);
      if (!onLeft) std::swap(step.ox, step.red);
      // Species are numbered as they first appear, left to right.
      step.electrons = static_cast<int>(e->coefficient);
      // The text is always written as a reduction, so "B = A + 2e" becomes "A + 2e = B".
      step.text = ox->name + " + " +
                  (step.electrons == 1 ? std::string("e") : std::to_string(step.electrons) + "e") + " = " +
                  red.name;
      scheme.electrode.push_back(step);
      return;
    }
    // No electrons are left at this point, so every term names a species. The same species may
    // stand on both sides, as in A + B = A + C, but only once on each.
    SchemeReaction reaction;
    auto collect = [&](const std::vector<RawTerm>& side, std::vector<SchemeTerm>& out) {
      for (const RawTerm& t : side) {
        const int s = SpeciesIndex(scheme, t);
        for (const SchemeTerm& have : out)
          if (have.species == s)
            Fail(t.at, "'" + t.name + "' appears twice on one side: write it once with a coefficient");
        out.push_back({s, t.coefficient});
      }
    };
    collect(left, reaction.reactants);
    collect(right, reaction.products);
    auto sideText = [&](const std::vector<SchemeTerm>& side) {
      std::string out;
      for (const SchemeTerm& t : side) {
        if (!out.empty()) out += " + ";
        if (t.coefficient != 1.0) out += Coefficient(t.coefficient);
        out += scheme.species[static_cast<std::size_t>(t.species)];
      }
      return out;
    };
    // Built from the stored terms rather than the input, so blanks and spellings such as "1A" or
    // "2.0A" come out in one form.
    reaction.text = sideText(reaction.reactants) + " = " + sideText(reaction.products);
    if (sideText(reaction.reactants) == sideText(reaction.products))
      Fail(stepAt, "both sides of '" + reaction.text + "' are the same");
    scheme.homogeneous.push_back(reaction);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int step_ = 0;
};

// Sums the coefficients of one side: 2A + B has order 3.
double Order(const std::vector<SchemeTerm>& side) {
  double order = 0.0;
  for (const SchemeTerm& t : side) order += t.coefficient;
  return order;
}

}  // namespace

double SchemeReaction::ForwardOrder() const { return Order(reactants); }
double SchemeReaction::BackwardOrder() const { return Order(products); }

std::string Scheme::Text() const {
  std::string out;
  // Electrode steps and reactions are kept apart; the canonical text lists
  // the electrode steps first.
  for (const SchemeElectrodeStep& s : electrode) out += (out.empty() ? "" : "; ") + s.text;
  for (const SchemeReaction& r : homogeneous) out += (out.empty() ? "" : "; ") + r.text;
  return out;
}

SchemeError::SchemeError(std::size_t position, const std::string& what)
    : std::runtime_error(what), position_(position), detail_(what) {}

// The result owns copies of its names and texts, so the viewed text need not outlive this call.
Scheme ParseScheme(std::string_view text) { return Reader(text).Read(); }

// The values match the scheme's counts and pass the test for a species present, because the first
// species named gets a concentration. With kb = 0 the homogeneous steps start out irreversible and
// take no part in the thermodynamic check.
SchemeValues DefaultSchemeValues(const Scheme& scheme) {
  SchemeValues v;
  for (const SchemeElectrodeStep& s : scheme.electrode) {
    v.n.push_back(s.electrons);
    v.e0.push_back(0.0);
    v.ks.push_back(1e4);
    v.alpha.push_back(0.5);
  }
  v.kf.assign(scheme.homogeneous.size(), 1.0);
  v.kb.assign(scheme.homogeneous.size(), 0.0);
  v.D.assign(scheme.species.size(), 1e-5);
  v.C.assign(scheme.species.size(), 0.0);
  if (!v.C.empty()) v.C[0] = 1e-3;
  return v;
}

// Returns the first fault as a sentence, or nothing when the values fit the scheme. The order
// matters: the lengths are tested first because everything later indexes the sequences directly,
// and the signs and finiteness of the constants are settled before logarithms and quotients are
// taken from them.
std::optional<std::string> CheckScheme(const Scheme& scheme, const SchemeValues& v, double frt) {
  const std::size_t nEl = scheme.electrode.size(), nHom = scheme.homogeneous.size(),
                    nSp = scheme.species.size();
  auto length = [](const std::vector<double>& seq, std::size_t want, const char* name,
                   const char* what) -> std::optional<std::string> {
    if (seq.size() == want) return std::nullopt;
    return std::string(name) + " has " + std::to_string(seq.size()) + " values for " + std::to_string(want) +
           " " + what;
  };
  for (auto [seq, name] : {std::pair{&v.n, "n"}, {&v.e0, "e0"}, {&v.ks, "ks"}, {&v.alpha, "alpha"}})
    if (auto m = length(*seq, nEl, name, "electrode steps")) return m;
  for (auto [seq, name] : {std::pair{&v.kf, "kf"}, {&v.kb, "kb"}})
    if (auto m = length(*seq, nHom, name, "homogeneous steps")) return m;
  for (auto [seq, name] : {std::pair{&v.D, "D"}, {&v.C, "C"}})
    if (auto m = length(*seq, nSp, name, "species")) return m;

  auto stepName = [&](std::size_t r) {
    return "electrode step " + std::to_string(r + 1) + " (" + scheme.electrode[r].text + ")";
  };
  auto reactionName = [&](std::size_t h) {
    return "homogeneous step " + std::to_string(h + 1) + " (" + scheme.homogeneous[h].text + ")";
  };
  for (std::size_t r = 0; r < nEl; ++r) {
    // The negated comparison refuses NaN, and isfinite refuses infinity; the tests below follow
    // the same pattern.
    if (!(v.n[r] >= 1.0) || !std::isfinite(v.n[r])) return "n of " + stepName(r) + " must be at least 1";
    if (!std::isfinite(v.e0[r])) return "E0' of " + stepName(r) + " must be a number";
    if (!(v.ks[r] >= 0.0) || !std::isfinite(v.ks[r])) return "ks of " + stepName(r) + " must not be negative";
    if (!(v.alpha[r] >= 0.0 && v.alpha[r] <= 1.0)) return "alpha of " + stepName(r) + " must lie from 0 to 1";
  }
  for (std::size_t h = 0; h < nHom; ++h) {
    if (!(v.kf[h] >= 0.0) || !std::isfinite(v.kf[h]))
      return "kf of " + reactionName(h) + " must not be negative";
    if (!(v.kb[h] >= 0.0) || !std::isfinite(v.kb[h]))
      return "kb of " + reactionName(h) + " must not be negative";
  }
  bool any = false;
  for (std::size_t s = 0; s < nSp; ++s) {
    const std::string& name = scheme.species[s];
    if (!(v.D[s] > 0.0) || !std::isfinite(v.D[s])) return "D of species " + name + " must be greater than 0";
    if (!(v.C[s] >= 0.0) || !std::isfinite(v.C[s])) return "C of species " + name + " must not be negative";
    any = any || v.C[s] > 0.0;
  }
  if (!any) return std::string("no species is present: give one an initial concentration");

  // Species that can exist: those present, the partners of an electrode
  // step (the potential drives it either way), and the products of a step
  // that runs (in either direction) from species that exist.
  std::vector<bool> exists(nSp, false);
  for (std::size_t s = 0; s < nSp; ++s) exists[s] = v.C[s] > 0.0;
  // Repeats until a pass adds nothing, since a step may be listed before the one that forms its
  // reactant. With A present and the steps A + e = B, C = D, B = C running forwards, the first
  // pass finds B and C, the second D, and the third ends the loop. It must end, because a species
  // is never unmarked.
  for (bool grew = true; grew;) {
    grew = false;
    auto mark = [&](int s) {
      // grew is set only when a mark is new; setting it on every call would keep the loop running
      // forever.
      if (!exists[static_cast<std::size_t>(s)]) exists[static_cast<std::size_t>(s)] = grew = true;
    };
    for (const SchemeElectrodeStep& st : scheme.electrode)
      if (exists[static_cast<std::size_t>(st.ox)] || exists[static_cast<std::size_t>(st.red)]) {
        mark(st.ox);
        mark(st.red);
      }
    for (std::size_t h = 0; h < nHom; ++h) {
      const SchemeReaction& re = scheme.homogeneous[h];
      // A direction runs only if every species on its starting side exists; amounts and
      // coefficients play no part.
      auto all = [&](const std::vector<SchemeTerm>& side) {
        for (const SchemeTerm& t : side)
          if (!exists[static_cast<std::size_t>(t.species)]) return false;
        return true;
      };
      if (v.kf[h] > 0.0 && all(re.reactants))
        for (const SchemeTerm& t : re.products) mark(t.species);
      if (v.kb[h] > 0.0 && all(re.products))
        for (const SchemeTerm& t : re.reactants) mark(t.species);
    }
  }
  for (std::size_t s = 0; s < nSp; ++s)
    if (!exists[s])
      return "species " + scheme.species[s] +
             " is never formed nor present: give it an initial concentration or a step that forms it";

  // Thermodynamic consistency. Every reversible step fixes a difference of
  // standard chemical potentials (in units of RT): an electrode step
  // g_red - g_ox = -n f E0', a homogeneous step with both constants
  // sum(products) - sum(reactants) = -ln(kf / kb). A step whose row depends
  // on the rows before it closes a cycle; its constant must be the one the
  // others give, to 0.1 % (26 microvolts of a potential), as typed values
  // are.
  struct Row {
    // One linear equation: the sum of a[s] times the potential of species s equals b. In the
    // basis, the coefficient at pivot is 1 and the other rows have 0 in that column.
    std::vector<double> a;
    double b = 0.0;
    int pivot = -1;
  };
  std::vector<Row> basis;
  // Gauss-Jordan elimination of one row against the basis. Returns true when the row is
  // independent, leaving it scaled and ready for the caller to append. Returns false when its
  // coefficients cancel; row.b then holds the mismatch between the step's own constant and the
  // value the earlier steps imply.
  auto reduce = [&](Row& row) {
    for (const Row& k : basis) {
      // Because the basis rows are clear in each other's pivot columns, a single pass in their
      // order removes every pivot.
      const double f = row.a[static_cast<std::size_t>(k.pivot)];
      if (f == 0.0) continue;
      for (std::size_t s = 0; s < nSp; ++s) row.a[s] -= f * k.a[s];
      row.b -= f * k.b;
    }
    double big = 0.0;
    int pivot = -1;
    // The largest coefficient becomes the pivot, which limits rounding errors. The small margin
    // lets the earlier species win when two are equal up to rounding.
    for (std::size_t s = 0; s < nSp; ++s)
      if (std::fabs(row.a[s]) > big + 1e-12) {
        big = std::fabs(row.a[s]);
        pivot = static_cast<int>(s);
      }
    // Fractional coefficients may leave rounding residue instead of exact zeros, so tiny
    // remainders count as none. The row is not scaled in this case, which keeps row.b in units of
    // RT.
    if (big < 1e-9) return false;  // dependent
    const double p = row.a[static_cast<std::size_t>(pivot)];
    for (double& x : row.a) x /= p;
    row.b /= p;
    row.pivot = pivot;
    // Keep the basis reduced: clear the new pivot's column from the others.
    for (Row& k : basis) {
      // The new row is not yet in the basis, so this changes only the older ones. Without it the
      // single pass above would no longer be enough.
      const double f = k.a[static_cast<std::size_t>(pivot)];
      if (f == 0.0) continue;
      for (std::size_t s = 0; s < nSp; ++s) k.a[s] -= f * row.a[s];
      k.b -= f * row.b;
    }
    return true;
  };
  for (std::size_t r = 0; r < nEl; ++r) {
    const SchemeElectrodeStep& st = scheme.electrode[r];
    Row row;
    row.a.assign(nSp, 0.0);
    row.a[static_cast<std::size_t>(st.red)] += 1.0;
    row.a[static_cast<std::size_t>(st.ox)] -= 1.0;
    // The product of electrons and potential is what adds up along a cycle, not the potential
    // itself.
    const double b = -v.n[r] * frt * v.e0[r];
    row.b = b;
    // reduce overwrites its argument, while the original right-hand side is still needed for the
    // message.
    Row copy = row;
    if (reduce(copy)) {
      basis.push_back(copy);
      continue;
    }
    // With frt = 38.9, A + e = B at 0.1 V and B + e = C at 0.3 V give -3.89 and -11.67, together
    // -15.56. If A + 2e = C is entered at 0.25 V, b is -19.45 and the mismatch -3.89, so need is
    // -15.56 and the message asks for 15.56 / 77.8 = 0.2 V.
    const double need = b - copy.b;  // the value the others give
    if (std::fabs(copy.b) > 1e-3)
      return "the cycle closed by " + stepName(r) + " disagrees with the steps before it: its E0' must be " +
             Number(-need / (v.n[r] * frt)) + " V, not " + Number(v.e0[r]) + " V";
  }
  // These rows are reduced against the electrode steps too, so a disagreement between a potential
  // and an equilibrium constant is reported at the homogeneous step.
  for (std::size_t h = 0; h < nHom; ++h) {
    if (!(v.kf[h] > 0.0 && v.kb[h] > 0.0)) continue;  // irreversible: no equilibrium to agree with
    const SchemeReaction& re = scheme.homogeneous[h];
    Row row;
    row.a.assign(nSp, 0.0);
    // Adding and subtracting lets a species on both sides cancel: A + B = A + C leaves only C - B.
    for (const SchemeTerm& t : re.products) row.a[static_cast<std::size_t>(t.species)] += t.coefficient;
    for (const SchemeTerm& t : re.reactants) row.a[static_cast<std::size_t>(t.species)] -= t.coefficient;
    const double lnK = std::log(v.kf[h] / v.kb[h]);
    row.b = -lnK;
    Row copy = row;
    if (reduce(copy)) {
      basis.push_back(copy);
      continue;
    }
    if (std::fabs(copy.b) > 1e-3) {
      // The sign turns back from the row's -ln K to ln K. With A = B at K = 2 and B = C at K = 3,
      // entering A = C at K = 5 leaves a mismatch of about 0.182; need is then 1.792, and its
      // exponential gives the required 6.
      const double need = -(row.b - copy.b);
      return "the cycle closed by " + reactionName(h) +
             " disagrees with the steps before it: its equilibrium constant kf/kb must be " +
             Number(std::exp(need)) + ", not " + Number(v.kf[h] / v.kb[h]);
    }
  }
  return std::nullopt;
}

}  // namespace zorvan
