// The digital engine at the bounded electrodes against their textbook
// results: the rotating disk's convective diffusion (Levich plateau,
// half-wave shift with unequal D, the planar limit of fast sweeps, the
// catalytic plateau) and the thin film's closed layer (the thin-layer peak
// and its width, the planar limit of a thick film, the finite-layer decay of
// a potential step).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "digital_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::FindPeak;
using digital_test::HalfWavePotential;
using digital_test::kFrt;
using digital_test::RunEngine;
using digital_test::SetSweep;

constexpr double kC = 1e-6;   // 1 mM in mol/cm3
constexpr double kNu = 0.01;  // kinematic viscosity of water, cm2/s
const double kPiTrue = std::acos(-1.0);

double Omega(double rpm) { return rpm * 2.0 * kPiTrue / 60.0; }

// Levich: i = 0.620 n F A D^(2/3) omega^(1/2) nu^(-1/6) C.
double Levich(double d, double rpm) {
  return 0.620 * kFaraday * std::pow(d, 2.0 / 3.0) * std::sqrt(Omega(rpm)) * std::pow(kNu, -1.0 / 6.0) * kC;
}

ParameterSet Disk(double rpm, int mech = 1) {
  ParameterSet ps = DefaultParameters(mech, 1, 8);
  ps.Omega = Omega(rpm);
  ps.Viscosity = kNu;
  return ps;
}

// A slow sweep (1 mV/s, 1 mV steps) is steady at every point: the plateau is
// Levich's current. The coefficient 0.620 is itself rounded (0.6205 from the
// series of the velocity profile); 0.5 %.
TEST(DigitalDisk, SlowSweepReachesTheLevichPlateau) {
  for (double rpm : {100.0, 1000.0, 4000.0}) {
    for (double d : {1e-5, 3e-6}) {
      SCOPED_TRACE(std::to_string(rpm) + " rpm, D = " + std::to_string(d));
      ParameterSet ps = Disk(rpm);
      ps.DCoef[1] = ps.DCoef[2] = d;
      SetSweep(ps, 0.3, -0.2, 0.001, 0.001);
      auto run = RunEngine(ps);
      ASSERT_TRUE(run->errors.empty());
      EXPECT_CLOSE(run->I(run->NData()), Levich(d, rpm), 0.005);
    }
  }
}

// Unequal diffusion coefficients move the steady wave by
// (RT/nF)(2/3) ln(D_B/D_A): the 2/3 power of the Levich current.
TEST(DigitalDisk, HalfWavePotentialFollowsTheTwoThirdsPower) {
  for (double ratio : {2.0, 0.25}) {
    SCOPED_TRACE("D_B / D_A = " + std::to_string(ratio));
    ParameterSet ps = Disk(1000);
    ps.DCoef[2] = ratio * 1e-5;
    SetSweep(ps, 0.3, -0.2, 0.001, 0.001);
    auto run = RunEngine(ps);
    const double limit = run->I(run->NData());
    EXPECT_NEAR(HalfWavePotential(*run, limit), 0.1 + (2.0 / 3.0) * std::log(ratio) / kFrt, 0.0005);
  }
}

// A sweep whose diffusion layer is much thinner than the disk's (1 V/s at
// 100 rpm: sqrt(D RT/Fv) = 5e-4 cm against 5e-3 cm) shows the planar peak,
// Randles-Sevcik 0.4463 nFAC sqrt(nFvD/RT), barely raised by the flow.
TEST(DigitalDisk, FastSweepApproachesThePlanarPeak) {
  ParameterSet ps = Disk(100);
  SetSweep(ps, 0.4, -0.2, 0.001, 1.0);
  auto run = RunEngine(ps);
  const double planar = 0.4463 * kFaraday * kC * std::sqrt(kFrt * 1.0 * 1e-5);
  const double peak = FindPeak(*run, 1, run->NData()).current;
  EXPECT_GT(peak, planar * 0.995);
  EXPECT_LT(peak, planar * 1.03);
}

