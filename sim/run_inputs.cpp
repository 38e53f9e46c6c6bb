#include "sim/run_inputs.h"

#include <cmath>

#include "params/electrode_area.h"
#include "params/number_text.h"
#include "sim/accuracy_target.h"

namespace zorvan {

namespace {

std::string Name(const char* base, int index) {
  return std::string(base) + "(" + std::to_string(index) + ")";
}

std::string Species(int k) { return std::string(1, static_cast<char>('A' + k - 1)); }

}  // namespace

const char* SimulationErrorPrefix(const ParameterSet& ps) {
  return ps.DigitalSim != 0.0 ? "Digital simulation Error: " : "Analytical simulation Error: ";
}

std::optional<RefusedInput> CheckRunInputs(const ParameterSet& ps) {
  const int tech = AsInt(ps.Technique);
  if (tech >= 1 && tech <= 4 && ps.ScanRate == 0.0)
    return RefusedInput{"V", ps.ScanRate, "a sweep needs a scan rate greater than 0"};
  if (!(ps.TempK > 0.0))
    return RefusedInput{"txttemp", ps.TempK - kKelvinOffset,
                        "a temperature lies above absolute zero, " + PlainNumber(-kKelvinOffset) + " °C"};
  if (ps.EEnd == ps.EStart)
    return RefusedInput{"Eend", ps.EEnd, "the potential program needs an E end other than E start"};
  // The pulse time: typed for the pulse techniques, 0.5 / frequency for the
  // square wave (where the dialog empties it when there is no such quotient).
  if ((tech == 3 || tech == 4) && !(ps.TPulse > 0.0))
    return RefusedInput{"tp", ps.TPulse, "a pulse technique needs a pulse time greater than 0"};
  if (tech == 5 && !(ps.TPulse > 0.0))
    return RefusedInput{"TextF", ps.TPulse < 0.0 ? 0.5 / ps.TPulse : 0.0,
                        "a square wave needs a frequency greater than 0"};

  const int electrode = AsInt(ps.Electrode);
  if (const auto area = DerivedArea(electrode, ps.Radius, ps.Length)) {
    if (!(ps.Radius > 0.0))
      return RefusedInput{"radius", ps.Radius,
                          "the area of this electrode follows from its radius, which must be greater than 0"};
    if ((electrode == 5 || electrode == 6) && ps.Length < 0.0)
      return RefusedInput{"leng", ps.Length, "the length of a cylindrical electrode must not be negative"};
    if (!std::isfinite(*area) || !(*area > 0.0))
      return RefusedInput{"radius", ps.Radius, "the electrode's area lies outside the range of numbers"};
  }
  if (electrode == 7 && !(ps.Length > 0.0))
    return RefusedInput{"leng", ps.Length, "the thickness of a thin film must be greater than 0"};
  if (electrode == 8) {
    if (!(ps.Omega > 0.0))
      return RefusedInput{"TextRrate", ps.Omega * 30.0 / kPi,
                          "a rotating disk needs a rotation rate greater than 0"};
    if (!(ps.Viscosity > 0.0))
      return RefusedInput{"TextVis", ps.Viscosity,
                          "a rotating disk needs a kinematic viscosity greater than 0"};
  }

  // A typed area on the planar electrode and the thin film (elsewhere it
  // follows from the radius); a negative one would turn the current round.
  if (!(ps.Area > 0.0)) return RefusedInput{"ARE", ps.Area, "the electrode area must be greater than 0"};
  if (ps.DigitalSim != 0.0 && ps.Accuracy == 3.0 &&
      !(ps.AccuracyTarget >= kTightestTarget && ps.AccuracyTarget <= kLoosestTarget))
    return RefusedInput{"TextAccuracyTarget", ps.AccuracyTarget,
                        "an accuracy target is a relative tolerance from 1E-07 to 0.1"};
  if (ps.Cdl < 0.0) return RefusedInput{"Cdl", ps.Cdl, "a double-layer capacitance must not be negative"};

  const int species = AsInt(ps.MechSpecies);
  for (int k = 1; k <= species && k <= 4; ++k) {
    if (!(ps.DCoef[k] > 0.0))
      return RefusedInput{Name("D", k), ps.DCoef[k],
                          "the diffusion coefficient of species " + Species(k) + " must be greater than 0"};
  }
  const int nHet = AsInt(ps.NHet);
  for (int r = 1; r <= nHet && r <= 3; ++r) {
    if (!(ps.NElec[r] >= 1.0))
      return RefusedInput{Name("NEL", r), ps.NElec[r], "a reaction transfers at least 1 electron"};
    if (!(ps.Alpha[r] >= 0.0 && ps.Alpha[r] <= 1.0))
      return RefusedInput{Name("alph", r), ps.Alpha[r], "a transfer coefficient lies between 0 and 1"};
    if (ps.StdRate[r] < 0.0)
      return RefusedInput{Name("ks", r), ps.StdRate[r], "a rate constant must not be negative"};
  }
  const int nHom = AsInt(ps.NHom);
  for (int h = 1; h <= nHom && h <= 3; ++h) {
    if (ps.ForwardRate[h] < 0.0)
      return RefusedInput{Name("kf", h), ps.ForwardRate[h], "a rate constant must not be negative"};
    if (ps.BackwardRate[h] < 0.0)
      return RefusedInput{Name("kb", h), ps.BackwardRate[h], "a rate constant must not be negative"};
  }
  // Last: the initial concentrations follow from the constants above.
  for (int k = 1; k <= species && k <= 4; ++k)
    if (ps.CInit[k] < 0.0)
      return RefusedInput{Name("Cinit", k), ps.CInit[k],
                          "the initial concentration of species " + Species(k) + " must not be negative"};
  return std::nullopt;
}

std::string RefusalText(const RefusedInput& refused, const std::string& controlText) {
  std::string text = refused.control + " = " + PlainNumber(refused.value);
  // The same number in the text's own digits needs no repeating (the rotation
  // rate comes back from the angular velocity the run uses).
  double typed = 0.0;
  if (!ReadNumberStrict(controlText, typed) || PlainNumber(typed) != PlainNumber(refused.value))
    text += " (read from \"" + controlText + "\")";
  return text + ": " + refused.rule;
}

}  // namespace zorvan
