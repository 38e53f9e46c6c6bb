#include "app/simulate.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/forms_model.h"
#include "app/plot.h"
#include "app/profile_commands.h"
#include "app/read_parameters.h"
#include "app/scheme_controls.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/accuracy_target.h"
#include "sim/driver.h"
#include "sim/plausibility.h"
#include "sim/run_inputs.h"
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

bool Simulate(State& st) {
  SimulationOptions options;
  options.overlap = st.forms.At("formOption", "overlap").value != 0;
  options.program = st.fitProgram;
  if (st.ps.DigitalSim != 0.0) {
    try {
      options.ru = ReadNumber(st.forms.At("FormExpr", "Ru").text);
    } catch (const RuntimeError& e) {
      options.ruError = e.Description();
    }
  }
  options.report = [&st](const std::string& message) { st.platform.Message(message); };
  options.control = st.simulationControl;
  // A custom scheme runs in the digital simulator instead of the mechanism.
  std::optional<CustomScheme> custom;
  try {
    custom = ReadCustomScheme(st);
  } catch (const SchemeInputError& e) {
    st.platform.Message(std::string("Digital simulation Error: ") + e.what() + kSimulationErrorTail);
    return false;
  }
  if (custom) options.scheme = &*custom;
  // A run whose curve is not kept puts back all it wrote.
  const auto ps0 = std::make_unique<ParameterSet>(st.ps);
  const auto e0 = std::make_unique<Table<double, 0, kMaxPoints>>(st.cs.EData);
  const auto work0 = std::make_unique<WorkTables>(st.work);
  try {
    SimulateCurve(st.ps, st.cs.EData, st.work, options);
  } catch (const RunDiscarded& e) {
    st.ps = *ps0;
    st.cs.EData = *e0;
    st.work = *work0;
    if (!e.reported) Report(st, e);
    return false;
  } catch (const RuntimeError& e) {
    st.profiles.Forget();
    Report(st, e);
    return false;
  }
  RememberProfileRun(st, st.ps.DigitalSim != 0.0 && !custom && options.ruError.empty(), options.ru);
  st.cs.EScale = 1.0;  // a new potential program
  if (st.ps.EstimatedError.set) st.platform.ResultLine(EstimatedErrorLine(st.ps.EstimatedError));
  // The displayed quantity (reports its own failures).
  st.work.storeFromWork = true;
  ComputeDisplayQuantity(st);
  return true;
}

void ComputeDisplayQuantity(State& st) {
  try {
    ReadParameters(st);
    const std::string& quantity = st.forms.At("formOption", "ComboY").SelectedItem();
    ConvertToDisplayQuantity(st.ps, st.cs, st.work, quantity, st.forms.At("FormExpr", "TextDis").text);
    // What the slots now hold, for the plot's legend.
    if (quantity == "surface concentration C") {
      for (int k = 1; k <= AsInt(st.ps.MechSpecies); ++k) {
        st.cs.SetTag(k, CurveTag{std::string("species ") + static_cast<char>('A' + k - 1), false, 1.0, ""});
        StampCurveAxis(st, k);
      }
    } else {
      st.cs.SetTag(AsInt(st.ps.CurrentCurve), CurveTag{SimulationName(st.ps), false, 1.0, ""});
      StampCurveAxis(st, AsInt(st.ps.CurrentCurve));
    }
  } catch (const RuntimeError& e) {
    Report(st, e);
  }
}

void RecomputeAndPlot(State& st) {
  ComputeDisplayQuantity(st);
  DrawPlot(st);
}

}  // namespace zorvan
