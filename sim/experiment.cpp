/*
 * Derives from an experiment's typed values what the physics needs: times, area, volume, angular
 * velocity, F/RT and the potential program. ClassicProgram lays the sweeps out in a scratch array,
 * then gives each point its potential, time, sampling rule and direction. Nothing is kept between
 * calls.
 */
#include "sim/experiment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "params/core.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "sim/potential_program.h"

namespace zorvan {

namespace {

// A derived time at the 15 significant digits the dialog has always shown it
// with and the run has taken it at; 0 when there is none.
double ClassicTime(double quotient) {
  if (!std::isfinite(quotient)) return 0.0;
  // Going to text and back drops the later digits: 1/3 returns as 0.333333333333333.
  return ReadNumber(PlainNumber(quotient));
}

}  // namespace

double FaradayOverRT(double temperatureK) { return Div(kFaraday, Finite(kGasConst * temperatureK)); }

std::optional<double> DropTimeIfAny(const ProgramSettings& s) {
  if (s.scanRate == 0.0) return std::nullopt;
  const double quotient = std::fabs(s.eStep / s.scanRate);
  // A tiny rate can pass the test for 0 and still overflow the quotient.
  if (!std::isfinite(quotient)) return std::nullopt;
  return ClassicTime(quotient);
}

double DropTime(const ProgramSettings& s) { return DropTimeIfAny(s).value_or(0.0); }

std::optional<double> SquareWavePulseTime(double frequency) {
  if (frequency == 0.0 || !std::isfinite(0.5 / frequency)) return std::nullopt;
  return ClassicTime(0.5 / frequency);
}

double PulseTime(Technique t, const ProgramSettings& s) {
  if (!TechniqueEntry(t).pulseFromFrequency) return s.pulseTime;
  return SquareWavePulseTime(s.frequency).value_or(0.0);
}

double ElectrodeArea(const ElectrodeSetup& e) {
  // Typed-area electrodes yield no derived value, so the typed area is used.
  return AreaFromDimensions(ElectrodeEntry(e.kind), e.radius, e.length).value_or(e.area);
}

double ElectrodeVolume(const ElectrodeSetup& e) {
  return VolumeFromDimensions(ElectrodeEntry(e.kind), ElectrodeArea(e), e.radius, e.length);
}

double AngularVelocity(double rpm) { return Finite(rpm * kPi / 30.0); }

double RotationRpm(const ElectrodeSetup& e) { return e.omega * 30.0 / kPi; }

PotentialProgram ClassicProgram(Technique t, const ProgramSettings& s) {
  const TechniqueInfo& info = TechniqueEntry(t);
  PotentialProgram program;
  program.scanSign = s.eEnd > s.eStart ? 1.0 : -1.0;
  // Nearest whole number with halves to even (the default rounding mode).
  const double sweepPoints = std::nearbyint(std::fabs(Div(s.eEnd - s.eStart, s.eStep))) + 1.0;
  // Counts stay doubles until checked, because converting an oversized double to int is undefined.
  // From 0 to 0.5 V by 0.01 V a sweep has 51 points, and 0.5, 1 or 2 cycles give 51, 102 or 204.
  const double nData = 2.0 * sweepPoints * s.cycles;
  if (sweepPoints > kMaxPoints || nData > kMaxPoints) throw ProgramTooLong();
  // The far end of the sweep must be a number too.
  Finite(s.eStart + s.eStep * (sweepPoints - 1.0) * program.scanSign);
  const int sp = static_cast<int>(sweepPoints);
  const int n = static_cast<int>(nData);
  program.sweepPoints = sp;
  program.points.resize(static_cast<size_t>(n > 0 ? n : 0));
  const double sign = program.scanSign;
  // Indices start at 1, hence the extra slot. The larger count is taken because the first loop
  // writes sp values even when n is smaller.
  std::vector<double> e(static_cast<size_t>(std::max(n, sp)) + 1, 0.0);
  for (int i = 1; i <= sp; ++i) e[static_cast<size_t>(i)] = Finite(s.eStart + s.eStep * (i - 1) * sign);
  // Mirrors the first sweep: with sp = 3, points 4, 5, 6 copy 3, 2, 1.
  if (s.cycles == 1.0 || s.cycles == 2.0)
    for (int i = 1; i <= sp; ++i) e[static_cast<size_t>(sp + i)] = e[static_cast<size_t>(sp - i + 1)];
  // Needs the reverse sweep already filled, as it copies the whole first cycle: with sp = 3,
  // points 7 to 12 repeat 1 to 6.
  if (s.cycles == 2.0)
    for (int i = 1; i <= 2 * sp; ++i) e[static_cast<size_t>(2 * sp + i)] = e[static_cast<size_t>(i)];
  // The time of one point: a drop (or sweep step), or two half-cycles.
  const double period = info.pulseFromFrequency ? 2.0 * PulseTime(t, s) : DropTime(s);
  // Each point is timed at the end of its period: at 0.01 s per point, the third falls at 0.03 s.
  for (int i = 1; i <= n; ++i) {
    ProgramPoint& point = program.points[static_cast<size_t>(i - 1)];
    point.potential = e[static_cast<size_t>(i)];
    point.time = period * i;
    point.rule = info.sampling;
    point.reverse = IsReverseSweep(i, sp, s.cycles == 2.0);
  }
  return program;
}

PotentialProgram ProgramOf(const Experiment& x) {
  return x.program ? *x.program : ClassicProgram(x.technique, x.settings);
}

}  // namespace zorvan
