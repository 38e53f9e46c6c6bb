// The accuracy settings of the digital engine: every error against theory
// falls as the setting goes from classic to fine to very fine, and under the
// finer settings also as the potential step goes from 1 mV to 0.5 mV; at
// 1 mV the finer settings stay within their stated bounds. The references
// are closed forms, published constants, or (the sphere, the square wave)
// the exact superposition of planar diffusion written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "digital_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::FindPeak;
using digital_test::kFrt;
using digital_test::RunEngine;
using digital_test::SetSweep;

constexpr double kC = 1e-6;              // 1 mM in mol/cm3
constexpr double kD = 1e-5;              // cm2/s
constexpr double kV = 0.1;               // V/s
const double kPiTrue = std::acos(-1.0);  // the references' pi (the program's kPi has ten digits)
constexpr const char* kSetting[] = {"classic", "fine", "very fine"};

// The semi-derivative d^(1/2) f / dt^(1/2) at time t of the converted
// fraction f(t) = 1 / (1 + exp(xi0 - a t)) of a reversible sweep started
// xi0 = nF(Ei - E0')/RT positive of E0' at a = nFv/RT:
//   (f(0) / sqrt(t) + integral_0^t f'(tau) / sqrt(t - tau) dtau) / sqrt(pi),
// with tau = t - u^2 so that the integrand 2 f'(t - u^2) is smooth, by
// 5-point Gauss-Legendre on 4000 panels (converged to 1e-12 relative).
double SemiDerivative(double t, double xi0, double a) {
  auto slope = [&](double tau) {
    const double e = std::exp(xi0 - a * tau);
    return a * e / ((1 + e) * (1 + e));
  };
  static const double kNode[] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                 0.9061798459386640};
  static const double kWeight[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                   0.2369268850561891, 0.2369268850561891};
  const int panels = 4000;
  const double h = std::sqrt(t) / panels;
  double sum = 0;
  for (int i = 0; i < panels; ++i)
    for (int k = 0; k < 5; ++k) {
      const double u = (i + 0.5 + 0.5 * kNode[k]) * h;
      sum += 0.5 * h * kWeight[k] * 2 * slope(t - u * u);
    }
  return (1 / (1 + std::exp(xi0)) / std::sqrt(t) + sum) / std::sqrt(kPiTrue);
}

// The largest value of f over [lo, hi] (one maximum) by golden sections.
double Maximum(const std::function<double(double)>& f, double lo, double hi) {
  const double r = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 80; ++i) {
    const double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
    if (f(a) < f(b))
      lo = a;
    else
      hi = b;
  }
  return f(0.5 * (lo + hi));
}

// A reversible sweep from 0.4 V down at 0.1 V/s, E0' = 0.1 V.
ParameterSet Sweep(int accuracy, double step, int electrode = 1) {
  ParameterSet ps = DefaultParameters(1, 1, electrode);
  SetSweep(ps, 0.4, -0.2, step, kV);
  ps.Accuracy = accuracy;
  return ps;
}

// One quantity: its error at a setting and potential step, and what the
// finer settings must reach at 1 mV.
struct Quantity {
  std::string name;
  std::function<double(int accuracy, double step)> error;
  double fine, veryFine;  // bounds of |error| at 1 mV
};

// Reversible peak: 0.446295 nFAC sqrt(nFvD/RT) at E1/2 - 1.1090 RT/nF
// (equal D, so E1/2 = E0'); in % and mV.
double ReversiblePeakError(int accuracy, double step) {
  auto run = RunEngine(Sweep(accuracy, step));
  const auto peak = FindPeak(*run, 1, run->NData());
  return 100 * (peak.current / (0.446295 * kFaraday * kC * std::sqrt(kFrt * kV * kD)) - 1);
}
double PeakPotentialError(int accuracy, double step) {
  auto run = RunEngine(Sweep(accuracy, step));
  return 1e3 * (FindPeak(*run, 1, run->NData()).potential - (0.1 - 1.1090 / kFrt));
}

// Totally irreversible wave (ks = 1e-6 cm/s, alpha 0.5):
// 0.49576 nFAC sqrt(alpha nFvD/RT); in %.
double IrreversiblePeakError(int accuracy, double step) {
  ParameterSet ps = DefaultParameters(1);
  SetSweep(ps, 0.5, -0.5, step, kV);
  ps.StdRate[1] = 1e-6;
  ps.EFormal[1] = 0.3;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  const auto peak = FindPeak(*run, 1, run->NData());
  return 100 * (peak.current / (0.49576 * kFaraday * kC * std::sqrt(0.5 * kFrt * kV * kD)) - 1);
}

