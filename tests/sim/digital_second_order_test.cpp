// The second-order mechanisms with fast chemistry: no step leaves a
// concentration below -1e-9 Cmax, the steps solved again keep every balance
// of their reactions, mild chemistry keeps the classic semi-implicit step,
// and a pre-equilibrated dissociation is at equilibrium for the engine.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "digital_fixture.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::RunEngine;

// The lowest concentration of the run's last state and of every point's
// surface, relative to Cmax.
double LowestRelative(const DigitalRun& run) {
  double lowest = 0;
  for (const auto& box : run.info.conc)
    for (int s = 0; s < AsInt(run.ps.MechSpecies); ++s) lowest = std::fmin(lowest, box[s]);
  for (int p = 1; p <= run.NData(); ++p)
    for (int k = 1; k <= AsInt(run.ps.MechSpecies); ++k)
      lowest = std::fmin(lowest, run.work->SurfConc(p, k) / run.info.cmax);
  return lowest;
}

// Sum over the boxes of volume * (weights . C) at the end of the run minus
// the same at the start, in Cmax times first box widths.
double AmountChange(const DigitalRun& run, const std::array<double, 4>& w) {
  const DigitalRunInfo& in = run.info;
  double change = 0;
  for (int j = 1; j <= in.boxes; ++j)
    for (int s = 0; s < 4; ++s)
      change += in.volume[static_cast<size_t>(j)] * w[s] *
                (in.conc[static_cast<size_t>(j)][s] - run.ps.CInit[s + 1] / in.cmax);
  return change;
}

struct FastCase {
  const char* name;
  int mech;
  std::array<double, 4> cinit, d;
  double kf, kb;
  bool retakes;                   // the classic step goes negative somewhere
  std::array<double, 4> weights;  // a sum the chemistry conserves
  double perReduced;              // its change per A reduced at the electrode
};

// C = A + D with C = 10 mM, D = 1 mM,
// kf 0.1, kb 10 and A = 10 mM (the molar pre-equilibration with A = 1 mM
// typed): -16.6 Cmax in a sweep; its steps solved again keep what the
// reaction conserves over a cycle, A + B + C and C + D (measured against the
// amount of A converted within 1e-6; tolerance 1e-5, as for the classic
// step). With kf 10, kb 0.01 no step goes negative and none is solved again,
// so the classic step stands. The finer accuracy settings stay non-negative
// too; their second-order backward difference steps may dip below zero even
// with mild chemistry and are then taken again as backward Euler steps, so
// the counts and balances above are those of the classic setting. (2B = A
// with fast chemistry from an oxidising start runs away: see
// RunawayDimerisationStopsNamingItsRateConstants.)
TEST(DigitalSecondOrder, FastChemistryNeverTurnsNegative) {
  const double d = 1e-5;
  const FastCase cases[] = {
      {"C = A + D, far from equilibrium",
       17,
       {1e-2, 0, 1e-2, 1e-3},
       {d, d, d, d},
       0.1,
       10,
       true,
       {1, 1, 1, 0},
       0},
      {"C = A + D, far from equilibrium",
       17,
       {1e-2, 0, 1e-2, 1e-3},
       {d, d, d, d},
       0.1,
       10,
       true,
       {0, 0, 1, 1},
       0},
      {"2B = C, mild", 8, {1e-3, 0, 0, 0}, {d, d, d, d}, 10, 0.01, false, {1, 1, 2, 0}, 0},
      {"2B = A, mild", 10, {1e-3, 0, 0, 0}, {d, d, d, d}, 10, 0.01, false, {2, 1, 0, 0}, -1},
      {"C = A + D, mild", 17, {0.5e-3, 0, 0.5e-3, 1e-3}, {d, d, d, d}, 10, 0.01, false, {1, 1, 1, 0}, 0},
  };
  for (const FastCase& c : cases) {
    for (int tech = 1; tech <= 5; ++tech) {
      for (int accuracy = 0; accuracy <= 2; ++accuracy) {
        SCOPED_TRACE(std::string(c.name) + ", technique " + std::to_string(tech) + ", accuracy " +
                     std::to_string(accuracy));
        ParameterSet ps = DefaultParameters(c.mech, tech);
        ps.Accuracy = accuracy;
        for (int k = 1; k <= 4; ++k) {
          ps.CInit[k] = c.cinit[static_cast<size_t>(k - 1)];
          ps.DCoef[k] = c.d[static_cast<size_t>(k - 1)];
        }
        ps.ForwardRate[1] = c.kf;
        ps.BackwardRate[1] = c.kb;
        auto run = RunEngine(ps, 1.0);
        ASSERT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_GE(LowestRelative(*run), -1e-9);
        if (accuracy != 0) continue;
        if (!c.retakes) {
          EXPECT_EQ(run->info.retaken, 0);
        }
        if (tech != 1 || c.weights == std::array<double, 4>{}) continue;
        if (c.retakes) {
          EXPECT_GT(run->info.retaken, 0);
        }
        const DigitalRunInfo& in = run->info;
        double charge = 0;
        for (int p = 1; p <= run->NData(); ++p) charge += run->I(p) * ps.TDrop;
        const double reduced = charge / (0.001 * kFaraday * ps.Area * in.cmax * in.dx);
        double converted = 0;
        for (int j = 1; j <= in.boxes; ++j)
          converted += in.volume[static_cast<size_t>(j)] *
                       std::fabs(c.cinit[0] / in.cmax - in.conc[static_cast<size_t>(j)][0]);
        ASSERT_GT(converted, 1.0);
        EXPECT_LT(std::fabs(AmountChange(*run, c.weights) - c.perReduced * reduced), 1e-5 * converted);
      }
    }
  }
}

