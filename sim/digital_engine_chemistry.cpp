// The homogeneous chemistry of every mechanism: the first-order terms of the
// box blocks, the linearised second-order steps, and the nonlinear solve of
// the cross reaction B + C = A + D.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "params/number_text.h"
#include "sim/digital_engine_run.h"
#include "sim/plausibility.h"

namespace zorvan::digital {

namespace {

// x^p; an integer p from 0 to 8 by multiplications (x itself for p = 1, as
// pow gives it).
double Power(double x, double p) {
  if (p >= 0.0 && p <= 8.0 && p == std::floor(p)) {
    const int n = static_cast<int>(p);
    if (n == 0) return 1.0;
    double y = x;
    for (int i = 1; i < n; ++i) y *= x;
    return y;
  }
  return std::pow(x, p);
}

}  // namespace

void AddFirstOrderTerms(const Run& g, const CoefficientSet& set, SmallMatrix& m) {
  // Homogeneous terms that do not depend on the concentrations. A row is the
  // species whose balance it is, a column the species it multiplies; a
  // forward step X -> Y consumes X at kf * X.
  for (int h = 1; h <= g.nHom; ++h) {
    const HomogeneousStep& reaction = g.mechanism->Reaction(h);
    const int x = reaction.from, y = reaction.to;
    const double kf = set.kf[h], kb = set.kb[h];
    switch (reaction.kind) {
      case Homogeneous::Exchange:  // X -> Y at kf, Y -> X at kb
        m[x][x] += kf;
        m[x][y] = -kb;
        m[y][x] = -kf;
        m[y][y] += kb;
        break;
      case Homogeneous::Dimerisation:  // 2X -> Y; the X entries follow X (Relinearise)
        m[x][y] = -2.0 * kb;
        m[y][y] += kb;
        break;
      case Homogeneous::Dissociation:  // X -> Y + pD; the Y entries follow D (Relinearise)
        m[y][x] = -kf;
        m[x][x] += kf;
        m[D][x] = -g.pCoef * kf;
        break;
      case Homogeneous::Cross:  // wholly concentration-dependent
      case Homogeneous::None:
        break;
    }
  }
}

// The concentration-dependent entries of the second-order steps, linearised
// about the concentrations `point` (subscript o below: the box's values
// before the step, or the latest iterate of the cross reaction's solve);
// each conserves what its reaction conserves.
void Relinearise(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& point, Linearisation form) {
  const double kf = set.kf[1], kb = set.kb[1];
  const HomogeneousStep& reaction = g.mechanism->Reaction(1);
  const int x = reaction.from, y = reaction.to;
  const bool everyEntry = reaction.kind == Homogeneous::Cross && form != Linearisation::Transfers;
  for (int j = 1; j <= g.boxes; ++j) {
    SmallMatrix& m = set.sys.blocks[j];
    // The species' entries (beyond them both hold zeros); the cross
    // reaction's Newton form writes every one of them.
    const SmallMatrix& base = set.base[j];
    if (!everyEntry)
      for (int s = 0; s < kMaxSpecies; ++s)
        for (int t = 0; t < kMaxSpecies; ++t) m[s][t] = base[s][t];
    const SpeciesVector& o = point[j];
    switch (reaction.kind) {
      case Homogeneous::Dimerisation:
        if (form != Linearisation::Newton) {
          // 2X = Y at r = kf Xo X - kb Y: X loses 2r, Y gains r.
          m[x][x] += 2.0 * kf * o[x];
          m[y][x] = -kf * o[x];
        } else {
          // r = kf X^2 - kb Y = 2 kf Xo X - kb Y - z with z = kf Xo^2.
          const double z = kf * o[x] * o[x];
          m[x][x] += 4.0 * kf * o[x];
          m[y][x] = -2.0 * kf * o[x];
          g.source[j] = SpeciesVector{};
          g.source[j][x] = 2.0 * z;
          g.source[j][y] = -z;
        }
        break;
      case Homogeneous::Cross:
        if (form != Linearisation::Transfers) {
          // B + C = A + D at r = kf B C - kb A D, linearised about o:
          // r = kf (Co B + Bo C) - kb (Do A + Ao D) - z with
          // z = kf Bo Co - kb Ao Do. A and D gain r, B and C lose it, so every
          // balance of the reaction holds exactly; the constant part -z goes
          // to the right-hand side (source).
          const double fb = kf * o[B], fc = kf * o[C], ba = kb * o[A], bd = kb * o[D];
          // Rows A and D are (bd, -fc, -fb, ba), rows B and C its negative,
          // the diagonal added to the base's.
          const double row[kMaxSpecies] = {bd, -fc, -fb, ba};
          for (int t = 0; t < kMaxSpecies; ++t) {
            m[A][t] = row[t];
            m[B][t] = -row[t];
            m[C][t] = -row[t];
            m[D][t] = row[t];
          }
          m[A][A] = base[A][A] + bd;
          m[B][B] = base[B][B] + fc;
          m[C][C] = base[C][C] + fb;
          m[D][D] = base[D][D] + ba;
          const double z = kf * o[B] * o[C] - kb * o[A] * o[D];
          g.source[j] = {-z, z, z, -z};
        } else {
          // The same reaction as four transfers, each written in the new
          // concentration of the species it leaves: B -> A and C -> D at
          // kf Co B and kf Bo C, A -> B and D -> C at kb Do A and kb Ao D.
          // Every entry off the diagonal is a production, so no
          // concentration turns negative; B and C need not react in equal
          // amounts, so this serves only as the starting point of the solve
          // in SolveByNewton.
          const double fb = kf * std::fmax(o[B], 0.0), fc = kf * std::fmax(o[C], 0.0);
          const double ba = kb * std::fmax(o[A], 0.0), bd = kb * std::fmax(o[D], 0.0);
          m[A][A] += bd;
          m[B][A] = -bd;
          m[B][B] += fc;
          m[A][B] = -fc;
          m[C][C] += fb;
          m[D][C] = -fb;
          m[D][D] += ba;
          m[C][D] = -ba;
        }
        break;
      case Homogeneous::Dissociation: {
        // X = Y + pD at r = kf X - kb Y D^p: Y gains r, D gains p r, X loses
        // r. The classic step writes the back rate as kb Do^p Y.
        const double back = kb * Power(o[D], g.pCoef);
        m[y][y] += back;
        m[x][y] = -back;
        m[D][y] = g.pCoef * back;
        if (form == Linearisation::Newton) {
          // Y D^p = Do^p Y + p Yo Do^(p-1) D - p Yo Do^p, so
          // r = kf X - kb Do^p Y - kb p Yo Do^(p-1) D - z with
          // z = -kb p Yo Do^p.
          const double slope = kb * g.pCoef * o[y] * Power(o[D], g.pCoef - 1.0);
          m[y][D] += slope;
          m[x][D] = -slope;
          m[D][D] += g.pCoef * slope;
          const double z = -g.pCoef * o[y] * back;
          g.source[j] = SpeciesVector{};
          g.source[j][y] = -z;
          g.source[j][x] = z;
          g.source[j][D] = -g.pCoef * z;
        }
        break;
      }
      case Homogeneous::Exchange:
      case Homogeneous::None:
        break;
    }
  }
}

// --- Second-order steps solved again ---------------------------------------
//
// One implicit step linearised about the state before it is accurate while
// the step changes that state little. It fails where a step starts far from
// the state it ends in: on a new drop or at a pulse, with fast chemistry, the
// linearisation treats a reactant as an unlimited reservoir (the cross
// reaction's C, whose rate follows Co) or holds a rate to the state before
// the step, and the step consumes many times what is present (surface
// concentrations of -3.8 M in DC voltammetry with kf = 1e6 for B + C = A + D;
// a surface concentration of several Cmax below zero for 2B = A with
// kf = 1e4 and D_B = 3 D_A). Such a step, recognised by a concentration below
// -kNegligible, is taken again by solving its nonlinear equations: from a
// first solution that is never negative (for the cross reaction the transfer
// form, which is not balanced between B and C; otherwise the state before
// the step), Newton steps, each the step linearised about the latest
// solution, shortened where they would carry a concentration below zero (at
// most nine tenths of the way there). The step counts as solved only where
// the result satisfies the fully implicit equations of the step
// (StepResidual), so that the reaction's balances hold and its rate is
// limited by every reactant; where those steps stall or hold a
// concentration at zero against its equation, the step is solved by an
// active set (SolveByActiveSet) and failing that in parts (SolveInParts).

namespace {

constexpr double kConverged = 1e-12;  // largest change of the last Newton step
constexpr int kNewtonSteps = 60;      // Newton steps at most

}  // namespace

void ShiftBySource(Run& g, const std::vector<SpeciesVector>& before) {
  const int n = g.boxes;
  for (int j = 0; j <= n + 1; ++j) g.shifted[j] = before[j];
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s <= g.last; ++s) g.shifted[j][s] += g.source[j][s];
}

