// The accuracy target: for each tolerance the chosen run's current is within
// it, and every finer run's estimated error is within a factor 3 of its true
// error, on cycles at 0.1 V/s against references converged here: the same
// engine on grids far finer than any setting, extrapolated from two of them
// (their error being second order).
#include "sim/accuracy_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "digital_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::SetProgram;
using digital_test::SetSweep;

struct Cycle {
  const char* name;
  int mechanism, electrode;
  double ks, radius;
};
const Cycle kCycles[] = {
    {"reversible", 1, 1, 1e4, 0},
    {"quasi-reversible", 1, 1, 0.005, 0},
    {"EC (k = 10 /s)", 7, 1, 1e4, 0},
    {"sphere of 10 um", 1, 2, 1e4, 1e-3},
};

// A cycle from 0.4 V to -0.2 V and back in steps of eStep.
ParameterSet CycleParameters(const Cycle& c, double eStep = 0.005) {
  ParameterSet ps = DefaultParameters(c.mechanism, 1, c.electrode);
  SetSweep(ps, 0.4, -0.2, eStep, 0.1);
  ps.StdRate[1] = c.ks;
  if (c.radius > 0) {
    ps.Radius = c.radius;
    ps.Area = 4 * kPi * c.radius * c.radius;
  }
  return ps;
}

struct Curve {
  ParameterSet ps;
  Table<double, 0, kMaxPoints> eData{};
  std::unique_ptr<WorkTables> work = std::make_unique<WorkTables>();
  std::vector<double> Current() const {
    std::vector<double> i;
    for (int p = 1; p <= AsInt(ps.NData); ++p) i.push_back(work->CurveWork(p, 1));
    return i;
  }
};

std::unique_ptr<Curve> Prepared(const ParameterSet& ps) {
  auto c = std::make_unique<Curve>();
  c->ps = ps;
  SetProgram(c->ps, c->eData, 1);
  return c;
}

std::vector<double> OnGrid(const ParameterSet& ps, const AccuracyGrid& grid) {
  auto c = Prepared(ps);
  DigitalSimulateOnGrid(c->ps, 0, c->eData, *c->work, grid);
  return c->Current();
}

// The reference: grids of 6 and 12 times the fine one's refinement in space
// and 48 and 96 sub-steps per point, extrapolated.
std::vector<double> Reference(const ParameterSet& ps) {
  const auto a = OnGrid(ps, RefinedGrid(6, 48)), b = OnGrid(ps, RefinedGrid(12, 96));
  std::vector<double> r(b.size());
  for (size_t p = 0; p < b.size(); ++p) r[p] = b[p] + (b[p] - a[p]) / 3;
  return r;
}

// The largest deviation over the curve relative to the largest current.
double RelativeError(const std::vector<double>& i, const std::vector<double>& reference) {
  double largest = 0, worst = 0;
  for (size_t p = 0; p < reference.size(); ++p) {
    largest = std::fmax(largest, std::fabs(reference[p]));
    worst = std::fmax(worst, std::fabs(i[p] - reference[p]));
  }
  return worst / largest;
}

// The largest deviation relative to the largest current.
double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double largest = 0, worst = 0;
  for (size_t p = 0; p < a.size(); ++p) {
    largest = std::fmax(largest, std::fabs(a[p]));
    worst = std::fmax(worst, std::fabs(a[p] - b[p]));
  }
  return worst / largest;
}

// The error of the forward sweep's peak current.
double PeakError(const std::vector<double>& i, const std::vector<double>& reference) {
  double peak = 0, referencePeak = 0;
  for (size_t p = 0; p < reference.size() / 2; ++p) {
    peak = std::fmax(peak, std::fabs(i[p]));
    referencePeak = std::fmax(referencePeak, std::fabs(reference[p]));
  }
  return std::fabs(peak - referencePeak) / referencePeak;
}

std::vector<double> AtAccuracy(const ParameterSet& ps, int level, double target, double* estimate = nullptr) {
  ParameterSet set = ps;
  set.Accuracy = level;
  set.AccuracyTarget = target;
  auto run = Prepared(set);
  DigitalSimulateAtAccuracy(run->ps, 0, run->eData, *run->work, true);
  if (estimate != nullptr) *estimate = run->ps.EstimatedError.set ? run->ps.EstimatedError.v : -1.0;
  return run->Current();
}

// Third-order steps: on one space grid, halving the time step divides the
// change of the current by 8 (by 4 with second-order steps).
TEST(AccuracyTarget, ThirdOrderStepsConvergeAtThirdOrder) {
  const ParameterSet ps = CycleParameters(kCycles[0], 0.01);
  for (const int order : {2, 3}) {
    const auto a = OnGrid(ps, RefinedGrid(1, 2, order)), b = OnGrid(ps, RefinedGrid(1, 4, order)),
               c = OnGrid(ps, RefinedGrid(1, 8, order));
    const double ratio = LargestDifference(a, b) / LargestDifference(b, c);
    SCOPED_TRACE("order " + std::to_string(order) + ": ratio " + std::to_string(ratio));
    if (order == 3) {
      EXPECT_GT(ratio, 6.5);
      EXPECT_LT(ratio, 10.0);
    } else {
      EXPECT_GT(ratio, 3.2);
      EXPECT_LT(ratio, 5.0);
    }
  }
}

// The reversible cycle's forward peak: a target of 3E-03 within 0.1 % and
// one of 1E-03 within 0.02 %, at 10 mV steps and every finer step tried.
TEST(AccuracyTarget, ReversiblePeakWithinTheTargetsShare) {
  for (const double eStep : {0.0025, 0.005, 0.01}) {
    const ParameterSet ps = CycleParameters(kCycles[0], eStep);
    const auto reference = Reference(ps);
    for (const auto& [target, peak] : {std::pair{3e-3, 1e-3}, std::pair{1e-3, 2e-4}}) {
      const double error = PeakError(AtAccuracy(ps, 3, target), reference);
      SCOPED_TRACE(std::to_string(eStep) + " V steps, target " + std::to_string(target) + ": peak error " +
                   std::to_string(error));
      EXPECT_LT(error, peak);
    }
  }
}

TEST(AccuracyTarget, MeetsTheToleranceAndEstimatesItsError) {
  for (const Cycle& c : kCycles) {
    const ParameterSet base = CycleParameters(c);
    const auto reference = Reference(base);
    struct Setting {
      int level;
      double target;
    };
    for (const Setting s :
         {Setting{1, 0}, Setting{2, 0}, Setting{3, 1e-3}, Setting{3, 1e-4}, Setting{3, 1e-5}}) {
      ParameterSet ps = base;
      ps.Accuracy = s.level;
      ps.AccuracyTarget = s.target;
      auto run = Prepared(ps);
      DigitalSimulateAtAccuracy(run->ps, 0, run->eData, *run->work, true);
      const double error = RelativeError(run->Current(), reference);
      ASSERT_TRUE(run->ps.EstimatedError.set);
      const double estimate = run->ps.EstimatedError;
      SCOPED_TRACE(std::string(c.name) + ", setting " + std::to_string(s.level) + " target " +
                   std::to_string(s.target) + ": error " + std::to_string(error) + ", estimate " +
                   std::to_string(estimate));
      if (s.level == 3) {
        EXPECT_LT(error, s.target);
      }
      EXPECT_LT(estimate, 3 * error);
      EXPECT_GT(estimate, error / 3);
    }
  }
}

}  // namespace
}  // namespace zorvan
