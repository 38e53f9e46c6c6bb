#include "app/simulate.h"

#include <string>

#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/driver.h"

namespace zorvan {

namespace {

constexpr const char* kDriverPrefix = "Analytical simulation Error: ";

void Report(State& st, const RuntimeError& e) {
  st.platform.Message(std::string(kDriverPrefix) + e.Description() + kSimulationErrorTail);
}

}  // namespace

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
