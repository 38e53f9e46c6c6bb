// Auto Fit of E°', ks and α on a simulated cyclic voltammogram (A + e = B,
// planar, digital engine, 0.3 V to -0.3 V and back at 0.01 V/s): the whole
// command, from the measured curve in slot 1 to the report. Reports the fit
// time and the simulations per second (the objective evaluations and the
// 2n Jacobian evaluations of every iteration).
#include <benchmark/benchmark.h>

#include <string>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/driver.h"

namespace {

using namespace zorvan;

void Type(State& st, const std::string& name, const std::string& text) {
  SetText(st.forms, st.forms.At("FormExpr", name), text);
}

void Kinetics(State& st, const char* e0, const char* ks, const char* alpha) {
  Type(st, "Eze(1)", e0);
  Type(st, "ks(1)", ks);
  Type(st, "alph(1)", alpha);
}

double ReportValue(const RecordingPlatform& platform, const std::string& label) {
  for (auto it = platform.results.rbegin(); it != platform.results.rend(); ++it)
    if (it->rfind(label, 0) == 0 && it->size() > 28) return ReadNumber(it->substr(28));
  return 0.0;
}

// range(0): the potential step in mV (5 gives 242 points, 1 gives 1202);
// range(1): the threads of the Jacobian's columns (1: one after another, 0:
// one per hardware thread, at most 8).
void BM_AutoFitCyclicVoltammogram(benchmark::State& state) {
  const std::string step = "0.00" + std::to_string(state.range(0));
  double simulations = 0.0, points = 0.0, iterations = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    RecordingPlatform platform;
    State st(platform);
    InitState(st);
    SetValue(st.forms, st.forms.At("FormExpr", "CheckPreEqu"), 0);
    SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1);
    Type(st, "Estep", step);
    Kinetics(st, "0.05", "0.005", "0.45");
    ReadParameters(st);
    Simulate(st);
    Kinetics(st, "0", "0.01", "0.5");
    for (int slot : {1, 5, 8, 11})
      SetValue(st.forms, st.forms.At("FormExpr", Indexed("CheckFitted", slot)), slot == 1 ? 0 : 1);
    st.fitOptions.threads = static_cast<int>(state.range(1));
    state.ResumeTiming();

    AutoFitCommand(st);

    state.PauseTiming();
    if (!platform.messages.empty()) state.SkipWithError(platform.messages.front().c_str());
    iterations = ReportValue(platform, "No. of iteration = ");
    simulations += ReportValue(platform, "No. of obj. fun. = ") + 2.0 * 3.0 * iterations;
    points = st.ps.NData;
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  state.counters["iterations"] = iterations;
  state.counters["simulations"] = benchmark::Counter(simulations, benchmark::Counter::kAvgIterations);
  state.counters["sims_per_s"] = benchmark::Counter(simulations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoFitCyclicVoltammogram)
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({5, 2})
    ->Args({5, 4})
    ->Args({5, 6})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
