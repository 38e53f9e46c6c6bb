// The simulation driver: builds the potential program, runs the digital engine
// or the analytical current functions, forms the total current, adds the
// double-layer charging current and the noise, records the extremes and
// converts the result into the quantity shown on the Y axis.
#include "sim/driver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/plot.h"
#include "app/state.h"
#include "params/curve_ops.h"
#include "params/number_text.h"
#include "params/read_parameters.h"
#include "sim/analytical.h"
#include "sim/digital_engine.h"

namespace zorvan {

namespace {

constexpr const char* kDriverPrefix = "Analytical simulation Error: ";
constexpr const char* kEnginePrefix = "CV Error: ";
constexpr const char* kTail = "! Please try again by other initial values.";

// The legend's name of a simulated curve: the technique and its scan rate
// (a fit's model curve is the fit).
std::string SimulationName(const ParameterSet& ps) {
  if (ps.FitActive != 0.0) return "fit";
  static const char* const kTechniques[] = {"CV", "DC", "NPV", "DPV", "SWV"};
  const int t = static_cast<int>(ps.Technique);
  std::string name = t >= 1 && t <= 5 ? kTechniques[t - 1] : "simulation";
  if (t == 1 || t == 2) {
    char rate[32];
    std::snprintf(rate, sizeof rate, " %g V/s", static_cast<double>(ps.ScanRate));
    name += rate;
  }
  return name;
}

void Report(State& st, const char* prefix, const RuntimeError& e) {
  st.platform.Message(std::string(prefix) + e.Description() + kTail);
}

// The shape of the potential program, worked out before anything changes so
// that a program the store cannot hold is refused with the store untouched.
struct ProgramShape {
  double scanSign = -1.0;
  double sweepPoints = 1.0;
  double nData = 1.0;
};

ProgramShape ShapeOfProgram(const ParameterSet& ps) {
  // F/RT of the run; a zero absolute temperature is a division by zero.
  Div(kFaraday, kGasConst * ps.TempK);
  ProgramShape s;
  s.scanSign = ps.EEnd > ps.EStart ? 1.0 : -1.0;
  // Nearest whole number with halves to even (the default rounding mode).
  s.sweepPoints = std::nearbyint(std::fabs(Div(ps.EEnd - ps.EStart, ps.EStep))) + 1.0;
  s.nData = 2.0 * s.sweepPoints * ps.NCycles;
  if (s.sweepPoints > kMaxPoints || s.nData > kMaxPoints) throw RuntimeError(err::kSubscript);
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
void AddChargingCurrent(State& st) {
  ParameterSet& ps = st.ps;
  auto& w = st.work.CurveWork;
  const int n = AsInt(ps.NData);
  const int tc = AsInt(ps.TotalColumn);
  const int sp = AsInt(ps.SweepPoints);
  const int tech = AsInt(ps.Technique);
  const double ic = Finite(ps.Cdl * ps.Area * ps.ScanRate);
  if (ps.NCycles == 0.5) {
    if (tech == 1) {
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) - ps.ScanSign * ic);
    } else if (tech >= 2 && tech <= 5) {
      const double e1 = st.cs.EData(1);
      for (int p = 1; p <= n; ++p) w(p, tc) = Finite(w(p, tc) + (e1 - st.cs.EData(p)) * ic);
    }
  } else if (ps.NCycles == 1.0 || ps.NCycles == 2.0) {
    for (int p = 1; p <= n; ++p) {
      double sigma = ps.ScanSign;
      if (p > sp) sigma = -ps.ScanSign;
      if (p > 2 * sp) sigma = ps.ScanSign;
      if (p > 3 * sp) sigma = -ps.ScanSign;
      w(p, tc) = Finite(w(p, tc) - sigma * ic);
    }
  }
}

// The program's own noise generator, restarted from the same seed for every
// simulation so that two runs with the same number of points get the same
// noise. Each point takes two numbers of the congruential sequence and turns
// them into one normal deviate (Box-Muller).
void AddNoise(State& st, double imax) {
  ParameterSet& ps = st.ps;
  auto& w = st.work.CurveWork;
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

bool Simulate(State& st) {
  ParameterSet& ps = st.ps;
  auto& w = st.work.CurveWork;
  try {
    const ProgramShape shape = ShapeOfProgram(ps);

    // 1. Target slot. (The analytical functions apply the scale
    //    Q = Area * 96484.6 * 0.001 themselves.)
    AdvanceCurveSlot(st);

    // 2. Potential program.
    ps.ScanSign = shape.scanSign;
    ps.SweepPoints = shape.sweepPoints;
    ps.NData = shape.nData;
    BuildPotentialProgram(ps, st.cs.EData);
    st.cs.EScale = 1.0;

    // 3. Clear the work columns.
    const int n = AsInt(ps.NData);
    const int nHet = AsInt(ps.NHet);
    ps.TotalColumn = nHet + 1;
    const int tc = AsInt(ps.TotalColumn);
    for (int p = 1; p <= n; ++p)
      for (int c = 1; c <= tc; ++c) w(p, c) = 0.0;

    // 4./5. Currents of the electrode steps and their total.
    auto sumTotals = [&] {
      for (int p = 1; p <= n; ++p) {
        double sum = 0.0;
        for (int r = 1; r <= nHet; ++r) sum += w(p, r);
        w(p, tc) = Finite(sum);
      }
    };
    if (ps.DigitalSim != 0.0) {
      // The engine reports its own failures and leaves what it computed.
      bool ruRead = true;
      double ru = 0.0;
      try {
        ru = ReadNumber(st.forms.At("FormExpr", "Ru").text);
      } catch (const RuntimeError& e) {
        Report(st, kEnginePrefix, e);
        ruRead = false;
      }
      if (ruRead) DigitalSimulate(ps, ru, st.cs.EData, st.work, &st.platform);
      sumTotals();
    } else {
      ComputeAnalyticalCurrents(st);
      sumTotals();
      ApplyAnalyticalCorrections(st);
    }

    // 6. Charging current.
    if (ps.Cdl > 0.0) AddChargingCurrent(st);

    // 7. Extremes of the total current (before any noise).
    double yMax = 0.0, yMin = 0.0;
    for (int p = 1; p <= n; ++p) {
      const double i = w(p, tc);
      if (i > yMax) yMax = i;
      if (i < yMin) yMin = i;
    }
    ps.YMax = yMax;
    ps.YMin = yMin;
    const double imax = std::fabs(yMin) > std::fabs(yMax) ? yMin : yMax;

    // 8. Noise, never while a fit runs.
    if (ps.NoisePct > 0.0 && ps.FitActive == 0.0) AddNoise(st, imax);

    ps.FirstIndex = 1;
    ps.LastIndex = ps.NData;
  } catch (const RuntimeError& e) {
    Report(st, kDriverPrefix, e);
    return false;
  }

  // 9. Displayed quantity (reports its own failures).
  st.work.storeFromWork = true;
  ComputeDisplayQuantity(st);
  return true;
}

void ComputeDisplayQuantity(State& st) {
  ParameterSet& ps = st.ps;
  try {
    ReadParameters(st);
    const std::string quantity = st.forms.At("formOption", "ComboY").SelectedItem();
    const int first = AsInt(ps.FirstIndex);
    const int last = AsInt(ps.LastIndex);
    const int cur = AsInt(ps.CurrentCurve);
    auto& idata = st.cs.IData;
    const auto& w = st.work.CurveWork;
    const auto& surf = st.work.SurfConc;

    if (quantity == "current I") {
      ps.CurveCount = ps.TargetCurve;
      const int tc = AsInt(ps.TotalColumn);
      for (int p = first; p <= last; ++p) idata(p, cur) = Finite(w(p, tc));
      st.cs.SetTag(cur, CurveTag{SimulationName(ps), false, 1.0, ""});
    } else if (quantity == "resistance R" || quantity == "conductance Cond") {
      ps.CurveCount = ps.TargetCurve;
      const bool resistance = quantity == "resistance R";
      const double l = ReadNumber(st.forms.At("FormExpr", "TextDis").text);
      const int species = AsInt(ps.MechSpecies);
      for (int p = first; p <= last; ++p) {
        double kappa = ps.SupportConc * ps.SupportCond;
        for (int k = 1; k <= species; ++k) kappa += surf(p, k) * ps.SpeciesCond(k);
        kappa = Finite(kappa);
        idata(p, cur) = resistance ? Div(Div(l, ps.Area), kappa) : Finite(Div(ps.Area, l) * kappa);
      }
      st.cs.SetTag(cur, CurveTag{SimulationName(ps), false, 1.0, ""});
    } else if (quantity == "surface concentration C") {
      ps.CurveCount = ps.MechSpecies;
      const int species = AsInt(ps.MechSpecies);
      for (int k = 1; k <= species; ++k)
        for (int p = first; p <= last; ++p) idata(p, k) = Finite(surf(p, k));
      for (int k = 1; k <= species; ++k)
        st.cs.SetTag(k, CurveTag{std::string("species ") + static_cast<char>('A' + k - 1), false, 1.0, ""});
    }
  } catch (const RuntimeError& e) {
    Report(st, kDriverPrefix, e);
  }
}

void RecomputeAndPlot(State& st) {
  ComputeDisplayQuantity(st);
  DrawPlot(st);
}

}  // namespace zorvan