// The steps solved again satisfy their implicit equations: the largest
// residual of any such step (each equation's residual over 1 plus its terms'
// magnitudes) stays below 1e-9. Where the damped Newton steps stalled, or
// held a concentration at zero against its equation, the step used to count
// as solved all the same: 2B = A (kf 1e4, kb 1e3, D_B = 3 D_A, no
// pre-equilibration) in a cyclic sweep from 0.05 V gave 0 A at the first
// point and then a current turning up and down from point to point (18 and
// 44 turns); B + C = A + D in DC polarography and normal pulse stalled on
// the transfer form's unbalanced start (peaks 1-3 % off). Solved, the curves
// are smooth: no three consecutive differences alternate in sign (each above
// 1e-3 of the peak), second differences stay below half the peak (the
// sweep's 20 mV steps and its turn: 0.29 and 0.36; the others 0.03-0.2), and
// a change of kf by 1e-12 of itself moves them by at most 1e-9 of the peak
// (measured 6e-13 to 8e-10). In the finer settings the steps solved again
// hold their equations too.
TEST(DigitalSecondOrder, StepsSolvedAgainSatisfyTheirEquations) {
  struct Case {
    const char* name;
    int mech, tech;
    double eStart, kf, kb;
  };
  const Case cases[] = {
      {"2B = A from 0.05 V", 10, 1, 0.05, 1e4, 1e3},
      {"2B = A from 0.05 V, kf 1e6", 10, 1, 0.05, 1e6, 1e3},
      {"B + C = A + D, DC polarography", 16, 2, 0.3, 1e6, 1e4},
      {"B + C = A + D, DC polarography, kf 1e9", 16, 2, 0.3, 1e9, 1e7},
      {"B + C = A + D, normal pulse", 16, 3, 0.3, 1e9, 1e7},
      {"B + C = A + D, differential pulse", 16, 4, 0.3, 1e6, 1e4},
  };
  auto make = [](const Case& c, int accuracy, double kfScale) {
    ParameterSet ps = DefaultParameters(c.mech, c.tech);
    ps.EStep = 0.02;
    ps.EStart = c.eStart;
    ps.Accuracy = accuracy;
    if (c.mech == 10) {
      ps.EEnd = -0.4;
      ps.DCoef[2] = 3e-5;
    } else {
      ps.CInit[3] = 1e-3;
    }
    ps.ForwardRate[1] = c.kf * kfScale;
    ps.BackwardRate[1] = c.kb;
    return RunEngine(ps, 1.0);
  };
  for (const Case& c : cases) {
    for (int accuracy = 0; accuracy <= 2; ++accuracy) {
      SCOPED_TRACE(std::string(c.name) + ", accuracy " + std::to_string(accuracy));
      const auto run = make(c, accuracy, 1.0);
      ASSERT_TRUE(run->errors.empty()) << run->errors.front();
      EXPECT_LE(run->info.worstResidual, 1e-9);
      EXPECT_GE(LowestRelative(*run), -1e-9);
      if (accuracy != 0) continue;
      EXPECT_GT(run->info.retaken, 0);
      const auto moved = make(c, accuracy, 1.0 + 1e-12);
      ASSERT_TRUE(moved->errors.empty()) << moved->errors.front();
      const int n = run->NData();
      double peak = 0, shift = 0, bend = 0;
      for (int p = 1; p <= n; ++p) {
        peak = std::fmax(peak, std::fabs(run->I(p)));
        shift = std::fmax(shift, std::fabs(moved->I(p) - run->I(p)));
        if (p > 1 && p < n) bend = std::fmax(bend, std::fabs(run->I(p + 1) - 2 * run->I(p) + run->I(p - 1)));
      }
      ASSERT_GT(peak, 0);
      EXPECT_LE(shift, 1e-9 * peak);
      EXPECT_LE(bend, 0.5 * peak);
      for (int p = 2; p + 2 <= n; ++p) {
        const double d[3] = {run->I(p) - run->I(p - 1), run->I(p + 1) - run->I(p),
                             run->I(p + 2) - run->I(p + 1)};
        const bool large =
            std::fabs(d[0]) > 1e-3 * peak && std::fabs(d[1]) > 1e-3 * peak && std::fabs(d[2]) > 1e-3 * peak;
        EXPECT_FALSE(large && d[0] * d[1] < 0 && d[1] * d[2] < 0) << "point " << p;
      }
    }
  }
}