double Lowest(const Run& g, const std::vector<SpeciesVector>& c) {
  double lowest = 0.0;
  for (int j = 0; j <= g.boxes; ++j)
    for (int s = 0; s <= g.last; ++s)
      if (c[j][s] < lowest) lowest = c[j][s];  // a NaN is passed over, as by fmin
  return lowest;
}

double StepResidual(Run& g, CoefficientSet& set, const Kinetics& k, const std::vector<SpeciesVector>& c,
                    std::vector<SpeciesVector>* raw) {
  // The step's equations at c: the Newton form linearised about c itself is
  // the rate law at c (its constant part cancels the linearisation's), so
  // B_j(c) c_j - a_j o c_(j-1) - b_j o c_(j+1) - (old_j + source_j(c)) is the
  // residual of box j; the surface rows are M_link c_1 - M_kin c_0.
  Relinearise(g, set, c, Linearisation::Newton);
  const BlockSystem& sys = set.sys;
  double worst = 0.0;
  auto consider = [&worst](double residual, double size) {
    const double r = std::fabs(residual) / (1.0 + size);
    if (!(r <= worst)) worst = r;  // a NaN stays
  };
  for (int s = 0; s <= g.last; ++s) {
    double residual = 0.0, size = 0.0;
    for (int t = 0; t <= g.last; ++t) {
      const double a = g.link[s][t] * c[1][t], b = k.matrix[s][t] * c[0][t];
      residual += a - b;
      size += std::fabs(a) + std::fabs(b);
    }
    consider(residual, size);
  }
  for (int j = 1; j <= g.boxes; ++j) {
    const SmallMatrix& m = sys.blocks[j];
    for (int s = 0; s <= g.last; ++s) {
      const double below = sys.lower[j][s] * c[j - 1][s], above = sys.upper[j][s] * c[j + 1][s];
      const double right = g.old[j][s] + g.source[j][s];
      double residual = -below - above - right;
      double size = std::fabs(below) + std::fabs(above) + std::fabs(right);
      for (int t = 0; t <= g.last; ++t) {
        const double term = m[s][t] * c[j][t];
        residual += term;
        size += std::fabs(term);
      }
      if (raw != nullptr) (*raw)[j][s] = residual;
      consider(residual, size);
    }
  }
  return worst;
}

