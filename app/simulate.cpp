#include "app/simulate.h"

#include <string>

#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "sim/run_inputs.h"

namespace zorvan {

namespace {

// The message of a failed run names the simulator selected; a program too
// long for the store says what to do about it.
void Report(State& st, const RuntimeError& e) {
  std::string text = std::string(SimulationErrorPrefix(st.ps)) + e.Description();
  if (dynamic_cast<const ProgramTooLong*>(&e) != nullptr) text += ProgramTooLong::kHint;
  st.platform.Message(text + kSimulationErrorTail);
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
  if (st.ps.DigitalSim != 0.0) {
    try {
      options.ru = ReadNumber(st.forms.At("FormExpr", "Ru").text);
    } catch (const RuntimeError& e) {
      options.ruError = e.Description();
    }
  }
  options.report = [&st](const std::string& message) { st.platform.Message(message); };
  options.control = st.simulationControl;
  try {
    SimulateCurve(st.ps, st.cs.EData, st.work, options);
  } catch (const RuntimeError& e) {
    Report(st, e);
    return false;
  }
  // The displayed quantity (reports its own failures).
  st.work.storeFromWork = true;
  ComputeDisplayQuantity(st);
  return true;
}

void ComputeDisplayQuantity(State& st) {
  try {
    ReadParameters(st);
    ConvertToDisplayQuantity(st.ps, st.cs, st.work, st.forms.At("formOption", "ComboY").SelectedItem(),
                             st.forms.At("FormExpr", "TextDis").text);
  } catch (const RuntimeError& e) {
    Report(st, e);
  }
}

void RecomputeAndPlot(State& st) {
  ComputeDisplayQuantity(st);
  DrawPlot(st);
}

}  // namespace zorvan
