// Concentration profiles of digital runs against theory: Cottrell's erf
// profile after a potential step at a plane, the current and amount after a
// step at a sphere, the mass balance of every kept point of a sweep at the
// plane, the sphere and the disc (the amount missing from the solution
// equals the charge passed over nF), and the reaction
// layer of a following reaction, whose thickness goes as sqrt(D / k).
#include "sim/profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "digital_fixture.h"

namespace zorvan {
namespace {

using digital_test::DigitalRun;
using testing::DefaultParameters;

constexpr double kD = 1e-5, kC = 1e-3;

// A program held 0.6 V past E0' from t = 0, one point every dt.
std::unique_ptr<DigitalRun> Held(ParameterSet ps, double dt, int points, ProfileCapture& capture) {
  auto run = std::make_unique<DigitalRun>();
  run->ps = ps;
  run->ps.TDrop = dt;
  run->ps.EStep = 0.001;
  run->ps.ScanRate = 0.001 / dt;
  run->ps.NData = points;
  run->ps.SweepPoints = points;
  run->ps.NCycles = 0.5;
  run->ps.ScanSign = -1;
  for (int p = 1; p <= points; ++p) run->eData(p) = run->ps.EFormal[1].v - 0.6;
  DigitalSimulate(run->ps, 0.0, run->eData, *run->work, &run->info, {}, &capture);
  return run;
}

TEST(Profiles, PlanarStepGivesCottrellsErfProfile) {
  for (int accuracy : {1, 2}) {
    ParameterSet ps = DefaultParameters(1, 1, 1);
    ps.Accuracy = accuracy;
    ProfileCapture capture;
    const double dt = 1e-3;
    auto run = Held(ps, dt, 1000, capture);
    for (int p : {100, 1000}) {
      const ProfileSnapshot* snap = capture.Find(p);
      ASSERT_NE(snap, nullptr) << p;
      ASSERT_EQ(snap->lines.size(), 1u);
      const ProfileLine& line = snap->lines[0];
      const double t = p * dt;
      double worst = 0;
      for (size_t j = 0; j < line.distance.size(); ++j) {
        const double expected = kC * std::erf(line.distance[j] / (2.0 * std::sqrt(kD * t)));
        worst = std::fmax(worst, std::fabs(line.conc[j][0] - expected));
        EXPECT_NEAR(line.conc[j][0] + line.conc[j][1], kC, 1e-3 * kC);  // equal D: A + B = C*
      }
      // Second order in the grid's expansion: 0.27 % of C* fine, 0.07 % very
      // fine.
      EXPECT_LT(worst, (accuracy == 2 ? 1e-3 : 3e-3) * kC) << "accuracy " << accuracy << ", t " << t;
    }
  }
}

TEST(Profiles, MassBalanceAtEveryKeptPointOfASweep) {
  struct Case {
    int electrode;
    double radius;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1e-3}, Case{4, 5e-4}}) {
    for (int accuracy : {0, 1, 2}) {
      ParameterSet ps = DefaultParameters(1, 1, c.electrode);
      if (c.radius > 0) {
        ps.Radius = c.radius;
        ps.Area = (c.electrode == 2 ? 4.0 : 1.0) * kPi * c.radius * c.radius;
      }
      ps.Accuracy = accuracy;
      digital_test::SetSweep(ps, 0.4, -0.3, 0.001, 0.1);
      auto run = std::make_unique<DigitalRun>();
      run->ps = ps;
      digital_test::SetProgram(run->ps, run->eData, 1.0);
      ProfileCapture capture;
      DigitalSimulate(run->ps, 0.0, run->eData, *run->work, &run->info, {}, &capture);
      // The classic steps are backward Euler, whose current at the end of a
      // step is its mean over the step; the second-order steps of the finer
      // settings are integrated by the trapezoid rule.
      double charge = 0, worst = 0, previous = 0, largest = 0;
      for (int p = 1; p <= run->NData(); ++p) largest = std::fmax(largest, std::fabs(run->I(p)));
      int next = 0;
      for (int p = 1; p <= run->NData(); ++p) {
        const double i = run->I(p);
        charge += (accuracy == 0 ? i : 0.5 * (previous + i)) * ps.TDrop.v;
        previous = i;
        if (next < static_cast<int>(capture.kept.size()) && capture.kept[next].point == p) {
          const double q = kFaraday * 1e-3 * ps.Area.v * DepletedAmount(capture.kept[next], 0, kC);
          if (std::fabs(charge) > 0.01 * largest) worst = std::fmax(worst, std::fabs(q / charge - 1));
          ++next;
        }
      }
      EXPECT_LT(worst, 1e-3) << "electrode " << c.electrode << ", accuracy " << accuracy;
      EXPECT_EQ(capture.kept.back().point, run->NData());
    }
  }
}

