// The catalogue's mechanisms as schemes.
#include "sim/scheme_catalogue.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "sim/mechanisms.h"

namespace zorvan {

namespace {

// Turns a numbered mechanism into the general engine's input in two halves: a scheme text, filled
// in from templates, and the numbers for its steps and species. The text is built first and
// parsed, because the numbers need the parsed scheme for its reaction orders. Both halves must use
// the same mechanism number and parameter set.
const char* const kTexts[kMechanismCount + 1] = {
    "",
    "A + e = B",
    "A + e = B; B + e = C",
    "A + e = B; B + e = C; C + e = D",
    "A + e = B; C + e = D",
    "A + e = B; C = A",
    "A + e = B; C = A; B = D",
    "A + e = B; B = C",
    "A + e = B; 2B = C",
    "A + e = B; B = A",
    "A + e = B; 2B = A",
    "A + e = B; C + e = D; B = C",
    "A + e = B; C + e = D; B = D",
    "A + e = B; C + e = D; B = D; C = A",
    "A + e = B; B + e = C; C = D",
    "A + e = B; B + e = C; B = D",
    "A + e = B; B + C = A + D",
    "A + e = B; C = A + pD",
};

std::string Coefficient(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", x);
  return buffer;
}

}  // namespace

std::string CatalogueSchemeText(int m, const ParameterSet& ps) {
  if (!IsMechanism(m)) throw std::logic_error("CatalogueSchemeText: no mechanism " + std::to_string(m));
  std::string text = kTexts[m];
  // The electrons of each step in order.
  int r = 0;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 'e' && (i == 0 || text[i - 1] == ' ')) {
      ++r;
      const double n = ps.NElec[r];
      // A fractional count leaves a bare "e"; its value still reaches the engine through
      // SchemeValues::n.
      if (n != 1.0 && n == std::floor(n) && n > 1.0) out += Coefficient(n);
    }
    // With p = 2, "C = A + pD" becomes "C = A + 2D", making the backward order 3.
    if (text[i] == 'p') {
      const double p = ps.PCoef[1];
      if (p != 1.0) out += Coefficient(p);
      continue;
    }
    out += text[i];
  }
  return out;
}

SchemeValues CatalogueSchemeValues(int m, const ParameterSet& ps, const Scheme& scheme) {
  const MechanismInfo& info = Mechanism(m);
  SchemeValues v;
  double cmax = ps.CInit[1];
  for (int k = 2; k <= info.species; ++k) cmax = std::fmax(cmax, ps.CInit[k]);
  for (int r = 1; r <= info.nHet; ++r) {
    v.n.push_back(ps.NElec[r]);
    v.e0.push_back(ps.EFormal[r]);
    v.ks.push_back(ps.StdRate[r]);
    v.alpha.push_back(ps.Alpha[r]);
  }
  for (int h = 1; h <= info.nHom; ++h) {
    const SchemeReaction& re = scheme.homogeneous[static_cast<std::size_t>(h - 1)];
    // SchemeSimulate multiplies by the same power of its largest concentration, so the two cancel.
    // For 2B = C with cmax 0.001, a rate of 5 is stored as 5000 and becomes 5 again.
    v.kf.push_back(ps.ForwardRate[h] / std::pow(cmax, re.ForwardOrder() - 1.0));
    v.kb.push_back(ps.BackwardRate[h] / std::pow(cmax, re.BackwardOrder() - 1.0));
  }
  for (int k = 1; k <= info.species; ++k) {
    v.D.push_back(ps.DCoef[k]);
    v.C.push_back(ps.CInit[k]);
  }
  // Equilibrating could also shift the largest concentration, and the scaling above would no
  // longer cancel.
  v.preEquilibrate = false;
  return v;
}

}  // namespace zorvan
