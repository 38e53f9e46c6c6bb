// The simulation driver: builds the potential program, runs the digital engine
// or the analytical current functions, forms the total current, adds the
// double-layer charging current and the noise, records the extremes and
// converts the result into the quantity shown on the Y axis.
#include "sim/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "params/curve_slots.h"
#include "params/number_text.h"
#include "sim/accuracy_target.h"
#include "sim/analytical.h"
#include "sim/digital_engine.h"
#include "sim/plausibility.h"
#include "sim/potential_program.h"
#include "sim/scheme_engine.h"
#include "sim/techniques.h"

namespace zorvan {

namespace {

constexpr const char* kEnginePrefix = "CV Error: ";

// The shape of the potential program, worked out before anything changes so
// that a program the store cannot hold is refused with the store untouched.
struct ProgramShape {
  double scanSign = -1.0;
  double sweepPoints = 1.0;
  double nData = 1.0;
};

ProgramShape ShapeOfProgram(const ParameterSet& ps, const OwnProgram* own = nullptr) {
  // F/RT of the run; a zero absolute temperature is a division by zero.
  Div(kFaraday, kGasConst * ps.TempK);
  ProgramShape s;
  if (own != nullptr) {
    const auto n = static_cast<double>(own->potentials.size());
    if (n > kMaxPoints) throw ProgramTooLong();
    if (n < 2 || own->turn < 1 || own->turn > n) throw RuntimeError(err::kSubscript);
    for (double e : own->potentials) Finite(e);
    const double last = own->potentials[static_cast<size_t>(own->turn - 1)];
    s.scanSign = last > own->potentials[0] ? 1.0 : -1.0;
    s.sweepPoints = own->turn;
    s.nData = n;
    return s;
  }
  s.scanSign = ps.EEnd > ps.EStart ? 1.0 : -1.0;
  // Nearest whole number with halves to even (the default rounding mode).
  s.sweepPoints = std::nearbyint(std::fabs(Div(ps.EEnd - ps.EStart, ps.EStep))) + 1.0;
  s.nData = 2.0 * s.sweepPoints * ps.NCycles;
  if (s.sweepPoints > kMaxPoints || s.nData > kMaxPoints) throw ProgramTooLong();
  // The far end of the sweep must be a number too.
  Finite(ps.EStart + ps.EStep * (s.sweepPoints - 1.0) * s.scanSign);
  return s;
}

// EData(1..NData): one sweep from EStart towards EEnd; a cycle adds the
// reverse sweep (which repeats the switching potential), two cycles repeat
// the first cycle.
void BuildPotentialProgram(const ParameterSet& ps, Table<double, 0, kMaxPoints>& e) {
  const int sp = AsInt(ps.SweepPoints);
  for (int i = 1; i <= sp; ++i) e(i) = Finite(ps.EStart + ps.EStep * (i - 1) * ps.ScanSign);
  if (ps.NCycles == 1.0 || ps.NCycles == 2.0)
    for (int i = 1; i <= sp; ++i) e(sp + i) = e(sp - i + 1);
  if (ps.NCycles == 2.0)
    for (int i = 1; i <= 2 * sp; ++i) e(2 * sp + i) = e(i);
}

// Double-layer charging current Ic = Cdl * Area * ScanRate on the totals.
// A program of the run's own sweeps back after its turn, however long the
// way back is.
void AddChargingCurrent(const ParameterSet& ps, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                        bool ownProgram) {
  auto& w = work.CurveWork;
  const int n = AsInt(ps.NData);
  const int tc = AsInt(ps.TotalColumn);
  const int sp = AsInt(ps.SweepPoints);
  const int tech = AsInt(ps.Technique);
  const double ic = Finite(ps.Cdl * ps.Area * ps.ScanRate);
  if (ps.NCycles == 0.5) {
    if (!IsTechnique(tech)) return;
    if (TechniqueEntry(tech).charging == ChargingForm::Ramp) {
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) - ps.ScanSign * ic);
    } else {
      const double e1 = eData(1);
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) + (e1 - eData(p)) * ic);
    }
  } else if (ps.NCycles == 1.0 || ps.NCycles == 2.0) {
    for (int p = 1; p <= n; ++p) {
      const bool reverse = IsReverseSweep(p, sp, !ownProgram && ps.NCycles == 2.0);
      const double sigma = reverse ? -ps.ScanSign : double(ps.ScanSign);
      w(p, tc) = Finite(w(p, tc) - sigma * ic);
    }
  }
}

