// The plot-options dialog formOption: copying its state into the parameter
// set, and its handlers.
#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/plot.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"

namespace zorvan {

void ApplyPlotOptions(State& st) {
  FormsModel& f = st.forms;
  PlotState& pl = st.plot;
  pl.GridOn = f.At("formOption", "CheckGrid").value;
  pl.Overlap = f.At("formOption", "overlap").value != 0 ? 1 : 0;
  if (!f.At("formOption", "Xauto").value) {
    pl.XMin = ReadNumber(f.At("formOption", "XminText").text);
    pl.XMax = ReadNumber(f.At("formOption", "XmaxText").text);
  }
  if (!f.At("formOption", "Yauto").value) {
    pl.YMin = ReadNumber(f.At("formOption", "YminText").text);
    pl.YMax = ReadNumber(f.At("formOption", "YmaxText").text);
  }
  for (int c = 0; c <= 4; ++c) {
    int style = 3;
    if (f.At("formOption", Indexed("linestyle1", c)).value)
      style = 1;
    else if (f.At("formOption", Indexed("linestyle2", c)).value)
      style = 2;
    pl.LineStyle(c + 1) = style;
  }
}

namespace {
void ShowTypedLimits(State& st, const char* autoBox, const char* const (&controls)[4]) {
  bool typed = st.forms.At("formOption", autoBox).value == 0;
  for (const char* name : controls) st.forms.At("formOption", name).visible = typed;
}
}  // namespace

void ApplyXauto(State& st) {
  static const char* const kControls[4] = {"Label2", "XminText", "Label3", "XmaxText"};
  ShowTypedLimits(st, "Xauto", kControls);
}

void ApplyYauto(State& st) {
  static const char* const kControls[4] = {"Label4", "YminText", "Label5", "YmaxText"};
  ShowTypedLimits(st, "Yauto", kControls);
}

bool HandleOptionEvent(State& st, Control& c, ControlEvent e) {
  if (e != ControlEvent::Click) return false;
  if (c.name == "Xauto") {
    ApplyXauto(st);
  } else if (c.name == "Yauto") {
    ApplyYauto(st);
  } else if (c.name == "OK") {
    ApplyPlotOptions(st);
    HideForm(st, "formOption");
    // The last simulation is converted into the chosen quantity again only
    // while the store still shows it; an imported or transformed curve is
    // redrawn as it stands.
    if (st.work.storeFromWork)
      RecomputeAndPlot(st);
    else
      DrawPlot(st);
  } else {
    return false;
  }
  return true;
}

}  // namespace zorvan