bool SolveByNewton(Run& g, CoefficientSet& set, const Kinetics& k, double* residual) {
  BlockSystem& sys = set.sys;
  set.factorKept = false;  // the reductions below replace a kept one
  if (g.cross) {
    Relinearise(g, set, g.old, Linearisation::Transfers);
    Require(EliminateBlocks(sys, g.linkInverse));
    ReduceRightHandSides(sys, g.old, g.rhs);
    Require(SolveSurface(sys, k.matrix, g.rhs, g.conc[0]));
    BackSubstitute(sys, g.rhs, g.conc);
  } else {
    for (int j = 0; j <= g.boxes; ++j)
      for (int s = 0; s <= g.last; ++s) g.conc[j][s] = std::fmax(g.conc[j][s], 0.0);
  }
  for (int step = 0; step < kNewtonSteps; ++step) {
    Relinearise(g, set, g.conc, Linearisation::Newton);
    Require(EliminateBlocks(sys, g.linkInverse));
    ShiftBySource(g, g.old);
    ReduceRightHandSides(sys, g.shifted, g.rhs);
    Require(SolveSurface(sys, k.matrix, g.rhs, g.trial[0]));
    BackSubstitute(sys, g.rhs, g.trial);
    double length = 1.0;
    for (int j = 0; j <= g.boxes; ++j)
      for (int s = 0; s <= g.last; ++s) {
        const double now = g.conc[j][s], next = Finite(g.trial[j][s]);
        if (next < 0.0 && now > 0.0) length = std::fmin(length, 0.9 * now / (now - next));
      }
    double change = 0.0;
    for (int j = 0; j <= g.boxes; ++j)
      for (int s = 0; s <= g.last; ++s) {
        const double now = g.conc[j][s];
        const double next = std::fmax(now + length * (g.trial[j][s] - now), 0.0);
        change = std::fmax(change, std::fabs(next - now));
        g.conc[j][s] = next;
      }
    if (change <= kConverged) break;
  }
  // A last step that held a concentration at zero, or stopped short of the
  // linearised solution, may leave the equations unsatisfied however small
  // it was (and concentrations far above Cmax may change by more than
  // kConverged in rounding alone): the step counts as solved where they
  // hold.
  const double worst = StepResidual(g, set, k, g.conc);
  if (residual != nullptr) *residual = worst;
  return worst <= kResidualTolerance;
}