// A sphere of radius r0 (area 4 pi r0^2): with equal D the reversible
// current is exactly the planar one plus nFADC / (r0 (1 + e^xi)); in %.
double SpherePeakError(int accuracy, double step, double r0) {
  const double area = 4 * kPi * r0 * r0;
  ParameterSet ps = Sweep(accuracy, step, 2);
  ps.Radius = r0;
  ps.Area = area;
  auto run = RunEngine(ps);
  const double a = kFrt * kV, xi0 = kFrt * (0.4 - 0.1);
  auto exact = [&](double t) {
    return kFaraday * area * kC *
           (std::sqrt(kD) * SemiDerivative(t, xi0, a) + kD / (r0 * (1 + std::exp(xi0 - a * t))));
  };
  const double peak = Maximum(exact, 2.0, 4.5);  // the peak lies near 0.3 V + 1.1 RT/F past the start
  return 100 * (FindPeak(*run, 1, run->NData()).current / peak - 1);
}

TEST(DigitalAccuracy, ErrorsFallWithTheSettingAndTheStep) {
  const Quantity kTable[] = {
      {"reversible peak (%)", ReversiblePeakError, 0.02, 0.005},
      {"Ep - E1/2 (mV)", PeakPotentialError, 0.05, 0.02},
      {"irreversible peak (%)", IrreversiblePeakError, 0.05, 0.01},
      {"sphere of 10 um, peak (%)", [](int a, double h) { return SpherePeakError(a, h, 1e-3); }, 0.2, 0.05},
      {"sphere of 100 um, peak (%)", [](int a, double h) { return SpherePeakError(a, h, 1e-2); }, 0.2, 0.05},
  };
  for (const Quantity& q : kTable) {
    double at1[3], at05[3];
    for (int s = 0; s < 3; ++s) {
      at1[s] = std::fabs(q.error(s, 0.001));
      at05[s] = std::fabs(q.error(s, 0.0005));
    }
    SCOPED_TRACE(q.name + ": 1 mV " + std::to_string(at1[0]) + " / " + std::to_string(at1[1]) + " / " +
                 std::to_string(at1[2]) + ", 0.5 mV " + std::to_string(at05[0]) + " / " +
                 std::to_string(at05[1]) + " / " + std::to_string(at05[2]));
    for (int s = 1; s < 3; ++s) {
      EXPECT_LT(at1[s], at1[s - 1]) << kSetting[s] << " at 1 mV";
      EXPECT_LT(at05[s], at05[s - 1]) << kSetting[s] << " at 0.5 mV";
      EXPECT_LT(at05[s], at1[s]) << kSetting[s] << ": 0.5 mV against 1 mV";
    }
    EXPECT_LE(at1[1], q.fine);
    EXPECT_LE(at1[2], q.veryFine);
  }
}

// The pulse techniques and the bounded electrodes refine too: each error
// falls from setting to setting.
//  - Normal pulse plateau (tp 0.05 s): Cottrell nFAC sqrt(D / (pi tp)).
//  - DC plateau (td 1 s, sampled at the end of the drop): Cottrell at td.
//  - Reversible square wave (5 mV steps, 25 mV pulses, 10 ms half periods):
//    with equal D the current after any sequence of potential steps is
//    nFAC sqrt(D/pi) sum_j (f_j - f_(j-1)) / sqrt(t - t_j), f_j the
//    converted fraction 1 / (1 + exp(F(E_j - E0')/RT)); the largest
//    difference from it over the curve, relative to the peak.
//  - Rotating disk plateau at 1000 rpm, 1 mV/s: the limiting current of the
//    axial velocity 0.51023 w^1.5 nu^-0.5 x^2 is
//    nFAC D^(2/3) (0.51023 w^1.5 nu^-0.5)^(1/3) / (Gamma(4/3) 3^(1/3)).
double NormalPulseError(int accuracy) {
  ParameterSet ps = DefaultParameters(1, 3);
  ps.EStart = 0.4;
  ps.EEnd = -0.3;
  ps.EStep = 0.01;
  ps.TPulse = 0.05;
  ps.TDrop = 1.0;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  return 100 * (run->I(run->NData()) / (kFaraday * kC * std::sqrt(kD / (kPiTrue * 0.05))) - 1);
}
double DcError(int accuracy) {
  ParameterSet ps = DefaultParameters(1, 2);
  ps.EStart = 0.4;
  ps.EEnd = -0.3;
  ps.EStep = 0.01;
  ps.TDrop = 1.0;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  return 100 * (run->I(run->NData()) / (kFaraday * kC * std::sqrt(kD / kPiTrue)) - 1);
}
double SquareWaveError(int accuracy) {
  const double tp = 0.01, pulse = 0.025;
  ParameterSet ps = DefaultParameters(1, 5);
  ps.EStart = 0.3;
  ps.EEnd = -0.1;
  ps.EStep = 0.005;
  ps.EPulse = pulse;
  ps.TPulse = tp;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  const int n = run->NData();
  std::vector<double> fraction;  // after each half period, from t = 0
  for (int p = 1; p <= n; ++p)
    for (double e : {run->eData(p) - pulse, run->eData(p) + pulse})
      fraction.push_back(1 / (1 + std::exp(kFrt * (e - 0.1))));
  auto exact = [&](int m) {  // at the end of half period m (from 0)
    double sum = 0, before = 0;
    for (int j = 0; j <= m; ++j) {
      sum += (fraction[j] - before) / std::sqrt((m + 1 - j) * tp);
      before = fraction[j];
    }
    return kFaraday * kC * std::sqrt(kD / kPiTrue) * sum;
  };
  double worst = 0, peak = 0;
  for (int p = 1; p <= n; ++p) {
    const double difference = exact(2 * p - 1) - exact(2 * p - 2);
    peak = std::fmax(peak, std::fabs(difference));
    worst = std::fmax(worst, std::fabs(run->I(p) - difference));
  }
  return 100 * worst / peak;
}
double RotatingDiskError(int accuracy) {
  ParameterSet ps = DefaultParameters(1, 1, 8);
  SetSweep(ps, 0.4, -0.3, 0.001, 0.001);
  ps.Omega = 1000 * kPi / 30;
  ps.Viscosity = 0.01;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  const double a = 0.51023 * std::pow(ps.Omega, 1.5) / std::sqrt(0.01);
  const double limit =
      kFaraday * kC * std::pow(kD, 2.0 / 3.0) * std::cbrt(a) / (std::tgamma(4.0 / 3.0) * std::cbrt(3.0));
  return 100 * (run->I(run->NData()) / limit - 1);
}

