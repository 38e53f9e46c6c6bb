// Loading the parameter set from the experimental dialog, the electrode
// geometry, and the parameter file.
#include "app/read_parameters.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs.h"
#include "app/file_report.h"
#include "app/forms_model.h"
#include "app/state.h"
#include "params/number_text.h"
#include "params/parameter_file.h"
#include "sim/electrodes.h"
#include "sim/pre_equilibrium.h"
#include "sim/simulation.h"

namespace zorvan {

namespace {

Control& Expr(State& st, std::string_view name) { return st.forms.At("FormExpr", name); }

// A field or caption read leniently: the longest numeric prefix, 0 without one.
double Field(State& st, std::string_view name) { return ReadNumber(Expr(st, name).text); }
double Field(State& st, std::string_view name, int index) { return Field(st, Indexed(name, index)); }

// The number in the text of a list's selected entry.
double ListNumber(State& st, std::string_view name, int index) {
  const Control& c = Expr(st, Indexed(name, index));
  return ReadNumber(c.listIndex >= 0 ? c.SelectedItem() : c.text);
}

// A field read for the geometry: the whole text must be a number (blanks
// around it allowed); otherwise the step that needs it fails.
double GeometryNumber(State& st, std::string_view name) {
  double x = 0.0;
  if (!ReadNumberStrict(Expr(st, name).text, x)) throw RuntimeError(err::kTypeMismatch);
  return x;
}

}  // namespace

// Every field is read leniently. The potential step and the scan rate follow
// the same rule as the other fields: a text that is not a number loads 0
// (their sign is dropped, so "-0.005" loads 0.005); what a step or a rate
// of 0 means is left to the commands that use them. A list without a
// selected entry (the scan, the accuracy) keeps the loaded value.
// A number too large for a double raises "Overflow" from the reading, and
// a temperature of -273.14 °C makes F/RT a division by zero: the experiment
// is then not built, and nothing is loaded. The initial concentrations and
// the equilibrium constants are derived from the typed values by the core
// (DeriveInitialState), never read back from the dialog's captions.
Experiment DialogExperiment(State& st, std::string* ruRefusalOut) {
  const ParameterSet& ps = st.ps;
  Experiment x;
  x.technique = static_cast<Technique>(AsInt(ps.Technique));
  x.simulator = ps.DigitalSim != 0.0 ? Simulator::Digital : Simulator::Analytical;
  x.mechanism = AsInt(ps.Mechanism);
  // Before the first load the selected option (a run loads it first).
  if (!IsMechanism(x.mechanism))
    for (int m = 1; m <= kMechanismCount; ++m)
      if (st.forms.At("FormMech", Indexed("mech", m)).value == 1) x.mechanism = m;

  ProgramSettings& s = x.settings;
  switch (Expr(st, "ComboScan").listIndex) {
    case 0:
      s.cycles = 0.5;
      break;
    case 1:
      s.cycles = 1.0;
      break;
    case 2:
      s.cycles = 2.0;
      break;
    default:
      s.cycles = ps.NCycles;
      break;
  }
  Conditions& c = x.conditions;
  const int accuracy = Expr(st, "ComboAccuracy").listIndex;
  c.accuracy = accuracy >= 0 && accuracy <= kAccuracyTarget ? accuracy : AsInt(ps.Accuracy);
  // The target's tolerance, read only when it is the setting.
  c.accuracyTarget = c.accuracy == kAccuracyTarget ? Field(st, "TextAccuracyTarget") : ps.AccuracyTarget.v;
  s.eStart = Field(st, "Estart");
  s.eEnd = Field(st, "Eend");
  s.eStep = std::fabs(Field(st, "Estep"));
  ElectrodeSetup& e = x.electrode;
  e.kind = static_cast<Electrode>(AsInt(ps.Electrode));
  e.area = Field(st, "ARE");
  c.cdl = Field(st, "Cdl");
  c.temperature = Field(st, "txttemp") + kKelvinOffset;
  s.pulseHeight = Field(st, "Epulse");
  c.noisePct = Field(st, "Noise");
  s.pulseTime = Field(st, "tp");
  // The square wave's pulse time follows its frequency (the field's number,
  // none when it holds no number).
  s.frequency = 0.0;
  try {
    s.frequency = FieldNumber(Expr(st, "TextF"));
  } catch (const RuntimeError&) {
  }
  s.scanRate = std::fabs(Field(st, "V"));
  e.length = Field(st, "leng");
  e.radius = Field(st, "radius");
  e.viscosity = Field(st, "TextVis");
  e.omega = AngularVelocity(Field(st, "TextRrate"));
  // The digital engine's uncompensated resistance (the analytical
  // simulator has none).
  std::string ruRefusal;
  if (x.simulator == Simulator::Digital) {
    try {
      c.ru = ReadNumber(Expr(st, "Ru").text);
    } catch (const RuntimeError& e) {
      ruRefusal = e.Description();
    }
  }
  c.supportConc = Field(st, "TextElectrolyteC");
  c.supportCond = Field(st, "TextElectrolyteCond");

  for (int r = 1; r <= 3; ++r) {
    ElectrodeReactionValues& v = x.reactions[static_cast<size_t>(r - 1)];
    v.alpha = Field(st, "alph", r);
    v.eFormal = Field(st, "Eze", r);
    v.ks = Field(st, "ks", r);
    v.electrons = ListNumber(st, "NEL", r);
    HomogeneousValues& h = x.homogeneous[static_cast<size_t>(r - 1)];
    h.kf = Field(st, "kf", r);
    h.kb = Field(st, "kb", r);
    h.p = ListNumber(st, "pl", r);
  }
  BulkSolution bulk;
  for (int k = 1; k <= 4; ++k) {
    SpeciesValues& v = x.species[static_cast<size_t>(k - 1)];
    v.diffusion = Field(st, "D", k);
    bulk.concentration[static_cast<size_t>(k - 1)] = Field(st, "C", k);
    v.conductivity = Field(st, "Cond", k - 1);
  }
  bulk.preEquilibrium = Expr(st, "CheckPreEqu").value != 0;
  if (Expr(st, "CheckPreCon").value != 0) {
    PreconcentrationStep& step = bulk.preconcentration.emplace();
    step.transportConst = Field(st, "txtPconst");
    step.stirRpm = Field(st, "txtRStir");
    step.time = Field(st, "txtTPre");
    step.potential = Field(st, "txtEPre");
  }
  FaradayOverRT(c.temperature);
  // The initial concentrations and the equilibrium constants follow from
  // the bulk solution (the dialog's captions show the same values).
  x.bulk = bulk;
  DeriveInitialState(x);
  if (ruRefusalOut) *ruRefusalOut = ruRefusal;
  return x;
}

Experiment BuildExperiment(State& st) {
  std::string ruRefusal;
  Experiment x = DialogExperiment(st, &ruRefusal);
  st.ruRefusal = ruRefusal;
  return x;
}

void ReadParameters(State& st) {
  SetMechanismCounts(st);
  const Experiment x = BuildExperiment(st);
  LoadExperiment(x, st.ps);
  st.experiment = x;
  // The area caption of an electrode whose area follows from its radius.
  ComputeElectrodeGeometry(st);
}

// The area of an electrode that follows from its radius (and length) is
// computed from those fields as a run reads them (leniently), so the caption
// never shows another area than the run uses: the caption shows three digits,
// the run takes the area at full precision. An area that cannot be computed
// (a field past the double range, an area past it) empties the caption; the
// run refuses such a radius. The volume step that fails (a typed area that is
// not a number, a result out of range) leaves the volume unchanged.
void ComputeElectrodeGeometry(State& st) {
  ParameterSet& ps = st.ps;
  Control& are = Expr(st, "ARE");
  const int electrode = AsInt(ps.Electrode);
  if (!IsElectrode(electrode)) {
    try {
      ps.Area = GeometryNumber(st, "ARE");
    } catch (const RuntimeError&) {
    }
    return;
  }
  const ElectrodeInfo& info = ElectrodeEntry(electrode);

  const bool derived = !info.AreaTyped();
  std::optional<double> area;
  if (derived) {
    try {
      area = AreaFromDimensions(info, Field(st, "radius"), Field(st, "leng"));
      if (!std::isfinite(*area)) area.reset();
    } catch (const RuntimeError&) {
    }
    SetText(st.forms, are, area ? FormatPattern(*area, "0.##e-0") : std::string());
  }

  try {
    const double radius = ps.Radius, length = ps.Length;
    switch (info.volume) {
      case VolumeRule::TypedAreaTimesLength:
        ps.ElectrodeVolume = Finite(VolumeFromDimensions(info, GeometryNumber(st, "ARE"), radius, length));
        break;
      case VolumeRule::DerivedAreaTimesLength:
        if (area) ps.ElectrodeVolume = Finite(VolumeFromDimensions(info, *area, radius, length));
        break;
      default:
        ps.ElectrodeVolume = Finite(VolumeFromDimensions(info, 0.0, radius, length));
        break;
    }
  } catch (const RuntimeError&) {
  }

  if (area) {
    ps.Area = *area;
  } else if (!derived) {
    try {
      ps.Area = GeometryNumber(st, "ARE");
    } catch (const RuntimeError&) {
    }
  }
}

// Cancelling the dialog ends the command quietly. The file is written
// through a temporary file beside it, so a failed write leaves the previous
// file as it was; any failure is shown with the file's name and its cause.
void SaveParameterFile(State& st) {
  const auto name = st.platform.SaveFileName("parameter (*.par)|*.par|all|*.*");
  if (!name) return;
  WriteFileOrReport(st.platform, *name, [&st] { return ParameterFileText(st.ps); });
}

}  // namespace zorvan