// 2B = A with kf 1e4, kb 1e3, D_A = 1e-5 and D_B = 3e-5 cm2/s, 1 mM of A
// and a start at 0.3 V, 0.2 V positive of E0: A -> 2B in solution, and each
// B oxidised back to A at the electrode. The loop makes A out of nothing
// (the chemistry keeps A + B/2, the electrode adds 1/2 for every B), and
// its source grows as the surface concentration to the power 3/4: no
// blow-up in finite time, but the surface A grows as t^2. A converged
// solution of the equations (a 0.2 um first box, time steps of 2 and 10 us
// agreeing to 1e-4) reaches 14 M at the surface and 17 A/cm2 at 0.5 s, the
// first point of the sweep, 2 A/cm2 already at 0.1 s: the solution is
// bounded at every time but beyond any experiment, past the plausibility
// limit (5.3 A here) within the first point. Every technique and accuracy
// setting, pre-equilibrated (B 4.2e-7 M) or not, stops within its first
// points with a message naming the reaction and both rate constants; with
// kf 10, kb 0.01 the same loop adds 7 % to the surface A over 20 s and the
// runs go on.
TEST(DigitalSecondOrder, RunawayDimerisationStopsNamingItsRateConstants) {
  for (double b : {0.0, 4.159e-7}) {
    for (int tech = 1; tech <= 5; ++tech) {
      for (int accuracy = 0; accuracy <= 2; ++accuracy) {
        SCOPED_TRACE("B " + std::to_string(b) + ", technique " + std::to_string(tech) + ", accuracy " +
                     std::to_string(accuracy));
        ParameterSet ps = DefaultParameters(10, tech);
        ps.Accuracy = accuracy;
        ps.CInit[2] = b;
        ps.DCoef[2] = 3e-5;
        ps.ForwardRate[1] = 10;
        ps.BackwardRate[1] = 0.01;
        const auto mild = RunEngine(ps, 1.0);
        ASSERT_TRUE(mild->errors.empty()) << mild->errors.front();
        ps.ForwardRate[1] = 1e4;
        ps.BackwardRate[1] = 1e3;
        const auto fast = RunEngine(ps, 1.0);
        ASSERT_EQ(fast->errors.size(), 1u);
        const std::string& m = fast->errors.front();
        EXPECT_EQ(
            m.rfind("the reaction 2B=A (kf(1) = 10000, kb(1) = 1000) runs away: A -> 2B in solution and "
                    "each B oxidised back to A at the electrode",
                    0),
            0u)
            << m;
        EXPECT_LT(fast->info.solves, mild->info.solves / 20) << m;  // within its first points
      }
    }
  }
}

