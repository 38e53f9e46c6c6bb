/*
 * Carries out the analyses and curve transforms on the parameters and curve store held in State.
 * Printed results pass through one line sink to the platform, while errors and refusals become
 * messages. The transforms share a wrapper that turns a RuntimeError into false, which tells the
 * menu code to skip its tagging and redraw.
 */
#include "app/analysis_commands.h"

#include <string>

#include "analysis/peaks.h"
#include "analysis/theoretical.h"
#include "analysis/transforms.h"
#include "app/app_state.h"
#include "app/read_parameters.h"
#include "app/state.h"
#include "sim/run_inputs.h"

namespace zorvan {

namespace {

// The sink holds st by reference, so it must not outlive the State.
LineSink Results(State& st) {
  return [&st](const std::string& line) { st.platform.ResultLine(line); };
}

template <class Transform>
bool RunTransform(State& st, Transform transform) {
  try {
    transform();
    // Reached only when the transform returned: a throw leaves the flag as it was. Left set, it
    // could let the old work table be converted again over the transformed curve.
    st.work.storeFromWork = false;
    return true;
  } catch (const RuntimeError& e) {
    st.platform.Message(std::string("Error: ") + e.Description() + "!");
    return false;
  }
}

}  // namespace

void FindPeaks(State& st, int s, int e) {
  FindPeaks(st.ps, st.cs, s, e, PeakSpan{st.plot.YMax, st.plot.YMin}, st.peaks, Results(st));
}

void FindHalfWave(State& st) {
  FindHalfWave(st.ps, st.cs, Results(st), [&st](int curve) {
    st.platform.Message("Find Halfwave E: curve " + std::to_string(curve) +
                        " has no point within 5 % of its half height, so its E1/2 is not known.");
  });
}

namespace {

// After a refused Simulate the analyses still work on the curves shown, and
// say that these are not of the dialogs' values.
void WarnIfSimulationRefused(State& st, const char* command) {
  // CmdSimulate sets this flag before reading the parameters and clears it only after a successful
  // run; a successful import clears it too.
  if (st.simulationRefused)
    st.platform.Message(std::string(command) +
                        ": the last Simulate was refused; the curves analysed are those shown before it.");
}

}  // namespace

void FindPeakCommand(State& st) {
  WarnIfSimulationRefused(st, "Find Peak");
  ShowForm(st, "FormResult");
  // Indices 1 to 100 search 3 to 98; with 1 to 4 the range is 3 to 2, thus empty.
  FindPeaks(st, AsInt(st.ps.FirstIndex) + 2, AsInt(st.ps.LastIndex) - 2);
}

void FindHalfwaveCommand(State& st) {
  WarnIfSimulationRefused(st, "Find Halfwave E");
  ShowForm(st, "FormResult");
  FindHalfWave(st);
}

void TheoreticalPeak(State& st) {
  ReadParameters(st);
  // The formulas take the run's inputs: those a simulation refuses are refused
  // here too, rather than printed as a zero current and an empty potential.
  if (const auto refused = CheckRunInputs(st.ps)) {
    const Control& c = st.forms.At("FormExpr", refused->control);
    // SelectedItem is asked for only when an entry is selected; otherwise the message quotes the
    // control's text.
    const bool list = c.kind == ControlKind::ComboBox && c.listIndex >= 0;
    st.platform.Message("Theoretical Peak: " + RefusalText(*refused, list ? c.SelectedItem() : c.text));
    return;
  }
  ShowForm(st, "FormResult");
  PrintTheoreticalPeaks(st.ps, Results(st));
}

void TheoreticalPeakCommand(State& st) { TheoreticalPeak(st); }

bool SemiDifferentiateCommand(State& st) {
  return RunTransform(st, [&] { SemiDifferentiate(st.ps, st.cs); });
}
bool SemiIntegrateCommand(State& st) {
  return RunTransform(st, [&] { SemiIntegrate(st.ps, st.cs, st.work); });
}
bool DifferentiateCommand(State& st) {
  return RunTransform(st, [&] { Differentiate(st.ps, st.cs); });
}
bool IntegrateCommand(State& st) {
  return RunTransform(st, [&] { Integrate(st.ps, st.cs, st.work); });
}
// The menu's 0.1X item passes 100 / 1000.0 = 0.1. On true the caller multiplies cs.EScale by the
// same factor.
bool ScaleXCommand(State& st, double factor) {
  return RunTransform(st, [&] { ScaleX(st.ps, st.cs, factor); });
}
bool ScaleYCommand(State& st, double factor) {
  return RunTransform(st, [&] { ScaleY(st.ps, st.cs, factor); });
}

}  // namespace zorvan
