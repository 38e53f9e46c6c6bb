// The general digital engine. Its grid, time steps and sub-steps are those
// of the catalogue's engine (digital_engine_grid.cpp, digital_engine.cpp),
// written for a species count chosen at run time: the blocks are dense S x S
// matrices solved by the general block solver, the surface relations are
// the flux balance of every species, and the homogeneous terms come from the
// stoichiometry of the scheme's steps.
#include "sim/scheme_engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/dense_block_solver.h"
#include "sim/digital_engine.h"
#include "sim/digital_engine_run.h"
#include "sim/ohmic_root.h"
#include "sim/potential_program.h"

namespace zorvan {

namespace scheme_engine {
namespace {

using digital::Member;
using digital::Require;

constexpr double kFineReach = 7.0;           // as the catalogue's finer grids
constexpr double kConverged = 1e-12;         // largest change of the last Newton step
constexpr int kNewtonSteps = 60;             // Newton steps at most
constexpr double kResidualTolerance = 1e-9;  // where a step's equations hold
constexpr double kNegligible = digital::kNegligible;

// x^p; an integer p from 0 to 8 by multiplications (x itself for p = 1).
double Power(double x, double p) {
  if (p >= 0.0 && p <= 8.0 && p == std::floor(p)) {
    const int n = static_cast<int>(p);
    if (n == 0) return 1.0;
    double y = x;
    for (int i = 1; i < n; ++i) y *= x;
    return y;
  }
  return std::pow(std::fmax(x, 0.0), p);
}

double LogRatio(double step, double r) {
  const double ratio = Div(step, r);
  if (!(ratio > -1.0)) throw RuntimeError(err::kInvalidCall);
  return std::log1p(ratio);
}

struct Side {
  std::vector<SchemeTerm> terms;
  bool linear = false;  // one species, coefficient 1
  double order = 0.0;
};

struct Reaction {
  Side f, b;
  std::vector<double> net;  // products minus reactants, per species
  bool newton = false;      // second or higher order both ways
  // Otherwise one nonlinear side of a single species (2X): Newton's form in
  // a step linearised about an extrapolated state (see SubStep).
  bool power = false;
  double kf = 0, kb = 0;  // per second, for normalised concentrations
};

struct CoefficientSet {
  DenseBlockSystem sys;
  std::vector<double> base;
  std::vector<double> kf, kb;  // dimensionless per reaction
  bool used = false;
};

enum class Form { Classic, Newton, Transfers };

struct Run {
  int S = 0, nEl = 0, nHom = 0, tech = 0, electrode = 0, nData = 0, sweepPoints = 0;
  bool twoCycles = false;
  const TechniqueInfo* technique = nullptr;  // the technique's entry
  const ElectrodeInfo* geometry = nullptr;   // the electrode's entry
  double ru = 0, frt = 0, eStart = 0, ePulse = 0;
  std::vector<int> ox, red;
  std::vector<double> nElec, ks, alpha, eFormal;
  std::vector<Reaction> reactions;
  bool secondOrder = false, newtonType = false, powerType = false;
  std::vector<double> bulk, c0, dcoef, rho;

  int accuracy = 0;
  AccuracyGrid acc{};
  bool ramp = false;
  int subSteps = 0, boxes = 0, stepParts = 1, pulseParts = kPulseParts;
  double cmax = 0, dmax = 0, dm = 0, dt = 0, dx = 0, delta = 0, q = 0;
  std::vector<double> volume;

  CoefficientSet full, part, fullBdf, partBdf;
  bool bdf2 = false;
  std::vector<double> history, combo, predicted;
  const CoefficientSet* historySet = nullptr;
  double stepPotential = 0;
  std::vector<double> conc, rhs, old, source, shifted, trial;
  long solves = 0, retaken = 0;

  // The surface relations M_link C_1 = M_kin C_0: row p combines the flux
  // balances of the species with weights link(p, .) (in D_s / D_p) and
  // carries content(p, r) times the rate of electrode step r.
  std::vector<double> link, linkInverse, content;
  std::vector<double> kf, kb, kinetic, op, surfaceTrial, slope;
  double kineticsAt = 0;
  bool kineticsKept = false;
  const CoefficientSet* operatorSet = nullptr;

