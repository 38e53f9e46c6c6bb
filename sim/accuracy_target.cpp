#include "sim/accuracy_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "sim/disc_engine.h"
#include "sim/mechanisms.h"
#include "sim/techniques.h"

namespace zorvan {

namespace {

// The diffusion lengths a finer grid spans (as the engine's grid).
constexpr double kReach = 7.0;
// The share of the tolerance the choice aims at, and that of a refinement
// after an estimate above the tolerance.
constexpr double kAim = 1.0;
constexpr double kRefineAim = 0.6;
// The space refinements the choice considers: below 0.7 the coarse
// expansion leaves the second-order regime and the estimate fails.
constexpr double kRefinements[] = {0.7, 0.85, 1.0, 1.2, 1.4, 1.7, 2.0, 2.4,
                                   2.8, 3.4,  4.0, 4.8, 5.7, 6.7, 8.0};
// The least space refinement of a grid with third-order steps: their time
// error being small, the space error leads, and the companion of a coarser
// grid leaves the second-order regime (its estimate is then several times
// the error).
constexpr double kThirdOrderRefinement = 1.0;
// A grid with third-order steps is refined when its estimate is above this
// share of the tolerance: their estimates were measured at 0.65 to 1.2
// times the error.
constexpr double kThirdOrderAccept = 0.7;
// Refinements of a target run whose estimate was above its tolerance.
constexpr int kMaxAttempts = 4;

double SpaceOf(const AccuracyGrid& g) { return 0.25 / g.beta; }

// The model diffusion coefficient of the classic grid and the engine's own
// steps per diffusion time of the program (see the engine's Prepare).
double ModelDiffusion(const ParameterSet& ps) {
  const int nHom = AsInt(ps.NHom);
  const double kSum = nHom > 0 ? ps.ForwardRate[1].v + ps.BackwardRate[1].v : 0.0;
  if (nHom == 0 || kSum == 0.0) return 10.0;
  return kSum * kGasConst * ps.TempK.v / (kFaraday * std::fabs(ps.EStep.v));
}

// The boxes of a finer grid of space refinement rx on the program of ps.
double BoxCount(const ParameterSet& ps, double rx) {
  const double reach = kReach * std::sqrt(ModelDiffusion(ps) * std::max(1.0, ps.NData.v)) * 2.0 * rx;
  const double beta = 0.25 / rx;
  return std::ceil(std::log1p(std::expm1(beta) * reach) / beta);
}

// Whether the target takes third-order steps: along a sweep's ramp, for
// chemistry of the first order (the second-order steps and the
// two-dimensional disc keep BDF2).
bool ThirdOrder(const ParameterSet& ps) {
  return !UsesDiscModel(ps) && IsTechnique(AsInt(ps.Technique)) &&
         TechniqueEntry(AsInt(ps.Technique)).sampling == Sampling::SweepPoint &&
         IsMechanism(AsInt(ps.Mechanism)) && !Mechanism(AsInt(ps.Mechanism)).SecondOrder();
}

// The model's time error of steps zeta / rt long of the given order.
double TimeError(double step, int order) {
  return order >= 3 ? kTimeError3 * step * step * step : kTimeError * step * step;
}

// The sub-steps per point whose model time error is within `left`.
double SubStepsFor(double zeta, double left, int order) {
  const double coefficient = order >= 3 ? kTimeError3 : kTimeError;
  return std::ceil(zeta * std::pow(coefficient / left, order >= 3 ? 1.0 / 3.0 : 0.5));
}

// nF |E step| / RT of the first electrode step.
double PointStep(const ParameterSet& ps) {
  const double n = ps.NElec[1].v > 0 ? ps.NElec[1].v : 1.0;
  return ps.FRT.v * n * std::fabs(ps.EStep.v);
}

}  // namespace

AccuracyGrid RefinedGrid(double rx, int rt, int order) {
  AccuracyGrid g{0.25 / rx, 2.0 * rx, rt, kPulseParts * rt, 1};
  g.order = order;
  return g;
}

double ModelError(const ParameterSet& ps, double rx, int rt) {
  const double zeta = PointStep(ps);
  return kSpaceError * zeta / (rx * rx) + TimeError(zeta / rt, ThirdOrder(ps) ? 3 : 2);
}

AccuracyGrid ChooseTargetGrid(const ParameterSet& ps, double tolerance) {
  if (!IsTechnique(AsInt(ps.Technique)) ||
      TechniqueEntry(AsInt(ps.Technique)).sampling != Sampling::SweepPoint)
    return RefinedGrid(1.0, 2);
  const int order = ThirdOrder(ps) ? 3 : 2;
  const double zeta = PointStep(ps), aim = kAim * tolerance;
  AccuracyGrid best = RefinedGrid(kRefinements[std::size(kRefinements) - 1], 1, order);
  double bestCost = -1;
  for (double rx : kRefinements) {
    if (order >= 3 && rx < kThirdOrderRefinement) continue;
    const double boxes = BoxCount(ps, rx);
    if (boxes > kMaxBoxes) break;
    const double left = aim - kSpaceError * zeta / (rx * rx);
    if (left <= 0) continue;
    const double rt = std::max(1.0, SubStepsFor(zeta, left, order));
    if (rt > kMaxSubSteps) continue;
    const double cost = boxes * rt;
    if (bestCost < 0 || cost < bestCost) {
      bestCost = cost;
      best = RefinedGrid(rx, static_cast<int>(rt), order);
    }
  }
  if (bestCost < 0) {  // none within the limits: the finest grid the box limit allows
    double rx = order >= 3 ? kThirdOrderRefinement : kRefinements[0];
    for (double r : kRefinements)
      if (r >= rx && BoxCount(ps, r) <= kMaxBoxes) rx = r;
    const double rt = std::min<double>(kMaxSubSteps, SubStepsFor(zeta, aim, order) + 1);
    best = RefinedGrid(rx, static_cast<int>(std::max(1.0, rt)), order);
  }
  return best;
}

AccuracyGrid CompanionGrid(const AccuracyGrid& grid, int technique) {
  AccuracyGrid c = grid;
  c.beta = 2.0 * grid.beta;
  c.boxRefine = grid.boxRefine / 2.0;
  c.pulseParts = std::max(1, grid.pulseParts / 2);
  if (grid.order >= 3 && technique == 1) {
    // Third-order steps 1.5 times as long (points in threes, in twice the
    // sub-steps) err 1.5^3 = 3.4 times as much, close to the 4 times of the
    // doubled space: the companion's difference is then about three times
    // the run's error, whichever part leads.
    c.pointStride = 3 * grid.pointStride;
    c.stepParts = 2 * grid.stepParts;
  } else if (grid.stepParts % 2 == 0)
    c.stepParts = grid.stepParts / 2;
  else if (technique == 1)
    c.pointStride = 2 * grid.pointStride;
  return c;
}

double EstimateError(const WorkTables& run, const WorkTables& companion, int nHet, int n,
                     const AccuracyGrid& companionGrid, int technique) {
  const int stride = technique == 1 ? companionGrid.pointStride : 1;
  auto total = [nHet](const WorkTables& w, int p) {
    double sum = 0;
    for (int r = 1; r <= nHet; ++r) sum += w.CurveWork(p, r);
    return sum;
  };
  double largest = 0, difference = 0;
  for (int p = 1; p <= n; ++p) largest = std::max(largest, std::fabs(total(run, p)));
  for (int p = stride; p <= n; p += stride)
    difference = std::max(difference, std::fabs(total(run, p) - total(companion, p)));
  if (!(largest > 0)) return 0.0;
  return Finite(difference / 3.0 / largest);
}

void DigitalSimulateAtAccuracy(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                               WorkTables& work, bool estimate, DigitalRunInfo* info,
                               const RunControl& control) {
  ps.EstimatedError = Num();
  const int level = AsInt(ps.Accuracy);
  if (level == 0) {
    DigitalSimulate(ps, ru, eData, work, info, control);
    return;
  }
  const double target = ps.AccuracyTarget.v;
  if (level == 3 && !(target >= kTightestTarget && target <= kLoosestTarget))
    throw RuntimeError(err::kInvalidCall);
  const int n = AsInt(ps.NData), tech = AsInt(ps.Technique), nHet = AsInt(ps.NHet);
  // The fine and very fine settings run as the engine's own.
  AccuracyGrid grid = level == 3 ? ChooseTargetGrid(ps, target) : AccuracyFor(level);
  if (level == 3)
    DigitalSimulateOnGrid(ps, ru, eData, work, grid, info, control);
  else
    DigitalSimulate(ps, ru, eData, work, info, control);
  if (!estimate) return;
  // The companion's and a refinement's tables, kept by the thread: they are
  // large, and zeroing them afresh would cost more than a short run.
  thread_local std::unique_ptr<WorkTables> companion, trial;
  if (!companion) companion = std::make_unique<WorkTables>();
  const RunControl quiet{nullptr, control.cancel};
  // A run that fails where the run itself did not (a companion, a
  // refinement past the engine's limits) leaves the run as it is.
  DigitalRunInfo trialInfo;
  auto attempt = [&](WorkTables& into, const AccuracyGrid& on, DigitalRunInfo* described) {
    try {
      DigitalSimulateOnGrid(ps, ru, eData, into, on, described, quiet);
      return true;
    } catch (const RuntimeError&) {
      if (control.Cancelled()) throw;
      return false;
    }
  };
  for (int round = 1;; ++round) {
    const AccuracyGrid coarse = CompanionGrid(grid, tech);
    if (!attempt(*companion, coarse, nullptr)) return;
    const double error = EstimateError(work, *companion, nHet, n, coarse, tech);
    ps.EstimatedError = error;
    const double accept = grid.order >= 3 ? kThirdOrderAccept : 1.0;
    if (level != 3 || error <= accept * target || round == kMaxAttempts) return;
    // Refine in proportion to the square root of the excess, the error
    // being second order in both the box widths and the time step.
    const double factor = std::clamp(std::sqrt(error / (kRefineAim * target)), 1.25, 4.0);
    double rx = SpaceOf(grid) * factor;
    while (rx > SpaceOf(grid) && BoxCount(ps, rx) > kMaxBoxes) rx = std::max(SpaceOf(grid), rx / 1.2);
    const double rt = std::min<double>(kMaxSubSteps, std::ceil(grid.stepParts * factor));
    const AccuracyGrid finer = RefinedGrid(rx, static_cast<int>(rt), grid.order);
    if (!trial) trial = std::make_unique<WorkTables>();
    if (!attempt(*trial, finer, info != nullptr ? &trialInfo : nullptr)) return;
    work.CurveWork = trial->CurveWork;
    work.SurfConc = trial->SurfConc;
    if (info != nullptr) *info = trialInfo;
    grid = finer;
  }
}

std::string EstimatedErrorLine(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2E", error);
  return std::string("Estimated error = ") + text;
}

}  // namespace zorvan