// --- Second-order steps by an active set -----------------------------------
//
// The damped Newton steps above stall where a concentration close to zero
// shortens every step to a sliver. The step's equations F(C) = 0 with C >= 0
// are then solved as the complementarity problem C >= 0, F(C) >= 0,
// C F(C) = 0 (each F_i rising with its own C_i), by semismooth Newton steps
// on min(C, F(C) / F_ii'): a box concentration is held at zero for a step
// where its equation, at the latest iterate, pushes it there or below
// (F_ii' C_i <= F_i: its row becomes C_i = 0), every other row is the Newton
// linearisation, and the new iterate's box concentrations are not let below
// zero. Where the iteration settles with every equation satisfied (no
// concentration held at zero against its equation) the step is solved.

namespace {

constexpr int kActiveSetSteps = 40;     // semismooth Newton steps at most
constexpr double kSettledShare = 1e-3;  // of the residual tolerance, where they stop

}  // namespace

bool SolveByActiveSet(Run& g, CoefficientSet& set, const Kinetics& k, double* residual) {
  BlockSystem& sys = set.sys;
  set.factorKept = false;
  const int n = g.boxes;
  if (g.raw.size() != g.old.size()) {
    g.raw.assign(g.old.size(), SpeciesVector{});
    g.keptLower.assign(g.old.size(), SpeciesVector{});
    g.keptUpper.assign(g.old.size(), SpeciesVector{});
  }
  std::copy(sys.lower.begin(), sys.lower.end(), g.keptLower.begin());
  std::copy(sys.upper.begin(), sys.upper.end(), g.keptUpper.begin());
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s <= g.last; ++s) g.conc[j][s] = std::fmax(g.conc[j][s], 0.0);
  double worst = HUGE_VAL;
  for (int step = 0;; ++step) {
    worst = StepResidual(g, set, k, g.conc, &g.raw);  // the Newton blocks at conc too
    // Newton's convergence makes the residual fall far below the
    // tolerance within a step or two of reaching it.
    if (worst <= kSettledShare * kResidualTolerance || step == kActiveSetSteps) break;
    ShiftBySource(g, g.old);
    for (int j = 1; j <= n; ++j) {
      SmallMatrix& m = sys.blocks[j];
      for (int s = 0; s <= g.last; ++s) {
        if (!(m[s][s] * g.conc[j][s] <= g.raw[j][s])) continue;
        for (int t = 0; t <= g.last; ++t) m[s][t] = t == s ? 1.0 : 0.0;
        sys.lower[j][s] = sys.upper[j][s] = 0.0;
        g.shifted[j][s] = 0.0;
      }
    }
    const MatrixStatus status = EliminateBlocks(sys, g.linkInverse);
    if (status == MatrixStatus::kRegular) {
      ReduceRightHandSides(sys, g.shifted, g.rhs);
      if (SolveSurface(sys, k.matrix, g.rhs, g.trial[0]) != MatrixStatus::kRegular) break;
      BackSubstitute(sys, g.rhs, g.trial);
    }
    std::copy(g.keptLower.begin(), g.keptLower.end(), sys.lower.begin());
    std::copy(g.keptUpper.begin(), g.keptUpper.end(), sys.upper.begin());
    if (status != MatrixStatus::kRegular) break;
    double change = 0.0;
    for (int s = 0; s <= g.last; ++s) {
      change = std::fmax(change, std::fabs(g.trial[0][s] - g.conc[0][s]));
      g.conc[0][s] = g.trial[0][s];
    }
    for (int j = 1; j <= n; ++j)
      for (int s = 0; s <= g.last; ++s) {
        const double next = std::fmax(Finite(g.trial[j][s]), 0.0);
        change = std::fmax(change, std::fabs(next - g.conc[j][s]));
        g.conc[j][s] = next;
      }
    if (!(change > 0.0)) break;  // settled where it is (a NaN too)
  }
  std::copy(g.keptLower.begin(), g.keptLower.end(), sys.lower.begin());
  std::copy(g.keptUpper.begin(), g.keptUpper.end(), sys.upper.begin());
  if (residual != nullptr) *residual = worst;
  return worst <= kResidualTolerance && Lowest(g, g.conc) >= -kNegligible;
}

