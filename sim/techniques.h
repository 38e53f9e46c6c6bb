// The catalogue of the five voltammetric techniques: what each one samples,
// how its potential program is built and timed, and what the simulators and
// the dialogs do with it. Every part of the program that depends on the
// technique reads it here (the dialogs map their option buttons 1 .. 5 to
// these entries).
#pragma once

namespace zorvan {

inline constexpr int kTechniqueCount = 5;

// The techniques by their number in the technique dialog.
enum class Technique {
  LinearSweep = 1,        // linear sweep and cyclic voltammetry
  DcVoltammetry = 2,      // sampled DC voltammetry, a new drop every point
  NormalPulse = 3,        // pulses from E start, sampled at their end
  DifferentialPulse = 4,  // a pulse on the staircase, the difference across it
  SquareWave = 5,         // forward and reverse half-cycles, their difference
};

// How a point of the potential program is sampled.
enum class Sampling {
  SweepPoint,       // the current at the end of a step of the linear ramp
  DropEnd,          // the current at the end of a drop held at the point's potential
  PulseEnd,         // a drop at E start, then a pulse to the point's potential + E pulse
  PulseDifference,  // a drop at the point's potential, then the pulse: end of pulse - before it
  HalfCycles,       // two half-cycles at the point -/+ E pulse: second - first
};

// The potential of sub-step k (1 .. K) of a point whose base potential is
// e0, by the point's sampling rule, and whether that sub-step is the pulse.
// The sweep rules give e0 and no pulse (an engine that ramps between points
// moves the potential itself, RampSubStepPotential).
struct SubStepPotential {
  double e = 0.0;
  bool pulse = false;
};
inline SubStepPotential PulseSubStep(Sampling rule, int k, int K, double e0, double eStart, double ePulse,
                                     double pulseHeight) {
  switch (rule) {
    case Sampling::PulseEnd:
      return {k < K ? eStart : e0 + ePulse, k == K};
    case Sampling::PulseDifference:
      return {k < K ? e0 : e0 + pulseHeight, k == K};
    case Sampling::HalfCycles:
      return {k % 2 != 0 ? e0 - ePulse : e0 + ePulse, true};
    case Sampling::SweepPoint:
    case Sampling::DropEnd:
      break;
  }
  return {e0, false};
}
inline bool IsSweepSampling(Sampling rule) {
  return rule == Sampling::SweepPoint || rule == Sampling::DropEnd;
}

// Sub-step k (1 .. K) of point p of a ramped sweep, whose program's
// potentials are e(1 .. p): along the ramp from the point before, or, for a
// coarser sweep that takes its points in groups of `stride`, along the
// program's ramps over the group.
template <class Program>
double RampSubStepPotential(const Program& e, int p, int k, int K, int stride) {
  const double e0 = e(p);
  if (stride == 1) {
    const double from = p > 1 ? e(p - 1) : e0;
    return from + (e0 - from) * k / K;
  }
  const int whole = stride * k / K, q = p - stride + whole;
  const double fraction = static_cast<double>(stride * k - whole * K) / K;
  const double from = e(q < 1 ? 1 : q);
  return fraction == 0.0 ? from : from + (e(q + 1) - from) * fraction;
}

// The time over which a sampled current decays, for the closed forms that
// take one (the catalytic regeneration, the thin film's charge).
enum class SamplingTime { DropTime, PulseTime };

// What the double-layer charging current adds to a single sweep: the
// constant Cdl A v of the ramp (its sign that of the scan), or Cdl A v
// (E start - E) as the technique's stepped program charges it.
enum class ChargingForm { Ramp, ProgramOffset };

// Which closed-form current function the analytical simulator uses for a
// technique at an electrode.
enum class AnalyticalForm {
  None,              // no closed form: zero current
  PlanarSweep,       // sampled planar current, then the sweep's semi-derivative
  SphericalSweep,    // the planar sweep plus the geometry's steady-state term
  ThinFilmSweep,     // the film's reduced charge, then its potential derivative
  RotatingDisk,      // steady state at the rotating disk
  PlanarSampled,     // the sampled current at a planar surface
  SphericalSampled,  // the sampled current at a sphere of the electrode's radius
  NormalPulse,       // superposed step responses
  DifferentialPulse,
  SquareWave,
};

struct TechniqueInfo {
  Technique id = Technique::LinearSweep;
  const char* code = "";     // the legend's short name: "CV", "DC", "NPV", "DPV", "SWV"
  const char* caption = "";  // as the technique dialog shows it
  Sampling sampling = Sampling::SweepPoint;
  bool sweepsAtScanRate = false;     // needs a scan rate (the drop time is E step / v)
  bool needsPulseTime = false;       // a typed pulse time
  bool pulseFromFrequency = false;   // the pulse time is 0.5 / f (the square wave)
  bool usesPulseHeight = false;      // E pulse takes part in the program
  bool newDropEachPoint = false;     // the solution is renewed before every point
  bool difference = false;           // the current is the difference of two samples
  bool legendShowsScanRate = false;  // the legend's name carries "<v> V/s"
  bool wave = false;                 // the curve is a wave with a limiting current (else peaks)
  SamplingTime samplingTime = SamplingTime::DropTime;
  ChargingForm charging = ChargingForm::Ramp;
  // The analytical catalytic regeneration (mechanism with regeneration of A
  // from B) adds its own column (true) or scales the total (false).
  bool catalyticColumn = false;

  bool Pulsed() const { return needsPulseTime || pulseFromFrequency; }
};

// Technique t = 1 .. 5 is one of the catalogue's.
bool IsTechnique(int t);
// The entry of technique t = 1 .. 5 (a logic error otherwise).
const TechniqueInfo& TechniqueEntry(int t);
const TechniqueInfo& TechniqueEntry(Technique t);

}  // namespace zorvan
