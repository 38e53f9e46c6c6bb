// The second-order mechanisms with fast chemistry: no step leaves a
// concentration below -1e-9 Cmax, the steps solved again keep every balance
// of their reactions, mild chemistry keeps the classic semi-implicit step,
// and a pre-equilibrated dissociation is at equilibrium for the engine.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <string>
#include <vector>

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

// A reference for 2B = A at a new drop: A + e = B by Butler-Volmer at the
// planar electrode (ks, alpha 0.5), 2B -> A at kf B^2 / Cmax, A -> 2B at kb,
// from A = Cmax and no B, held at e for tDrop - tPulse and then at
// e + ePulse for tPulse (a DC drop: tPulse = 0). Finite volumes about nodes
// whose spacing grows from h0 by `grow` out to 0.08 cm (no flux there),
// backward Euler steps growing from dt0 by dtGrow up to dtMax after each
// potential change, every step solved by full Newton iteration. Returns the
// currents (A/cm2, reduction positive) at the end of both periods.
struct DropCurrents {
  double before = 0, end = 0;
};
DropCurrents DimerisationDrop(double e, double tDrop, double tPulse, double ePulse, double kf, double kb,
                              double h0, double grow, double dt0, double dtGrow, double dtMax) {
  const double dA = 1e-5, dB = 3e-5, ks = 1e4, e0 = 0.1, frt = digital_test::kFrt;
  std::vector<double> x{0.0};
  for (double h = h0; x.back() < 0.08; h *= grow) x.push_back(x.back() + h);
  const int n = static_cast<int>(x.size()) - 1;
  std::vector<double> a(n + 1, 1.0), b(n + 1, 0.0), aOld, bOld, vol(n + 1, 0.0);
  for (int i = 0; i < n; ++i) {
    vol[i] += (x[i + 1] - x[i]) / 2;
    vol[i + 1] += (x[i + 1] - x[i]) / 2;
  }
  using Block = std::array<double, 4>;  // row major 2 x 2
  auto inverse = [](const Block& m) {
    const double d = m[0] * m[3] - m[1] * m[2];
    return Block{m[3] / d, -m[1] / d, -m[2] / d, m[0] / d};
  };
  std::vector<Block> diag(n + 1), reduced(n + 1);
  std::vector<std::array<double, 2>> rhs(n + 1), delta(n + 1);
  DropCurrents out;
  const double periods[2][2] = {{tDrop - tPulse, e}, {tPulse, e + ePulse}};
  for (int period = 0; period < 2; ++period) {
    const double length = periods[period][0], eta = periods[period][1] - e0;
    if (length <= 0) continue;
    const double kRed = ks * std::exp(-0.5 * frt * eta), kOx = ks * std::exp(0.5 * frt * eta);
    for (double t = 0, dt = dt0; t < length * (1 - 1e-14); t += dt, dt = std::fmin(dt * dtGrow, dtMax)) {
      dt = std::fmin(dt, length - t);
      aOld = a;
      bOld = b;
      for (int iteration = 0; iteration < 50; ++iteration) {
        // Residuals and the Jacobian's diagonal blocks; the off-diagonal
        // blocks are the diffusion couplings -D / h.
        for (int i = 0; i <= n; ++i) {
          Block d{vol[i] / dt, 0, 0, vol[i] / dt};
          double ra = vol[i] * (a[i] - aOld[i]) / dt, rb = vol[i] * (b[i] - bOld[i]) / dt;
          for (int j : {i - 1, i + 1}) {
            if (j < 0 || j > n) continue;
            const double h = std::fabs(x[j] - x[i]);
            ra += dA / h * (a[i] - a[j]);
            rb += dB / h * (b[i] - b[j]);
            d[0] += dA / h;
            d[3] += dB / h;
          }
          if (i == 0) {
            const double flux = kRed * a[0] - kOx * b[0];
            ra += flux;
            rb -= flux;
            d = {d[0] + kRed, d[1] - kOx, d[2] - kRed, d[3] + kOx};
          }
          const double r = kb * a[i] - kf * b[i] * b[i];  // A -> 2B
          ra += vol[i] * r;
          rb -= 2 * vol[i] * r;
          d = {d[0] + vol[i] * kb, d[1] - 2 * vol[i] * kf * b[i], d[2] - 2 * vol[i] * kb,
               d[3] + 4 * vol[i] * kf * b[i]};
          diag[i] = d;
          rhs[i] = {-ra, -rb};
        }
        // Block tridiagonal elimination (the couplings are diagonal).
        reduced[0] = diag[0];
        for (int i = 1; i <= n; ++i) {
          const double h = x[i] - x[i - 1];
          const Block inv = inverse(reduced[i - 1]);
          const double la = -dA / h, lb = -dB / h;  // lower = upper coupling
          reduced[i] = {diag[i][0] - la * inv[0] * la, diag[i][1] - la * inv[1] * lb,
                        diag[i][2] - lb * inv[2] * la, diag[i][3] - lb * inv[3] * lb};
          const std::array<double, 2> y{inv[0] * rhs[i - 1][0] + inv[1] * rhs[i - 1][1],
                                        inv[2] * rhs[i - 1][0] + inv[3] * rhs[i - 1][1]};
          rhs[i] = {rhs[i][0] - la * y[0], rhs[i][1] - lb * y[1]};
        }
        double change = 0;
        for (int i = n; i >= 0; --i) {
          std::array<double, 2> q = rhs[i];
          if (i < n) {
            const double h = x[i + 1] - x[i];
            q = {q[0] + dA / h * delta[i + 1][0], q[1] + dB / h * delta[i + 1][1]};
          }
          const Block inv = inverse(reduced[i]);
          delta[i] = {inv[0] * q[0] + inv[1] * q[1], inv[2] * q[0] + inv[3] * q[1]};
          a[i] += delta[i][0];
          b[i] += delta[i][1];
          change = std::fmax(change, std::fabs(delta[i][0]) + std::fabs(delta[i][1]));
        }
        if (change < 1e-13 * (1 + a[0] + b[0])) break;
      }
    }
    const double current = kFaraday * 1e-6 * (kRed * a[0] - kOx * b[0]);  // Cmax 1 mM
    if (period == 0) out.before = current;
    out.end = current;
  }
  return out;
}

