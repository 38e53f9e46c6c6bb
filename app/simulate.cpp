#include "app/simulate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/curve_commands.h"
#include "app/fit_lanes.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/scheme_controls.h"
#include "app/state.h"
#include "params/curve_slots.h"
#include "params/number_text.h"
#include "sim/accuracy_target.h"
#include "sim/driver.h"
#include "sim/plausibility.h"
#include "sim/run_inputs.h"
#include "sim/simulation.h"
#include "sim/techniques.h"

namespace zorvan {

namespace {

// The message of a failed run names the simulator selected; a program too
// long for the store says what to do about it.
void Report(State& st, const RuntimeError& e) {
  std::string text = std::string(SimulationErrorPrefix(st.ps)) + e.Description();
  if (dynamic_cast<const ProgramTooLong*>(&e) != nullptr) text += ProgramTooLong::kHint;
  st.platform.Message(text + kSimulationErrorTail);
}

// The legend's name of a simulated curve: the technique and its scan rate
// (a fit's model curve is the fit).
std::string SimulationName(const ParameterSet& ps) {
  if (ps.FitActive != 0.0) return "fit";
  const int t = static_cast<int>(ps.Technique);
  if (!IsTechnique(t)) return "simulation";
  const TechniqueInfo& tech = TechniqueEntry(t);
  std::string name = tech.code;
  if (tech.legendShowsScanRate) {
    char rate[32];
    std::snprintf(rate, sizeof rate, " %g V/s", static_cast<double>(ps.ScanRate));
    name += rate;
  }
  return name;
}

// The text of a dialog control as the user sees it: a list's picked entry.
const std::string& ShownText(State& st, const std::string& name) {
  const Control& c = st.forms.At("FormExpr", name);
  return c.kind == ControlKind::ComboBox && c.listIndex >= 0 ? c.SelectedItem() : c.text;
}

}  // namespace

bool RefuseUnusableInputs(State& st) {
  const auto refused = CheckRunInputs(st.ps);
  if (!refused) return false;
  st.platform.Message(SimulationErrorPrefix(st.ps) + RefusalText(*refused, ShownText(st, refused->control)) +
                      kSimulationErrorTail);
  return true;
}

namespace {

// The display conversion of the last run and the legend of what the slots
// now hold.
void ConvertAndName(State& st) {
  const std::string& quantity = st.forms.At("formOption", "ComboY").SelectedItem();
  // The cell's electrode distance, read leniently, for the resistance and
  // the conductance.
  const bool cell = quantity == "resistance R" || quantity == "conductance Cond";
  const double distance = cell ? ReadNumber(st.forms.At("FormExpr", "TextDis").text) : 0.0;
  st.cs.CurveCount = ConvertToDisplayQuantity(st.ps, st.cs, st.work, quantity, distance);
  if (quantity == "surface concentration C") {
    for (int k = 1; k <= AsInt(st.ps.MechSpecies); ++k) {
      st.cs.SetTag(k, CurveTag{std::string("species ") + static_cast<char>('A' + k - 1), false, 1.0, ""});
      StampCurveAxis(st, k);
    }
  } else {
    st.cs.SetTag(AsInt(st.cs.CurrentCurve), CurveTag{SimulationName(st.ps), false, 1.0, ""});
    StampCurveAxis(st, AsInt(st.cs.CurrentCurve));
  }
}

// The points a run of x writes into the work tables, or -1 when that is
// not known before the run.
int ProgramRows(const Experiment& x) {
  if (x.program) return static_cast<int>(x.program->points.size());
  const ProgramSettings& s = x.settings;
  if (!(s.eStep != 0.0)) return -1;
  const double sweepPoints = std::nearbyint(std::fabs((s.eEnd - s.eStart) / s.eStep)) + 1.0;
  const double nData = 2.0 * sweepPoints * s.cycles;
  if (!(sweepPoints >= 0.0 && sweepPoints <= kMaxPoints && nData >= 0.0 && nData <= kMaxPoints)) return -1;
  return static_cast<int>(nData);
}

// What a run may overwrite in the work tables, kept to be put back when its
// curve is not kept. A fit's evaluation takes no companion or refining runs
// (they copy whole tables), so each engine writes the rows of the run's own
// points and nothing else: those rows are kept. Any other run keeps the
// whole tables.
class WorkBackup {
 public:
  WorkBackup(const WorkTables& work, int rows) : rows_(rows) {
    if (rows_ < 0 || rows_ > kMaxPoints) {
      rows_ = -1;
      whole_ = std::make_unique<WorkTables>(work);
      return;
    }
    const auto curve = RowValues(work.CurveWork), surf = RowValues(work.SurfConc);
    curve_.assign(work.CurveWork.d.begin(), work.CurveWork.d.begin() + curve);
    surf_.assign(work.SurfConc.d.begin(), work.SurfConc.d.begin() + surf);
    storeFromWork_ = work.storeFromWork;
  }
  void Restore(WorkTables& work) const {
    if (whole_) {
      work = *whole_;
      return;
    }
    std::copy(curve_.begin(), curve_.end(), work.CurveWork.d.begin());
    std::copy(surf_.begin(), surf_.end(), work.SurfConc.d.begin());
    work.storeFromWork = storeFromWork_;
  }

