// The digital engine against closed-form results of electrochemical theory.
// Every case states its source and why its tolerance is what it is; the
// tolerances sit a little above the errors the engine shows today, so a
// regression shows.
#include <gtest/gtest.h>

#include <cmath>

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

constexpr double kC = 1e-6;  // 1 mM in mol/cm3
constexpr double kD = 1e-5;  // cm2/s

// Reversible linear sweep at a planar electrode, 1 mV steps at 0.1 V/s.
// Randles-Sevcik: ip = 0.4463 nFAC sqrt(nFvD/RT); the peak lies
// 1.109 RT/nF negative of E1/2 = E0' (equal D). The engine's implicit steps
// and coarse grid give 0.04 % and 0.07 mV; 1 % and half a potential step
// leave room for rounding only.
TEST(DigitalTheory, ReversibleSweepPeakIsRandlesSevcik) {
  ParameterSet ps = DefaultParameters(1);
  SetSweep(ps, 0.4, -0.2, 0.001, 0.1);
  auto run = RunEngine(ps);
  ASSERT_TRUE(run->errors.empty());
  const auto peak = FindPeak(*run, 1, run->NData());
  EXPECT_CLOSE(peak.current, 0.4463 * kFaraday * kC * std::sqrt(kFrt * 0.1 * kD), 0.01);
  EXPECT_NEAR(peak.potential, 0.1 - 1.109 / kFrt, 0.0005);
}

// Totally irreversible wave (ks = 1e-6 cm/s, so ks / sqrt(D nFv/RT) = 5e-4):
// ip = 0.4958 nFAC sqrt(alpha nFvD/RT). Measured 0.2 % low; 1 %.
TEST(DigitalTheory, IrreversibleSweepPeak) {
  ParameterSet ps = DefaultParameters(1);
  SetSweep(ps, 0.5, -0.5, 0.001, 0.1);
  ps.StdRate[1] = 1e-6;
  ps.EFormal[1] = 0.3;
  auto run = RunEngine(ps);
  const auto peak = FindPeak(*run, 1, run->NData());
  EXPECT_CLOSE(peak.current, 0.4958 * kFaraday * kC * std::sqrt(0.5 * kFrt * 0.1 * kD), 0.01);
}

// Normal pulse: a fresh drop at the initial potential, then a pulse far
// negative of E0'. The sampled current is the Cottrell current
// nFAC sqrt(D / (pi tp)). The pulse sub-step is taken in 20 implicit parts;
// one implicit step of length tp would give sqrt(pi) times the current.
// Measured 0.34 % high for both pulse times; 1 %.
TEST(DigitalTheory, NormalPulsePlateauIsCottrell) {
  for (double tp : {0.05, 0.01}) {
    ParameterSet ps = DefaultParameters(1, 3);
    ps.EStart = 0.4;
    ps.EEnd = -0.3;
    ps.EStep = 0.01;
    ps.TPulse = tp;
    ps.TDrop = 20 * tp;
    auto run = RunEngine(ps);
    EXPECT_EQ(run->info.subSteps, 20);
    EXPECT_CLOSE(run->I(run->NData()), kFaraday * kC * std::sqrt(kD / (kPi * tp)), 0.01) << "tp " << tp;
    // The first pulse ends 250 mV positive of E0': 1 / (1 + exp(250 mV F/RT)) = 6e-5 of the plateau.
    EXPECT_LT(std::fabs(run->I(1)), 1e-4 * run->I(run->NData()));
  }
}

// A sphere of r0 = 10 um swept at 1 mV/s reaches the steady state
// 4 pi nFDC r0 (r0^2 / D = 0.1 s against a sweep of 800 s). The current at
// the end of the sweep still holds the transient r0 / sqrt(pi D t), about
// 0.8 % after the 500 s past the wave; measured +0.93 %, tolerance 2 %.
// Electrodes 2, 3 and 4 share their coefficients, so with one area they give
// the same currents.
TEST(DigitalTheory, SphereReachesSteadyState) {
  const double r0 = 1e-3;
  double first = 0;
  for (int electrode : {2, 3, 4}) {
    ParameterSet ps = DefaultParameters(1, 1, electrode);
    SetSweep(ps, 0.3, -0.5, 0.001, 0.001);
    ps.EFormal[1] = 0.0;
    ps.Radius = r0;
    ps.Area = 4 * kPi * r0 * r0;
    auto run = RunEngine(ps);
    const double last = run->I(run->NData());
    EXPECT_CLOSE(last, 4 * kPi * kFaraday * kD * kC * r0, 0.02) << "electrode " << electrode;
    if (electrode == 2) first = last;
    EXPECT_EQ(last, first);
  }
}

