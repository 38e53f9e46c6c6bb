// Auto Fit of E°', ks and α on a simulated cyclic voltammogram (A + e = B,
// planar, digital engine, 0.3 V to -0.3 V and back at 0.01 V/s): the whole
// command, from the measured curve in slot 1 to the report. Reports the fit
// time and the simulations per second (the objective evaluations and the
// 2n Jacobian evaluations of every iteration).
//
// Before / after the Jacobian's columns as engine lanes (pinned, medians of
// 5, load 6-11; see the README's Speed section): /5/1 2.87-2.98 ms -> 1.91-
// 1.99 ms, /5/0 3.12-3.32 ms -> 1.93-2.01 ms, /1/1 11.9-12.4 ms -> 9.0-9.4
// ms; callgrind, one /5/1 fit, 70.9 M -> 40.1 M instructions.
// BM_JacobianColumnRuns/<lanes>: that fit's six column runs one after
// another (0) 151 us; passes of 1, 2, 6 lanes 149, 108, 79 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/digital_lanes.h"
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

// The engine's runs of the fit's Jacobian (its 5 mV cycle, ks, α and E°'
// each up and down): range(0) = 0 runs them one after another with
// DigitalSimulate, n >= 1 as passes of n lanes (1: every run a pass of its
// own).
class EngineInputs : public DigitalRunSource {
 public:
  bool Take(ParameterSet& p, double r, const Table<double, 0, kMaxPoints>& e, WorkTables&, bool,
            DigitalRunInfo*, const RunControl&) override {
    ps = p;
    ru = r;
    eData = e;
    return false;
  }
  ParameterSet ps;
  double ru = 0;
  Table<double, 0, kMaxPoints> eData{};
};

void BM_JacobianColumnRuns(benchmark::State& state) {
  RecordingPlatform platform;
  State st(platform);
  InitState(st);
  SetValue(st.forms, st.forms.At("FormExpr", "CheckPreEqu"), 0);
  SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1);
  Type(st, "Estep", "0.005");
  Kinetics(st, "0.05", "0.005", "0.45");
  ReadParameters(st);
  st.ps.FitActive = 1.0;
  auto inputs = std::make_unique<EngineInputs>();
  auto scratch = std::make_unique<WorkTables>();
  CollectDigitalRun(st, st.experiment, *inputs, *scratch);
  std::vector<ParameterSet> runs(6, inputs->ps);
  runs[0].StdRate[1] = 0.00505;
  runs[1].StdRate[1] = 0.00495;
  runs[2].Alpha[1] = 0.4545;
  runs[3].Alpha[1] = 0.4455;
  runs[4].EFormal[1] = 0.0505;
  runs[5].EFormal[1] = 0.0495;
  std::vector<std::unique_ptr<WorkTables>> work;
  for (size_t k = 0; k < runs.size(); ++k) work.push_back(std::make_unique<WorkTables>());
  const auto lanes = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    if (lanes == 0) {
      for (size_t k = 0; k < runs.size(); ++k) DigitalSimulate(runs[k], inputs->ru, inputs->eData, *work[k]);
      continue;
    }
    for (size_t first = 0; first < runs.size(); first += lanes) {
      std::vector<DigitalLane> pass;
      for (size_t k = first; k < std::min(runs.size(), first + lanes); ++k) {
        DigitalLane lane;
        lane.ps = &runs[k];
        lane.ru = inputs->ru;
        lane.eData = &inputs->eData;
        lane.work = work[k].get();
        pass.push_back(lane);
      }
      DigitalSimulateLanes(pass);
      for (const DigitalLane& lane : pass)
        if (!lane.done) state.SkipWithError("a lane was not taken");
    }
  }
  state.counters["runs_per_s"] = benchmark::Counter(6.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JacobianColumnRuns)->Arg(0)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