 private:
  // The values of rows 0 .. rows_ of a table.
  template <class Table>
  std::ptrdiff_t RowValues(const Table&) const {
    return static_cast<std::ptrdiff_t>(rows_ + 1) * Table::kCols;
  }
  int rows_;
  std::unique_ptr<WorkTables> whole_;
  std::vector<double> curve_, surf_;
  bool storeFromWork_ = false;
};

}  // namespace

bool Simulate(State& st) { return SimulateExperiment(st, st.experiment); }

namespace {

// The run SimulateExperiment makes of experiment: the experiment as the
// simulators take it and the options of the run. False when the dialogs'
// custom scheme cannot be read, which is said unless quiet.
bool PrepareRun(State& st, const Experiment& experiment, Experiment& x, SimulateOptions& options,
                bool quiet) {
  x = experiment;
  // While a fit command runs on a measured curve, every simulation runs the
  // curve's own program.
  if (st.fitProgram != nullptr) x.program = ProgramOfOwn(*st.fitProgram, x.technique, DropTime(x.settings));
  // A custom scheme runs in the digital simulator instead of the mechanism.
  if (!x.scheme) {
    try {
      if (auto custom = ReadCustomScheme(st)) x.scheme = std::move(*custom);
    } catch (const SchemeInputError& e) {
      if (!quiet)
        st.platform.Message(std::string("Digital simulation Error: ") + e.what() + kSimulationErrorTail);
      return false;
    }
  }
  // An uncompensated resistance the dialog could not give is the digital
  // engine's own failure.
  if (x.simulator == Simulator::Digital) options.engineRefusal = st.ruRefusal;
  // A fit's evaluations add no noise.
  options.withoutNoise = st.ps.FitActive != 0.0;
  options.control = st.simulationControl;
  return true;
}

// Ends a collecting run at its digital engine.
struct Collected {};

class Collector : public DigitalRunSource {
 public:
  explicit Collector(DigitalRunSource& to) : to_(to) {}
  bool Take(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
            bool estimate, DigitalRunInfo* info, const RunControl& control) override {
    to_.Take(ps, ru, eData, work, estimate, info, control);
    reached = true;
    throw Collected{};
  }
  bool reached = false;

 private:
  DigitalRunSource& to_;
};

}  // namespace

bool CollectDigitalRun(State& st, const Experiment& experiment, DigitalRunSource& collector,
                       WorkTables& scratch) {
  Experiment x;
  SimulateOptions options;
  if (!PrepareRun(st, experiment, x, options, true)) return false;
  options.control = RunControl{nullptr, st.simulationControl.cancel};
  Collector stop(collector);
  options.digitalRuns = &stop;
  try {
    Simulate(x, options, scratch);
  } catch (const Collected&) {
  } catch (const RuntimeError&) {
  }
  return stop.reached;
}

bool SimulateExperiment(State& st, const Experiment& experiment) {
  ParameterSet& ps = st.ps;
  Experiment x;
  SimulateOptions options;
  if (!PrepareRun(st, experiment, x, options, false)) return false;
  options.report = [&st](const std::string& message) { st.platform.Message(message); };
  options.digitalRuns = st.fitRuns;
  SimulationResult result;
  // A run whose curve is not kept puts back the work tables it wrote.
  const WorkBackup work0(st.work, options.withoutNoise ? ProgramRows(x) : -1);
  try {
    result = Simulate(x, options, st.work);
  } catch (const RunDiscarded& e) {
    work0.Restore(st.work);
    if (!e.reported) Report(st, e);
    return false;
  } catch (const RuntimeError& e) {
    st.profiles.Forget();
    Report(st, e);
    return false;
  }

  // The run into the store: the target slot, the program and its extremes.
  AdvanceCurveSlot(st);
  const int n = result.size();
  ps.ScanSign = result.program.scanSign;
  ps.SweepPoints = result.program.sweepPoints;
  ps.NData = n;
  for (int p = 1; p <= n; ++p) st.cs.EData(p) = result.potentials[static_cast<size_t>(p - 1)];
  ps.TotalColumn = static_cast<int>(result.reactionCurrents.size()) + 1;
  st.plot.YMax = result.currentMax;
  st.plot.YMin = result.currentMin;
  ps.FirstIndex = 1;
  ps.LastIndex = n;
  ps.EstimatedError =
      result.diagnostics.estimatedError >= 0.0 ? Num(result.diagnostics.estimatedError) : Num();
  // The concentration profiles are taken again, on demand, from the values
  // this run used (the digital engine's own runs only).
  if (x.simulator == Simulator::Digital && !x.scheme && options.engineRefusal.empty()) {
    st.profiles.Remember(ps, x.conditions.ru, st.cs.EData);
    LoadExperiment(x, st.profiles.ps);
  } else {
    st.profiles.Forget();
  }
  st.cs.EScale = 1.0;  // a new potential program
  if (ps.EstimatedError.set) st.platform.ResultLine(EstimatedErrorLine(ps.EstimatedError));
  // The displayed quantity (reports its own failures).
  st.work.storeFromWork = true;
  try {
    ConvertAndName(st);
  } catch (const RuntimeError& e) {
    Report(st, e);
  }
  return true;
}

void ComputeDisplayQuantity(State& st) {
  try {
    ReadParameters(st);
    ConvertAndName(st);
  } catch (const RuntimeError& e) {
    Report(st, e);
  }
}

void RecomputeAndPlot(State& st) {
  ComputeDisplayQuantity(st);
  DrawPlot(st);
}

}  // namespace zorvan