// Reversible E1/2 with unequal diffusion coefficients:
// E1/2 = E0' + (RT / 2nF) ln(D_B / D_A), +-8.90 mV for a factor of two. The
// species whose D is below the largest sees a coarser grid (the first box is
// scaled to the largest D), which costs 0.6 mV in DC and 1.2 mV in normal
// pulse; 1.5 mV. Flux balances with unit weights put the wave about 10 mV on
// the wrong side.
TEST(DigitalTheory, HalfWavePotentialFollowsDiffusionRatio) {
  struct Case {
    int tech;
    double dA, dB;
  };
  for (const Case& c : {Case{2, 1e-5, 2e-5}, Case{2, 2e-5, 1e-5}, Case{3, 1e-5, 2e-5}, Case{3, 2e-5, 1e-5},
                        Case{3, 1e-5, 4e-5}}) {
    ParameterSet ps = DefaultParameters(1, c.tech);
    ps.EStart = 0.3;
    ps.EEnd = -0.3;
    ps.EStep = 0.001;
    ps.EPulse = 0.0;
    ps.TDrop = 1.0;
    ps.EFormal[1] = 0.0;
    ps.DCoef[1] = c.dA;
    ps.DCoef[2] = c.dB;
    auto run = RunEngine(ps);
    const double e12 = HalfWavePotential(*run, run->I(run->NData()));
    EXPECT_NEAR(e12, std::log(c.dB / c.dA) / (2 * kFrt), 0.0015)
        << "technique " << c.tech << ", D_A " << c.dA << ", D_B " << c.dB;
  }
}

// The same shift seen in a linear sweep: Ep = E1/2 - 1.109 RT/nF with
// E1/2 = E0' + 8.90 mV; measured 0.4 mV off, tolerance 1 mV.
TEST(DigitalTheory, SweepPeakFollowsDiffusionRatio) {
  ParameterSet ps = DefaultParameters(1);
  SetSweep(ps, 0.4, -0.2, 0.001, 0.1);
  ps.DCoef[2] = 2e-5;
  auto run = RunEngine(ps);
  const auto peak = FindPeak(*run, 1, run->NData());
  EXPECT_NEAR(peak.potential, 0.1 + std::log(2.0) / (2 * kFrt) - 1.109 / kFrt, 0.001);
}

// Mechanism 3 (A + ne = B, B + ne = C, C + ne = D) with equal D and all three
// formal potentials 0.7 V or more positive of the whole program: every A that
// reaches the electrode goes on to D at once, so each step carries the
// current of mechanism 1 and the total is three times it. Agreement is
// limited by the surface solve with rate constants near 1e10 cm/s; measured
// 3e-7 at worst (square-wave differences), tolerance 1e-6.
TEST(DigitalTheory, ThreeFastStepsCarryThreeTimesOneStep) {
  for (int tech : {1, 4, 5}) {
    for (int electrode : {1, 2, 5}) {
      ParameterSet p1 = DefaultParameters(1, tech, electrode);
      ParameterSet p3 = DefaultParameters(3, tech, electrode);
      for (int r = 1; r <= 3; ++r) p1.EFormal[r] = p3.EFormal[r] = 1.0;
      auto one = RunEngine(p1, 1.0);
      auto three = RunEngine(p3, 1.0);
      ASSERT_TRUE(three->errors.empty());
      double worst = 0;
      for (int p = 1; p <= one->NData(); ++p)
        for (int r = 1; r <= 3; ++r)
          worst = std::fmax(worst, std::fabs(three->I(p, r) - one->I(p)) / std::fabs(one->I(p)));
      EXPECT_LT(worst, 1e-6) << "technique " << tech << ", electrode " << electrode;
    }
  }
}

