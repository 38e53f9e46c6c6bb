// Balances and exact identities of the digital engine: mass conservation of
// the second-order and coupled chemistry, the linearised rate law of
// B + C = A + D, the surface relations, the sub-step schedule of every
// technique, the pulse direction of cyclic differential pulse, and the
// resistance correction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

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

// Sum over the boxes of volume * (weights . C), in units of Cmax times the
// first box width (per unit area at a planar electrode).
double Amount(const DigitalRun& run, const std::array<double, 4>& w, bool initial) {
  const DigitalRunInfo& in = run.info;
  double total = 0;
  for (int j = 1; j <= in.boxes; ++j) {
    double c = 0;
    for (int s = 0; s < 4; ++s)
      c += w[s] * (initial ? run.ps.CInit[s + 1] / in.cmax : in.conc[static_cast<size_t>(j)][s]);
    total += in.volume[static_cast<size_t>(j)] * c;
  }
  return total;
}

// A cyclic sweep at a planar electrode, bulk solutions at chemical
// equilibrium. Each reaction conserves a weighted sum of its species; the
// electrode step A -> B conserves A + B, so the sum changes only by what the
// current took away when the electrode step does not conserve it (2A + B of
// 2B = A loses one per A reduced: the charge / nF; B + D of B + C = A + D
// gains one, B and C reacting in equal amounts). Mass created or destroyed
// is measured against the amount of A converted: the engine keeps it below
// 1.1e-6 (what leaves through the outer boundary); tolerance 1e-5. With the
// rate terms as first written (2B = C and 2B = A counting the dimer
// once, C = A + pD ignoring p) the imbalance is of the order of the amount
// converted or far larger, and so it is for B + D when each transfer of the
// cross reaction is written in the new concentration of the species it
// leaves; mechanism 7 with unequal D tests the block elimination, which
// with the row species' lower coefficient solves another system.
TEST(DigitalConservation, ChemistryConservesMassOverACycle) {
  struct Case {
    int mech;
    std::array<double, 4> cinit;
    double kf, kb, p;
    std::array<double, 4> weights;
    std::array<double, 4> d;
    double perReduced = 0;  // change of the weighted sum per A reduced
  };
  const double d = 1e-5;
  const Case cases[] = {
      {8, {1e-3, 0, 0, 0}, 10, 0.01, 1, {1, 1, 2, 0}, {d, d, d, d}},          // 2B = C
      {8, {1e-3, 0, 0, 0}, 1e3, 1, 1, {1, 1, 2, 0}, {d, 2 * d, 0.5 * d, d}},  // fast, unequal D
      {10, {1e-3, 1e-4, 0, 0}, 1, 0.01, 1, {2, 1, 0, 0}, {d, d, d, d}, -1},   // 2B = A, kf B^2 = kb A
      {16, {1e-3, 0, 1e-3, 0}, 10, 0.01, 1, {1, 1, 0, 0}, {d, d, d, d}},      // B + C = A + D
      {16, {1e-3, 0, 1e-3, 0}, 10, 0.01, 1, {0, 0, 1, 1}, {d, d, d, d}},
      {16, {1e-3, 0, 1e-3, 0}, 10, 0.01, 1, {0, 1, 0, 1}, {d, d, d, d}, 1},  // B reacts as C does
      {16, {1e-3, 0, 1e-3, 0}, 1e4, 0, 1, {0, 1, 0, 1}, {d, d, d, d}, 1},
      {17, {0.5e-3, 0, 0.5e-3, 1e-3}, 2, 2, 2, {1, 1, 1, 0}, {d, d, d, d}},  // C = A + 2D
      {17, {0.5e-3, 0, 0.5e-3, 1e-3}, 2, 2, 2, {0, 0, 2, 1}, {d, d, d, d}},
      {7, {1e-3, 0, 0, 0}, 1e3, 1, 1, {1, 1, 1, 0}, {d, 2 * d, 0.5 * d, d}},  // B = C
  };
  for (const Case& c : cases) {
    ParameterSet ps = DefaultParameters(c.mech);
    for (int k = 1; k <= 4; ++k) {
      ps.CInit[k] = c.cinit[static_cast<size_t>(k - 1)];
      ps.DCoef[k] = c.d[static_cast<size_t>(k - 1)];
    }
    ps.ForwardRate[1] = c.kf;
    ps.BackwardRate[1] = c.kb;
    ps.PCoef[1] = c.p;
    auto run = RunEngine(ps, 1.0);
    ASSERT_TRUE(run->errors.empty()) << run->errors.front();
    const DigitalRunInfo& in = run->info;
    double charge = 0;
    for (int p = 1; p <= run->NData(); ++p) charge += run->I(p) * ps.TDrop;
    const double reduced = charge / (0.001 * kFaraday * ps.Area * in.cmax * in.dx);
    const double expected = c.perReduced * reduced;
    double converted = 0;
    for (int j = 1; j <= in.boxes; ++j)
      converted += in.volume[static_cast<size_t>(j)] *
                   std::fabs(c.cinit[0] / in.cmax - in.conc[static_cast<size_t>(j)][0]);
    ASSERT_GT(converted, 1.0);
    const double change = Amount(*run, c.weights, false) - Amount(*run, c.weights, true);
    EXPECT_LT(std::fabs(change - expected), 1e-5 * converted)
        << "mechanism " << c.mech << ", weights " << c.weights[0] << c.weights[1] << c.weights[2]
        << c.weights[3] << ": change " << change << ", expected " << expected;
  }
}