// --- Second-order steps in parts -------------------------------------------
//
// A step whose equations have no non-negative solution in one piece (the
// chemistry's growth over the step beyond what one implicit step can follow,
// or a damped Newton held at zero) is taken as consecutive implicit steps of
// a half, a quarter, ... of its length, each solved as above: a part that
// is not solved is halved, and after a solved one the part grows again, down
// to 1 / 2^kMostHalvings of the step. The blocks of a part are those of the
// step scaled to its length (every coefficient but the identity is
// proportional to the time step).

namespace {

// set scaled to 1 / 2^level of its step length into g.split.
void ScaleToPart(Run& g, const CoefficientSet& set, int level) {
  CoefficientSet& split = g.split;
  if (split.base.size() != set.base.size()) {
    split.sys.Resize(g.boxes, g.last);
    split.base.assign(set.base.size(), SmallMatrix{});
    split.used = true;
  }
  const double f = std::ldexp(1.0, -level);
  for (int h = 1; h <= g.nHom; ++h) {
    split.kf[h] = set.kf[h] * f;
    split.kb[h] = set.kb[h] * f;
  }
  for (int j = 1; j <= g.boxes; ++j) {
    const SmallMatrix& from = set.base[j];
    SmallMatrix& to = split.base[j];
    for (int s = 0; s < kMaxSpecies; ++s) {
      split.sys.lower[j][s] = set.sys.lower[j][s] * f;
      split.sys.upper[j][s] = set.sys.upper[j][s] * f;
      for (int t = 0; t < kMaxSpecies; ++t) to[s][t] = from[s][t] * f;
      if (s <= g.last) to[s][s] += 1.0 - f;  // the identity stays
    }
  }
  g.splitFrom = &set;
  g.splitLevel = level;
}

}  // namespace

bool SolveInParts(Run& g, CoefficientSet& set, const Kinetics& k) {
  const int n = g.boxes;
  if (g.start.size() != g.old.size()) g.start.resize(g.old.size());
  std::copy(g.old.begin(), g.old.end(), g.start.begin());
  // Time is counted in units of the smallest part; `at` of `whole` is done.
  const long whole = 1L << kMostHalvings;
  long at = 0;
  int level = 1;
  double worst = 0.0;
  while (at < whole) {
    // A part starts on a multiple of its own length, so none crosses the
    // end of the step.
    while (level < kMostHalvings && at % (whole >> level) != 0) ++level;
    if (g.splitFrom != &set || g.splitLevel != level) ScaleToPart(g, set, level);
    for (int j = 0; j <= n + 1; ++j) g.conc[j] = g.old[j];
    double residual = 0.0;
    if (SolveByActiveSet(g, g.split, k, &residual)) {
      worst = std::fmax(worst, residual);
      at += whole >> level;
      std::copy(g.conc.begin(), g.conc.end(), g.old.begin());
      if (level > 1) --level;
      ++g.parts;
      continue;
    }
    if (level == kMostHalvings) {
      std::copy(g.start.begin(), g.start.end(), g.old.begin());
      return false;
    }
    ++level;
  }
  std::copy(g.start.begin(), g.start.end(), g.old.begin());
  g.worstResidual = std::fmax(g.worstResidual, worst);
  return true;
}

// --- A step solved again, and the runs that stop --------------------------

namespace {

// x to three significant digits, for a message.
double ThreeDigits(double x) {
  if (!(std::isfinite(x) && x != 0.0)) return x;
  const double scale = std::pow(10.0, 2 - static_cast<int>(std::floor(std::log10(std::fabs(x)))));
  return std::round(x * scale) / scale;
}

// The first homogeneous reaction with its rate constants as typed.
std::string ReactionWithRates(const Run& g) {
  return std::string("the reaction ") + g.mechanism->Reaction(1).label +
         " (kf(1) = " + PlainNumber(g.kfTyped) + ", kb(1) = " + PlainNumber(g.kbTyped) + ")";
}

// A second-order step whose implicit equations hold for no non-negative
// concentrations, whole or in parts: the run stops and keeps no curve.
[[noreturn]] void StopUnsolvable(const Run& g, double e) {
  throw RunDiscarded("the implicit equations of a time step with " + ReactionWithRates(g) +
                         " have no non-negative solution at E = " + PlainNumber(e) +
                         " V, not even in parts of 1/" + std::to_string(1 << kMostHalvings) +
                         " of the step; try smaller rate constants",
                     false);
}

}  // namespace

