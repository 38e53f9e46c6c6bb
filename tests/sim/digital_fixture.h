// Shared set-up of the digital engine tests: a parameter set built directly
// (no forms), the potential program as the driver builds it, one run, and the
// small curve readings (interpolated peak, half-wave potential) that the
// comparisons with theory use.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"
#include "sim/mechanisms.h"
#include "test_util.h"

namespace zorvan::digital_test {

using testing::DefaultParameters;
using testing::kFrt;
using testing::kTempK;

// A linear sweep whose drop time is the time of one potential step.
inline void SetSweep(ParameterSet& ps, double eStart, double eEnd, double eStep, double scanRate) {
  ps.EStart = eStart;
  ps.EEnd = eEnd;
  ps.EStep = eStep;
  ps.ScanRate = scanRate;
  ps.TDrop = eStep / scanRate;
}

// The potential program as the driver builds it: cycles 0.5 (single sweep),
// 1 or 2.
inline void SetProgram(ParameterSet& ps, Table<double, 0, kMaxPoints>& e, double cycles) {
  const double sign = ps.EEnd > ps.EStart ? 1.0 : -1.0;
  const int sweep = static_cast<int>(std::nearbyint(std::fabs((ps.EEnd - ps.EStart) / ps.EStep))) + 1;
  const int n = static_cast<int>(2 * sweep * cycles);
  for (int i = 1; i <= sweep; ++i) e(i) = ps.EStart + ps.EStep * (i - 1) * sign;
  if (cycles >= 1)
    for (int i = 1; i <= sweep; ++i) e(sweep + i) = e(sweep - i + 1);
  if (cycles == 2)
    for (int i = 1; i <= 2 * sweep; ++i) e(2 * sweep + i) = e(i);
  ps.ScanSign = sign;
  ps.SweepPoints = sweep;
  ps.NData = n;
  ps.NCycles = cycles;
}

struct DigitalRun {
  ParameterSet ps;
  Table<double, 0, kMaxPoints> eData{};
  std::unique_ptr<WorkTables> work = std::make_unique<WorkTables>();
  DigitalRunInfo info;
  // The description of the run-time error that ended the run, if any.
  std::vector<std::string> errors;

  double I(int p, int r = 1) const { return work->CurveWork(p, r); }
  int NData() const { return AsInt(ps.NData); }
};

// Runs the engine on the program already in run, recording its error.
inline void Simulate(DigitalRun& run, double ru = 0.0) {
  try {
    DigitalSimulate(run.ps, ru, run.eData, *run.work, &run.info);
  } catch (const RuntimeError& e) {
    run.errors.emplace_back(e.Description());
  }
}

// Builds the program and runs the engine.
inline std::unique_ptr<DigitalRun> RunEngine(const ParameterSet& ps, double cycles = 0.5, double ru = 0.0) {
  auto run = std::make_unique<DigitalRun>();
  run->ps = ps;
  SetProgram(run->ps, run->eData, cycles);
  Simulate(*run, ru);
  return run;
}

// The largest current of points first .. last, refined by the parabola
// through it and its two neighbours (the peak of a sampled curve).
struct Peak {
  double current = 0, potential = 0;
};
inline Peak FindPeak(const DigitalRun& run, int first, int last) {
  int best = first + 1;
  for (int p = first + 1; p < last; ++p)
    if (run.I(p) > run.I(best)) best = p;
  const double y0 = run.I(best - 1), y1 = run.I(best), y2 = run.I(best + 1);
  const double offset = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);  // in points
  const double step = run.eData(best + 1) - run.eData(best);
  return {y1 - 0.25 * (y0 - y2) * offset, run.eData(best) + offset * step};
}

// The potential at which the current of a rising wave first reaches half of
// limit, interpolated linearly between points.
inline double HalfWavePotential(const DigitalRun& run, double limit) {
  for (int p = 1; p < run.NData(); ++p) {
    const double a = run.I(p), b = run.I(p + 1);
    if (a < limit / 2 && b >= limit / 2)
      return run.eData(p) + (run.eData(p + 1) - run.eData(p)) * (limit / 2 - a) / (b - a);
  }
  return NAN;
}

}  // namespace zorvan::digital_test