// 2B = A (kf 1e4, kb 1e3, D_B = 3 D_A, no B at the start) at a new drop in
// DC polarography and differential pulse near and below E0 (0.1 V): the
// electrode holds A/B at its Nernst ratio, where the chemistry's own
// equilibrium B^2 = K A Cmax (K = kb / kf) meets it the loop stops making
// material, so the currents stay bounded (a few 0.1 mA). The reference
// above, at two refinements agreeing to 2e-4 of the current, gives them;
// the fine and very fine settings agree within their stated accuracy
// (2e-3 and 5e-4 of the current of the point; for differential pulse the
// larger of its two samples). Their steps linearised about the
// extrapolated state used to be left unsolved: at 0.05 V 3.1 mA (fine)
// and 2.2 mA (very fine), at 0.08 V 1.6 A (very fine) and a runaway stop
// (fine), 1.28 mA for 0.54 at -0.3 V, the DPV's sign wrong. The classic setting
// runs; its error (up to four times the current at 0.1 V) is that of its
// steps, each linearised about the state before it over a tenth of the
// drop: the same scheme on a converged grid gives its 0.67 mA at -0.3 V
// (0.54 true) and 0.94 mA at 0.05 V, and approaches the true 0.53 mA as
// its step shrinks. Further positive the loop runs away
// (RunawayDimerisationStopsNamingItsRateConstants).
TEST(DigitalSecondOrder, DimerisationNearE0AgreesWithAConvergedDrop) {
  const double kf = 1e4, kb = 1e3;
  for (int tech : {2, 4}) {
    const bool dpv = tech == 4;
    for (double e : {-0.3, 0.05, 0.08, 0.1}) {
      ParameterSet ps = DefaultParameters(10, tech);
      ps.DCoef[2] = 3e-5;
      ps.ForwardRate[1] = kf;
      ps.BackwardRate[1] = kb;
      ps.EStart = e;
      ps.EEnd = e - 0.005;
      const double tPulse = dpv ? double(ps.TPulse) : 0.0;
      const DropCurrents ref =
          DimerisationDrop(e, ps.TDrop, tPulse, ps.EPulse, kf, kb, 2e-7, 1.04, 1e-9, 1.02, 1e-4);
      const DropCurrents finer =
          DimerisationDrop(e, ps.TDrop, tPulse, ps.EPulse, kf, kb, 1e-7, 1.02, 5e-10, 1.01, 5e-5);
      const double scale = std::fmax(std::fabs(ref.before), std::fabs(ref.end));
      const double expected = dpv ? ref.end - ref.before : ref.end;
      ASSERT_NEAR(dpv ? finer.end - finer.before : finer.end, expected, 2e-4 * scale);
      for (int accuracy = 0; accuracy <= 2; ++accuracy) {
        SCOPED_TRACE("technique " + std::to_string(tech) + ", E " + std::to_string(e) + ", accuracy " +
                     std::to_string(accuracy));
        ps.Accuracy = accuracy;
        const auto run = RunEngine(ps);
        ASSERT_TRUE(run->errors.empty()) << run->errors.front();
        if (accuracy == 0) continue;
        EXPECT_NEAR(run->I(1), expected, (accuracy == 1 ? 2e-3 : 5e-4) * scale) << "reference " << expected;
        EXPECT_LE(run->info.worstResidual, 1e-9);
      }
    }
  }
}