void SolveAgain(Run& g, CoefficientSet& set, bool fromHistory, const Kinetics& k, double e) {
  // A second-order backward difference step is taken again as a backward
  // Euler step from the state before it: its right-hand side
  // (4 C_n - C_(n-1)) / 3 may itself be negative where a concentration falls
  // steeply, and no solution of its equations is then non-negative. A step
  // whose Newton steps stall is solved by an active set, one without a
  // solution in one piece in parts, and one without a solution even then
  // stops the run.
  if (fromHistory) std::copy(g.history.begin(), g.history.end(), g.old.begin());
  double residual = 0.0;
  if (SolveByNewton(g, set, k, &residual) || SolveByActiveSet(g, set, k, &residual))
    g.worstResidual = std::fmax(g.worstResidual, residual);
  else if (!SolveInParts(g, set, k))
    StopUnsolvable(g, e);
}

namespace {

// Whether the step is longer than the second-order reaction's relaxation
// time somewhere, judged at the largest concentrations over the boxes
// (largest): 2 kf X above 1 for 2X = Y; for X = Y + pD the back rate
// kb Y D^p over each reactant, times what the reaction makes of it,
// kb D^(p-1) (D + p Y) above 1.
bool Outpaced(const Run& g, const CoefficientSet& use, const double* largest) {
  const HomogeneousStep& reaction = g.mechanism->Reaction(1);
  if (reaction.kind == Homogeneous::Dissociation) {
    const double a = largest[reaction.to], d = largest[D], p = g.pCoef;
    return use.kb[1] * (Power(d, p) + p * a * Power(d, p - 1.0)) > 1.0;
  }
  return 2.0 * use.kf[1] * largest[reaction.from] > 1.0;
}

}  // namespace

double SettleStep(Run& g, CoefficientSet& use, CoefficientSet& set, const Kinetics& k, double e) {
  // One sweep gives the lowest concentration (as Lowest) and the largest of
  // each species over the boxes; NaNs are passed over, as by fmin and fmax.
  double low[kMaxSpecies] = {}, high[kMaxSpecies] = {};
  for (int s = 0; s < kMaxSpecies; ++s) low[s] = g.conc[0][s] < 0.0 ? g.conc[0][s] : 0.0;
  for (int j = 1; j <= g.boxes; ++j) {
    const SpeciesVector& c = g.conc[j];
    for (int s = 0; s < kMaxSpecies; ++s) {
      low[s] = c[s] < low[s] ? c[s] : low[s];
      high[s] = c[s] > high[s] ? c[s] : high[s];
    }
  }
  double lowest = 0.0;
  for (int s = 0; s <= g.last; ++s)
    if (low[s] < lowest) lowest = low[s];
  if (!Outpaced(g, use, high)) return lowest;
  if (StepResidual(g, use, k, g.conc) <= kResidualTolerance) return lowest;
  double residual = 0.0;
  if (SolveByNewton(g, use, k, &residual) || SolveByActiveSet(g, use, k, &residual)) {
    g.worstResidual = std::fmax(g.worstResidual, residual);
    return Lowest(g, g.conc);
  }
  SolveAgain(g, set, &use != &set, k, e);
  ++g.retaken;
  return Lowest(g, g.conc);
}

// A point's current past the plausibility limit in a run whose chemistry
// makes more material at the electrode than it uses.
void StopRunaway(const Run& g, double e, double current) {
  const HomogeneousStep& reaction = g.mechanism->Reaction(1);
  const std::string x(1, static_cast<char>('A' + reaction.from)), y(1, static_cast<char>('A' + reaction.to));
  bool oxidised = false;
  for (int r = 1; r <= g.nHet; ++r)
    if (g.pair[r][0] == reaction.to && g.pair[r][1] == reaction.from) oxidised = true;
  throw RunDiscarded(ReactionWithRates(g) + " runs away: " + y + " -> 2" + x + " in solution and each " + x +
                         (oxidised ? " oxidised" : " reduced") + " back to " + y +
                         " at the electrode make more of both than they use, and at E = " + PlainNumber(e) +
                         " V the current reaches " + PlainNumber(ThreeDigits(current)) + " A, more than " +
                         PlainNumber(kPlausibilityFactor) + " times the " +
                         PlainNumber(ThreeDigits(g.currentLimit / kPlausibilityFactor)) +
                         " A that the concentrations, area and time scale of this experiment can carry; "
                         "try smaller rate constants",
                     false);
}