// The finer settings keep a second-order step's reduction over several steps
// and iterate each step until the residual bound of its iterate is below the
// Newton tolerance (1e-12 Cmax). Steps that follow the same system to 1e-12
// leave the curve within a few 1e-12 of the step's scale per step; over
// 1000 steps of a cycle, 1e-8 of the largest current is far above that and
// far below the fine setting's own error (1e-4 or more). The kept runs form
// fewer reductions than it takes steps somewhere.
// Cross reaction (16) and C = A + pD (17, p = 2) with the default rates and
// with fast chemistry, in a cyclic sweep and a differential pulse.
TEST(DigitalSecondOrder, KeptReductionFollowsTheRefactoredSteps) {
  struct Case {
    int mech, tech;
    double kf, kb;
  };
  const Case cases[] = {{16, 1, 0, 0}, {17, 1, 0, 0}, {16, 1, 1e3, 1e2}, {17, 1, 1e3, 1e2}, {17, 4, 0, 0}};
  long kept = 0, steps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("mechanism " + std::to_string(c.mech) + ", technique " + std::to_string(c.tech) + ", kf " +
                 std::to_string(c.kf));
    ParameterSet ps = DefaultParameters(c.mech, c.tech);
    ps.CInit[3] = 1e-3;
    ps.CInit[4] = 1e-3;
    if (c.mech == 17) ps.PCoef[1] = 2;
    if (c.kf > 0) {
      ps.ForwardRate[1] = c.kf;
      ps.BackwardRate[1] = c.kb;
    }
    AccuracyGrid keeping = AccuracyFor(1), formed = keeping;
    keeping.sparseReduction = false;
    formed.sparseReduction = false;
    formed.keepReduction = false;
    DigitalRun a, b;
    for (DigitalRun* run : {&a, &b}) {
      run->ps = ps;
      digital_test::SetProgram(run->ps, run->eData, 1.0);
      DigitalSimulateOnGrid(run->ps, 0, run->eData, *run->work, run == &a ? keeping : formed, &run->info);
    }
    double largest = 0, deviation = 0;
    for (int p = 1; p <= a.NData(); ++p) {
      largest = std::fmax(largest, std::fabs(b.I(p)));
      deviation = std::fmax(deviation, std::fabs(a.I(p) - b.I(p)));
    }
    ASSERT_GT(largest, 0);
    EXPECT_LE(deviation, 1e-8 * largest);
    EXPECT_GE(LowestRelative(a), -1e-9);
    kept += a.info.reductions;
    steps += a.info.solves;
  }
  EXPECT_LT(kept, steps);  // the reduction was kept somewhere
}

// The finer settings form each second-order step's reduction over the
// entries its blocks can hold, without pivot exchanges where the pivots
// allow: the same steps as the dense pivoted reduction but for rounding. The
// current, a difference quotient over the first box, carries that rounding
// as up to 2e-8 of the largest current over a cycle (fast chemistry, whose
// stiff blocks amplify it most); a lost coupling entry or a wrong pivot
// moves it by far more than the 1e-7 allowed. The
// four-species patterns of 16 (dense) and 17 (B apart, D fed by A and C), 8
// (A apart) and 10 (two species), with the default rates and fast
// chemistry, in a cyclic sweep and a differential pulse. (2B = A with
// kb 1e2 runs away at the oxidising start of the cycle, so its fast case
// takes kb 1.)
TEST(DigitalSecondOrder, SparseReductionFollowsTheDenseOne) {
  struct Case {
    int mech, tech;
    double kf, kb;
  };
  const Case cases[] = {{16, 1, 0, 0},     {17, 1, 0, 0}, {8, 1, 0, 0},    {10, 1, 0, 0}, {16, 1, 1e3, 1e2},
                        {17, 1, 1e3, 1e2}, {8, 4, 0, 0},  {10, 1, 1e3, 1}, {17, 4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mechanism " + std::to_string(c.mech) + ", technique " + std::to_string(c.tech) + ", kf " +
                 std::to_string(c.kf));
    ParameterSet ps = DefaultParameters(c.mech, c.tech);
    if (c.mech >= 16) {
      ps.CInit[3] = 1e-3;
      ps.CInit[4] = 1e-3;
    }
    if (c.mech == 17) ps.PCoef[1] = 2;
    if (c.kf > 0) {
      ps.ForwardRate[1] = c.kf;
      ps.BackwardRate[1] = c.kb;
    }
    AccuracyGrid sparse = AccuracyFor(1), dense = sparse;
    dense.sparseReduction = false;
    dense.keepReduction = false;
    DigitalRun a, b;
    for (DigitalRun* run : {&a, &b}) {
      run->ps = ps;
      digital_test::SetProgram(run->ps, run->eData, 1.0);
      DigitalSimulateOnGrid(run->ps, 0, run->eData, *run->work, run == &a ? sparse : dense, &run->info);
    }
    double largest = 0, deviation = 0;
    for (int p = 1; p <= a.NData(); ++p) {
      largest = std::fmax(largest, std::fabs(b.I(p)));
      deviation = std::fmax(deviation, std::fabs(a.I(p) - b.I(p)));
    }
    ASSERT_GT(largest, 0);
    EXPECT_LE(deviation, 1e-7 * largest);
    EXPECT_EQ(a.info.retaken, b.info.retaken);
  }
}