// The same reference for C = A + 2D (A + e = B as above, C -> A + 2D at
// kf C, back at kb A D^2 / Cmax^2), from A = C = D = Cmax and no B, on the
// same grid and steps: four species per node, Newton blocks 4 x 4.
DropCurrents DissociationDrop(double e, double tDrop, double tPulse, double ePulse, double kf, double kb,
                              double h0, double grow, double dt0, double dtGrow, double dtMax) {
  using Vec = Eigen::Vector4d;
  using Mat = Eigen::Matrix4d;
  const Vec diff(1e-5, 3e-5, 1e-5, 1e-5);
  const double ks = 1e4, e0 = 0.1, frt = digital_test::kFrt;
  std::vector<double> x{0.0};
  for (double h = h0; x.back() < 0.08; h *= grow) x.push_back(x.back() + h);
  const int n = static_cast<int>(x.size()) - 1;
  std::vector<Vec> u(n + 1, Vec(1, 0, 1, 1)), old, rhs(n + 1), delta(n + 1);
  std::vector<Mat> diag(n + 1), reduced(n + 1);
  std::vector<double> vol(n + 1, 0.0);
  for (int i = 0; i < n; ++i) {
    vol[i] += (x[i + 1] - x[i]) / 2;
    vol[i + 1] += (x[i + 1] - x[i]) / 2;
  }
  DropCurrents out;
  const double periods[2][2] = {{tDrop - tPulse, e}, {tPulse, e + ePulse}};
  for (int period = 0; period < 2; ++period) {
    const double length = periods[period][0], eta = periods[period][1] - e0;
    if (length <= 0) continue;
    const double kRed = ks * std::exp(-0.5 * frt * eta), kOx = ks * std::exp(0.5 * frt * eta);
    for (double t = 0, dt = dt0; t < length * (1 - 1e-14); t += dt, dt = std::fmin(dt * dtGrow, dtMax)) {
      dt = std::fmin(dt, length - t);
      old = u;
      for (int iteration = 0; iteration < 50; ++iteration) {
        for (int i = 0; i <= n; ++i) {
          Mat d = Mat::Identity() * (vol[i] / dt);
          Vec r = vol[i] * (u[i] - old[i]) / dt;
          for (int j : {i - 1, i + 1}) {
            if (j < 0 || j > n) continue;
            const double h = std::fabs(x[j] - x[i]);
            r += (diff / h).cwiseProduct(u[i] - u[j]);
            d.diagonal() += diff / h;
          }
          if (i == 0) {
            const double flux = kRed * u[0][0] - kOx * u[0][1];
            r[0] += flux;
            r[1] -= flux;
            d(0, 0) += kRed;
            d(0, 1) -= kOx;
            d(1, 0) -= kRed;
            d(1, 1) += kOx;
          }
          const double a = u[i][0], c = u[i][2], dd = u[i][3];
          const double rate = kf * c - kb * a * dd * dd;  // C -> A + 2D
          const Vec made(1, 0, -1, 2);
          const Eigen::RowVector4d slope(-kb * dd * dd, 0, kf, -2 * kb * a * dd);
          r -= vol[i] * rate * made;
          d -= vol[i] * made * slope;
          diag[i] = d;
          rhs[i] = -r;
        }
        reduced[0] = diag[0];
        for (int i = 1; i <= n; ++i) {
          const Vec couple = -diff / (x[i] - x[i - 1]);
          const Mat inv = reduced[i - 1].inverse();
          reduced[i] = diag[i] - couple.asDiagonal() * inv * couple.asDiagonal();
          rhs[i] -= couple.cwiseProduct(inv * rhs[i - 1]);
        }
        double change = 0;
        for (int i = n; i >= 0; --i) {
          Vec q = rhs[i];
          if (i < n) q += (diff / (x[i + 1] - x[i])).cwiseProduct(delta[i + 1]);
          delta[i] = reduced[i].inverse() * q;
          u[i] += delta[i];
          change = std::fmax(change, delta[i].cwiseAbs().sum());
        }
        if (change < 1e-13 * (1 + u[0].cwiseAbs().sum())) break;
      }
    }
    const double current = kFaraday * 1e-6 * (kRed * u[0][0] - kOx * u[0][1]);  // Cmax 1 mM
    if (period == 0) out.before = current;
    out.end = current;
  }
  return out;
}

