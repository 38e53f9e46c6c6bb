// The general engine against the catalogue's: every catalogue mechanism
// written as a scheme gives the catalogue engine's curve, over techniques,
// electrodes and accuracy settings; and the general engine's own physics
// (ECE at the rotating disk, second-order dimerisation, mass balance,
// pre-equilibration) against theory.
#include "sim/scheme_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "digital_fixture.h"
#include "sim/disc_engine.h"
#include "sim/scheme.h"
#include "sim/scheme_catalogue.h"
#include "sim/simulation.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::RunEngine;
using digital_test::SetProgram;

struct SchemeRun {
  Table<double, 0, kMaxPoints> eData{};
  std::unique_ptr<WorkTables> work = std::make_unique<WorkTables>();
  SchemeRunInfo info;
  ParameterSet ps;
  int NData() const { return AsInt(ps.NData); }
  double I(int p) const { return work->CurveWork(p, 1); }
};

std::unique_ptr<SchemeRun> RunScheme(const ParameterSet& ps, const Scheme& scheme, const SchemeValues& v,
                                     double cycles = 0.5, double ru = 0.0) {
  auto run = std::make_unique<SchemeRun>();
  run->ps = ps;
  SetProgram(run->ps, run->eData, cycles);
  SchemeSimulate(run->ps, scheme, v, ru, run->eData, *run->work, &run->info);
  return run;
}

struct Setting {
  int tech, electrode, accuracy;
  double cycles, ru;
  bool fast = false;  // fast chemistry: second-order steps solved again
};

// The catalogue mechanism m with concentrations of every species, so that
// each of its steps runs.
ParameterSet CatalogueCase(int m, const Setting& s) {
  ParameterSet ps = DefaultParameters(m, s.tech, s.electrode);
  ps.Accuracy = s.accuracy;
  const int species = Mechanism(m).species;
  const double c[4] = {1e-3, 0.2e-3, 0.6e-3, 0.3e-3};
  for (int k = 1; k <= species; ++k) ps.CInit[k] = c[k - 1];
  ps.DCoef[2] = 0.8e-5;
  if (species > 2) ps.DCoef[3] = 1.3e-5;
  ps.ForwardRate[2] = 3;
  ps.BackwardRate[2] = 0.5;
  if (m == 17) ps.PCoef[1] = 2;
  if (s.fast) {
    ps.ForwardRate[1] = 1e4;
    ps.BackwardRate[1] = 1;
  }
  if (s.tech == 1) {
    digital_test::SetSweep(ps, 0.3, -0.4, 0.005, 0.1);
  } else {
    ps.EStart = 0.3;
    ps.EEnd = -0.4;
    ps.EStep = 0.01;
  }
  return ps;
}

