#include "app/simulate.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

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
  st.ps.CurveCount = ConvertToDisplayQuantity(st.ps, st.cs, st.work, quantity, distance);
  if (quantity == "surface concentration C") {
    for (int k = 1; k <= AsInt(st.ps.MechSpecies); ++k) {
      st.cs.SetTag(k, CurveTag{std::string("species ") + static_cast<char>('A' + k - 1), false, 1.0, ""});
      StampCurveAxis(st, k);
    }
  } else {
    st.cs.SetTag(AsInt(st.ps.CurrentCurve), CurveTag{SimulationName(st.ps), false, 1.0, ""});
    StampCurveAxis(st, AsInt(st.ps.CurrentCurve));
  }
}

}  // namespace

bool Simulate(State& st) { return SimulateExperiment(st, st.experiment); }

bool SimulateExperiment(State& st, const Experiment& experiment) {
  ParameterSet& ps = st.ps;
  Experiment x = experiment;
  // While a fit command runs on a measured curve, every simulation runs the
  // curve's own program.
  if (st.fitProgram != nullptr) x.program = ProgramOfOwn(*st.fitProgram, x.technique, DropTime(x.settings));
  // A custom scheme runs in the digital simulator instead of the mechanism.
  if (!x.scheme) {
    try {
      if (auto custom = ReadCustomScheme(st)) x.scheme = std::move(*custom);
    } catch (const SchemeInputError& e) {
      st.platform.Message(std::string("Digital simulation Error: ") + e.what() + kSimulationErrorTail);
      return false;
    }
  }
  SimulateOptions options;
  // An uncompensated resistance the dialog could not give is the digital
  // engine's own failure.
  if (x.simulator == Simulator::Digital) options.engineRefusal = st.ruRefusal;
  // A fit's evaluations add no noise.
  options.withoutNoise = ps.FitActive != 0.0;
  options.control = st.simulationControl;
  options.report = [&st](const std::string& message) { st.platform.Message(message); };
  SimulationResult result;
  // A run whose curve is not kept puts back the work tables it wrote.
  const auto work0 = std::make_unique<WorkTables>(st.work);
  try {
    result = Simulate(x, options, st.work);
  } catch (const RunDiscarded& e) {
    st.work = *work0;
    if (!e.reported) Report(st, e);
    return false;
  } catch (const RuntimeError& e) {
    st.profiles.Forget();
    Report(st, e);
    return false;
  }

  // The run into the store: the target slot, the program and its extremes.
  AdvanceCurveSlot(ps, st.forms.At("formOption", "overlap").value != 0);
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
    const auto run = std::make_unique<ParameterSet>(ps);
    LoadExperiment(x, *run);
    st.profiles.Remember(*run, x.conditions.ru, st.cs.EData);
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