// C = A + 2D (kf 1e4, kb 1e3, A = C = D = 1 mM, D_B = 3 D_A) at a new drop
// in DC polarography and differential pulse below and at E0: the fine and
// very fine settings agree with the reference within their stated accuracy,
// as for 2B = A above. The back reaction A + 2D, linearised about the
// extrapolated state and left unsolved, used to set them apart at 0.1 V
// (DC 0.18 mA fine, -0.07 mA very fine).
TEST(DigitalSecondOrder, DissociationNearE0AgreesWithAConvergedDrop) {
  const double kf = 1e4, kb = 1e3;
  for (int tech : {2, 4}) {
    const bool dpv = tech == 4;
    for (double e : {-0.3, 0.05, 0.1}) {
      ParameterSet ps = DefaultParameters(17, tech);
      ps.DCoef[2] = 3e-5;
      ps.CInit[3] = 1e-3;
      ps.CInit[4] = 1e-3;
      ps.PCoef[1] = 2;
      ps.ForwardRate[1] = kf;
      ps.BackwardRate[1] = kb;
      ps.EStart = e;
      ps.EEnd = e - 0.005;
      const double tPulse = dpv ? double(ps.TPulse) : 0.0;
      const DropCurrents ref =
          DissociationDrop(e, ps.TDrop, tPulse, ps.EPulse, kf, kb, 2e-7, 1.04, 1e-9, 1.02, 1e-4);
      const DropCurrents finer =
          DissociationDrop(e, ps.TDrop, tPulse, ps.EPulse, kf, kb, 1e-7, 1.02, 5e-10, 1.01, 5e-5);
      const double scale = std::fmax(std::fabs(finer.before), std::fabs(finer.end));
      const double expected = dpv ? finer.end - finer.before : finer.end;
      ASSERT_NEAR(dpv ? ref.end - ref.before : ref.end, expected, 1e-3 * scale);
      for (int accuracy = 1; accuracy <= 2; ++accuracy) {
        SCOPED_TRACE("technique " + std::to_string(tech) + ", E " + std::to_string(e) + ", accuracy " +
                     std::to_string(accuracy));
        ps.Accuracy = accuracy;
        const auto run = RunEngine(ps);
        ASSERT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_NEAR(run->I(1), expected, (accuracy == 1 ? 2e-3 : 5e-4) * scale) << "reference " << expected;
        EXPECT_LE(run->info.worstResidual, 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace zorvan