// B + C = A + D in a uniform solution with the electrode switched off
// (ks = 0): B = C = 1 (normalised), kb = 0, so dB/dt = -kf B^2. The
// linearised implicit step is B' (1 + 2h B) = B + h B^2 (h = kf dt), because
// the linearisation's constant part kf Bo Co enters the right-hand side;
// without it the step halves the life of B. Over 100 steps of h = 0.05 the
// surface follows the recurrence within 1e-8 (the bulk node, held at the
// initial B = 1, leaks in through the implicit diffusion; tolerance 1e-7)
// and the exact solution 1 / (1 + kf t) within the implicit step's
// first-order error (measured 1.3 %; 3 %). A + B stays 1 to rounding.
TEST(DigitalConservation, SecondOrderCrossReactionFollowsItsRateLaw) {
  ParameterSet ps = DefaultParameters(16);
  SetSweep(ps, 0.3, -0.2, 0.005, 0.1);  // 101 points of 0.05 s
  ps.StdRate[1] = 0;
  ps.CInit[1] = 0;
  ps.CInit[2] = 1e-3;
  ps.CInit[3] = 1e-3;
  ps.ForwardRate[1] = 1.0;
  ps.BackwardRate[1] = 0.0;
  auto run = RunEngine(ps);
  ASSERT_TRUE(run->errors.empty());
  const double h = 1.0 * ps.TDrop;
  double b = 1.0;
  for (int p = 1; p <= run->NData(); ++p) {
    b = b * (1 + h * b) / (1 + 2 * h * b);
    EXPECT_CLOSE(run->work->SurfConc(p, 2) / 1e-3, b, 1e-7) << "point " << p;
    EXPECT_CLOSE(run->work->SurfConc(p, 3), run->work->SurfConc(p, 2), 1e-12);
    EXPECT_CLOSE(run->work->SurfConc(p, 1) + run->work->SurfConc(p, 2), 1e-3, 1e-12);  // A + B
  }
  EXPECT_CLOSE(b, 1.0 / (1.0 + 1.0 * ps.TDrop * run->NData()), 0.03);
}