// The dissociation C = A + pD pre-equilibrated for the engine: with the
// electrode switched off (ks = 0) nothing happens, every box keeps its start
// to 1e-12. The molar equilibrium A D^p = K C instead starts a transient
// that moves A by more than 1 %. C = 10 mM, D = 1 mM, kf 0.1, kb 10, A none
// typed, p = 1 and 2.
TEST(DigitalSecondOrder, PreEquilibratedDissociationStartsAtEquilibrium) {
  for (double p : {1.0, 2.0}) {
    SCOPED_TRACE("p = " + std::to_string(p));
    const double c = 1e-2, d = 1e-3, keq = 0.01;
    const double x = DissociationEquilibriumShift(0, 0, c, d, keq, p);
    const double cmax = std::fmax(x, c - x);
    EXPECT_NEAR(x * std::pow(d / cmax, p), keq * (c - x), 1e-15);
    const double molar = c * keq / (keq + std::pow(d, p));  // A D^p = K C with D kept
    for (bool engine : {true, false}) {
      ParameterSet ps = DefaultParameters(17);
      ps.StdRate[1] = 0;
      ps.PCoef[1] = p;
      ps.ForwardRate[1] = 0.1;
      ps.BackwardRate[1] = 10;
      const double a = engine ? x : molar;
      ps.CInit[1] = a;
      ps.CInit[3] = c - a;
      ps.CInit[4] = d;
      auto run = RunEngine(ps);
      ASSERT_TRUE(run->errors.empty()) << run->errors.front();
      double moved = 0;
      for (const auto& box : run->info.conc)
        moved = std::fmax(moved, std::fabs(box[0] * run->info.cmax - a) / a);
      if (engine) {
        EXPECT_LT(moved, 1e-12);
      } else {
        EXPECT_GT(moved, 0.01);
      }
    }
  }
}

// The shift itself: D the largest (its ratio to Cmax is 1, so A = K C), the
// limits of no D and no K, and refusals.
TEST(DigitalSecondOrder, DissociationEquilibriumShift) {
  EXPECT_NEAR(DissociationEquilibriumShift(1e-3, 2e-4, 4e-4, 0.5, 1, 2), -3e-4, 1e-18);
  EXPECT_EQ(DissociationEquilibriumShift(1e-3, 0, 4e-4, 0, 1, 1), 4e-4);      // all C dissociates
  EXPECT_EQ(DissociationEquilibriumShift(1e-3, 0, 4e-4, 1e-3, 0, 1), -1e-3);  // all A associates
  EXPECT_THROW(DissociationEquilibriumShift(-1e-3, 0, 4e-4, 1e-3, 1, 1), RuntimeError);
  EXPECT_THROW(DissociationEquilibriumShift(0, 0, 0, 1e-3, 1, 1), RuntimeError);
  EXPECT_THROW(DissociationEquilibriumShift(1e-3, 0, 4e-4, 0, 0, 1), RuntimeError);
}

}  // namespace
}  // namespace zorvan