// Catalytic regeneration in the pure kinetic zone: B turned back into A at
// the pseudo-first-order rate k, with lambda = k RT / (F v) = 2.6e2 and
// 2.6e3, reaches the plateau nFAC sqrt(D k) (Saveant and Vianello).
// Mechanism 9 (B = A at kf = k) and mechanism 16 (B + C = A + D with C in
// 1e4-fold excess, so k = kf C / Cmax = kf; C hardly depleted, sqrt(k t) / 1e4
// <= 0.008). Measured within 0.4 %; 1 %.
TEST(DigitalTheory, CatalyticPlateau) {
  for (double k : {1e2, 1e4}) {
    for (int mech : {9, 16}) {
      ParameterSet ps = DefaultParameters(mech);
      SetSweep(ps, 0.3, -0.3, 0.005, 1.0);
      ps.ForwardRate[1] = k;
      ps.BackwardRate[1] = 0;
      if (mech == 16) ps.CInit[3] = 10.0;
      auto run = RunEngine(ps);
      ASSERT_TRUE(run->errors.empty());
      EXPECT_CLOSE(run->I(run->NData()), kFaraday * kC * std::sqrt(kD * k), 0.01)
          << "mechanism " << mech << ", k " << k;
    }
  }
}

// Uncompensated resistance at a steady state: the wave is a function of the
// electrode potential E + Ru I alone, so its half-wave potential moves by
// exactly -Ru I_lim / 2. A 1 um sphere at 1 mV/s; 50 and 100 Mohm move it by
// 30 and 61 mV; measured within 0.1 mV, tolerance 0.5 mV. (Correcting each
// step by the previous step's current instead oscillates from point to point
// once Ru dI/dE exceeds 1.)
TEST(DigitalTheory, OhmicDropShiftsSteadyStateWave) {
  const double r0 = 1e-4;
  ParameterSet ps = DefaultParameters(1, 1, 2);
  SetSweep(ps, 0.3, -0.5, 0.001, 0.001);
  ps.EFormal[1] = 0.0;
  ps.Radius = r0;
  ps.Area = 4 * kPi * r0 * r0;
  auto plain = RunEngine(ps);
  const double e0 = HalfWavePotential(*plain, plain->I(plain->NData()));
  for (double ru : {5e7, 1e8}) {
    auto run = RunEngine(ps, 0.5, ru);
    const double limit = run->I(run->NData());
    EXPECT_NEAR(HalfWavePotential(*run, limit) - e0, -ru * limit / 2, 0.0005) << "Ru " << ru;
  }
}

// A catalytic current far larger than the resistance lets through: B = A
// at k = 1e7 1/s (plateau nFAC sqrt(D k) = 0.97 A at 1 cm2) behind 50 ohm.
// In the pure kinetic zone the wave is a steady state,
// I = Ilim / (1 + exp(nF/RT (E + Ru I - E0'))), solved here for I by
// bisection at every potential; the engine follows it within 0.5 %
// (measured 0.04 %) where I is above 1 % of its largest value. The far end
// of the first bracket, E + Ru I(E), lies some 25 V away, where the rate
// constants overflow.
TEST(DigitalTheory, OhmicDropLimitsLargeCatalyticCurrent) {
  ParameterSet ps = DefaultParameters(9);
  SetSweep(ps, 0.3, -0.3, 0.005, 0.1);
  ps.ForwardRate[1] = 1e7;
  ps.BackwardRate[1] = 0;
  const double ru = 50;
  auto run = RunEngine(ps, 0.5, ru);
  ASSERT_TRUE(run->errors.empty()) << run->errors.front();
  const double limit = kFaraday * kC * std::sqrt(kD * 1e7);
  const double largest = 0.3 / ru;  // the current is held below (E0' - E) / Ru or so
  double worst = 0;
  int compared = 0;
  for (int p = 1; p <= run->NData(); ++p) {
    const double e = run->eData(p);
    double lo = 0, hi = limit;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (mid < limit / (1 + std::exp(kFrt * (e + ru * mid - 0.1))) ? lo : hi) = mid;
    }
    if (lo > 0.01 * largest) {
      worst = std::fmax(worst, std::fabs(run->I(p) / lo - 1));
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_LT(worst, 0.005);
}

}  // namespace
}  // namespace zorvan