  std::size_t At(int j, int s) const { return static_cast<std::size_t>(j) * S + s; }
};

// --- Set-up ----------------------------------------------------------------

Side MakeSide(const std::vector<SchemeTerm>& terms) {
  Side side;
  side.terms = terms;
  for (const SchemeTerm& t : terms) side.order += t.coefficient;
  side.linear = terms.size() == 1 && terms[0].coefficient == 1.0;
  return side;
}

void ReadSelections(Run& g, const ParameterSet& ps, const Scheme& scheme, const SchemeValues& v, double ru) {
  g.ru = ru;
  g.tech = AsInt(ps.Technique);
  g.electrode = AsInt(ps.Electrode);
  g.nData = AsInt(ps.NData);
  g.sweepPoints = AsInt(ps.SweepPoints);
  g.twoCycles = ps.NCycles == 2.0;
  if (!IsTechnique(g.tech) || !IsElectrode(g.electrode)) throw RuntimeError(err::kInvalidCall);
  g.technique = &TechniqueEntry(g.tech);
  g.geometry = &ElectrodeEntry(g.electrode);
  g.S = scheme.Species();
  g.nEl = static_cast<int>(scheme.electrode.size());
  g.nHom = static_cast<int>(scheme.homogeneous.size());
  if (g.S < 1 || g.S > kMaxSchemeSpecies || g.nEl < 1) throw RuntimeError(err::kSubscript);
  const auto nEl = static_cast<std::size_t>(g.nEl), nHom = static_cast<std::size_t>(g.nHom),
             S = static_cast<std::size_t>(g.S);
  if (v.n.size() != nEl || v.e0.size() != nEl || v.ks.size() != nEl || v.alpha.size() != nEl ||
      v.kf.size() != nHom || v.kb.size() != nHom || v.D.size() != S || v.C.size() != S)
    throw RuntimeError(err::kSubscript);
  // Numbers no run can use (the front ends refuse them with their words
  // through CheckScheme first).
  auto bad = [](const std::vector<double>& seq, double low, double high) {
    for (double x : seq)
      if (!(x >= low && x <= high)) return true;
    return false;
  };
  if (bad(v.n, 1.0, HUGE_VAL) || bad(v.ks, 0.0, HUGE_VAL) || bad(v.alpha, 0.0, 1.0) ||
      bad(v.kf, 0.0, HUGE_VAL) || bad(v.kb, 0.0, HUGE_VAL) || bad(v.C, 0.0, HUGE_VAL) ||
      bad(v.e0, -HUGE_VAL, HUGE_VAL))
    throw RuntimeError(err::kInvalidCall);
  for (double d : v.D)
    if (!(d > 0.0 && d < HUGE_VAL)) throw RuntimeError(err::kInvalidCall);
  for (const SchemeElectrodeStep& st : scheme.electrode) {
    g.ox.push_back(st.ox);
    g.red.push_back(st.red);
  }
  g.nElec = v.n;
  g.ks = v.ks;
  g.alpha = v.alpha;
  g.eFormal = v.e0;
  g.frt = Member(ps.FRT);
  g.eStart = Member(ps.EStart);
  g.ePulse = Member(ps.EPulse);
  g.accuracy = AsInt(ps.Accuracy);
  if (g.accuracy < 0 || g.accuracy > 2) throw RuntimeError(err::kInvalidCall);
  g.acc = AccuracyFor(g.accuracy);
  g.bulk = v.preEquilibrate ? EquilibrateBulk(scheme, v) : v.C;
  g.dcoef = v.D;
  for (std::size_t h = 0; h < nHom; ++h) {
    const SchemeReaction& re = scheme.homogeneous[h];
    Reaction r;
    r.f = MakeSide(re.reactants);
    r.b = MakeSide(re.products);
    r.net.assign(S, 0.0);
    for (const SchemeTerm& t : re.products) r.net[static_cast<std::size_t>(t.species)] += t.coefficient;
    for (const SchemeTerm& t : re.reactants) r.net[static_cast<std::size_t>(t.species)] -= t.coefficient;
    r.newton = !r.f.linear && !r.b.linear;
    g.secondOrder = g.secondOrder || !r.f.linear || !r.b.linear;
    g.newtonType = g.newtonType || r.newton;
    r.power = !r.newton && ((!r.f.linear && r.f.terms.size() == 1) || (!r.b.linear && r.b.terms.size() == 1));
    g.powerType = g.powerType || r.power;
    r.kf = v.kf[h];
    r.kb = v.kb[h];
    g.reactions.push_back(r);
  }
}

// The rate term k prod(o^nu) of one side linearised about o: its gradient
// into slope (added with the sign `sign`) and the constant part
// sum(slope o) - value returned (times sign).
double Linearise(const Side& side, double k, const double* o, Form form, double sign, double* slope) {
  if (k == 0.0) return 0.0;
  if (side.linear) {
    slope[side.terms[0].species] += sign * k;
    return 0.0;
  }
  if (form != Form::Newton) {
    // The first species at the new state, the others at o.
    const SchemeTerm& first = side.terms[0];
    double value = k * Power(o[first.species], first.coefficient - 1.0);
    for (std::size_t i = 1; i < side.terms.size(); ++i)
      value *= Power(o[side.terms[i].species], side.terms[i].coefficient);
    slope[first.species] += sign * value;
    return 0.0;
  }
  // The constant part sum(slope o) - value is (order - 1) value, the rate
  // term being homogeneous of its order in the concentrations.
  double value = k;
  for (const SchemeTerm& t : side.terms) value *= Power(o[t.species], t.coefficient);
  for (std::size_t i = 0; i < side.terms.size(); ++i) {
    const SchemeTerm& t = side.terms[i];
    double d = k * t.coefficient * Power(o[t.species], t.coefficient - 1.0);
    for (std::size_t m = 0; m < side.terms.size(); ++m)
      if (m != i) d *= Power(o[side.terms[m].species], side.terms[m].coefficient);
    slope[t.species] += sign * d;
  }
  return sign * (side.order - 1.0) * value;
}

// The transfer form of one direction: every reactant's loss written in its
// own new concentration, each product formed from the reactant of its
// place (the last for the products beyond). Every entry off the diagonal is
// a production, so the step keeps every concentration non-negative.
void Transfers(const Side& from, const Side& to, double k, const double* o, int S, double* m) {
  if (k == 0.0) return;
  const std::size_t nf = from.terms.size();
  for (std::size_t i = 0; i < nf; ++i) {
    const SchemeTerm& t = from.terms[i];
    double own = k * Power(std::fmax(o[t.species], 0.0), t.coefficient - 1.0);
    for (std::size_t m2 = 0; m2 < nf; ++m2)
      if (m2 != i) own *= Power(std::fmax(o[from.terms[m2].species], 0.0), from.terms[m2].coefficient);
    m[t.species * S + t.species] += t.coefficient * own;
    for (std::size_t j = 0; j < to.terms.size(); ++j)
      if (std::min(j, nf - 1) == i) m[to.terms[j].species * S + t.species] -= to.terms[j].coefficient * own;
  }
}

void AddFirstOrderTerms(const Run& g, const CoefficientSet& set, double* m) {
  const int S = g.S;
  for (std::size_t h = 0; h < g.reactions.size(); ++h) {
    const Reaction& r = g.reactions[h];
    if (r.f.linear && set.kf[h] != 0.0) {
      const int x = r.f.terms[0].species;
      for (int s = 0; s < S; ++s)
        if (r.net[s] != 0.0) m[s * S + x] -= r.net[s] * set.kf[h];
    }
    if (r.b.linear && set.kb[h] != 0.0) {
      const int y = r.b.terms[0].species;
      for (int s = 0; s < S; ++s)
        if (r.net[s] != 0.0) m[s * S + y] += r.net[s] * set.kb[h];
    }
  }
}

// The concentration-dependent entries of the nonlinear sides about `point`;
// the constant parts of a Newton linearisation go to g.source. About an
// extrapolated state the reactions of a single species' power take Newton's
// form too.
void Relinearise(Run& g, CoefficientSet& set, const std::vector<double>& point, Form form,
                 bool extrapolated = false) {
  const int S = g.S;
  const std::size_t ss = static_cast<std::size_t>(S) * S;
  for (int j = 1; j <= g.boxes; ++j) {
    double* m = set.sys.Block(j);
    const double* base = set.base.data() + static_cast<std::size_t>(j) * ss;
    std::copy(base, base + ss, m);
    const double* o = point.data() + g.At(j, 0);
    double* src = g.source.data() + g.At(j, 0);
    std::fill(src, src + S, 0.0);
    for (std::size_t h = 0; h < g.reactions.size(); ++h) {
      const Reaction& r = g.reactions[h];
      if (r.f.linear && r.b.linear) continue;
      if (form == Form::Transfers && r.newton) {
        Transfers(r.f, r.b, set.kf[h], o, S, m);
        Transfers(r.b, r.f, set.kb[h], o, S, m);
        continue;
      }
      // A reaction of Newton's kind is linearised by Newton's method in
      // every form.
      const Form use = r.newton || (extrapolated && r.power) ? Form::Newton : form;
      std::fill(g.slope.begin(), g.slope.end(), 0.0);
      double z = 0.0;
      if (!r.f.linear) z += Linearise(r.f, set.kf[h], o, use, 1.0, g.slope.data());
      if (!r.b.linear) z += Linearise(r.b, set.kb[h], o, use, -1.0, g.slope.data());
      for (int s = 0; s < S; ++s) {
        if (r.net[s] == 0.0) continue;
        for (int t = 0; t < S; ++t)
          if (g.slope[t] != 0.0) m[s * S + t] -= r.net[s] * g.slope[t];
        src[s] -= r.net[s] * z;
      }
    }
  }
}

// The surface relations. The flux balance of species s,
//   phi_s = D_s (s_1 - s_0) / delta = sum over the steps r of sigma(s, r) R_r
// (sigma +1 for the oxidised form, -1 for the reduced), is combined with
// the others by Gauss-Jordan elimination over the steps: each step gets one
// row that carries its rate alone (its kinetic row, chosen among the least
// combined rows, the oxidised form first), and the rows left over carry no
// rate at all: link rows, in which the fluxes of the species balance. Rates
// many orders above the diffusion then stand in one row each instead of
// cancelling between the rows of their species. Steps that depend on each
// other keep every species' own balance.
void SurfaceRelations(Run& g) {
  const int S = g.S, R = g.nEl;
  std::vector<double> w(static_cast<std::size_t>(S) * S, 0.0), c(static_cast<std::size_t>(S) * R, 0.0);
  std::vector<int> used(static_cast<std::size_t>(S), 0);
  for (int s = 0; s < S; ++s) w[s * S + s] = 1.0;
  for (int r = 0; r < R; ++r) {
    c[g.ox[r] * R + r] += 1.0;
    c[g.red[r] * R + r] -= 1.0;
  }
  const std::vector<double> original = c;
  bool reduced = true;
  for (int r = 0; r < R && reduced; ++r) {
    int pivot = -1, fewest = S + 1;
    auto weight = [&](int p) {
      int n = 0;
      for (int t = 0; t < S; ++t) n += w[p * S + t] != 0.0;
      return n;
    };
    for (int p : {g.ox[r], g.red[r]})
      if (!used[p] && c[p * R + r] != 0.0 && weight(p) < fewest) pivot = p, fewest = weight(p);
    for (int p = 0; p < S; ++p)
      if (!used[p] && c[p * R + r] != 0.0 && weight(p) < fewest) pivot = p, fewest = weight(p);
    if (pivot < 0) {
      reduced = false;
      break;
    }
    used[pivot] = 1;
    const double lead = c[pivot * R + r];
    for (int p = 0; p < S; ++p) {
      if (p == pivot || c[p * R + r] == 0.0) continue;
      const double f = c[p * R + r] / lead;
      for (int t = 0; t < S; ++t) w[p * S + t] -= f * w[pivot * S + t];
      for (int q = 0; q < R; ++q) c[p * R + q] -= f * c[pivot * R + q];
      c[p * R + r] = 0.0;
    }
  }
  if (!reduced) {
    std::fill(w.begin(), w.end(), 0.0);
    for (int s = 0; s < S; ++s) w[s * S + s] = 1.0;
    c = original;
  }
  // Row p multiplied by delta / D_p: link(p, s) = w(p, s) D_s / D_p, and
  // the rates of its row times rho_p.
  g.link.assign(static_cast<std::size_t>(S) * S, 0.0);
  g.content.assign(static_cast<std::size_t>(S) * R, 0.0);
  for (int p = 0; p < S; ++p) {
    for (int s = 0; s < S; ++s)
      if (w[p * S + s] != 0.0)
        g.link[p * S + s] = s == p ? w[p * S + s] : w[p * S + s] * Div(g.dcoef[s], g.dcoef[p]);
    for (int r = 0; r < R; ++r) g.content[p * R + r] = c[p * R + r] * g.rho[p];
  }
  g.linkInverse = g.link;
  std::vector<int> rows(static_cast<std::size_t>(S)), cols(static_cast<std::size_t>(S));
  Require(InvertDense(g.linkInverse.data(), S, rows.data(), cols.data()));
}

void Prepare(Run& g, const ParameterSet& ps) {
  const int S = g.S;
  // Normalisation: the first largest concentration and diffusion coefficient.
  g.dmax = g.dcoef[0];
  int cmaxSpecies = 0;
  for (int k = 1; k < S; ++k) {
    if (g.dcoef[k] > g.dmax) g.dmax = g.dcoef[k];
    if (g.bulk[k] > g.bulk[cmaxSpecies]) cmaxSpecies = k;
  }
  g.cmax = g.bulk[cmaxSpecies];
  g.c0.assign(static_cast<std::size_t>(S), 0.0);
  for (int s = 0; s < S; ++s) g.c0[s] = Div(g.bulk[s], g.cmax);
  for (Reaction& r : g.reactions) {
    r.kf = Finite(r.kf * std::pow(g.cmax, r.f.order - 1.0));
    r.kb = Finite(r.kb * std::pow(g.cmax, r.b.order - 1.0));
  }

  const double tempK = Member(ps.TempK);
  const double kSum = g.nHom > 0 ? g.reactions[0].kf + g.reactions[0].kb : 0.0;
  if (g.nHom == 0 || kSum == 0.0)
    g.dm = 10.0;
  else
    g.dm = Div(kSum * kGasConst * tempK, kFaraday * std::fabs(Member(ps.EStep)));

  const double tDrop = Member(ps.TDrop);
  const double tPulse = Member(ps.TPulse);
  switch (g.technique->sampling) {
    case Sampling::SweepPoint:
      g.subSteps = 1;
      g.dt = tDrop;
      break;
    case Sampling::DropEnd:
      g.subSteps = 10;
      g.dt = tDrop / 10.0;
      break;
    case Sampling::PulseEnd:
    case Sampling::PulseDifference: {
      double k = std::nearbyint(std::fmax(Div(tDrop, tPulse), 2.0));
      if (k > kMaxSubSteps) throw RuntimeError(err::kOverflow);
      g.subSteps = static_cast<int>(k);
      if (g.subSteps % 2 != 0) ++g.subSteps;
      g.dt = tPulse;
      break;
    }
    case Sampling::HalfCycles:
      g.subSteps = 2;
      g.dt = tPulse;
      break;
  }
  const bool fine = g.accuracy > 0;
  const double classicDt = g.dt;
  const double life = (g.technique->newDropEachPoint ? 1.0 : g.nData) * g.subSteps * g.dt;
  g.pulseParts = g.acc.pulseParts;
  if (fine && g.technique->sampling == Sampling::SweepPoint) {
    g.subSteps = g.acc.stepParts;
    g.dt = tDrop / g.subSteps;
    g.ramp = true;
  } else {
    g.stepParts = g.acc.stepParts;
  }

  const double e1 = std::exp(1.0) - 1.0;
  const double nReal = Log(6.0 * e1 * Sqrt(g.dm * g.nData) + 1.0) + 2.0;
  if (!(nReal <= kMaxBoxes)) throw RuntimeError(err::kSubscript);
  g.boxes = static_cast<int>(std::nearbyint(nReal));
  int reached = static_cast<int>(std::floor(nReal));
  int N = g.boxes;
  std::vector<double> x(static_cast<std::size_t>(reached) + 2, 0.0),
      c(static_cast<std::size_t>(reached) + 2, 0.0);
  for (int i = 1; i <= reached + 1; ++i) {
    x[i] = Finite((std::exp(i - 1.0) - 1.0) / e1);
    c[i] = Finite((std::exp(i - 0.5) - 1.0) / e1);
  }
  g.dx = Sqrt(Div(g.dmax * g.dt, g.dm));
  if (fine) {
    const double classicDx = Sqrt(Div(g.dmax * classicDt, g.dm));
    const double reach = kFineReach * Sqrt(g.dmax * life);
    g.dx = classicDx / g.acc.boxRefine;
    const double beta = g.acc.beta, grow = std::expm1(beta);
    const double end = Div(reach, g.dx);
    int n = 1;
    while (std::expm1(beta * n) / grow < end) {
      ++n;
      if (n > kMaxBoxes) throw RuntimeError(err::kSubscript);
    }
    N = reached = g.boxes = n;
    x.assign(static_cast<std::size_t>(n) + 2, 0.0);
    c.assign(static_cast<std::size_t>(n) + 2, 0.0);
    for (int i = 1; i <= n + 1; ++i) {
      x[i] = std::expm1(beta * (i - 1)) / grow;
      c[i] = std::expm1(beta * (i - 0.5)) / grow;
    }
    g.dm = Div(g.dmax * g.dt, g.dx * g.dx);
  }

  // The bounded electrodes' grids, through the catalogue engine's own
  // construction (which reads the least diffusion coefficient).
  digital::Run bounds;
  bounds.electrode = g.electrode;
  bounds.geometry = g.geometry;
  bounds.dx = g.dx;
  bounds.dt = g.dt;
  bounds.dm = g.dm;
  bounds.dmax = g.dmax;
  bounds.acc = g.acc;
  bounds.species = 1;
  bounds.dcoef[0] = *std::min_element(g.dcoef.begin(), g.dcoef.end());
  digital::BoxGrid bounded;
  const bool isBounded =
      digital::BoundedGrid(bounds, ps, g.dx * x[static_cast<std::size_t>(reached) + 1], bounded);
  if (isBounded) {
    g.dx = bounds.dx;
    g.dm = bounds.dm;
    N = reached = g.boxes = bounded.boxes;
    x = bounded.x;
    c = bounded.c;
  }
  const double radius = Div(Member(ps.Radius), g.dx);
  const int family = g.geometry->family == GridFamily::Spherical     ? 3
                     : g.geometry->family == GridFamily::Cylindrical ? 2
                                                                     : 1;
  if (family != 1 && radius < 0.0) throw RuntimeError(err::kInvalidCall);

  std::vector<double> lowerGeom(static_cast<std::size_t>(N) + 2, 0.0),
      upperGeom(static_cast<std::size_t>(N) + 2, 0.0);
  std::vector<double> diagonalGeom;
  if (fine && family == 3) diagonalGeom.assign(static_cast<std::size_t>(N) + 2, 0.0);
  g.volume.assign(static_cast<std::size_t>(N) + 2, 0.0);
  for (int j = 1; j <= reached; ++j) {
    const double width = x[j + 1] - x[j];
    const double below = j == 1 ? c[1] : c[j] - c[j - 1];
    const double above = c[j + 1] - c[j];
    if (family == 1) {
      lowerGeom[j] = Div(1.0, width * below);
      upperGeom[j] = Div(1.0, width * above);
      g.volume[j] = width;
    } else {
      const double r1 = radius + x[j], r2 = radius + x[j + 1];
      const double rPrev = j == 1 ? radius : radius + c[j - 1];
      const double rHere = radius + c[j], rNext = radius + c[j + 1];
      if (family == 3) {
        const double v = Finite(width * (r2 * r2 + r1 * r2 + r1 * r1));
        lowerGeom[j] = Div(3.0 * rPrev * rHere, v * below);
        upperGeom[j] = Div(3.0 * rHere * rNext, v * above);
        g.volume[j] = v / 3.0;
        if (!diagonalGeom.empty()) {
          lowerGeom[j] = Div(rPrev, rHere * width * below);
          upperGeom[j] = Div(rNext, rHere * width * above);
          diagonalGeom[j] = Div(1.0 / below + 1.0 / above, width);
        }
      } else {
        const double v = Finite(width * (r1 + r2));
        lowerGeom[j] = Div(2.0, v * LogRatio(below, rPrev));
        upperGeom[j] = Div(2.0, v * LogRatio(above, rHere));
        g.volume[j] = v / 2.0;
      }
    }
  }
  if (isBounded && bounded.wall) upperGeom[N] = 0.0;
  if (family == 1)
    g.delta = g.dx * c[1];
  else if (family == 3)
    g.delta = g.dx * Div(radius * c[1], radius + c[1]);
  else
    g.delta = g.dx * radius * LogRatio(c[1], radius);
  g.rho.assign(static_cast<std::size_t>(S), 0.0);
  for (int s = 0; s < S; ++s) g.rho[s] = Div(g.delta, g.dcoef[s]);
  g.q = 0.001 * kFaraday * Member(ps.Area) * g.cmax;

  const std::size_t ss = static_cast<std::size_t>(S) * S;
  auto build = [&](CoefficientSet& set, double scale) {
    set.used = true;
    DenseBlockSystem& sys = set.sys;
    sys.Resize(N, S);
    set.kf.assign(g.reactions.size(), 0.0);
    set.kb.assign(g.reactions.size(), 0.0);
    for (std::size_t h = 0; h < g.reactions.size(); ++h) {
      set.kf[h] = Finite(g.reactions[h].kf * g.dt * scale);
      set.kb[h] = Finite(g.reactions[h].kb * g.dt * scale);
    }
    set.base.assign((static_cast<std::size_t>(N) + 2) * ss, 0.0);
    for (int j = 1; j <= N; ++j) {
      double* m = set.base.data() + static_cast<std::size_t>(j) * ss;
      for (int s = 0; s < S; ++s) {
        const double dms = Div(g.dm * g.dcoef[s], g.dmax) * scale;
        double& lower = sys.lower[g.At(j, s)];
        double& upper = sys.upper[g.At(j, s)];
        lower = Finite(dms * lowerGeom[j]);
        upper = Finite(dms * upperGeom[j]);
        if (isBounded) digital::AddConvection(bounded, j, scale, lower, upper);
        if (diagonalGeom.empty())
          m[s * S + s] = 1.0 + lower + upper;
        else
          m[s * S + s] = 1.0 + Finite(dms * diagonalGeom[j]);
      }
      AddFirstOrderTerms(g, set, m);
    }
    sys.blocks = set.base;
  };
  build(g.full, g.stepParts == 1 ? 1.0 : 1.0 / g.stepParts);
  if (g.technique->Pulsed()) build(g.part, 1.0 / g.pulseParts);
  g.bdf2 = fine;
  if (g.bdf2) {
    build(g.fullBdf, 2.0 / 3.0 / g.stepParts);
    if (g.technique->Pulsed()) build(g.partBdf, 2.0 / 3.0 / g.pulseParts);
  }
  SurfaceRelations(g);
  if (!g.secondOrder)
    for (CoefficientSet* set : {&g.full, &g.part, &g.fullBdf, &g.partBdf})
      if (set->used) Require(EliminateDense(set->sys, g.linkInverse));

  const std::size_t nodes = (static_cast<std::size_t>(N) + 2) * static_cast<std::size_t>(S);
  g.conc.assign(nodes, 0.0);
  for (int j = 0; j <= N + 1; ++j)
    for (int s = 0; s < S; ++s) g.conc[g.At(j, s)] = g.c0[s];
  g.rhs.assign(nodes, 0.0);
  for (auto* v : {&g.old, &g.source, &g.shifted, &g.trial}) v->assign(nodes, 0.0);
  if (g.bdf2)
    for (auto* v : {&g.history, &g.combo, &g.predicted}) *v = g.conc;
  g.kf.assign(static_cast<std::size_t>(g.nEl), 0.0);
  g.kb.assign(static_cast<std::size_t>(g.nEl), 0.0);
  g.kinetic.assign(ss, 0.0);
  g.op.assign(ss, 0.0);
  g.surfaceTrial.assign(static_cast<std::size_t>(S), 0.0);
  g.slope.assign(static_cast<std::size_t>(S), 0.0);
}

// --- Electrode kinetics ------------------------------------------------------

// M_kin at electrode potential e: M_link with the Butler-Volmer rates of
// every kinetic row.
void SetKinetics(Run& g, double e) {
  const int S = g.S;
  const int R = g.nEl;
  std::copy(g.link.begin(), g.link.end(), g.kinetic.begin());
  for (int r = 0; r < R; ++r) {
    const double eta = g.nElec[r] * g.frt * (e - g.eFormal[r]);
    g.kf[r] = Finite(g.ks[r] * Exp(-g.alpha[r] * eta));
    g.kb[r] = Finite(g.ks[r] * Exp((1.0 - g.alpha[r]) * eta));
    const int ox = g.ox[r], red = g.red[r];
    for (int p = 0; p < S; ++p) {
      const double c = g.content[p * R + r];
      if (c == 0.0) continue;
      g.kinetic[p * S + ox] += c * g.kf[r];
      g.kinetic[p * S + red] -= c * g.kb[r];
    }
  }
}

double Current(const Run& g, const double* c0) {
  double total = 0.0;
  for (int r = 0; r < g.nEl; ++r)
    total += Finite(g.nElec[r] * g.q * (g.kf[r] * c0[g.ox[r]] - g.kb[r] * c0[g.red[r]]));
  return Finite(total);
}

MatrixStatus SolveSurface(Run& g, CoefficientSet& set, double* surface) {
  const MatrixStatus status = SurfaceOperatorDense(set.sys, g.kinetic, g.op);
  if (status == MatrixStatus::kRegular) ApplySurfaceDense(set.sys, g.op, g.rhs, surface);
  return status;
}

// The electrode potential of an implicit step through the uncompensated
// resistance (see OhmicRoot): each trial is one surface solve, taken no
// further than the potentials at which every step's rate constants stay finite.
double OhmicPotential(Run& g, CoefficientSet& set, double e) {
  double lowest = -HUGE_VAL, highest = HUGE_VAL;
  for (int r = 0; r < g.nEl; ++r) {
    const double slope =
        std::fabs(g.nElec[r] * g.frt) * std::fmax(std::fabs(g.alpha[r]), std::fabs(1.0 - g.alpha[r]));
    if (!(slope > 0.0)) continue;
    const double span = 600.0 / slope;
    lowest = std::fmax(lowest, g.eFormal[r] - span);
    highest = std::fmin(highest, g.eFormal[r] + span);
  }
  return digital::OhmicRoot(e, g.ru, lowest, highest, [&](double x) {
    SetKinetics(g, x);
    Require(SolveSurface(g, set, g.surfaceTrial.data()));
    return Current(g, g.surfaceTrial.data());
  });
}

// --- Nonlinear steps solved again -------------------------------------------

void ShiftBySource(Run& g, const std::vector<double>& before) {
  g.shifted = before;
  for (int j = 1; j <= g.boxes; ++j)
    for (int s = 0; s < g.S; ++s) g.shifted[g.At(j, s)] += g.source[g.At(j, s)];
}

double Lowest(const Run& g, const std::vector<double>& c) {
  double lowest = 0.0;
  for (std::size_t i = 0; i < g.At(g.boxes + 1, 0); ++i) lowest = std::fmin(lowest, c[i]);
  return lowest;
}

void SolveByNewton(Run& g, CoefficientSet& set) {
  DenseBlockSystem& sys = set.sys;
  const std::size_t end = g.At(g.boxes + 1, 0);
  if (g.newtonType) {
    Relinearise(g, set, g.old, Form::Transfers);
    Require(EliminateDense(sys, g.linkInverse));
    ReduceDense(sys, g.old, g.rhs);
    Require(SolveSurface(g, set, g.conc.data()));
    BackSubstituteDense(sys, g.rhs, g.conc);
  } else {
    for (std::size_t i = 0; i < end; ++i) g.conc[i] = std::fmax(g.conc[i], 0.0);
  }
  for (int step = 0; step < kNewtonSteps; ++step) {
    Relinearise(g, set, g.conc, Form::Newton);
    Require(EliminateDense(sys, g.linkInverse));
    ShiftBySource(g, g.old);
    ReduceDense(sys, g.shifted, g.rhs);
    Require(SolveSurface(g, set, g.trial.data()));
    BackSubstituteDense(sys, g.rhs, g.trial);
    double length = 1.0;
    for (std::size_t i = 0; i < end; ++i) {
      const double now = g.conc[i], next = Finite(g.trial[i]);
      if (next < 0.0 && now > 0.0) length = std::fmin(length, 0.9 * now / (now - next));
    }
    double change = 0.0;
    for (std::size_t i = 0; i < end; ++i) {
      const double now = g.conc[i];
      const double next = std::fmax(now + length * (g.trial[i] - now), 0.0);
      change = std::fmax(change, std::fabs(next - now));
      g.conc[i] = next;
    }
    if (change <= kConverged) break;
  }
}

// A finer setting linearises its second-order steps about the extrapolated
// state. Where a reaction of one species of higher order (2X = Y) is faster
// than the step (|net_X| k X^(n-1) above 1 in some box: its relaxation time
// at the largest X shorter than the step), that linearisation no longer
// follows the reaction and the step is solved by Newton steps. A side of
// several species in a reaction linear the other way (C = A + pD) counts
// its rate over each reactant times what the reaction makes of it, summed,
// at the largest concentrations (kb D^(p-1) (D + p A)); reactions of higher
// order both ways (B + C = A + D) take their own Newton form and are not
// counted.
bool Outpaced(const Run& g, const CoefficientSet& set) {
  for (std::size_t h = 0; h < g.reactions.size(); ++h) {
    const Reaction& r = g.reactions[h];
    for (int way = 0; way < 2; ++way) {
      const Side& side = way == 0 ? r.f : r.b;
      if (side.linear) continue;
      const double k = way == 0 ? set.kf[h] : set.kb[h];
      if (side.terms.size() != 1) {
        if (r.newton) continue;
        auto largest = [&g](int species) {
          double most = 0.0;
          for (int j = 1; j <= g.boxes; ++j) most = std::fmax(most, g.conc[g.At(j, species)]);
          return most;
        };
        double sum = 0.0;
        for (const SchemeTerm& t : side.terms) {
          double over = std::fabs(r.net[t.species]);
          for (const SchemeTerm& u : side.terms)
            over *= Power(largest(u.species), &u == &t ? u.coefficient - 1.0 : u.coefficient);
          sum += over;
        }
        if (k * sum > 1.0) return true;
        continue;
      }
      const int x = side.terms[0].species;
      const double n = side.terms[0].coefficient;
      double largest = 0.0;
      for (int j = 1; j <= g.boxes; ++j) largest = std::fmax(largest, g.conc[g.At(j, x)]);
      if (std::fabs(r.net[x]) * k * Power(largest, n - 1.0) > 1.0) return true;
    }
  }
  return false;
}

// The largest residual of the step's box equations at g.conc, each over 1
// plus the sum of its terms' magnitudes (the surface rows are linear and
// hold as solved); rewrites the blocks of set and g.source.
double StepResidual(Run& g, CoefficientSet& set) {
  Relinearise(g, set, g.conc, Form::Newton);
  const DenseBlockSystem& sys = set.sys;
  const int S = g.S;
  double worst = 0.0;
  for (int j = 1; j <= g.boxes; ++j) {
    const double* m = sys.Block(j);
    for (int s = 0; s < S; ++s) {
      const double below = sys.lower[g.At(j, s)] * g.conc[g.At(j - 1, s)];
      const double above = sys.upper[g.At(j, s)] * g.conc[g.At(j + 1, s)];
      const double right = g.old[g.At(j, s)] + g.source[g.At(j, s)];
      double residual = -below - above - right, size = std::fabs(below) + std::fabs(above) + std::fabs(right);
      for (int t = 0; t < S; ++t) {
        const double term = m[s * S + t] * g.conc[g.At(j, t)];
        residual += term;
        size += std::fabs(term);
      }
      const double r = std::fabs(residual) / (1.0 + size);
      if (!(r <= worst)) worst = r;
    }
  }
  return worst;
}

// --- The step driver ---------------------------------------------------------

void Bdf2Start(Run& g) {
  const std::size_t end = g.At(g.boxes + 1, 0), all = g.conc.size();
  for (std::size_t i = 0; i < end; ++i) g.combo[i] = (4.0 * g.conc[i] - g.history[i]) / 3.0;
  for (std::size_t i = end; i < all; ++i) g.combo[i] = g.conc[i];
  if (!g.secondOrder) return;
  for (std::size_t i = 0; i < end; ++i) g.predicted[i] = std::fmax(2.0 * g.conc[i] - g.history[i], 0.0);
  for (std::size_t i = end; i < all; ++i) g.predicted[i] = g.conc[i];
}

double SubStep(Run& g, double e, bool pulse) {
  CoefficientSet& set = pulse ? g.part : g.full;
  const int parts = pulse ? g.pulseParts : g.stepParts;
  const bool fixedOperator = g.ru <= 0.0 && !g.secondOrder;
  if (g.ru <= 0.0 && !(g.kineticsKept && e == g.kineticsAt)) {
    g.operatorSet = nullptr;
    SetKinetics(g, e);
    g.kineticsAt = e;
    g.kineticsKept = true;
  }
  if (!g.ramp && e != g.stepPotential) g.historySet = nullptr;
  g.stepPotential = e;
  for (int i = 0; i < parts; ++i) {
    CoefficientSet* use = &set;
    const std::vector<double>* start = &g.conc;
    const std::vector<double>* point = &g.conc;
    if (g.bdf2) {
      if (g.historySet == &set) {
        use = pulse ? &g.partBdf : &g.fullBdf;
        Bdf2Start(g);
        start = &g.combo;
        point = &g.predicted;
      } else {
        start = point = &g.history;
      }
      std::swap(g.conc, g.history);
      g.historySet = &set;
    }
    // A BDF2 step linearises 2X about its extrapolated state in Newton's
    // form, as the catalogue engine does (the semi-implicit form is unstable
    // there with fast chemistry).
    const bool extrapolated = use != &set;
    if (g.secondOrder) {
      Relinearise(g, *use, *point, Form::Classic, extrapolated);
      Require(EliminateDense(use->sys, g.linkInverse));
      std::copy(start->begin(), start->end(), g.old.begin());
    }
    if (g.newtonType || (extrapolated && g.powerType)) {
      ShiftBySource(g, g.old);
      start = &g.shifted;
    }
    if (fixedOperator && g.operatorSet != use) {
      Require(SurfaceOperatorDense(use->sys, g.kinetic, g.op));
      g.operatorSet = use;
    }
    ReduceDense(use->sys, *start, g.rhs);
    if (g.ru > 0.0) OhmicPotential(g, *use, e);
    if (fixedOperator)
      ApplySurfaceDense(use->sys, g.op, g.rhs, g.conc.data());
    else
      Require(SolveSurface(g, *use, g.conc.data()));
    BackSubstituteDense(use->sys, g.rhs, g.conc);
    if (g.secondOrder && g.bdf2 && Outpaced(g, *use) && StepResidual(g, *use) > kResidualTolerance) {
      SolveByNewton(g, *use);
      if (!(StepResidual(g, *use) <= kResidualTolerance)) {
        if (use != &set) std::copy(g.history.begin(), g.history.end(), g.old.begin());
        SolveByNewton(g, set);
        ++g.retaken;
      }
    }
    if (g.secondOrder && Lowest(g, g.conc) < -kNegligible) {
      if (use != &set) std::copy(g.history.begin(), g.history.end(), g.old.begin());
      SolveByNewton(g, set);
      ++g.retaken;
    }
    ++g.solves;
  }
  for (int s = 0; s < g.S; ++s) Finite(g.conc[s]);
  return Current(g, g.conc.data());
}

void Simulate(Run& g, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
              const RunControl& control) {
  const int K = g.subSteps;
  for (int p = 1; p <= g.nData; ++p) {
    const double e0 = eData(p);
    if (g.technique->newDropEachPoint) {
      for (int j = 0; j <= g.boxes + 1; ++j)
        for (int s = 0; s < g.S; ++s) g.conc[g.At(j, s)] = g.c0[s];
      g.historySet = nullptr;
    }
    const double pulseHeight = IsReverseSweep(p, g.sweepPoints, g.twoCycles) ? -g.ePulse : g.ePulse;
    double current = 0.0, before = 0.0;
    for (int k = 1; k <= K; ++k) {
      auto [e, pulse] = PulseSubStep(g.technique->sampling, k, K, e0, g.eStart, g.ePulse, pulseHeight);
      if (g.ramp && IsSweepSampling(g.technique->sampling)) e = RampSubStepPotential(eData, p, k, K, 1);
      current = SubStep(g, e, pulse);
      if (k == K - 1) before = current;
    }
    for (double x : g.conc) Finite(x);
    const bool difference = g.technique->difference;
    work.CurveWork(p, 1) = difference ? Finite(current - before) : current;
    for (int s = 0; s < std::min(g.S, 4); ++s) work.SurfConc(p, s + 1) = Finite(g.conc[s] * g.cmax);
    control.Progress(static_cast<double>(p) / g.nData);
    control.CheckCancel();
  }
}

}  // namespace
}  // namespace scheme_engine

void SchemeSimulate(const ParameterSet& ps, const Scheme& scheme, const SchemeValues& values, double ru,
                    const Table<double, 0, kMaxPoints>& eData, WorkTables& work, SchemeRunInfo* info,
                    const RunControl& control) {
  using namespace scheme_engine;
  Run g;
  auto describe = [&] {
    if (info == nullptr) return;
    info->boxes = g.boxes;
    info->subSteps = g.subSteps;
    info->species = g.S;
    info->solves = g.solves;
    info->retaken = g.retaken;
    info->dx = g.dx;
    info->dt = g.dt;
    info->cmax = g.cmax;
    info->volume = g.volume;
    info->conc = g.conc;
    info->bulk = g.bulk;
  };
  try {
    ReadSelections(g, ps, scheme, values, ru);
    Prepare(g, ps);
    Simulate(g, eData, work, control);
  } catch (const RuntimeError&) {
    describe();
    throw;
  }
  describe();
}

std::vector<double> EquilibrateBulk(const Scheme& scheme, const SchemeValues& v) {
  const int S = scheme.Species();
  const auto S2 = static_cast<std::size_t>(S);
  std::vector<double> c = v.C;
  if (scheme.homogeneous.empty() || c.size() != S2 || v.kf.size() != scheme.homogeneous.size() ||
      v.kb.size() != scheme.homogeneous.size())
    return c;
  double scale = 0.0, total = 0.0;
  for (double x : c) total = std::fmax(total, x);
  if (!(total > 0.0)) return c;
  // The fastest first-order rate the concentrations give: the first
  // pseudo-time step is a small part of it.
  auto rate = [&](const std::vector<SchemeTerm>& side, double k, const std::vector<double>& x) {
    double r = k;
    for (const SchemeTerm& t : side)
      r *= scheme_engine::Power(std::fmax(x[static_cast<std::size_t>(t.species)], 0.0), t.coefficient);
    return r;
  };
  for (std::size_t h = 0; h < scheme.homogeneous.size(); ++h) {
    const SchemeReaction& re = scheme.homogeneous[h];
    scale = std::fmax(scale, v.kf[h] * std::pow(total, re.ForwardOrder() - 1.0));
    scale = std::fmax(scale, v.kb[h] * std::pow(total, re.BackwardOrder() - 1.0));
  }
  if (!(scale > 0.0)) return c;
  // Implicit Euler steps in pseudo-time, growing until the state no longer
  // changes; each solved by damped Newton iterations that keep every
  // concentration non-negative.
  std::vector<double> jac(S2 * S2), f(S2), x(S2), dx(S2), before(S2), grad(S2);
  std::vector<int> rows(S2), cols(S2);
  // Products minus reactants of every step, per species.
  std::vector<std::vector<double>> nets(scheme.homogeneous.size(), std::vector<double>(S2, 0.0));
  for (std::size_t h = 0; h < scheme.homogeneous.size(); ++h) {
    for (const SchemeTerm& t : scheme.homogeneous[h].products)
      nets[h][static_cast<std::size_t>(t.species)] += t.coefficient;
    for (const SchemeTerm& t : scheme.homogeneous[h].reactants)
      nets[h][static_cast<std::size_t>(t.species)] -= t.coefficient;
  }
  double tau = 1e-3 / scale;
  for (int outer = 0; outer < 400; ++outer) {
    before = c;
    x = c;
    for (int it = 0; it < 50; ++it) {
      // f = x - before - tau sum(net r(x)), jac = I - tau sum(net grad r).
      std::fill(jac.begin(), jac.end(), 0.0);
      for (std::size_t s = 0; s < S2; ++s) {
        f[s] = x[s] - before[s];
        jac[s * S2 + s] = 1.0;
      }
      for (std::size_t h = 0; h < scheme.homogeneous.size(); ++h) {
        const SchemeReaction& re = scheme.homogeneous[h];
        const std::vector<double>& net = nets[h];
        const double r = rate(re.reactants, v.kf[h], x) - rate(re.products, v.kb[h], x);
        std::fill(grad.begin(), grad.end(), 0.0);
        auto addGrad = [&](const std::vector<SchemeTerm>& side, double k, double sign) {
          for (std::size_t i = 0; i < side.size(); ++i) {
            double d = k * side[i].coefficient *
                       scheme_engine::Power(std::fmax(x[static_cast<std::size_t>(side[i].species)], 0.0),
                                            side[i].coefficient - 1.0);
            for (std::size_t m = 0; m < side.size(); ++m)
              if (m != i)
                d *= scheme_engine::Power(std::fmax(x[static_cast<std::size_t>(side[m].species)], 0.0),
                                          side[m].coefficient);
            grad[static_cast<std::size_t>(side[i].species)] += sign * d;
          }
        };
        addGrad(re.reactants, v.kf[h], 1.0);
        addGrad(re.products, v.kb[h], -1.0);
        for (std::size_t s = 0; s < S2; ++s) {
          if (net[s] == 0.0) continue;
          f[s] -= tau * net[s] * r;
          for (std::size_t t = 0; t < S2; ++t) jac[s * S2 + t] -= tau * net[s] * grad[t];
        }
      }
      if (InvertDense(jac.data(), S, rows.data(), cols.data()) != MatrixStatus::kRegular)
        throw RuntimeError(err::kInvalidCall);
      double length = 1.0, change = 0.0;
      for (std::size_t s = 0; s < S2; ++s) {
        double sum = 0.0;
        for (std::size_t t = 0; t < S2; ++t) sum += jac[s * S2 + t] * f[t];
        dx[s] = -sum;
        if (x[s] + dx[s] < 0.0 && x[s] > 0.0) length = std::fmin(length, 0.9 * x[s] / -dx[s]);
      }
      for (std::size_t s = 0; s < S2; ++s) {
        const double next = std::fmax(x[s] + length * dx[s], 0.0);
        change = std::fmax(change, std::fabs(next - x[s]));
        x[s] = next;
      }
      if (change <= 1e-16 * total) break;
    }
    double moved = 0.0;
    for (std::size_t s = 0; s < S2; ++s) moved = std::fmax(moved, std::fabs(x[s] - before[s]));
    c = x;
    if (moved <= 1e-15 * total && tau * scale > 1e12) return c;
    tau *= 4.0;
  }
  throw RuntimeError(err::kInvalidCall);
}

}  // namespace zorvan