// The program's own noise generator, restarted from the same seed for every
// simulation so that two runs with the same number of points get the same
// noise. Each point takes two numbers of the congruential sequence and turns
// them into one normal deviate (Box-Muller).
void AddNoise(const ParameterSet& ps, WorkTables& work, double imax) {
  auto& w = work.CurveWork;
  const int n = AsInt(ps.NData);
  const int tc = AsInt(ps.TotalColumn);
  constexpr std::int64_t m = 199017;
  std::int64_t s = 2 * static_cast<std::int64_t>(n);
  std::int64_t q = s;
  double g = 0.0;
  for (int p = 1; p <= n; ++p) {
    for (;;) {
      s = 24298 * s + 99991;
      s = s + 1 - m * (s / m);  // s stays within 1..m
      --q;
      if (q % 2 != 0) {
        g = std::sqrt(2.0 * std::log(static_cast<double>(m) / static_cast<double>(s)));
        continue;
      }
      g = g * std::cos(2.0 * kPi * static_cast<double>(s) / static_cast<double>(m));
      break;
    }
    w(p, tc) = Finite(w(p, tc) + Finite(ps.NoisePct * g * imax * 0.0025));
  }
}

}  // namespace

void SimulateCurve(ParameterSet& ps, Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                   const SimulationOptions& options) {
  options.control.CheckCancel();
  const ProgramShape shape = ShapeOfProgram(ps, options.program);

  // The target slot. (The analytical functions apply the scale
  // Q = Area * 96484.6 * 0.001 themselves.)

  ps.ScanSign = shape.scanSign;
  ps.SweepPoints = shape.sweepPoints;
  ps.NData = shape.nData;
  if (options.program != nullptr) {
    ps.NCycles = shape.sweepPoints < shape.nData ? 1.0 : 0.5;
    for (int i = 1; i <= AsInt(ps.NData); ++i)
      eData(i) = options.program->potentials[static_cast<size_t>(i - 1)];
  } else {
    BuildPotentialProgram(ps, eData);
  }
  RunProgram(ps, eData, work, options);
}

void RunProgram(ParameterSet& ps, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                const SimulationOptions& options) {
  auto& w = work.CurveWork;
  const RunControl& control = options.control;
  if (ps.NData < 0.0 || ps.NData > kMaxPoints) throw ProgramTooLong();

  // Clear the work columns.
  const int n = AsInt(ps.NData);
  const int nHet = options.scheme != nullptr ? 1 : AsInt(ps.NHet);
  ps.TotalColumn = nHet + 1;
  const int tc = AsInt(ps.TotalColumn);
  for (int p = 1; p <= n; ++p)
    for (int c = 1; c <= tc; ++c) w(p, c) = 0.0;

  // The currents of the electrode steps and their total.
  auto sumTotals = [&] {
    for (int p = 1; p <= n; ++p) {
      double sum = 0.0;
      for (int r = 1; r <= nHet; ++r) sum += w(p, r);
      w(p, tc) = Finite(sum);
    }
  };
  ps.EstimatedError = Num();
  if (ps.DigitalSim != 0.0 || options.scheme != nullptr) {
    // A failure of the engine is reported and the run goes on with what the
    // engine computed before it: a singular matrix by its own message, any
    // other error with the engine's prefix.
    auto report = [&options](const std::string& message) {
      if (options.report) options.report(message);
    };
    if (!options.ruError.empty()) {
      report(kEnginePrefix + options.ruError + kSimulationErrorTail);
    } else {
      try {
        if (options.scheme != nullptr)
          SchemeSimulate(ps, options.scheme->scheme, options.scheme->values, options.ru, eData, work, nullptr,
                         control);
        else if (options.digitalRuns == nullptr ||
                 !options.digitalRuns->Take(ps, options.ru, eData, work, ps.FitActive == 0.0, options.info,
                                            control))
          DigitalSimulateAtAccuracy(ps, options.ru, eData, work, ps.FitActive == 0.0, options.info, control);
      } catch (const SingularMatrixError& e) {
        // Shown by its own message; the points before it are not a curve.
        report(e.Description());
        throw RunDiscarded(e.Description(), true);
      } catch (const RunDiscarded&) {
        throw;  // a run the engine itself judged not a curve
      } catch (const RuntimeError& e) {
        if (control.Cancelled()) throw;  // not a failure of the engine
        report(kEnginePrefix + std::string(e.Description()) + kSimulationErrorTail);
      }
    }
    sumTotals();
  } else {
    ComputeAnalyticalCurrents(ps, eData, work);
    sumTotals();
    ApplyAnalyticalCorrections(ps, eData, work, options.program != nullptr);
  }
  control.CheckCancel();
  CheckPlausibleCurrents(ps, work);

  if (ps.Cdl > 0.0) AddChargingCurrent(ps, eData, work, options.program != nullptr);

  // The extremes of the total current, before any noise.
  double yMax = 0.0, yMin = 0.0;
  for (int p = 1; p <= n; ++p) {
    const double i = w(p, tc);
    if (i > yMax) yMax = i;
    if (i < yMin) yMin = i;
  }
  work.currentMax = yMax;
  work.currentMin = yMin;
  const double imax = std::fabs(yMin) > std::fabs(yMax) ? yMin : yMax;

  // Noise, never while a fit runs.
  if (ps.NoisePct > 0.0 && ps.FitActive == 0.0) AddNoise(ps, work, imax);

  ps.FirstIndex = 1;
  ps.LastIndex = ps.NData;
  control.Progress(1.0);
}

