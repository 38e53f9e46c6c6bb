// The two-dimensional microdisc against the theory of the disc: the
// chronoamperometric current of a large potential step (Shoup and Szabo's
// expression over 0.1 <= tau <= 100, and the long-time expansion that tends
// to the steady state 4nFDCr0), the reversible sweep's approach to the planar
// peak as r0^2 v / D grows, and convergence from setting to setting.
#include <gtest/gtest.h>

#include <cmath>

#include "digital_fixture.h"
#include "sim/disc_engine.h"

namespace zorvan {
namespace {

using digital_test::DigitalRun;
using testing::DefaultParameters;

constexpr double kD = 1e-5, kC = 1e-3;  // cm2/s, mol/L

ParameterSet Disc(double r0, int accuracy) {
  ParameterSet ps = DefaultParameters(1, 1, 4);
  ps.Radius = r0;
  ps.Area = kPi * r0 * r0;
  ps.Accuracy = accuracy;
  return ps;
}

double SteadyState(double r0) { return 4.0 * kFaraday * kD * kC * 1e-3 * r0; }

// The current after a step 0.6 V past E0' at t = 0: every point of a program
// held at one potential is a time step, tau = 4 D t / r0^2 growing by
// tauStep per point.
std::unique_ptr<DigitalRun> Step(double r0, int accuracy, double tauStep, int points) {
  auto run = std::make_unique<DigitalRun>();
  run->ps = Disc(r0, accuracy);
  const double dt = tauStep * r0 * r0 / (4.0 * kD);
  run->ps.TDrop = dt;
  run->ps.EStep = 0.001;
  run->ps.ScanRate = 0.001 / dt;
  run->ps.NData = points;
  run->ps.SweepPoints = points;
  run->ps.NCycles = 0.5;
  run->ps.ScanSign = -1;
  for (int p = 1; p <= points; ++p) run->eData(p) = run->ps.EFormal[1].v - 0.6;
  digital_test::Simulate(*run);
  return run;
}

// Shoup and Szabo's current over 4nFDCr0 (their fit is good to 0.6 %).
double ShoupSzabo(double tau) {
  const double s = 1.0 / std::sqrt(tau);
  return 0.7854 + 0.8862 * s + 0.2146 * std::exp(-0.7823 * s);
}

// The long-time expansion of the same current (tau of a few and more).
double LongTime(double tau) {
  return 1.0 + 0.71835 / std::sqrt(tau) + 0.05626 * std::pow(tau, -1.5) - 0.00646 * std::pow(tau, -2.5);
}

TEST(Disc, ModelFollowsTheSettingAndTheMechanism) {
  EXPECT_FALSE(UsesDiscModel(Disc(5e-4, 0)));  // classic keeps the sphere
  EXPECT_TRUE(UsesDiscModel(Disc(5e-4, 1)));
  EXPECT_TRUE(UsesDiscModel(Disc(5e-4, 2)));
  ParameterSet planar = Disc(5e-4, 1);
  planar.Electrode = 1;
  EXPECT_FALSE(UsesDiscModel(planar));
  ParameterSet second = Disc(5e-4, 1);
  second.Mechanism = 8;  // second-order chemistry keeps the one-dimensional model
  EXPECT_FALSE(UsesDiscModel(second));
}

// Also the convergence: against the long-time expansion at tau = 5 .. 100
// the very fine setting's error is at most half the fine one's.
TEST(Disc, PotentialStepFollowsShoupSzaboAndConverges) {
  const double r0 = 5e-4;
  double longError[3] = {0, 0, 0};
  for (int accuracy : {1, 2}) {
    for (const auto& [tauStep, points, from, to] :
         {std::tuple{1e-3, 1000, 0.1, 1.0}, std::tuple{0.05, 2000, 1.0, 100.0}}) {
      auto run = Step(r0, accuracy, tauStep, points);
      ASSERT_TRUE(run->errors.empty()) << run->errors.front();
      for (int p = 1; p <= points; ++p) {
        const double tau = p * tauStep;
        if (tau < from * (1 - 1e-9) || tau > to * (1 + 1e-9)) continue;
        const double f = run->I(p) / SteadyState(r0);
        EXPECT_NEAR(f / ShoupSzabo(tau), 1.0, 0.006) << "accuracy " << accuracy << ", tau " << tau;
        if (tau >= 5.0)
          longError[accuracy] = std::fmax(longError[accuracy], std::fabs(f / LongTime(tau) - 1.0));
      }
    }
  }
  EXPECT_LT(longError[1], 0.003);
  EXPECT_LT(longError[2], 0.5 * longError[1]);
}

TEST(Disc, LongStepReachesTheSteadyState) {
  for (int accuracy : {1, 2}) {
    for (double r0 : {5e-4, 1e-4}) {
      // At tau = 1e6 the current still exceeds 4nFDCr0 by 0.072 %.
      auto run = Step(r0, accuracy, 1000.0, 1000);
      ASSERT_TRUE(run->errors.empty()) << run->errors.front();
      EXPECT_NEAR(run->I(1000) / SteadyState(r0), 1.0, 0.003) << "accuracy " << accuracy << ", r0 " << r0;
      EXPECT_NEAR(run->I(1000) / SteadyState(r0), LongTime(1e6), 2e-4);
    }
  }
}

// p = r0 sqrt(F v / (R T D)): the disc's edge adds a share of the planar peak
// that falls as 1/p (about 1.7 / p).
TEST(Disc, FastSweepTendsToThePlanarPeak) {
  const double v = 0.1;
  double previous = HUGE_VAL;
  for (double p : {30.0, 100.0, 300.0}) {
    const double r0 = p / std::sqrt(testing::kFrt * v / kD);
    ParameterSet ps = Disc(r0, 1);
    digital_test::SetSweep(ps, 0.4, -0.3, 0.001, v);
    auto run = digital_test::RunEngine(ps, 0.5);
    ASSERT_TRUE(run->errors.empty()) << run->errors.front();
    const double peak = digital_test::FindPeak(*run, 1, run->NData()).current;
    const double planar = 0.446295 * kFaraday * ps.Area * kC * 1e-3 * std::sqrt(testing::kFrt * v * kD);
    const double excess = peak / planar - 1.0;
    EXPECT_GT(excess, 0.0) << "p " << p;
    EXPECT_LT(excess, 0.7 * previous) << "p " << p;
    EXPECT_GT(excess * p, 1.5) << "p " << p;
    EXPECT_LT(excess * p, 2.1) << "p " << p;
    previous = excess;
  }
}

// Every first-order mechanism under every technique runs on the disc and
// gives finite currents that are not all zero.
TEST(Disc, EveryFirstOrderMechanismAndTechnique) {
  for (int m = 1; m <= kMechanismCount; ++m) {
    if (Mechanism(m).SecondOrder()) continue;
    for (int tech = 1; tech <= 5; ++tech) {
      ParameterSet ps = DefaultParameters(m, tech, 4);
      ps.Radius = 1e-3;
      ps.Area = kPi * 1e-6;
      ps.Accuracy = 1;
      ps.EStep = 0.05;
      for (int k = 1; k <= 4; ++k) ps.CInit[k] = k == 1 || (m == 4 && k == 3) ? 1e-3 : 0.0;
      ASSERT_TRUE(UsesDiscModel(ps));
      auto run = digital_test::RunEngine(ps, 0.5);
      ASSERT_TRUE(run->errors.empty())
          << "mechanism " << m << ", technique " << tech << ": " << run->errors[0];
      double largest = 0;
      for (int p = 1; p <= run->NData(); ++p)
        for (int r = 1; r <= Mechanism(m).nHet; ++r) {
          ASSERT_TRUE(std::isfinite(run->I(p, r)));
          largest = std::fmax(largest, std::fabs(run->I(p, r)));
        }
      EXPECT_GT(largest, 0.0) << "mechanism " << m << ", technique " << tech;
    }
  }
}

// With an uncompensated resistance the slow (steady-state) wave is the wave
// without it at the electrode potential E + Ru I.
TEST(Disc, OhmicDropShiftsTheSteadyStateWave) {
  const double r0 = 1e-4, ru = 1e7;  // Ru I of the plateau: 3.9 mV
  ParameterSet ps = Disc(r0, 1);
  digital_test::SetSweep(ps, 0.3, -0.1, 0.0005, 0.01);
  auto plain = digital_test::RunEngine(ps, 0.5);
  auto dropped = digital_test::RunEngine(ps, 0.5, ru);
  ASSERT_TRUE(plain->errors.empty() && dropped->errors.empty());
  const double limit = SteadyState(r0);
  double worst = 0;
  for (int p = 2; p <= plain->NData(); ++p) {
    const double i = dropped->I(p), e = dropped->eData(p) + ru * i;
    // The wave without the drop at e (the sweep runs downwards).
    for (int q = 2; q <= plain->NData(); ++q)
      if (plain->eData(q) <= e && plain->eData(q - 1) >= e) {
        const double f = (plain->eData(q - 1) - e) / (plain->eData(q - 1) - plain->eData(q));
        const double expected = plain->I(q - 1) + f * (plain->I(q) - plain->I(q - 1));
        worst = std::fmax(worst, std::fabs(i - expected) / limit);
      }
  }
  EXPECT_LT(worst, 0.005);
  EXPECT_GT(std::fabs(dropped->I(401) - plain->I(401)) / limit, 0.01);  // the drop matters at the wave
}

}  // namespace
}  // namespace zorvan