//  - Thin film: a normal pulse to the limit in a layer of thickness L
//    closed by a wall gives (2 nFACD/L) sum_m exp(-(2m+1)^2 pi^2 D t / 4L^2);
//    L chosen so that the first mode has decayed by e^-2 at tp = 0.05 s.
double ThinFilmStepError(int accuracy) {
  const double tp = 0.05, decay = 2.0;
  const double length = kPiTrue / 2 * std::sqrt(kD * tp / decay);
  ParameterSet ps = DefaultParameters(1, 3, 7);
  ps.Length = length;
  ps.EStart = 0.4;
  ps.EEnd = -0.3;
  ps.EStep = 0.05;
  ps.TDrop = 0.5;
  ps.TPulse = tp;
  ps.Accuracy = accuracy;
  auto run = RunEngine(ps);
  double sum = 0;
  for (int m = 0; m < 50; ++m) sum += std::exp(-(2 * m + 1) * (2 * m + 1) * decay);
  return 100 * (run->I(run->NData()) / (2 * kFaraday * kC * kD / length * sum) - 1);
}

TEST(DigitalAccuracy, PulseTechniquesAndTheBoundedElectrodesRefine) {
  const std::pair<const char*, double (*)(int)> kCases[] = {{"normal pulse", NormalPulseError},
                                                            {"DC", DcError},
                                                            {"square wave", SquareWaveError},
                                                            {"rotating disk", RotatingDiskError},
                                                            {"thin film", ThinFilmStepError}};
  for (const auto& [name, error] : kCases) {
    double e[3];
    for (int s = 0; s < 3; ++s) e[s] = std::fabs(error(s));
    for (int s = 1; s < 3; ++s)
      EXPECT_LT(e[s], e[s - 1]) << name << ", " << kSetting[s] << ": " << e[0] << " / " << e[1] << " / "
                                << e[2];
  }
}

// The finer grids: more boxes over seven diffusion lengths of the program
// (the classic grid reaches about sixteen) from a narrower first box,
// and for a linear sweep one or two sub-steps per point; the classic grid is
// the one it always was (its box count follows from the point count alone).
TEST(DigitalAccuracy, FinerGrids) {
  struct Expect {
    int boxes, subSteps;
    long solves;
  };
  const Expect kExpect[] = {{9, 1, 601}, {23, 1, 601}, {46, 2, 1202}};
  double dx[3];
  for (int s = 0; s < 3; ++s) {
    auto run = RunEngine(Sweep(s, 0.001));
    ASSERT_TRUE(run->errors.empty()) << run->errors[0];
    EXPECT_EQ(run->info.boxes, kExpect[s].boxes) << kSetting[s];
    EXPECT_EQ(run->info.subSteps, kExpect[s].subSteps) << kSetting[s];
    EXPECT_EQ(run->info.solves, kExpect[s].solves) << kSetting[s];
    dx[s] = run->info.dx;
    double reach = 0;  // planar box volumes are their widths
    for (int j = 1; j <= run->info.boxes; ++j) reach += run->info.volume[j];
    if (s > 0) {  // 601 points of 10 ms
      EXPECT_GE(reach * dx[s], 7 * std::sqrt(kD * 6.01)) << kSetting[s];
    }
  }
  EXPECT_CLOSE(dx[1], dx[0] / 2, 1e-12);
  EXPECT_CLOSE(dx[2], dx[0] / 4, 1e-12);
  // A setting out of range is refused.
  ParameterSet ps = Sweep(3, 0.001);
  EXPECT_FALSE(RunEngine(ps)->errors.empty());
}

}  // namespace
}  // namespace zorvan
