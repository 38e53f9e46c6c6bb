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
// of 0 means is left to the commands that use them.
// A number too large for a double raises "Overflow" from the reading, and
// that ends the load there: the members before it are loaded, those after it
// keep their values. The same holds for a temperature of -273.14 °C, which
// makes FRT a division by zero.
void ReadParameters(State& st) {
  SetMechanismCounts(st);
  ParameterSet& ps = st.ps;

  switch (Expr(st, "ComboScan").listIndex) {
    case 0:
      ps.NCycles = 0.5;
      break;
    case 1:
      ps.NCycles = 1.0;
      break;
    case 2:
      ps.NCycles = 2.0;
      break;
    default:
      break;  // no entry selected: unchanged
  }
  // The digital engine's grid; no entry selected leaves it as it is.
  if (const int accuracy = Expr(st, "ComboAccuracy").listIndex; accuracy >= 0 && accuracy <= 3)
    ps.Accuracy = accuracy;
  // The target's tolerance, read only when it is the setting.
  if (ps.Accuracy == 3.0) ps.AccuracyTarget = Field(st, "TextAccuracyTarget");
  ps.EStart = Field(st, "Estart");
  ps.EEnd = Field(st, "Eend");
  ps.EStep = std::fabs(Field(st, "Estep"));
  ps.Area = Field(st, "ARE");
  ps.Cdl = Field(st, "Cdl");
  ps.TempK = Field(st, "txttemp") + kKelvinOffset;
  ps.EPulse = Field(st, "Epulse");
  ps.NoisePct = Field(st, "Noise");
  ps.TDrop = Field(st, "td");
  ps.TPulse = Field(st, "tp");
  ps.ScanRate = std::fabs(Field(st, "V"));
  ps.Length = Field(st, "leng");
  ps.Radius = Field(st, "radius");
  ps.Viscosity = Field(st, "TextVis");
  ps.Omega = Finite(Field(st, "TextRrate") * kPi / 30.0);
  ps.SupportConc = Field(st, "TextElectrolyteC");
  ps.SupportCond = Field(st, "TextElectrolyteCond");

  ComputeElectrodeGeometry(st);

  for (int r = 1; r <= 3; ++r) {
    ps.Alpha(r) = Field(st, "alph", r);
    ps.EFormal(r) = Field(st, "Eze", r);
    ps.StdRate(r) = Field(st, "ks", r);
    ps.NElec(r) = ListNumber(st, "NEL", r);
    ps.ForwardRate(r) = Field(st, "kf", r);
    ps.BackwardRate(r) = Field(st, "kb", r);
    ps.EquilConst(r) = Field(st, "LabelKeq", r);
    ps.PCoef(r) = ListNumber(st, "pl", r);
  }
  for (int k = 1; k <= 4; ++k) {
    ps.DCoef(k) = Field(st, "D", k);
    ps.CInit(k) = Field(st, "Cinit", k);
    ps.SpeciesCond(k) = Field(st, "Cond", k - 1);
  }

  if (ps.DigitalSim == 0.0) ps.CaseCode = ps.Technique * 10.0 + ps.Electrode;
  ps.FRT = Div(kFaraday, Finite(kGasConst * ps.TempK));
  ps.RTF = Div(1.0, ps.FRT);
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