TEST(SchemeEngine, EveryCatalogueMechanismAsSchemeGivesTheCatalogueCurve) {
  // Each mechanism over a rotation of techniques, electrodes and accuracy
  // settings, so that every pair of the three appears, plus a cyclic sweep
  // with an ohmic drop.
  long retaken = 0;
  for (int m = 1; m <= kMechanismCount; ++m) {
    const Setting settings[] = {
        {1, 1, 0, 1.0, 0.0},
        {1 + m % 5, 1 + m % 8, m % 3, 0.5, 0.0},
        {1 + (m + 2) % 5, 1 + (m + 3) % 8, (m + 1) % 3, 0.5, 0.0},
        {1 + (m + 4) % 5, 1 + (m + 6) % 8, (m + 2) % 3, 0.5, 0.0},
        {1, 1 + (m + 1) % 8, 0, 1.0, 20.0},
        {2, 1 + (m + 2) % 8, m % 3, 0.5, 0.0, true},
    };
    for (const Setting& s : settings) {
      SCOPED_TRACE("mechanism " + std::to_string(m) + ", technique " + std::to_string(s.tech) +
                   ", electrode " + std::to_string(s.electrode) + ", accuracy " + std::to_string(s.accuracy) +
                   (s.ru > 0 ? ", Ru" : ""));
      ParameterSet ps = CatalogueCase(m, s);
      // The catalogue runs the microdisc of a finer setting in two
      // dimensions; the hemisphere is the same one-dimensional model.
      if (UsesDiscModel(ps)) ps.Electrode = 3;
      const auto catalogue = RunEngine(ps, s.cycles, s.ru);
      ASSERT_TRUE(catalogue->errors.empty()) << catalogue->errors[0];
      const Scheme scheme = ParseScheme(CatalogueSchemeText(m, ps));
      const auto general = RunScheme(ps, scheme, CatalogueSchemeValues(m, ps, scheme), s.cycles, s.ru);
      ASSERT_EQ(general->NData(), catalogue->NData());
      EXPECT_EQ(general->info.boxes, catalogue->info.boxes);
      double peak = 0.0, diff = 0.0;
      const int nHet = Mechanism(m).nHet;
      for (int p = 1; p <= catalogue->NData(); ++p) {
        double total = 0.0;
        for (int r = 1; r <= nHet; ++r) total += catalogue->I(p, r);
        peak = std::max(peak, std::fabs(total));
        diff = std::max(diff, std::fabs(general->I(p) - total));
      }
      EXPECT_GT(peak, 0.0);
      EXPECT_LE(diff, 1e-9 * peak) << "relative " << diff / peak;
      // The same steps are solved again by Newton iterations.
      EXPECT_EQ(general->info.retaken, catalogue->info.retaken);
      retaken += general->info.retaken;
    }
  }
  EXPECT_GT(retaken, 0);  // the fast cases reach the nonlinear solve
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// A scheme with its numbers, for the physics below.
struct Case {
  Scheme scheme;
  SchemeValues values;
  explicit Case(const char* text) : scheme(ParseScheme(text)), values(DefaultSchemeValues(scheme)) {}
};

// ECE at the rotating disk, A + e = B; B = C; C + e = D with the second
// couple 0.2 V positive of the first: on the plateau every C formed is
// reduced at once, so the current runs from the one-electron Levich current
// (slow chemistry: B leaves before it reacts) to twice it (fast). In a
// Nernst layer of thickness delta (the layer of the Levich current),
// i / i_1 = 2 - tanh(L) / L with L = delta sqrt(k / D).
TEST(SchemeEngine, EceAtTheRotatingDiskRunsFromOnceToTwiceTheLevichCurrent) {
  Case ece("A + e = B; B = C; C + e = D");
  ece.values.e0 = {0.0, 0.2};
  ece.values.kb = {0.0};
  ParameterSet ps = DefaultParameters(1, 1, 8);
  digital_test::SetSweep(ps, 0.3, -0.3, 0.005, 0.002);  // slow enough for the plateau
  const double D = 1e-5, nu = double(ps.Viscosity), omega = double(ps.Omega), c = 1e-3;
  const double delta = 1.61 * std::cbrt(D) * std::pow(nu, 1.0 / 6.0) / std::sqrt(omega);
  const double levich = kFaraday * double(ps.Area) * D * c * 1e-3 / delta;  // one electron
  struct Row {
    double k, tolerance;
  } rows[] = {
      {1e-5, 0.01}, {1e4, 0.01}, {1.0 / (delta * delta / D), 0.05}, {4.0 / (delta * delta / D), 0.05}};
  for (const Row& row : rows) {
    SCOPED_TRACE("k = " + std::to_string(row.k));
    ece.values.kf = {row.k};
    const auto run = RunScheme(ps, ece.scheme, ece.values);
    const double L = delta * std::sqrt(row.k / D);
    const double expected = 2.0 - std::tanh(L) / L;
    EXPECT_NEAR(run->I(run->NData()) / levich, expected, row.tolerance * expected);
  }
}

// Every run conserves what its steps conserve: in a thin layer closed by a
// wall the species A + B + C + D of the ECE stay what was put in, and the
// charge passed is the electrons the products hold (one in B and C, two in
// D).
TEST(SchemeEngine, ThinLayerKeepsItsMatterAndCountsItsCharge) {
  Case ece("A + e = B; B = C; C + e = D");
  ece.values.e0 = {0.0, 0.2};
  ece.values.kf = {0.5};
  ParameterSet ps = DefaultParameters(1, 1, 7);
  ps.Length = 2e-3;
  const auto run = RunScheme(ps, ece.scheme, ece.values);
  const SchemeRunInfo& info = run->info;
  double total = 0.0, electrons = 0.0, charge = 0.0;
  for (int j = 1; j <= info.boxes; ++j) {
    const double* x = &info.conc[static_cast<size_t>(j) * 4];
    total += info.volume[j] * (x[0] + x[1] + x[2] + x[3]);
    electrons += info.volume[j] * (x[1] + x[2] + 2 * x[3]);
  }
  double length = 0.0;
  for (int j = 1; j <= info.boxes; ++j) length += info.volume[j];
  EXPECT_NEAR(total / length, 1.0, 1e-10);  // normalised by the 1 mM of A
  for (int p = 1; p <= run->NData(); ++p) charge += run->I(p) * double(run->ps.TDrop);
  const double moles = electrons * info.dx * info.cmax * 1e-3 * double(ps.Area);  // mol of electrons
  EXPECT_NEAR(charge / (kFaraday * moles), 1.0, 1e-6);
  EXPECT_GT(electrons / length, 1.0);  // the second electron was taken
}

// A + e = B; 2B = C, irreversible and fast: in the kinetic zone of the EC2
// dimerisation the peak moves by (ln 10 / 3) RT/F = 19.7 mV per decade of
// kf C / v, positive with the concentration and negative with the scan
// rate.
TEST(SchemeEngine, DimerisationShiftsThePeakByAThirdOfTheNernstSlope) {
  Case ec2("A + e = B; 2B = C");
  ec2.values.kf = {1e7};  // L/(mol s)
  ec2.values.kb = {0.0};
  auto peak = [&](double c, double v) {
    ParameterSet ps = DefaultParameters(1, 1, 1);
    ps.Accuracy = 1;
    digital_test::SetSweep(ps, 0.25, -0.15, 0.0005, v);
    ec2.values.C = {c, 0.0, 0.0};
    const auto run = RunScheme(ps, ec2.scheme, ec2.values);
    int best = 2;
    for (int p = 2; p < run->NData(); ++p)
      if (run->I(p) > run->I(best)) best = p;
    const double y0 = run->I(best - 1), y1 = run->I(best), y2 = run->I(best + 1);
    const double offset = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
    return run->eData(best) + offset * (run->eData(best + 1) - run->eData(best));
  };
  const double slope = std::log(10.0) / 3.0 / testing::kFrt;  // 19.7 mV
  EXPECT_NEAR(peak(1e-2, 0.1) - peak(1e-3, 0.1), slope, 0.001);
  EXPECT_NEAR(peak(1e-3, 1.0) - peak(1e-3, 0.1), -slope, 0.001);
}

// The bulk is brought to the equilibrium of the homogeneous steps before the
// run: C = A with K = 4 leaves a fifth of A; 2A = C with K c = 2 (c the
// total) the root of 2 a^2 K + a - c = 0 for the monomer.
TEST(SchemeEngine, BulkStartsAtTheEquilibriumOfItsSteps) {
  Case first("A + e = B; A = C");
  first.values.kf = {4.0};
  first.values.kb = {1.0};
  std::vector<double> bulk = EquilibrateBulk(first.scheme, first.values);
  EXPECT_NEAR(bulk[0], 0.2e-3, 1e-15);
  EXPECT_NEAR(bulk[2], 0.8e-3, 1e-15);
  EXPECT_EQ(bulk[1], 0.0);

  Case second("A + e = B; 2A = C");
  const double K = 2000.0, c = 1e-3;  // L/mol
  second.values.kf = {K * 5.0};
  second.values.kb = {5.0};
  bulk = EquilibrateBulk(second.scheme, second.values);
  const double a = (-1.0 + std::sqrt(1.0 + 8.0 * K * c)) / (4.0 * K);
  EXPECT_NEAR(bulk[0], a, 1e-14);
  EXPECT_NEAR(bulk[2], (c - a) / 2.0, 1e-14);

  // The run starts from it.
  ParameterSet ps = DefaultParameters(1, 1, 1);
  const auto run = RunScheme(ps, first.scheme, first.values);
  EXPECT_NEAR(run->info.bulk[0], 0.2e-3, 1e-15);
  EXPECT_NEAR(run->info.cmax, 0.8e-3, 1e-15);
}

// Ten species in one scheme: five independent couples, whose current is at
// every point the sum of the five couples run one by one (the same grid:
// no homogeneous step sets it).
TEST(SchemeEngine, TenSpeciesRunAsFiveIndependentCouples) {
  Case many("A + e = B; C + e = D; F + e = G; H + e = J; K + e = L");
  many.values.e0 = {0.2, 0.1, 0.0, -0.1, -0.2};
  many.values.C = {1e-3, 0, 1e-3, 0, 1e-3, 0, 1e-3, 0, 1e-3, 0};
  ParameterSet ps = DefaultParameters(1, 4, 1);  // differential pulse
  ps.EStart = 0.5;
  ps.EEnd = -0.5;
  const auto all = RunScheme(ps, many.scheme, many.values);
  EXPECT_EQ(all->info.species, 10);
  std::vector<double> sum(static_cast<size_t>(all->NData()) + 1, 0.0);
  double peak = 0.0;
  for (int r = 0; r < 5; ++r) {
    Case one("A + e = B");
    one.values.e0 = {many.values.e0[r]};
    ParameterSet single = ps;
    const auto run = RunScheme(single, one.scheme, one.values);
    for (int p = 1; p <= all->NData(); ++p) sum[p] += run->I(p);
  }
  for (int p = 1; p <= all->NData(); ++p) peak = std::max(peak, std::fabs(sum[p]));
  for (int p = 1; p <= all->NData(); ++p) EXPECT_NEAR(all->I(p), sum[p], 1e-9 * peak) << "point " << p;
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// The typed experiment carries a scheme: Simulate runs it in place of the
// catalogue mechanism, with the same program and conditions.
TEST(SchemeEngine, ExperimentWithASchemeRunsIt) {
  ParameterSet ps = DefaultParameters(7, 1, 1);
  digital_test::SetSweep(ps, 0.3, -0.3, 0.005, 0.1);
  ps.DigitalSim = 1;
  Experiment x = ExperimentOf(ps, 0.0);
  const SimulationResult catalogue = Simulate(x);
  const Scheme scheme = ParseScheme(CatalogueSchemeText(7, ps));
  x.scheme = CustomScheme{scheme, CatalogueSchemeValues(7, ps, scheme)};
  x.mechanism = 1;  // not read while the scheme runs
  const SimulationResult custom = Simulate(x);
  ASSERT_EQ(custom.size(), catalogue.size());
  double peak = 0.0;
  for (double i : catalogue.current) peak = std::max(peak, std::fabs(i));
  for (int p = 0; p < custom.size(); ++p)
    EXPECT_NEAR(custom.current[static_cast<size_t>(p)], catalogue.current[static_cast<size_t>(p)],
                1e-9 * peak);
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// Numbers no run can use stop the engine with a run-time error, never a
// curve of NaN: the typed experiment reaches the engine without the
// dialog's checks.
TEST(SchemeEngine, UnusableNumbersStopTheRun) {
  struct Row {
    const char* what;
    void (*change)(SchemeValues&);
  } rows[] = {
      {"D of 0", [](SchemeValues& v) { v.D[1] = 0.0; }},
      {"alpha above 1", [](SchemeValues& v) { v.alpha[0] = 2.0; }},
      {"negative kf", [](SchemeValues& v) { v.kf[0] = -1.0; }},
      {"NaN E0'", [](SchemeValues& v) { v.e0[0] = NAN; }},
      {"nothing present",
       [](SchemeValues& v) {
         v.C = {0.0, 0.0, 0.0};
       }},
      {"a missing value", [](SchemeValues& v) { v.kb.clear(); }},
  };
  const Scheme scheme = ParseScheme("A + e = B; B = C");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SchemeValues v = DefaultSchemeValues(scheme);
    row.change(v);
    EXPECT_THROW(RunScheme(DefaultParameters(1, 1, 1), scheme, v), RuntimeError);
  }
}

}  // namespace
}  // namespace zorvan