// --- Second-order steps with a kept reduction ------------------------------
//
// A finer setting linearises every second-order step about its extrapolated
// state, so its blocks change from step to step by the rate terms alone,
// little where the concentrations change little. Forming the reduction
// (one small inversion per box) is most of such a step; it is kept and the
// step's own system B C = b solved by the iteration J C' = b - (B - J) C
// from C = point, J the blocks the reduction was formed from. The residual
// of an iterate, B C' - b = (B - J)(C' - C), is bounded by |B - J| |C' - C|
// (|B - J| the largest row sum of the difference, |C' - C| the largest
// change): the iterate is taken once that bound is below the Newton
// tolerance of the steps solved again. The reduction is formed anew where
// |B - J| exceeds kReuseLimit (each iterate then gains at least a factor
// of ten), where kReuseSteps iterates do not settle, and after a step
// whose bound came within kRefreshShare of the tolerance.

namespace {

constexpr double kReuseLimit = 0.1;
constexpr int kReuseSteps = 2;
constexpr double kRefreshShare = 0.3;

// The reduced right-hand sides of an iterate, F_j = y_j + b_j o (G_(j+1)
// F_(j+1)) with y_j = start_j - delta_j c_j (the bulk node as start's), in
// one sweep from the bulk. The first iterate of a step (first) also forms
// delta_j = B_j - J_j and returns the largest row sum of |delta|.
template <int S, bool first>
double ReduceCorrected(Run& g, const BlockSystem& sys, const std::vector<SmallMatrix>& kept,
                       const std::vector<SpeciesVector>& start, const std::vector<SpeciesVector>& c) {
  const int n = g.boxes;
  double largest = 0.0;
  const SmallMatrix* inv = sys.inverse.data();
  const SpeciesVector* up = sys.upper.data();
  SpeciesVector* f = g.rhs.data();
  for (int j = n; j >= 1; --j) {
    SmallMatrix& d = g.departure[j];
    double carried[S];
    if (j == n) {
      for (int s = 0; s < S; ++s) carried[s] = start[n + 1][s];
    } else {
      for (int s = 0; s < S; ++s) {
        double sum = 0.0;
        for (int t = 0; t < S; ++t) sum += inv[j + 1][s][t] * f[j + 1][t];
        carried[s] = sum;
      }
    }
    for (int s = 0; s < S; ++s) {
      double y = start[j][s];
      if constexpr (first) {
        const SmallMatrix& b = sys.blocks[j];
        const SmallMatrix& k = kept[j];
        double row = 0.0;
        for (int t = 0; t < S; ++t) {
          d[s][t] = b[s][t] - k[s][t];
          row += std::fabs(d[s][t]);
          y -= d[s][t] * c[j][t];
        }
        if (!(row <= largest)) largest = row;  // a NaN stays
      } else {
        for (int t = 0; t < S; ++t) y -= d[s][t] * c[j][t];
      }
      f[j][s] = y + up[j][s] * carried[s];
    }
  }
  return largest;
}

// C_j = G_j (F_j + a_j o C_(j-1)) for j = 1 .. N from out[0]; returns the
// largest change from c over nodes 0 .. N.
template <int S>
double BackMeasured(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs, int n,
                    const std::vector<SpeciesVector>& c, std::vector<SpeciesVector>& out) {
  const SmallMatrix* inv = sys.inverse.data();
  const SpeciesVector* low = sys.lower.data();
  double change = 0.0;
  for (int s = 0; s < S; ++s) {
    const double d = std::fabs(out[0][s] - c[0][s]);
    if (!(d <= change)) change = d;  // a NaN stays
  }
  for (int j = 1; j <= n; ++j) {
    double v[S];
    for (int s = 0; s < S; ++s) v[s] = rhs[j][s] + low[j][s] * out[j - 1][s];
    for (int s = 0; s < S; ++s) {
      double sum = 0.0;
      for (int t = 0; t < S; ++t) sum += inv[j][s][t] * v[t];
      out[j][s] = sum;
      const double d = std::fabs(sum - c[j][s]);
      if (!(d <= change)) change = d;
    }
  }
  return change;
}

template <int S>
bool Iterate(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& start,
             const std::vector<SpeciesVector>& point, double e, Kinetics& k) {
  BlockSystem& sys = set.sys;
  const int n = g.boxes;
  // The iterates alternate between g.iterate and g.conc, both holding the
  // bulk node; the surface operator of the step serves every iterate unless
  // an ohmic drop moves the potential.
  g.iterate[n + 1] = g.conc[n + 1];
  SmallMatrix op{};
  double departure = 0.0;
  const std::vector<SpeciesVector>* c = &point;
  std::vector<SpeciesVector>* out = &g.iterate;
  for (int step = 0; step < kReuseSteps; ++step) {
    if (step == 0) {
      departure = ReduceCorrected<S, true>(g, sys, set.factored, start, *c);
      if (!(departure <= kReuseLimit)) return false;
    } else {
      ReduceCorrected<S, false>(g, sys, set.factored, start, *c);
    }
    if (g.ru > 0.0) {
      OhmicPotential(g, sys, e, k);
      Require(SolveSurface(sys, k.matrix, g.rhs, (*out)[0]));
    } else {
      if (step == 0) Require(SurfaceOperator(sys, k.matrix, op));
      ApplySurfaceOperator(sys, op, g.rhs, (*out)[0]);
    }
    const double change = BackMeasured<S>(sys, g.rhs, n, *c, *out);
    const double bound = departure * change;
    if (bound <= kConverged) {
      if (out != &g.conc) std::swap(g.conc, g.iterate);
      // Close to the tolerance: the next step forms the reduction rather
      // than iterate in vain.
      set.refresh = bound > kRefreshShare * kConverged;
      return true;
    }
    c = out;
    out = out == &g.iterate ? &g.conc : &g.iterate;
  }
  return false;
}

}  // namespace