// Fast homogeneous redox catalysis, B + C = A + D with 1 mM of A and C, at
// every technique. Two truths: the concentrations stay between 0 and the
// total amount (2e-12 M for rounding), and the current stays below what
// total catalysis can give, every C that reaches the electrode region
// carrying one more electron: (1 + C/A) times the current of A + ne = B
// alone, with 1.5 for the shape of the wave (measured 1.15 at worst). The
// step linearised about the state before it breaks the first on a new drop
// or a square-wave pulse (the surface at -3.8 M and 1.4 A in DC
// voltammetry with kf = 1e6); writing each transfer in the new
// concentration of the species it leaves keeps every concentration
// positive but lets B regenerate A without using up C, and breaks the
// second by up to 1e4 times, in cyclic voltammetry too.
TEST(DigitalConservation, FastCrossReactionStaysPhysical) {
  for (int tech = 1; tech <= 5; ++tech) {
    ParameterSet p1 = DefaultParameters(1, tech);
    p1.EStep = 0.02;
    auto one = RunEngine(p1, 1.0);
    double limit = 0;
    for (int p = 1; p <= one->NData(); ++p) limit = std::fmax(limit, std::fabs(one->I(p)));
    for (double kf : {1e4, 1e6, 1e9}) {
      ParameterSet ps = DefaultParameters(16, tech);
      ps.EStep = 0.02;
      ps.CInit[3] = 1e-3;
      ps.ForwardRate[1] = kf;
      ps.BackwardRate[1] = kf / 100;
      auto run = RunEngine(ps, 1.0);
      ASSERT_TRUE(run->errors.empty());
      for (int p = 1; p <= run->NData(); ++p) {
        ASSERT_LE(std::fabs(run->I(p)), 1.5 * 2 * limit)
            << "technique " << tech << ", kf " << kf << ", point " << p;
        for (int k = 1; k <= 4; ++k) {
          const double c = run->work->SurfConc(p, k);
          ASSERT_GE(c, -2e-12) << "technique " << tech << ", kf " << kf << ", point " << p << ", species "
                               << k;
          ASSERT_LE(c, 2e-3 + 2e-12) << "technique " << tech << ", kf " << kf << ", point " << p;
        }
      }
    }
  }
}

// Surface relations of a reversible couple with equal D at a planar
// electrode: A + B obeys plain diffusion from a uniform start, so
// A0 + B0 = C* at every point (to rounding: 4e-11 after 242 steps; 1e-9), and with ks = 1e4 cm/s against
// D / delta of about 0.1 cm/s the surface ratio is Nernstian,
// A0 / B0 = exp(nF/RT (E - E0')) within 1e-4 where B0 is not negligible.
TEST(DigitalConservation, SurfaceConcentrationsAreNernstian) {
  ParameterSet ps = DefaultParameters(1);
  auto run = RunEngine(ps, 1.0);
  for (int p = 1; p <= run->NData(); ++p) {
    const double a = run->work->SurfConc(p, 1), b = run->work->SurfConc(p, 2);
    EXPECT_CLOSE(a + b, 1e-3, 1e-9) << "point " << p;
    if (b > 1e-7) {
      EXPECT_CLOSE(a / b, std::exp(kFrt * (run->eData(p) - 0.1)), 1e-4) << "point " << p;
    }
  }
}

// The sub-step schedule and grid of each technique: K sub-steps per point,
// a pulse sub-step taken in 20 parts (normal and differential pulse: the
// last; square wave: both), and with no homogeneous step DM = 10, so 200
// points give round(ln(6 (e - 1) sqrt(2000) + 1) + 2) = 8 boxes.
TEST(DigitalConservation, SubStepScheduleOfEachTechnique) {
  struct Case {
    int tech;
    double tDrop, tPulse;
    int k, solvesPerPoint;
  };
  for (const Case& c :
       {Case{1, 0.5, 0.05, 1, 1}, Case{2, 0.5, 0.05, 10, 10}, Case{3, 1.0, 0.05, 20, 19 + 20},
        Case{4, 0.25, 0.05, 6, 5 + 20}, Case{4, 0.09, 0.05, 2, 1 + 20}, Case{5, 0.5, 0.05, 2, 2 * 20}}) {
    ParameterSet ps = DefaultParameters(1, c.tech);
    ps.TDrop = c.tDrop;
    ps.TPulse = c.tPulse;
    ps.EStep = 0.006;
    ps.EEnd = 0.3 - 199 * 0.006;  // 200 points
    auto run = RunEngine(ps);
    ASSERT_EQ(run->NData(), 200);
    EXPECT_EQ(run->info.subSteps, c.k) << "technique " << c.tech;
    EXPECT_EQ(run->info.solves, 200L * c.solvesPerPoint) << "technique " << c.tech;
    EXPECT_EQ(run->info.boxes, 8);
    EXPECT_EQ(run->info.dm, 10.0);
  }
}

