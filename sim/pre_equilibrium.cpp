#include "sim/pre_equilibrium.h"

#include <algorithm>

#include "params/core.h"
#include "params/number_text.h"
#include "sim/digital_engine.h"
#include "sim/preconcentration.h"

namespace zorvan {

namespace {

using Val = std::optional<double>;

// Runs one computation; any failure of it (including a missing input, read
// with .value()) gives nothing.
template <class F>
Val Calc(F f) {
  try {
    return Finite(f());
  } catch (const RuntimeError&) {
  } catch (const std::bad_optional_access&) {
  }
  return std::nullopt;
}

}  // namespace

std::array<Val, 4> PreEquilibratedConcentrations(const MechanismInfo& info, int nHetInUse,
                                                 const PreEquilibriumInputs& in) {
  std::array<Val, 4> out{};
  auto c = [&in](int i) { return i >= 1 && i <= 4 ? in.bulk[static_cast<size_t>(i - 1)] : Val(); };
  auto cinit = [&out](int k, const Val& v) {
    if (k >= 1 && k <= 4) out[static_cast<size_t>(k - 1)] = v;
  };
  const Val e = in.eStart;
  // Nernst ratio reduced/oxidised of electrode reaction r at the start
  // potential; nothing before F/RT is known.
  auto x = [&](int r) {
    if (!in.frt || r < 1 || r > 3) return Val();
    const Val n = in.electrons[static_cast<size_t>(r - 1)], e0 = in.eFormal[static_cast<size_t>(r - 1)];
    const double frt = *in.frt;
    return Calc([&] { return Exp(frt * n.value() * (e0.value() - e.value())); });
  };
  // The amount that moves from the oxidised to the reduced form of a couple.
  auto shift = [](const Val& ox, const Val& red, const Val& ratio) {
    return Calc([&] { return Div(ox.value() * ratio.value() - red.value(), 1 + ratio.value()); });
  };
  auto sum = [](const Val& a, const Val& b) { return Calc([&] { return a.value() + b.value(); }); };
  auto diff = [](const Val& a, const Val& b) { return Calc([&] { return a.value() - b.value(); }); };
  const Val keq = in.keq;

  switch (info.preEquilibrium) {
    case PreEquilibrium::Chain: {
      // A chain of electron transfers A -> B -> C -> D.
      const int nHet = std::clamp(nHetInUse, 0, 3);
      Val d = 0.0;
      for (int r = 1; r <= nHet; ++r) {
        Val a = sum(c(r), d);
        d = shift(a, c(r + 1), x(r));
        cinit(r, diff(a, d));
      }
      cinit(nHet + 1, sum(c(nHet + 1), d));
      break;
    }
    case PreEquilibrium::IndependentCouples: {
      // Independent couples A/B and C/D.
      const int nHet = std::clamp(nHetInUse, 0, 2);
      for (int r = 1; r <= nHet; ++r) {
        Val d = shift(c(2 * r - 1), c(2 * r), x(r));
        cinit(2 * r - 1, diff(c(2 * r - 1), d));
        cinit(2 * r, sum(c(2 * r), d));
      }
      break;
    }
    case PreEquilibrium::PrecedingExchange: {
      // C = A, then the couple A/B.
      Val c1 = c(1), c2 = c(2), c3 = c(3);
      Val a = Calc([&] { return Div(c3.value() * keq.value() - c1.value(), keq.value() + 1); });
      Val d = shift(sum(c1, a), c2, x(1));
      cinit(3, diff(c3, a));
      cinit(1, diff(sum(c1, a), d));
      cinit(2, sum(c2, d));
      break;
    }
    case PreEquilibrium::FollowingExchange: {
      // The couple A/B, then B = C (the same linear formula for 2B = C).
      Val c1 = c(1), c2 = c(2), c3 = c(3);
      Val d = shift(c1, c2, x(1));
      Val b = Calc([&] { return Div((c2.value() + d.value()) * keq.value() - c3.value(), keq.value() + 1); });
      cinit(1, diff(c1, d));
      cinit(2, diff(sum(c2, d), b));
      cinit(3, sum(c3, b));
      break;
    }
    case PreEquilibrium::Dissociation: {
      // C = A + pD only; no electrode equilibrium. The equilibrium is the
      // digital engine's, whose back rate takes concentrations divided by
      // the largest of them, so that a pre-equilibrated start shows no
      // chemical transient.
      Val c1 = c(1), c2 = c(2), c3 = c(3), c4 = c(4), p = in.p;
      Val a = Calc([&] {
        return DissociationEquilibriumShift(c1.value(), c2.value_or(0.0), c3.value(), c4.value(), keq.value(),
                                            p.value());
      });
      cinit(3, diff(c3, a));
      cinit(1, sum(c1, a));
      break;
    }
    case PreEquilibrium::SingleCouple: {
      // The couple A/B only.
      Val c1 = c(1), c2 = c(2);
      Val d = shift(c1, c2, x(1));
      cinit(1, diff(c1, d));
      cinit(2, sum(c2, d));
      break;
    }
  }
  return out;
}

std::string ConcentrationCaption(double c) { return FormatPattern(c, "0.###e-#"); }
std::string EquilibriumConstantCaption(double k) { return FormatPattern(k, "#.###e-#"); }

double ClassicConcentration(double c) { return ReadNumber(ConcentrationCaption(c)); }
double ClassicEquilibriumConstant(double k) { return ReadNumber(EquilibriumConstantCaption(k)); }

void DeriveInitialState(Experiment& x, const std::array<bool, 4>& given) {
  if (!x.bulk) return;
  const BulkSolution& bulk = *x.bulk;
  // A derived value as the run takes it; a failed rounding (none for a
  // finite value) keeps the value.
  auto take = [](double v, double (*rule)(double)) { return Calc([&] { return rule(v); }).value_or(v); };

  // Equilibrium constants of the mechanism's homogeneous reactions; the
  // others are 0.
  const bool mechanism = IsMechanism(x.mechanism);
  const size_t nHom = mechanism ? static_cast<size_t>(std::clamp(Mechanism(x.mechanism).nHom, 0, 3)) : 0;
  std::optional<double> keq1;
  for (size_t h = 0; h < 3; ++h) {
    HomogeneousValues& r = x.homogeneous[h];
    std::optional<double> k;
    if (h < nHom && r.kb != 0.0) k = Calc([&] { return Div(r.kf, r.kb); });
    r.keq = k ? take(*k, ClassicEquilibriumConstant) : 0.0;
    if (h == 0 && k) keq1 = r.keq;
  }

  std::array<double, 4> c = bulk.concentration;
  if (bulk.preEquilibrium && mechanism) {
    const MechanismInfo& info = Mechanism(x.mechanism);
    PreEquilibriumInputs in;
    for (size_t k = 0; k < 4; ++k) in.bulk[k] = bulk.concentration[k];
    for (size_t r = 0; r < 3; ++r) {
      in.electrons[r] = x.reactions[r].electrons;
      in.eFormal[r] = x.reactions[r].eFormal;
    }
    in.eStart = x.settings.eStart;
    in.keq = keq1;
    in.p = x.homogeneous[0].p;
    in.frt = Calc([&] { return FaradayOverRT(x.conditions.temperature); });
    const auto equilibrated = PreEquilibratedConcentrations(info, info.nHet, in);
    for (size_t k = 0; k < 4; ++k)
      if (equilibrated[k]) c[k] = *equilibrated[k];
  }
  if (bulk.preconcentration && IsElectrode(static_cast<int>(x.electrode.kind))) {
    const double a = bulk.concentration[0];
    if (const Val b = Calc([&] { return a * PreconcentrationFactor(x, *bulk.preconcentration); })) c[1] = *b;
  }
  for (size_t k = 0; k < 4; ++k)
    if (!given[k]) x.species[k].concentration = take(c[k], ClassicConcentration);
}

}  // namespace zorvan
