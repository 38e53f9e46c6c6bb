/*
 * Finds the first input that a simulation could not run with and words the refusal. The check on a
 * parameter set converts it to an experiment and passes that on, so both entry points apply the
 * same rules. The rules run in a fixed order, from the potential program through the electrode to
 * the constants of the mechanism, and the first broken one ends the check; an empty result means
 * that none was broken. Nothing is modified on the way. The refusal carries the control's name and
 * value, from which the message is built together with the text the control held.
 */
#include "sim/run_inputs.h"

#include <cmath>

#include "params/number_text.h"
#include "sim/accuracy_target.h"
#include "sim/simulation.h"

namespace zorvan {

namespace {

// Builds the name of an indexed control with a one-based index: Name("D", 1) gives "D(1)".
std::string Name(const char* base, int index) {
  return std::string(base) + "(" + std::to_string(index) + ")";
}

// Letters count from k = 1, so 1 gives "A" and 4 gives "D"; the loops that call this stop at 4.
std::string Species(int k) { return std::string(1, static_cast<char>('A' + k - 1)); }

}  // namespace

// Any nonzero DigitalSim selects the digital wording. The result points to a string literal, so
// the caller must not free it.
const char* SimulationErrorPrefix(const ParameterSet& ps) {
  return ps.DigitalSim != 0.0 ? "Digital simulation Error: " : "Analytical simulation Error: ";
}

std::optional<RefusedInput> CheckRunInputs(const ParameterSet& ps) {
  return CheckRunInputs(ExperimentOf(ps));
}

// Limits written as !(x > 0.0) rather than x <= 0.0 refuse a NaN as well, because every ordered
// comparison with NaN is false. Keep that form when changing a rule.
std::optional<RefusedInput> CheckRunInputs(const Experiment& x) {
  const ProgramSettings& s = x.settings;
  const bool knownTechnique = IsTechnique(static_cast<int>(x.technique));
  // An unknown technique leaves this null, which skips the rules tied to a technique while the
  // general ones still apply.
  const TechniqueInfo* tech = knownTechnique ? &TechniqueEntry(x.technique) : nullptr;
  if (tech != nullptr && tech->sweepsAtScanRate && s.scanRate == 0.0)
    return RefusedInput{"V", s.scanRate, "a sweep needs a scan rate greater than 0"};
  // The run uses kelvin but the control holds degrees Celsius, so the refusal converts the value
  // back before reporting it.
  const double tempK = x.conditions.temperature;
  if (!(tempK > 0.0))
    return RefusedInput{"txttemp", tempK - kKelvinOffset,
                        "a temperature lies above absolute zero, " + PlainNumber(-kKelvinOffset) + " °C"};
  if (s.eEnd == s.eStart)
    return RefusedInput{"Eend", s.eEnd, "the potential program needs an E end other than E start"};
  if (s.eStep == 0.0)
    return RefusedInput{"Estep", s.eStep, "the potential program needs an E step other than 0"};
  // The pulse time: typed for the pulse techniques, 0.5 / frequency for the
  // square wave (none when there is no such quotient).
  if (tech != nullptr && tech->needsPulseTime && !(s.pulseTime > 0.0))
    return RefusedInput{"tp", s.pulseTime, "a pulse technique needs a pulse time greater than 0"};
  if (tech != nullptr && tech->pulseFromFrequency) {
    const double tp = PulseTime(x.technique, s);
    // A negative time comes from a negative frequency, which is reported as it stands; in the
    // other cases there is no usable quotient and 0 is reported.
    if (!(tp > 0.0))
      return RefusedInput{"TextF", tp < 0.0 ? s.frequency : 0.0,
                          "a square wave needs a frequency greater than 0"};
  }

  const ElectrodeSetup& e = x.electrode;
  const int electrodeNumber = static_cast<int>(e.kind);
  if (IsElectrode(electrodeNumber)) {
    const ElectrodeInfo& info = ElectrodeEntry(e.kind);
    if (const auto area = AreaFromDimensions(info, e.radius, e.length)) {
      if (!(e.radius > 0.0))
        return RefusedInput{
            "radius", e.radius,
            "the area of this electrode follows from its radius, which must be greater than 0"};
      // A length of exactly 0 passes here and is left to the area test that follows.
      if (info.needsLength && !info.lengthIsThickness && e.length < 0.0)
        return RefusedInput{"leng", e.length, "the length of a cylindrical electrode must not be negative"};
      // A positive radius can still be so extreme that the area overflows to infinity or
      // underflows to 0.
      if (!std::isfinite(*area) || !(*area > 0.0))
        return RefusedInput{"radius", e.radius, "the electrode's area lies outside the range of numbers"};
    }
    if (info.lengthIsThickness && !(e.length > 0.0))
      return RefusedInput{"leng", e.length, "the thickness of a thin film must be greater than 0"};
    if (info.needsRotation) {
      const double omega = e.omega;
      // The control holds revolutions per minute, the run radians per second: 104.72 rad/s is
      // reported as about 1000.
      if (!(omega > 0.0))
        return RefusedInput{"TextRrate", omega * 30.0 / kPi,
                            "a rotating disk needs a rotation rate greater than 0"};
      if (!(e.viscosity > 0.0))
        return RefusedInput{"TextVis", e.viscosity,
                            "a rotating disk needs a kinematic viscosity greater than 0"};
    }
  }

  // A typed area on the planar electrode and the thin film (elsewhere it
  // follows from the radius); a negative one would turn the current round.
  const double area = IsElectrode(electrodeNumber) ? ElectrodeArea(e) : e.area;
  if (!(area > 0.0)) return RefusedInput{"ARE", area, "the electrode area must be greater than 0"};
  const Conditions& c = x.conditions;
  // The target matters only to the digital simulator in its accuracy-target mode; otherwise a
  // value outside the limits is ignored. Both limits are themselves allowed.
  if (x.simulator == Simulator::Digital && c.accuracy == kAccuracyTarget &&
      !(c.accuracyTarget >= kTightestTarget && c.accuracyTarget <= kLoosestTarget))
    return RefusedInput{"TextAccuracyTarget", c.accuracyTarget,
                        "an accuracy target is a relative tolerance from 1E-07 to 0.1"};
  if (c.cdl < 0.0) return RefusedInput{"Cdl", c.cdl, "a double-layer capacitance must not be negative"};

  const bool known = IsMechanism(x.mechanism);
  // An unknown mechanism counts as having no species and no reactions, so the loops below do
  // nothing for it. The fixed caps in their conditions (4 species, 3 reactions of each kind) bound
  // the indexing of the experiment's arrays.
  const int species = known ? Mechanism(x.mechanism).species : 0;
  for (int k = 1; k <= species && k <= 4; ++k) {
    const double d = x.species[static_cast<size_t>(k - 1)].diffusion;
    if (!(d > 0.0))
      return RefusedInput{Name("D", k), d,
                          "the diffusion coefficient of species " + Species(k) + " must be greater than 0"};
  }
  const int nHet = known ? Mechanism(x.mechanism).nHet : 0;
  for (int r = 1; r <= nHet && r <= 3; ++r) {
    const ElectrodeReactionValues& v = x.reactions[static_cast<size_t>(r - 1)];
    if (!(v.electrons >= 1.0))
      return RefusedInput{Name("NEL", r), v.electrons, "a reaction transfers at least 1 electron"};
    if (!(v.alpha >= 0.0 && v.alpha <= 1.0))
      return RefusedInput{Name("alph", r), v.alpha, "a transfer coefficient lies between 0 and 1"};
    if (v.ks < 0.0) return RefusedInput{Name("ks", r), v.ks, "a rate constant must not be negative"};
  }
  const int nHom = known ? Mechanism(x.mechanism).nHom : 0;
  for (int h = 1; h <= nHom && h <= 3; ++h) {
    const HomogeneousValues& v = x.homogeneous[static_cast<size_t>(h - 1)];
    if (v.kf < 0.0) return RefusedInput{Name("kf", h), v.kf, "a rate constant must not be negative"};
    if (v.kb < 0.0) return RefusedInput{Name("kb", h), v.kb, "a rate constant must not be negative"};
  }
  // Last: the initial concentrations follow from the constants above.
  for (int k = 1; k <= species && k <= 4; ++k) {
    const double conc = x.species[static_cast<size_t>(k - 1)].concentration;
    if (conc < 0.0)
      return RefusedInput{Name("Cinit", k), conc,
                          "the initial concentration of species " + Species(k) + " must not be negative"};
  }
  return std::nullopt;
}

std::string RefusalText(const RefusedInput& refused, const std::string& controlText) {
  std::string text = refused.control + " = " + PlainNumber(refused.value);
  // The same number in the text's own digits needs no repeating (the rotation
  // rate comes back from the angular velocity the run uses).
  double typed = 0.0;
  // Text that is not a number is quoted without looking at typed. Otherwise the printed forms are
  // compared, not the doubles, so a difference too small to show in print adds no quotation.
  if (!ReadNumberStrict(controlText, typed) || PlainNumber(typed) != PlainNumber(refused.value))
    text += " (read from \"" + controlText + "\")";
  return text + ": " + refused.rule;
}

}  // namespace zorvan