// Differential pulse over two cycles: every point starts from a fresh drop,
// so a point's current depends only on its potential and pulse direction.
// The pulse is reversed on the reverse sweeps only, so the third sweep
// repeats the first exactly and the fourth the second.
TEST(DigitalConservation, DifferentialPulseReversesOnReverseSweepsOnly) {
  ParameterSet ps = DefaultParameters(1, 4);
  ps.EStep = 0.01;
  auto run = RunEngine(ps, 2.0);
  const int sweep = AsInt(run->ps.SweepPoints);
  ASSERT_EQ(run->NData(), 4 * sweep);
  for (int i = 1; i <= 2 * sweep; ++i) EXPECT_EQ(run->I(2 * sweep + i), run->I(i)) << "point " << i;
  // The reverse sweep repeats the potentials with the opposite pulse.
  EXPECT_NE(run->I(sweep + 1), run->I(sweep));
  EXPECT_LT(run->I(2 * sweep - 20) * run->I(21), 0.0);
}

// Chemistry switched off (kf + kb = 0) is simulated with DM = 10 like a
// mechanism without homogeneous steps: mechanism 7 then gives mechanism 1.
TEST(DigitalConservation, ChemistrySwitchedOffIsMechanismOne) {
  ParameterSet p7 = DefaultParameters(7);
  p7.ForwardRate[1] = 0;
  p7.BackwardRate[1] = 0;
  auto seven = RunEngine(p7, 1.0);
  auto one = RunEngine(DefaultParameters(1), 1.0);
  ASSERT_TRUE(seven->errors.empty());
  EXPECT_EQ(seven->info.dm, 10.0);
  for (int p = 1; p <= one->NData(); ++p) EXPECT_CLOSE_ABS(seven->I(p), one->I(p), 1e-12, 1e-20);
}

// Resistance: 0 or negative applies no correction (the same numbers); 100
// ohm with a 1 cm2 electrode (Ru ip = 25 mV) lowers the peak and moves it
// negative by about Ru ip, and the curve stays smooth. Correcting each step
// by the previous step's current makes this case oscillate from point to
// point with currents of either sign several times the peak.
TEST(DigitalConservation, ResistanceCorrection) {
  ParameterSet ps = DefaultParameters(1);
  SetSweep(ps, 0.4, -0.2, 0.001, 0.1);
  auto plain = RunEngine(ps);
  auto negative = RunEngine(ps, 0.5, -5.0);
  for (int p = 1; p <= plain->NData(); ++p) EXPECT_EQ(negative->I(p), plain->I(p));

  auto run = RunEngine(ps, 0.5, 100.0);
  ASSERT_TRUE(run->errors.empty());
  const auto p0 = FindPeak(*plain, 1, plain->NData());
  const auto p1 = FindPeak(*run, 1, run->NData());
  EXPECT_LT(p1.current, p0.current);
  const double shift = p0.potential - p1.potential;
  EXPECT_GT(shift, 0.8 * 100.0 * p1.current);
  EXPECT_LT(shift, 2.0 * 100.0 * p1.current);
  for (int p = 2; p < run->NData(); ++p) {
    EXPECT_GE(run->I(p), 0.0) << "point " << p;
    EXPECT_LT(std::fabs(run->I(p + 1) - 2 * run->I(p) + run->I(p - 1)), 0.02 * p1.current) << "point " << p;
  }
}

}  // namespace
}  // namespace zorvan
