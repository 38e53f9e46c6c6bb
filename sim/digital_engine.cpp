// The digital simulation engine's step driver. The diffusion space in front
// of the electrode is divided into boxes whose widths grow by a factor e;
// every sub-step is one fully implicit step of diffusion and homogeneous
// chemistry for all species in all boxes, solved as one block-tridiagonal
// system whose first row is closed by the surface relations of the electron
// transfers. This file runs the data points and their sub-steps; the parts
// of a run live in the digital_engine_*.cpp files (see
// digital_engine_run.h).
#include "sim/digital_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sim/digital_engine_run.h"
#include "sim/disc_engine.h"
#include "sim/potential_program.h"

namespace zorvan {

namespace digital {
namespace {

// The start of a second-order step (BDF2) from C_n (g.conc) and C_(n-1)
// (g.history): the right-hand side (4 C_n - C_(n-1)) / 3 into g.combo, the
// bulk node as it is, and for second-order chemistry the extrapolated
// 2 C_n - C_(n-1), not below zero, into g.predicted, about which it is
// linearised.
void Bdf2Start(Run& g, bool secondOrder) {
  const int n = g.boxes;
  g.combo[n + 1] = g.conc[n + 1];
  if (!secondOrder) {
    for (int j = 0; j <= n; ++j)
      for (int s = 0; s <= g.last; ++s) g.combo[j][s] = (4.0 * g.conc[j][s] - g.history[j][s]) / 3.0;
    return;
  }
  // Second-order chemistry: both in one pass, the third as a product.
  constexpr double kThird = 1.0 / 3.0;
  for (int j = 0; j <= n; ++j)
    for (int s = 0; s < kMaxSpecies; ++s) {  // (the species beyond hold zeros)
      const double now = g.conc[j][s], before = g.history[j][s];
      g.combo[j][s] = (4.0 * now - before) * kThird;
      const double extrapolated = 2.0 * now - before;
      g.predicted[j][s] = extrapolated > 0.0 ? extrapolated : 0.0;  // NaN too
    }
  g.predicted[n + 1] = g.conc[n + 1];
}

// The start of a third-order step from C_n (g.conc), C_(n-1) (g.history)
// and C_(n-2) (g.history2): the right-hand side
// (18 C_n - 9 C_(n-1) + 2 C_(n-2)) / 11 into g.combo.
void Bdf3Start(Run& g) {
  const int n = g.boxes;
  for (int j = 0; j <= n; ++j)
    for (int s = 0; s <= g.last; ++s)
      g.combo[j][s] = (18.0 * g.conc[j][s] - 9.0 * g.history[j][s] + 2.0 * g.history2[j][s]) / 11.0;
  g.combo[n + 1] = g.conc[n + 1];
}

// The right-hand side of a step of diagonal blocks: w[0] X0 + w[1] X1 +
// w[2] X2 over the first `terms` states.
struct Combination {
  int terms = 1;
  std::array<double, 3> w{1.0, 0.0, 0.0};
};

// An implicit step of diagonal blocks (species that meet only at the
// electrode, first-order chemistry) in a finer setting: the folded sweeps,
// the right-hand side formed in the reduction from C_n (start) and, after
// SubStep's exchanges, C_(n-1) and C_(n-2); on a sweep's ramp, whose
// potential moves at every sub-step, the surface relations of one or two
// species solved directly instead of through the surface operator.
[[gnu::noinline]] void DiagonalStep(Run& g, CoefficientSet& use, bool fixedOperator, const Combination& rhs,
                                    const std::vector<SpeciesVector>& start, double e, Kinetics& k) {
  const bool direct = g.ramp && g.ru <= 0.0 && g.last <= 1;
  if (fixedOperator && !direct && g.operatorSet != &use) {
    Require(SurfaceOperator(use.sys, k.matrix, g.surfaceOperator));
    g.operatorSet = &use;
  }
  const std::vector<SpeciesVector>* before = g.bdf3 ? &g.history2 : &g.conc;
  ReduceDiagonal(use.diagonal, rhs.w[0], start, rhs.w[1], rhs.terms >= 2 ? before : nullptr, rhs.w[2],
                 rhs.terms >= 3 ? &g.conc : nullptr, g.rhs);
  if (g.ru > 0.0) OhmicPotential(g, use.sys, e, k);
  if (direct) {
    if (!SolveSurfaceSmall(use.sys, k.matrix, g.rhs[1], g.conc[0]))
      Require(SolveSurface(use.sys, k.matrix, g.rhs, g.conc[0]));
  } else if (fixedOperator) {
    ApplySurfaceOperator(use.sys, g.surfaceOperator, g.rhs, g.conc[0]);
  } else {
    Require(SolveSurface(use.sys, k.matrix, g.rhs, g.conc[0]));
  }
  BackDiagonal(use.diagonal, g.rhs, g.conc);
}

// One sub-step at the applied potential e; current(r) receives the current of
// every electrode step after it. A pulse sub-step is taken as pulseParts
// implicit steps of a pulseParts-th of its length (kPulseParts in the
// classic setting), any other as stepParts. The classic setting takes every
// implicit step by backward Euler; a finer one takes a step that follows
// one of the same length by the second-order backward difference formula.
void SubStep(Run& g, double e, bool pulse, SpeciesVector& current) {
  CoefficientSet& set = pulse ? g.part : g.full;
  const int parts = pulse ? g.pulseParts : g.stepParts;
  const bool secondOrder = g.secondOrder;
  Kinetics& k = g.kinetics;
  // Without an ohmic drop the surface relations follow the applied
  // potential alone, and without second-order chemistry the reduction is
  // that of Prepare: both are formed once for a run of sub-steps at one
  // potential (and, in a finer setting, one kind of step).
  const bool fixedOperator = g.ru <= 0.0 && !secondOrder;
  if (g.ru <= 0.0 && !(g.kineticsKept && e == g.kineticsAt)) {
    g.kineticsKept = false;
    g.operatorSet = nullptr;
    SetKinetics(g, e, k);
    g.kineticsAt = e;
    g.kineticsKept = true;
  }
  // A step of the potential starts again by backward Euler (the ramp of a
  // finer linear sweep changes it at every sub-step and goes on).
  if (!g.ramp && e != g.stepPotential) g.historySet = nullptr;
  g.stepPotential = e;
  for (int i = 0; i < parts; ++i) {
    CoefficientSet* use = &set;
    const std::vector<SpeciesVector>* start = &g.conc;
    const std::vector<SpeciesVector>* point = &g.conc;
    // The steps of diagonal blocks form the backward difference formula's
    // right-hand side w0 X0 + w1 X1 + w2 X2 in their reduction.
    int terms = 1;
    double w0 = 1.0, w1 = 0.0, w2 = 0.0;
    if (g.bdf2) {
      // The state before the step becomes the history; the solve writes
      // every node of g.conc but the bulk, which all the arrays hold.
      const bool same = g.historySet == &set;
      if (same && g.bdf3 && g.depth >= 2) {
        use = pulse ? &g.partBdf3 : &g.fullBdf3;
        if (use->diagonalSweep) {
          terms = 3;
          w0 = 18.0 / 11.0, w1 = -9.0 / 11.0, w2 = 2.0 / 11.0;
        } else {
          Bdf3Start(g);
        }
        start = point = &g.combo;
      } else if (same) {
        use = pulse ? &g.partBdf : &g.fullBdf;
        if (use->diagonalSweep) {
          terms = 2;
          w0 = 4.0 / 3.0, w1 = -1.0 / 3.0;
        } else {
          Bdf2Start(g, secondOrder);
        }
        start = &g.combo;
        point = &g.predicted;
      } else {
        start = point = &g.history;
      }
      if (g.bdf3) {
        std::swap(g.history2, g.history);
        g.depth = same ? 2 : 1;
      }
      std::swap(g.conc, g.history);
      g.historySet = &set;
      // After the exchanges g.history holds C_n, and C_(n-1), C_(n-2) are
      // in g.history2 and g.conc (without third-order steps C_(n-1) in
      // g.conc).
      if (terms > 1) start = &g.history;
    }
    // Second-order chemistry is linearised about `point`: the cross reaction
    // always in Newton's form, the others in the classic semi-implicit form
    // where the step starts from the state before it. A finer setting's
    // BDF2 step linearises a dimerisation about the extrapolated state in
    // Newton's form: the semi-implicit rate kf Xo X takes half of the rate's
    // slope 2 kf X from the extrapolation 2 C_n - C_(n-1), explicitly, and
    // the step then amplifies a disturbance by up to 1 + sqrt(2) per step
    // once kf X times the step length passes 1 (2B = C at kf 1e3 /s: a
    // reverse peak of the wrong sign, growing with refinement). Newton's
    // form is exact to first order about any point, so the step stays as
    // stable as BDF2 itself.
    const bool newton = g.cross || (g.dimerisation && use != &set);
    if (secondOrder) {
      Relinearise(g, *use, *point, newton ? Linearisation::Newton : Linearisation::Classic);
      if (!g.keepReduction) Require(EliminateBlocks(use->sys, g.linkInverse));
      // The right-hand side's base, kept for a step solved again.
      std::copy(start->begin(), start->end(), g.old.begin());
    }
    if (newton && !g.direct) {  // (a direct solve adds the source itself)
      ShiftBySource(g, g.old);
      start = &g.shifted;
    }
    if (use->diagonalSweep) {
      DiagonalStep(g, *use, fixedOperator, {terms, {w0, w1, w2}}, *start, e, k);
    } else {
      if (fixedOperator && g.operatorSet != use) {
        Require(SurfaceOperator(use->sys, k.matrix, g.surfaceOperator));
        g.operatorSet = use;
      }
      if (g.keepReduction) {
        SolveWithKeptReduction(g, *use, *start, *point, e, k, newton);
      } else {
        ReduceRightHandSides(use->sys, *start, g.rhs);
        if (g.ru > 0.0) OhmicPotential(g, use->sys, e, k);
        if (fixedOperator)
          ApplySurfaceOperator(use->sys, g.surfaceOperator, g.rhs, g.conc[0]);
        else
          Require(SolveSurface(use->sys, k.matrix, g.rhs, g.conc[0]));
        BackSubstitute(use->sys, g.rhs, g.conc);
      }
    }
    if (secondOrder && (g.settleSteps ? SettleStep(g, *use, set, k, e) : Lowest(g, g.conc)) < -kNegligible) {
      SolveAgain(g, set, use != &set, k, e);
      ++g.retaken;
    }
    ++g.solves;
  }
  for (int s = 0; s <= g.last; ++s) Finite(g.conc[0][s]);
  Currents(g, k, g.conc[0], current);
}

// The profile of the run at the end of point p (applied potential e): the
// nodes from the surface to the bulk, at their distances from the surface,
// and the boxes with their volumes per unit electrode area.
ProfileSnapshot Snapshot(const Run& g, int p, double e) {
  ProfileSnapshot snap;
  snap.point = p;
  snap.potential = e;
  snap.species = g.species;
  ProfileLine line;
  line.name = "distance from the electrode";
  const int n = g.boxes;
  const std::vector<double>& c = g.centre;
  for (int j = 0; j <= n + 1; ++j) {
    // The classic grid may hold no centre for its last nodes: they continue
    // its growth by e.
    double at = 0.0;
    if (j < static_cast<int>(c.size())) {
      at = c[j];
    } else if (j >= 2) {
      const double last = line.distance[j - 1] / g.dx, before = line.distance[j - 2] / g.dx;
      at = last + (last - before) * std::exp(1.0);
    }
    line.distance.push_back(g.dx * at);
    SpeciesVector conc{};
    for (int s = 0; s <= g.last; ++s) conc[s] = g.conc[j][s] * g.cmax;
    line.conc.push_back(conc);
  }
  // Box volumes in first-box widths over the electrode's area in the same
  // units (the family's 4 pi or 2 pi cancels).
  const double per = g.family == 3 ? g.radius * g.radius : g.family == 2 ? g.radius : 1.0;
  for (int j = 1; j <= n; ++j) {
    snap.volume.push_back(g.dx * g.volume[j] / per);
    snap.field.push_back(line.conc[j]);
  }
  snap.lines.push_back(std::move(line));
  return snap;
}

// The data-point loop.
void Simulate(Run& g, const Table<double, 0, kMaxPoints>& eData, WorkTables& work, const RunControl& control,
              ProfileCapture* capture) {
  const int K = g.subSteps;
  const int stride = g.ramp ? g.pointStride : 1;
  if (capture != nullptr) capture->Begin(g.nData, g.boxes + 2, 1);
  for (int p = 1; p <= g.nData; ++p) {
    // A coarser sweep takes its points in groups, ramping along the program's
    // potentials over the points of a group; only a group's last point is
    // written.
    if (p % stride != 0) continue;
    const double e0 = eData(p);
    if (g.technique->newDropEachPoint) {  // a new drop
      for (auto& box : g.conc) box = g.c0;
      g.historySet = nullptr;
    }
    // Differential pulse: the pulse is reversed on the reverse sweeps.
    const double pulseHeight = IsReverseSweep(p, g.sweepPoints, g.twoCycles) ? -g.ePulse : g.ePulse;

    SpeciesVector current{}, before{};
    for (int k = 1; k <= K; ++k) {
      auto [e, pulse] = PulseSubStep(g.technique->sampling, k, K, e0, g.eStart, g.ePulse, pulseHeight);
      if (g.ramp && IsSweepSampling(g.technique->sampling)) e = RampSubStepPotential(eData, p, k, K, stride);
      SubStep(g, e, pulse, current);
      if (k == K - 1) before = current;
    }

    // The point is complete: its currents and surface concentrations.
    for (const auto& box : g.conc)
      for (int s = 0; s <= g.last; ++s) Finite(box[s]);
    const bool difference = g.technique->difference;
    for (int r = 1; r <= g.nHet; ++r)
      work.CurveWork(p, r) = difference ? Finite(current[r] - before[r]) : current[r];
    for (int s = 0; s <= g.last; ++s) work.SurfConc(p, s + 1) = Finite(g.conc[0][s] * g.cmax);
    if (g.autocatalytic) {
      double total = 0.0;
      for (int r = 1; r <= g.nHet; ++r) total += work.CurveWork(p, r);
      if (std::fabs(total) > g.currentLimit) StopRunaway(g, e0, total);
    }
    if (capture != nullptr && capture->Wants(p)) capture->kept.push_back(Snapshot(g, p, e0));
    if (capture != nullptr && capture->Finished(p)) return;
    control.Progress(static_cast<double>(p) / g.nData);
    control.CheckCancel();
  }
}

}  // namespace
}  // namespace digital

namespace {

void RunOn(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
           const AccuracyGrid* grid, DigitalRunInfo* info, const RunControl& control,
           ProfileCapture* capture) {
  using namespace digital;
  if (UsesDiscModel(ps)) {
    DiscSimulate(ps, ru, eData, work, grid, info, control, capture);
    return;
  }
  Run g;
  auto describe = [&] {
    if (info == nullptr) return;
    info->boxes = g.boxes;
    info->subSteps = g.subSteps;
    info->solves = g.solves;
    info->retaken = g.retaken;
    info->parts = g.parts;
    info->worstResidual = g.worstResidual;
    info->reductions = g.reductions;
    info->dx = g.dx;
    info->dt = g.dt;
    info->cmax = g.cmax;
    info->dm = g.dm;
    info->volume = g.volume;
    info->conc = g.conc;
  };
  try {
    ReadSelections(g, ps, ru, grid);
    Prepare(g, ps);
    Simulate(g, eData, work, control, capture);
  } catch (const RuntimeError&) {
    describe();
    throw;
  }
  describe();
}

}  // namespace

void DigitalSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     WorkTables& work, DigitalRunInfo* info, const RunControl& control,
                     ProfileCapture* capture) {
  RunOn(ps, ru, eData, work, nullptr, info, control, capture);
}

void DigitalSimulateOnGrid(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                           WorkTables& work, const AccuracyGrid& grid, DigitalRunInfo* info,
                           const RunControl& control, ProfileCapture* capture) {
  RunOn(ps, ru, eData, work, &grid, info, control, capture);
}

}  // namespace zorvan
