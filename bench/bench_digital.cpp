// The digital simulation engine: the default single sweep, and full
// 4000-point programs: sweeps with two and four species, the differential
// pulse of the square scheme with tdrop / tpulse = 20, a square wave at a
// sphere, and the second-order mechanisms 8, 10, 16 (the cross reaction) and
// 17; and the accuracy settings on a sweep, a sphere and the differential
// pulse. Reported per simulation, with the cost of one box in one implicit step
// (per_box_step: run time / (boxes x implicit steps)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/accuracy_target.h"
#include "sim/digital_engine.h"
#include "sim/digital_fixture.h"

namespace {

using namespace zorvan;

// The experimental dialog's defaults for mechanism m, technique t and
// electrode e (the engine tests' parameter set); a single sweep of `points`
// points from 0.3 V down, the drop time one potential step.
ParameterSet Defaults(int m, int t, int e, int points) {
  ParameterSet ps = digital_test::DefaultParameters(m, t, e);
  const double step = points == 121 ? 0.005 : 0.0002;
  digital_test::SetSweep(ps, 0.3, 0.3 - step * (points - 1), step, 0.01);
  return ps;
}

void RunCase(benchmark::State& state, ParameterSet ps) {
  Table<double, 0, kMaxPoints> eData{};
  digital_test::SetProgram(ps, eData, 0.5);
  const int n = AsInt(ps.NData);
  auto work = std::make_unique<WorkTables>();
  DigitalRunInfo info;
  try {
    DigitalSimulate(ps, 0.0, eData, *work, &info);
  } catch (const RuntimeError& e) {
    state.SkipWithError(e.Description());
    return;
  }
  for (auto _ : state) {
    DigitalSimulate(ps, 0.0, eData, *work);
    benchmark::DoNotOptimize(work->CurveWork(n, 1));
  }
  state.counters["points"] = n;
  state.counters["boxes"] = info.boxes;
  state.counters["steps"] = static_cast<double>(info.solves);
  state.counters["retaken"] = static_cast<double>(info.retaken);
  state.counters["reductions"] = static_cast<double>(info.reductions);
  // Time per box per implicit step (shown with its SI prefix, n = ns).
  state.counters["per_box_step"] =
      benchmark::Counter(info.boxes * static_cast<double>(info.solves),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DigitalDefaultSweep(benchmark::State& state) { RunCase(state, Defaults(1, 1, 1, 121)); }
BENCHMARK(BM_DigitalDefaultSweep)->Unit(benchmark::kMicrosecond);

void BM_DigitalSweepTwoSpecies(benchmark::State& state) { RunCase(state, Defaults(1, 1, 1, 4000)); }
BENCHMARK(BM_DigitalSweepTwoSpecies)->Unit(benchmark::kMillisecond);

void BM_DigitalSweepFourSpecies(benchmark::State& state) { RunCase(state, Defaults(13, 1, 1, 4000)); }
BENCHMARK(BM_DigitalSweepFourSpecies)->Unit(benchmark::kMillisecond);

void BM_DigitalDifferentialPulseSquareScheme(benchmark::State& state) {
  ParameterSet ps = Defaults(13, 4, 1, 4000);
  ps.TDrop = 20 * ps.TPulse;
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalDifferentialPulseSquareScheme)->Unit(benchmark::kMillisecond);

void BM_DigitalSquareWaveSphere(benchmark::State& state) {
  ParameterSet ps = Defaults(1, 5, 2, 4000);
  ps.Radius = 0.01;
  ps.Area = 4 * kPi * 0.01 * 0.01;
  ps.EPulse = 0.025;
  ps.TPulse = 0.01;
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalSquareWaveSphere)->Unit(benchmark::kMillisecond);

void BM_DigitalCrossReaction(benchmark::State& state) {
  ParameterSet ps = Defaults(16, 1, 1, 4000);
  ps.CInit[3] = 1e-3;
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalCrossReaction)->Unit(benchmark::kMillisecond);

// The other second-order mechanisms with fast chemistry: dimerisation 2B = C
// (8), 2B = A (10) and C = A + pD (17, p = 2).
void BM_DigitalSecondOrder(benchmark::State& state) {
  const int mech = static_cast<int>(state.range(0));
  ParameterSet ps = Defaults(mech, 1, 1, 4000);
  ps.ForwardRate[1] = 1e3;
  ps.BackwardRate[1] = 1e2;
  if (mech == 17) {
    ps.PCoef[1] = 2;
    ps.CInit[3] = 1e-3;
  }
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalSecondOrder)->Arg(8)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);

// The four-species second-order mechanisms (16 the cross reaction, 17 C = A +
// pD, p = 2) in the fine setting with the default rate constants.
void BM_DigitalSecondOrderFine(benchmark::State& state) {
  const int mech = static_cast<int>(state.range(0));
  ParameterSet ps = Defaults(mech, 1, 1, 4000);
  ps.CInit[3] = 1e-3;
  if (mech == 17) ps.PCoef[1] = 2;
  ps.Accuracy = 1;
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalSecondOrderFine)->Arg(16)->Arg(17)->Unit(benchmark::kMillisecond);

// The accuracy settings (0 classic, 1 fine, 2 very fine) on the cases of
// the accuracy table: a reversible sweep from 0.4 to -0.2 V in 1 mV steps at
// 0.1 V/s (601 points), planar and at a sphere of 10 um, and the
// differential pulse of the square scheme above.
ParameterSet AccuracySweep(int setting, int electrode) {
  ParameterSet ps = digital_test::DefaultParameters(1, 1, electrode);
  digital_test::SetSweep(ps, 0.4, -0.2, 0.001, 0.1);
  ps.Radius = 1e-3;
  ps.Area = electrode == 2 ? 4 * kPi * 1e-6 : 1.0;
  ps.Accuracy = setting;
  return ps;
}
void BM_DigitalAccuracySweep(benchmark::State& state) {
  RunCase(state, AccuracySweep(static_cast<int>(state.range(0)), 1));
}
BENCHMARK(BM_DigitalAccuracySweep)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
void BM_DigitalAccuracySphere(benchmark::State& state) {
  RunCase(state, AccuracySweep(static_cast<int>(state.range(0)), 2));
}
BENCHMARK(BM_DigitalAccuracySphere)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
void BM_DigitalAccuracyDifferentialPulse(benchmark::State& state) {
  ParameterSet ps = Defaults(13, 4, 1, 4000);
  ps.TDrop = 20 * ps.TPulse;
  ps.Accuracy = static_cast<double>(state.range(0));
  RunCase(state, ps);
}
BENCHMARK(BM_DigitalAccuracyDifferentialPulse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The reversible 0.1 V/s cycle from 0.4 to -0.2 V and back: range(0) the E
// step in tenths of a mV, range(1) the setting (0 classic, 1 fine, 2 very
// fine, 3 .. 5 the targets 1e-3, 1e-4, 1e-5), each finer run with its
// estimate (the companion run and any refinement).
void BM_DigitalAccuracyTargetCycle(benchmark::State& state) {
  ParameterSet ps = digital_test::DefaultParameters(1, 1, 1);
  digital_test::SetSweep(ps, 0.4, -0.2, 1e-4 * static_cast<double>(state.range(0)), 0.1);
  Table<double, 0, kMaxPoints> eData{};
  digital_test::SetProgram(ps, eData, 1);
  const int setting = static_cast<int>(state.range(1));
  ps.Accuracy = std::min(setting, 3);
  ps.AccuracyTarget = setting >= 3 ? std::pow(10.0, -setting) : 0.0;
  auto work = std::make_unique<WorkTables>();
  for (auto _ : state) {
    DigitalSimulateAtAccuracy(ps, 0.0, eData, *work, true);
    benchmark::DoNotOptimize(work->CurveWork(1, 1));
  }
  state.counters["estimate"] = ps.EstimatedError.set ? ps.EstimatedError.v : 0.0;
}
BENCHMARK(BM_DigitalAccuracyTargetCycle)
    ->ArgsProduct({{25, 50, 100}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMicrosecond);

// The same cycle in the target setting: range(0) the E step in tenths of a
// mV, range(1) the tolerance in millionths, with the estimate; "boxes" and
// "substeps" the grid of the run.
void BM_DigitalAccuracyTargetTolerance(benchmark::State& state) {
  ParameterSet ps = digital_test::DefaultParameters(1, 1, 1);
  digital_test::SetSweep(ps, 0.4, -0.2, 1e-4 * static_cast<double>(state.range(0)), 0.1);
  Table<double, 0, kMaxPoints> eData{};
  digital_test::SetProgram(ps, eData, 1);
  ps.Accuracy = 3;
  ps.AccuracyTarget = 1e-6 * static_cast<double>(state.range(1));
  auto work = std::make_unique<WorkTables>();
  DigitalRunInfo info;
  for (auto _ : state) {
    DigitalSimulateAtAccuracy(ps, 0.0, eData, *work, true, &info);
    benchmark::DoNotOptimize(work->CurveWork(1, 1));
  }
  state.counters["estimate"] = ps.EstimatedError.set ? ps.EstimatedError.v : 0.0;
  state.counters["boxes"] = info.boxes;
  state.counters["substeps"] = info.subSteps;
}
BENCHMARK(BM_DigitalAccuracyTargetTolerance)
    ->ArgsProduct({{25, 50, 100, 200}, {3000, 1000, 500, 100}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
