// The two-dimensional microdisc: a cyclic voltammogram of a 5 um disc at
// 0.1 V/s and 1 mV steps (2002 points, +0.5 V to -0.5 V and back) in the fine
// and very fine settings, per simulation, with the grid's cell count.
#include <benchmark/benchmark.h>

#include <memory>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"
#include "sim/digital_fixture.h"

namespace {

using namespace zorvan;

void BM_DiscCyclicVoltammogram(benchmark::State& state) {
  ParameterSet ps = digital_test::DefaultParameters(1, 1, 4);
  ps.Radius = 5e-4;
  ps.Area = kPi * 5e-4 * 5e-4;
  ps.Accuracy = static_cast<double>(state.range(0));
  digital_test::SetSweep(ps, 0.5, -0.5, 0.001, 0.1);
  Table<double, 0, kMaxPoints> eData{};
  digital_test::SetProgram(ps, eData, 1.0);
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
    benchmark::DoNotOptimize(work->CurveWork(1, 1));
  }
  state.counters["points"] = ps.NData.v;
  state.counters["cells"] = info.boxes;
  state.counters["steps"] = static_cast<double>(info.solves);
}
BENCHMARK(BM_DiscCyclicVoltammogram)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
