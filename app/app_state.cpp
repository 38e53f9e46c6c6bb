// The state a front end works on: the start-up of the main window, showing and
// hiding windows, and the routing of the forms model's events to the dialogs'
// handlers.
#include "app/app_state.h"

#include <stdexcept>
#include <string>

#include "app/curve_list.h"
#include "app/dialogs.h"
#include "app/fit_series.h"
#include "app/forms_model.h"
#include "app/state.h"
#include "params/core.h"
#include "sim/disc_engine.h"

namespace zorvan {

namespace {

// A handler that meets a run-time error it does not handle itself ends there
// and tells the user, as a menu command does ("Error: " and the error's
// description); the program goes on with the next user action. The derived
// fields skip their own failures silently, so what arrives here is a failed
// apply step of an OK button (a field holding a number beyond the double
// range, say): the dialog then stays open for the user to correct it.
void ReportError(State& st, const RuntimeError& e) {
  st.platform.Message(std::string("Error: ") + e.Description());
}

// The microdisc's caption names the model the digital engine runs for it:
// the classic setting's sphere, or in a finer one the two-dimensional disc
// (the sphere still for second-order chemistry).
void CaptionDiscModel(State& st) {
  Control& disc = st.forms.At("FormExpr", "optElectrode(4)");
  const int level = st.forms.At("FormExpr", "ComboAccuracy").listIndex;
  ParameterSet probe;
  probe.Electrode = 4;
  probe.Accuracy = level;
  probe.Mechanism = st.ps.Mechanism;
  disc.text = level <= 0             ? "4)  Microdisc"
              : UsesDiscModel(probe) ? "4)  Microdisc (2D)"
                                     : "4)  Microdisc (sphere model)";
}

void RouteEvent(State& st, Control& c, ControlEvent e) {
  try {
    if (c.form == "FormTech" || c.form == "FormMech")
      HandleTechMechEvent(st, c, e);
    else if (c.form == "FormExpr") {
      HandleExprEvent(st, c, e);
      if (c.name == "ComboAccuracy") CaptionDiscModel(st);
    } else if (c.form == "FormFitSet") {
      HandleFitSetEvent(st, c, e);
    } else if (c.form == "formOption" || c.form == "FormCurves") {
      // The options' OK converts the curves anew, the list changes them:
      // each is a step Undo can take back.
      auto before = BeginCurveStep(st);
      if (c.form == "formOption")
        HandleOptionEvent(st, c, e);
      else
        HandleCurveListEvent(st, c, e);
      EndCurveStep(st, std::move(before));
    }
  } catch (const RuntimeError& err) {
    ReportError(st, err);
  }
}

void RouteActivation(State& st, Form& f) {
  try {
    if (f.name == "FormExpr") {
      ArrangeExperimentalDialog(st);
      CaptionDiscModel(st);
    }
  } catch (const RuntimeError& err) {
    ReportError(st, err);
  }
}

// Selects a list's first entry as the window's load step does: the selection
// is the initial state, so no pick handler runs.
void SelectFirstEntry(Control& c) {
  c.listIndex = 0;
  c.text = c.SelectedItem();
}

}  // namespace

void InstallFormHandlers(State& st) {
  st.forms.onEvent = [&st](Control& c, ControlEvent e) { RouteEvent(st, c, e); };
  st.forms.onActivate = [&st](Form& f) { RouteActivation(st, f); };
}

void InitState(State& st) {
  BuildForms(st);
  FormsModel& f = st.forms;
  // The experimental dialog's load step, then the main window's own start-up.
  SelectFirstEntry(f.At("FormExpr", "ComboScan"));
  SelectFirstEntry(f.At("FormExpr", "ComboAccuracy"));
  for (int i = 1; i <= 3; ++i) {
    SelectFirstEntry(f.At("FormExpr", Indexed("NEL", i)));
    SelectFirstEntry(f.At("FormExpr", Indexed("pl", i)));
  }
  st.ps.Electrode = 1;
  SelectFirstEntry(f.At("formOption", "ComboY"));
  for (int r = 1; r <= 3; ++r) {
    st.ps.NElec(r) = 1;
    st.ps.PCoef(r) = 1;
  }
}

void ShowForm(State& st, const char* form) {
  Form* f = st.forms.FindForm(form);
  if (!f) throw std::logic_error(std::string("unknown window ") + form);
  f->visible = true;
  st.platform.ShowWindow(form);
  if (st.forms.onActivate) st.forms.onActivate(*f);
}

void HideForm(State& st, const char* form) {
  Form* f = st.forms.FindForm(form);
  if (!f) throw std::logic_error(std::string("unknown window ") + form);
  f->visible = false;
  st.platform.HideWindow(form);
}

}  // namespace zorvan