// A diffusion-limited step at a sphere of r0 = 1 mm: the current is
// nFADC* (1 / sqrt(pi D t) + 1 / r0) and the amount missing from the
// solution per unit area C* (2 sqrt(D t / pi) + D t / r0). The finer
// settings' boxes must weigh their nodes as their scheme does (with the
// shells' volumes the amount is off by 4e-4 fine, 1e-4 very fine at 1 s);
// classic's coarse grid is within 1 %.
TEST(Profiles, SphereStepMatchesTheClosedFormCurrentAndAmount) {
  struct Case {
    int accuracy;
    double current, amount;  // relative tolerances
  };
  const double r0 = 0.1, area = 4 * kPi * r0 * r0, dt = 1e-3;
  for (const Case& c : {Case{0, 1.5e-2, 5e-3}, Case{1, 5e-5, 5e-5}, Case{2, 1e-5, 1e-5}}) {
    ParameterSet ps = DefaultParameters(1, 1, 2);
    ps.Radius = r0;
    ps.Area = area;
    ps.Accuracy = c.accuracy;
    ProfileCapture capture;
    auto run = Held(ps, dt, 1000, capture);
    for (int p : {100, 1000}) {
      const double t = p * dt;
      const double current = kFaraday * area * kD * kC * 1e-3 * (1 / std::sqrt(kPi * kD * t) + 1 / r0);
      const double amount = kC * (2 * std::sqrt(kD * t / kPi) + kD * t / r0);
      EXPECT_NEAR(run->I(p) / current, 1.0, c.current) << "accuracy " << c.accuracy << ", t " << t;
      const ProfileSnapshot* snap = capture.Find(p);
      ASSERT_NE(snap, nullptr) << p;
      EXPECT_NEAR(DepletedAmount(*snap, 0, kC) / amount, 1.0, c.amount)
          << "accuracy " << c.accuracy << ", t " << t;
    }
  }
}

// A + e = B, B -> C at rate k: held far past E0' for long against 1 / k, the
// product B lives in a reaction layer of thickness sqrt(D / k) against the
// electrode, B(x) = B(0) exp(-x / sqrt(D / k)), whose integral over B(0) is
// the thickness.
TEST(Profiles, FollowingReactionThinsTheProductAsSqrtDOverK) {
  for (double k : {1e2, 1e4}) {
    ParameterSet ps = DefaultParameters(7, 1, 1);
    ps.Accuracy = 2;
    ps.ForwardRate[1] = k;
    ps.BackwardRate[1] = 0;
    ProfileCapture capture;
    capture.only = 400;
    auto run = Held(ps, 0.0025, 400, capture);  // 1 s
    ASSERT_EQ(capture.kept.size(), 1u);
    const ProfileLine& line = capture.kept[0].lines[0];
    double integral = 0;
    for (size_t j = 1; j < line.distance.size(); ++j)
      integral += 0.5 * (line.conc[j][1] + line.conc[j - 1][1]) * (line.distance[j] - line.distance[j - 1]);
    const double thickness = integral / line.conc[0][1];
    EXPECT_NEAR(thickness / std::sqrt(kD / k), 1.0, 0.02) << "k " << k;
  }
}

TEST(Profiles, OnlyKeepsThePointAskedForAndRecomputesAnyPoint) {
  ParameterSet ps = DefaultParameters(1, 1, 1);
  ps.Accuracy = 1;
  digital_test::SetSweep(ps, 0.3, -0.3, 0.005, 0.1);
  auto run = digital_test::RunEngine(ps, 1.0);
  ProfileCapture all;
  DigitalSimulate(run->ps, 0.0, run->eData, *run->work, nullptr, {}, &all);
  ASSERT_EQ(all.kept.size(), static_cast<size_t>(run->NData()));
  const ProfileSnapshot again = RecomputeProfile(run->ps, 0.0, run->eData, 150);
  const ProfileSnapshot& kept = *all.Find(150);
  EXPECT_EQ(again.point, 150);
  EXPECT_DOUBLE_EQ(again.potential, run->eData(150));
  ASSERT_EQ(again.lines[0].conc.size(), kept.lines[0].conc.size());
  for (size_t j = 0; j < kept.lines[0].conc.size(); ++j)
    EXPECT_DOUBLE_EQ(again.lines[0].conc[j][1], kept.lines[0].conc[j][1]);
  EXPECT_THROW(RecomputeProfile(run->ps, 0.0, run->eData, run->NData() + 1), RuntimeError);
}

}  // namespace
}  // namespace zorvan