void SolveWithKeptReduction(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& start,
                            const std::vector<SpeciesVector>& point, double e, Kinetics& k, bool newton) {
  BlockSystem& sys = set.sys;
  if (g.direct) {
    // The step's own reduction over the blocks' pattern; the source of a
    // Newton linearisation joins the right-hand side in its sweep.
    set.factorKept = false;
    Require(EliminateAndReduceSparse(sys, g.linkInverse, set.fold, g.pattern, start, g.rhs,
                                     newton ? &g.source : nullptr));
    ++g.reductions;
    if (g.ru > 0.0) OhmicPotential(g, sys, e, k);
    Require(SolveSurface(sys, k.matrix, g.rhs, g.conc[0]));
    BackSubstituteSparse(sys, g.pattern, g.rhs, g.conc);
    return;
  }
  if (set.factorKept && !set.refresh) {
    bool done = false;
    switch (g.species) {
      case 1:
        done = Iterate<1>(g, set, start, point, e, k);
        break;
      case 2:
        done = Iterate<2>(g, set, start, point, e, k);
        break;
      case 3:
        done = Iterate<3>(g, set, start, point, e, k);
        break;
      default:
        done = Iterate<4>(g, set, start, point, e, k);
        break;
    }
    if (done) return;
  }
  // The step's own reduction, kept for the steps after it.
  Require(EliminateBlocks(sys, g.linkInverse));
  ++g.reductions;
  for (int j = 1; j <= g.boxes; ++j) set.factored[j] = sys.blocks[j];
  set.factorKept = true;
  set.refresh = false;
  ReduceRightHandSides(sys, start, g.rhs);
  if (g.ru > 0.0) OhmicPotential(g, sys, e, k);
  Require(SolveSurface(sys, k.matrix, g.rhs, g.conc[0]));
  BackSubstitute(sys, g.rhs, g.conc);
}

}  // namespace zorvan::digital

namespace zorvan {

double DissociationEquilibriumShift(double a, double b, double c, double d, double keq, double p) {
  if (!(a >= 0.0 && b >= 0.0 && c >= 0.0 && d >= 0.0 && keq >= 0.0 && p >= 0.0) || a + c == 0.0)
    throw RuntimeError(err::kInvalidCall);
  if (d == 0.0) {
    if (keq == 0.0) throw RuntimeError(err::kDivisionByZero);
    return c;  // nothing holds C together
  }
  // balance(x) = (a + x) (d / Cmax(x))^p - keq (c - x) rises from -keq (a + c)
  // at x = -a to a positive value at x = c; bisection finds its root.
  auto balance = [&](double x) {
    const double cmax = std::fmax(std::fmax(a + x, b), std::fmax(c - x, d));
    return (a + x) * std::pow(d / cmax, p) - keq * (c - x);
  };
  double lo = -a, hi = c;
  if (balance(lo) >= 0.0) return lo;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    (balance(mid) < 0.0 ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace zorvan