// Catalytic regeneration B -> A (mechanism 9) at the disk: with a reaction
// layer mu = sqrt(D/k) much thinner than the diffusion layer the plateau is
// the planar catalytic current nFAC sqrt(Dk); with a slow reaction it tends
// to Levich's. Between them the film model's nFAC (D/mu) coth(delta/mu),
// delta = 1.61 D^(1/3) nu^(1/6) omega^(-1/2), within 3 % (the model's own
// approximation of the velocity profile).
TEST(DigitalDisk, CatalyticPlateau) {
  const double d = 1e-5, rpm = 1000;
  const double delta = 1.61 * std::cbrt(d) * std::pow(kNu, 1.0 / 6.0) / std::sqrt(Omega(rpm));
  struct Case {
    double k, expected, tol;
  };
  const Case cases[] = {
      {1e4, kFaraday * kC * std::sqrt(d * 1e4), 0.01},
      {1e2, kFaraday * kC * std::sqrt(d * 1e2), 0.01},
      {1.0, kFaraday * kC * std::sqrt(d * 1.0) / std::tanh(delta / std::sqrt(d / 1.0)), 0.03},
      {1e-4, Levich(d, rpm), 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("k = " + std::to_string(c.k));
    ParameterSet ps = Disk(rpm, 9);
    ps.ForwardRate[1] = c.k;
    ps.BackwardRate[1] = 0;
    SetSweep(ps, 0.3, -0.3, 0.002, 0.002);
    auto run = RunEngine(ps);
    ASSERT_TRUE(run->errors.empty());
    EXPECT_CLOSE(run->I(run->NData()), c.expected, c.tol);
  }
}

ParameterSet Film(double length, double n = 1) {
  ParameterSet ps = DefaultParameters(1, 1, 7);
  ps.Length = length;
  ps.NElec[1] = n;
  return ps;
}

// A layer far thinner than the diffusion length sqrt(D RT/nFv) stays at
// equilibrium: the current is n^2 F^2 v V C / 4RT at E0', and the wave is
// 90.6/n mV wide at half height (3.53 RT/nF at 25 C). 0.2 % and a step.
TEST(DigitalFilm, ThinLayerPeak) {
  for (double n : {1.0, 2.0}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    ParameterSet ps = Film(1e-4, n);
    SetSweep(ps, 0.3, -0.1, 0.0005, 0.01);
    auto run = RunEngine(ps);
    ASSERT_TRUE(run->errors.empty());
    const auto peak = FindPeak(*run, 1, run->NData());
    EXPECT_CLOSE(peak.current, n * n * kFaraday * kFrt * 0.01 * 1e-4 * kC / 4.0, 0.002);
    EXPECT_NEAR(peak.potential, 0.1, 0.0005);
    double first = 0, last = 0;
    for (int p = 1; p < run->NData(); ++p) {
      const double a = run->I(p), b = run->I(p + 1), half = peak.current / 2;
      const double at = run->eData(p) + (run->eData(p + 1) - run->eData(p)) * (half - a) / (b - a);
      if (a < half && b >= half) first = at;
      if (a >= half && b < half) last = at;
    }
    EXPECT_NEAR(std::fabs(first - last), 2.0 * std::acosh(3.0) / (n * kFrt), 0.0005);
  }
}

// A film much thicker than the diffusion length is semi-infinite: the
// Randles-Sevcik peak. 0.5 %.
TEST(DigitalFilm, ThickFilmGivesThePlanarPeak) {
  ParameterSet ps = Film(0.05);
  SetSweep(ps, 0.4, -0.2, 0.001, 0.1);
  auto run = RunEngine(ps);
  EXPECT_CLOSE(FindPeak(*run, 1, run->NData()).current, 0.4463 * kFaraday * kC * std::sqrt(kFrt * 0.1 * 1e-5),
               0.005);
}

// A normal pulse steps a fresh drop from EStart to each pulse potential and
// samples after tp: far negative of E0' that is a potential step to the
// diffusion limit, whose current in a closed layer of thickness L is
// (2 nFACD/L) sum_m exp(-(2m+1)^2 pi^2 D t / 4L^2), below Cottrell's once the
// layer runs out. The first mode decays by e^-(pi^2 D tp / 4L^2) = e^-0.25,
// e^-1 and e^-2 here (the last 57 % below Cottrell). The engine's twenty
// implicit parts of the pulse lag a decay: 2 % at the start of the step, 10 %
// after two time constants.
TEST(DigitalFilm, PotentialStepShowsTheFiniteLayerDecay) {
  const double d = 1e-5, tp = 0.05;
  struct Case {
    double decay, tol;
  };
  for (const Case& c : {Case{0.25, 0.03}, Case{1.0, 0.035}, Case{2.0, 0.12}}) {
    const double length = kPiTrue / 2 * std::sqrt(d * tp / c.decay);
    SCOPED_TRACE("L = " + std::to_string(length));
    ParameterSet ps = Film(length);
    ps.Technique = 3;
    ps.EStart = 0.4;
    ps.EEnd = -0.3;
    ps.EStep = 0.05;
    ps.TDrop = 0.5;
    ps.TPulse = tp;
    ps.EPulse = -0.05;
    auto run = RunEngine(ps);
    ASSERT_TRUE(run->errors.empty());
    double sum = 0;
    for (int m = 0; m < 50; ++m) sum += std::exp(-(2 * m + 1) * (2 * m + 1) * c.decay);
    const double layer = 2 * kFaraday * kC * d / length * sum;
    EXPECT_CLOSE(run->I(run->NData()), layer, c.tol);
    const double cottrell = kFaraday * kC * std::sqrt(d / (kPiTrue * tp));
    if (c.decay >= 2) {
      EXPECT_LT(run->I(run->NData()), 0.5 * cottrell);
    }
  }
}

}  // namespace
}  // namespace zorvan
