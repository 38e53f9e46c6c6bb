/*
 * Builds a constant table with one entry per voltammetric technique and looks entries up by
 * number. The numbers run from 1 and the table slots from 0, so both lookups go through one range
 * check and one shift by 1. Callers get references into the table itself, which stay valid for the
 * whole run.
 */
#include "sim/techniques.h"

#include <array>
#include <stdexcept>
#include <string>

namespace zorvan {

namespace {

// Slot i must hold the technique numbered i + 1, because the lookup goes by position and never
// compares id. Fields not assigned here keep the defaults of TechniqueInfo, so an absent flag
// means false.
constexpr std::array<TechniqueInfo, kTechniqueCount> MakeCatalogue() {
  std::array<TechniqueInfo, kTechniqueCount> c{};
  TechniqueInfo& sweep = c[0];
  sweep.id = Technique::LinearSweep;
  sweep.code = "CV";
  sweep.caption = "1)  Linear sweep and cyclic voltammetry";
  sweep.sampling = Sampling::SweepPoint;
  sweep.sweepsAtScanRate = true;
  sweep.legendShowsScanRate = true;
  sweep.samplingTime = SamplingTime::DropTime;
  sweep.charging = ChargingForm::Ramp;
  sweep.catalyticColumn = true;

  TechniqueInfo& dc = c[1];
  dc.id = Technique::DcVoltammetry;
  dc.code = "DC";
  dc.caption = "2)  DC voltammetry";
  dc.sampling = Sampling::DropEnd;
  dc.sweepsAtScanRate = true;
  dc.newDropEachPoint = true;
  dc.legendShowsScanRate = true;
  dc.samplingTime = SamplingTime::DropTime;
  dc.charging = ChargingForm::ProgramOffset;
  dc.catalyticColumn = true;
  dc.wave = true;

  TechniqueInfo& npv = c[2];
  npv.id = Technique::NormalPulse;
  npv.code = "NPV";
  npv.caption = "3)  Normal pulse voltammetry";
  npv.sampling = Sampling::PulseEnd;
  npv.sweepsAtScanRate = true;
  npv.needsPulseTime = true;
  npv.usesPulseHeight = true;
  npv.newDropEachPoint = true;
  npv.samplingTime = SamplingTime::PulseTime;
  npv.charging = ChargingForm::ProgramOffset;
  npv.catalyticColumn = true;
  npv.wave = true;

  TechniqueInfo& dpv = c[3];
  dpv.id = Technique::DifferentialPulse;
  dpv.code = "DPV";
  dpv.caption = "4)  Differential pulse voltammetry";
  dpv.sampling = Sampling::PulseDifference;
  dpv.sweepsAtScanRate = true;
  dpv.needsPulseTime = true;
  dpv.usesPulseHeight = true;
  dpv.newDropEachPoint = true;
  dpv.difference = true;
  dpv.samplingTime = SamplingTime::PulseTime;
  dpv.charging = ChargingForm::ProgramOffset;

  // Pulsed() is true here through pulseFromFrequency alone, since needsPulseTime stays false.
  TechniqueInfo& swv = c[4];
  swv.id = Technique::SquareWave;
  swv.code = "SWV";
  swv.caption = "5)  Square wave voltammetry";
  swv.sampling = Sampling::HalfCycles;
  swv.pulseFromFrequency = true;
  swv.usesPulseHeight = true;
  swv.difference = true;
  swv.samplingTime = SamplingTime::PulseTime;
  swv.charging = ChargingForm::ProgramOffset;
  return c;
}

constexpr std::array<TechniqueInfo, kTechniqueCount> kCatalogue = MakeCatalogue();

}  // namespace

bool IsTechnique(int t) { return t >= 1 && t <= kTechniqueCount; }

// The check comes before the subtraction: t = 5 reads slot 4, while t = 0 would otherwise wrap to
// a huge index.
const TechniqueInfo& TechniqueEntry(int t) {
  if (!IsTechnique(t)) throw std::logic_error("technique " + std::to_string(t) + " does not exist");
  return kCatalogue[static_cast<size_t>(t - 1)];
}

// An enum value cast from an out-of-range integer still throws, as the int overload checks it.
const TechniqueInfo& TechniqueEntry(Technique t) { return TechniqueEntry(static_cast<int>(t)); }

}  // namespace zorvan