OwnProgram ProgramOfPotentials(const Table<double, 0, kMaxPoints>& e, int n) {
  OwnProgram own;
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
  own.potentials.reserve(static_cast<size_t>(n));
  int far = 1;
  for (int i = 1; i <= n; ++i) {
    own.potentials.push_back(e(i));
    if (std::fabs(e(i) - e(1)) > std::fabs(e(far) - e(1))) far = i;
  }
  own.turn = far >= n - 1 ? n : far;
  return own;
}

double MedianStep(const Table<double, 0, kMaxPoints>& e, int n) {
  if (n < 2 || n > kMaxPoints) return 0.0;
  std::vector<double> steps;
  steps.reserve(static_cast<size_t>(n - 1));
  for (int i = 1; i < n; ++i) steps.push_back(std::fabs(e(i + 1) - e(i)));
  const size_t mid = steps.size() / 2;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(mid), steps.end());
  double median = steps[mid];
  if (steps.size() % 2 == 0)
    median =
        0.5 * (median + *std::max_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(mid)));
  // Twelve significant digits: the rounding of the potentials' own
  // arithmetic (a step of 0.0002 computed as 0.000200000000000006) goes.
  if (median == 0.0 || !std::isfinite(median)) return median;
  const double scale = std::pow(10.0, 11 - static_cast<int>(std::floor(std::log10(median))));
  return std::round(median * scale) / scale;
}

int ProgramPointCount(const ParameterSet& ps) { return static_cast<int>(ShapeOfProgram(ps).nData); }

int ConvertToDisplayQuantity(const ParameterSet& ps, CurveStore& cs, const WorkTables& work,
                             std::string_view quantity, double distance) {
  const int first = AsInt(ps.FirstIndex);
  const int last = AsInt(ps.LastIndex);
  const int cur = AsInt(cs.CurrentCurve);
  auto& idata = cs.IData;
  const auto& w = work.CurveWork;
  const auto& surf = work.SurfConc;

  if (quantity == "current I") {
    const int tc = AsInt(ps.TotalColumn);
    for (int p = first; p <= last; ++p) idata(p, cur) = Finite(w(p, tc));
    return AsInt(cs.TargetCurve);
  }
  if (quantity == "resistance R" || quantity == "conductance Cond") {
    const bool resistance = quantity == "resistance R";
    const double l = distance;
    const int species = AsInt(ps.MechSpecies);
    for (int p = first; p <= last; ++p) {
      double kappa = ps.SupportConc * ps.SupportCond;
      for (int k = 1; k <= species; ++k) kappa += surf(p, k) * ps.SpeciesCond(k);
      kappa = Finite(kappa);
      idata(p, cur) = resistance ? Div(Div(l, ps.Area), kappa) : Finite(Div(ps.Area, l) * kappa);
    }
    return AsInt(cs.TargetCurve);
  }
  if (quantity == "surface concentration C") {
    const int species = AsInt(ps.MechSpecies);
    for (int k = 1; k <= species; ++k)
      for (int p = first; p <= last; ++p) idata(p, k) = Finite(surf(p, k));
    return species;
  }
  return AsInt(cs.CurveCount);
}

}  // namespace zorvan
