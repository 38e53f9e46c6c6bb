// The experimental-parameters dialog FormExpr: arranging its rows for the
// technique, mechanism and electrode, its derived fields (drop time, pulse
// time, area, equilibrium constants, initial concentrations) and its apply
// step. A derived value whose computation fails (a field without a number, a
// division by zero, an overflow) leaves its target as it was, and the handler
// goes on with its next step.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/fit_commands.h"
#include "app/read_parameters.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "params/number_text.h"
#include "sim/digital_engine.h"
#include "sim/electrodes.h"
#include "sim/experiment.h"
#include "sim/mechanisms.h"
#include "sim/pre_equilibrium.h"

namespace zorvan {

namespace {

constexpr const char* kForm = "FormExpr";

// A derived value, or nothing when its computation failed.
using Val = std::optional<double>;

Control& X(State& st, const std::string& name) { return st.forms.At(kForm, name); }
Control& X(State& st, const char* base, int i) { return st.forms.At(kForm, Indexed(base, i)); }

// Runs one computation; any failure of it (including a missing ingredient,
// read with .value()) gives nothing.
template <class F>
Val Calc(F f) {
  try {
    return Finite(f());
  } catch (const RuntimeError&) {
  } catch (const std::bad_optional_access&) {
  }
  return std::nullopt;
}

Val Number(const Control& c) {
  return Calc([&c] { return FieldNumber(c); });
}
Val Number(State& st, const char* base, int i) { return Number(X(st, base, i)); }

// Runs a step that calls into another module; a run-time error ends only
// that step.
template <class F>
void Step(F f) {
  try {
    f();
  } catch (const RuntimeError&) {
  }
}

void ShowIf(State& st, const std::string& name, bool shown) { X(st, name).visible = shown; }

int Count(const Num& n, int hi) { return std::clamp(AsInt(n), 0, hi); }

// td = E step / v. The parameter set holds both as magnitudes (a negative
// step or rate only states a direction), so the drop time is their quotient
// of magnitudes: a time is never negative. Both are read as a run reads them
// (the longest numeric prefix), so td always belongs to the step and rate the
// run uses; without such a quotient (a rate that reads as 0, a number past
// the double range) td is emptied rather than left from other inputs.
void UpdateDropTime(State& st) {
  std::optional<double> td;
  try {
    ProgramSettings s;
    s.eStep = std::fabs(ReadNumber(X(st, "Estep").text));
    s.scanRate = std::fabs(ReadNumber(X(st, "V").text));
    td = DropTimeIfAny(s);
  } catch (const RuntimeError&) {
  }
  SetText(st.forms, X(st, "td"), td ? PlainNumber(*td) : std::string());
}

// tp = 0.5 / f (square wave). Without such a quotient (a frequency that
// reads as 0, say) tp is emptied rather than left from an earlier frequency,
// so that the run refuses it instead of using the old pulse time.
void UpdatePulseTime(State& st) {
  const Val f = Number(X(st, "TextF"));
  const std::optional<double> tp = f ? SquareWavePulseTime(*f) : std::nullopt;
  SetText(st.forms, X(st, "tp"), tp ? PlainNumber(*tp) : std::string());
}

void UpdateFitBounds(State& st, int s) {
  bool ticked = X(st, "CheckFitted", s).value != 0;
  X(st, "TextCmin", s).visible = ticked;
  X(st, "TextCmax", s).visible = ticked;
}

void UpdateAllInitialConcentrations(State& st) { UpdateInitialConcentrations(st, 1); }

}  // namespace

double FieldNumber(const Control& c) {
  double v = 0;
  if (!ReadNumberStrict(c.text, v)) throw RuntimeError(err::kTypeMismatch);
  return v;
}

// The captions show what a run of the dialog's values starts from: the
// experiment's initial concentrations, derived from the bulk ones by the
// core (DeriveInitialState). Fields a run cannot read (a number past the
// double range, a temperature of absolute zero) leave the captions as they
// are.
void UpdateInitialConcentrations(State& st, int) {
  try {
    const Experiment x = DialogExperiment(st);
    for (int k = 1; k <= 4; ++k)
      SetText(st.forms, X(st, "Cinit", k),
              ConcentrationCaption(x.species[static_cast<size_t>(k - 1)].concentration));
  } catch (const RuntimeError&) {
  }
}

void UpdateEquilibriumConstant(State& st, int h) {
  Val kf = Number(st, "kf", h), kb = Number(st, "kb", h);
  if (!kb || *kb == 0) return;
  const Val keq = Calc([&] { return Div(kf.value(), *kb); });
  if (keq) SetText(st.forms, X(st, "LabelKeq", h), EquilibriumConstantCaption(*keq));
}

void ShowElectrodeFields(State& st, int e) {
  st.ps.Electrode = e;
  const ElectrodeInfo& info = ElectrodeEntry(e);
  for (const char* name : {"LabelLength", "leng"}) ShowIf(st, name, info.needsLength);
  for (const char* name : {"LabelRadius", "radius"}) ShowIf(st, name, info.needsRadius);
  X(st, "ARE").locked = !info.AreaTyped();
  for (const char* name : {"LabelVis", "TextVis", "LabelRrate", "TextRrate"})
    ShowIf(st, name, info.needsRotation);
  if (info.needsLength) SetText(st.forms, X(st, "LabelLength"), info.lengthCaption);
  Step([&] { ComputeElectrodeGeometry(st); });
}

void ShowMechanismReactions(State& st) {
  const MechanismInfo& info = MechanismOf(st.ps);
  for (int r = 1; r <= info.nHet; ++r) SetText(st.forms, X(st, "heter", r), info.Step(r).label);
  for (int h = 1; h <= info.nHom; ++h) SetText(st.forms, X(st, "homo", h), info.Reaction(h).label);
}

void ApplyPreconcentrationBox(State& st) {
  X(st, "FramePre").visible = X(st, "CheckPreCon").value != 0;
  Step([&] { ReadParameters(st); });
  UpdateAllInitialConcentrations(st);
}

void ArrangeExperimentalDialog(State& st) {
  ParameterSet& ps = st.ps;
  // The current technique and mechanism.
  Step([&] { SetMechanismCounts(st); });
  // The pre-treatment frame, a fresh load and the initial concentrations.
  ApplyPreconcentrationBox(st);
  // Technique fields; their labels stay.
  if (IsTechnique(AsInt(ps.Technique))) {
    const TechniqueInfo& tech = TechniqueEntry(AsInt(ps.Technique));
    ShowIf(st, "V", tech.sweepsAtScanRate);
    ShowIf(st, "TextF", tech.pulseFromFrequency);
    ShowIf(st, "tp", tech.Pulsed());
    ShowIf(st, "Epulse", tech.usesPulseHeight);
    if (tech.Pulsed()) X(st, "tp").locked = tech.pulseFromFrequency;
    // tp follows the square-wave frequency, also when it was typed for a
    // pulse technique before.
    if (tech.pulseFromFrequency) UpdatePulseTime(st);
  }
  // Species rows.
  auto speciesRow = [&st](int k, bool shown) {
    for (const char* base : {"specie", "D", "C", "Cinit", "CheckFitted"}) ShowIf(st, Indexed(base, k), shown);
    ShowIf(st, Indexed("Cond", k - 1), shown);
  };
  for (int k = 2; k <= 4; ++k) speciesRow(k, false);
  for (int k = 1; k <= Count(ps.MechSpecies, 4); ++k) speciesRow(k, true);
  UpdateInitialConcentrations(st, 1);
  // Electrode-reaction rows.
  auto electrodeRow = [&st](int r, bool shown) {
    for (const char* base : {"heter", "ks", "alph", "NEL", "Eze"}) ShowIf(st, Indexed(base, r), shown);
    for (int s : {FitSlot(FitParam::StdRate, r), FitSlot(FitParam::Alpha, r), FitSlot(FitParam::EFormal, r)})
      ShowIf(st, Indexed("CheckFitted", s), shown);
  };
  for (int r = 1; r <= 3; ++r) electrodeRow(r, false);
  for (int r = 1; r <= Count(ps.NHet, 3); ++r) electrodeRow(r, true);
  // Homogeneous rows.
  auto homogeneousRow = [&st](int h, bool shown) {
    for (const char* base : {"pl", "homo", "kb", "kf", "LabelKeq"}) ShowIf(st, Indexed(base, h), shown);
    for (int s : {FitSlot(FitParam::ForwardRate, h), FitSlot(FitParam::BackwardRate, h)})
      ShowIf(st, Indexed("CheckFitted", s), shown);
  };
  for (int h = 1; h <= 3; ++h) homogeneousRow(h, false);
  for (int h = 1; h <= Count(ps.NHom, 3); ++h) {
    homogeneousRow(h, true);
    UpdateEquilibriumConstant(st, h);
  }
  // The reaction equations of the mechanism.
  Step([&] { ShowMechanismReactions(st); });
}

void ApplyExperimentalDialog(State& st) {
  ApplyMechanismSelection(st);
  ReadParameters(st);
}

bool HandleExprEvent(State& st, Control& c, ControlEvent e) {
  const ControlName n = SplitControlName(c.name);
  const std::string_view base = n.base;
  const int i = n.index;
  switch (e) {
    case ControlEvent::TextChanged:
      if (base == "Estep" || base == "V") {
        UpdateDropTime(st);
      } else if (base == "TextF") {
        UpdatePulseTime(st);
      } else if (base == "radius" || base == "leng") {
        Step([&] { ComputeElectrodeGeometry(st); });
        UpdateAllInitialConcentrations(st);
      } else if ((base == "kf" || base == "kb") && i >= 1 && i <= 3) {
        UpdateEquilibriumConstant(st, i);
      } else if (base == "C" && i >= 1 && i <= 4) {
        UpdateInitialConcentrations(st, i);
      } else if (base == "Estart" || base == "txttemp" || base == "ARE" || base == "TextVis" ||
                 (base == "D" && i == 1)) {
        UpdateAllInitialConcentrations(st);
      } else if ((base == "Eze" && i >= 1 && i <= 3) || base == "txtEPre" || base == "txtRStir" ||
                 base == "txtTPre" || base == "txtTpreconst" || base == "txtPconst") {
        UpdateInitialConcentrations(st, 1);
      } else {
        return false;
      }
      return true;
    case ControlEvent::CaptionChanged:
      if (base != "LabelKeq") return false;
      UpdateAllInitialConcentrations(st);
      return true;
    case ControlEvent::ListPicked:
      if (base == "pl")
        UpdateAllInitialConcentrations(st);
      else if (base == "NEL")
        UpdateInitialConcentrations(st, 1);
      else
        return false;
      return true;
    case ControlEvent::Click:
      if (base == "optElectrode" && i >= 1 && i <= 8) {
        ShowElectrodeFields(st, i);
        UpdateAllInitialConcentrations(st);
      } else if (base == "CheckFitted" && i >= 1 && i <= 19) {
        UpdateFitBounds(st, i);
      } else if (base == "CheckPreEqu") {
        UpdateAllInitialConcentrations(st);
      } else if (base == "CheckPreCon") {
        ApplyPreconcentrationBox(st);
      } else if (base == "cmdUseFitted") {
        UseFittedValuesCommand(st);
      } else if (base == "cmdOK") {
        // A failed apply ends the click before the dialog is hidden.
        ApplyExperimentalDialog(st);
        HideForm(st, kForm);
      } else {
        return false;
      }
      return true;
  }
  return false;
}

}  // namespace zorvan
