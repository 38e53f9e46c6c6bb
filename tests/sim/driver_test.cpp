// The simulation driver: potential program, refusal of programs the store
// cannot hold, charging current, noise, displayed quantities and the
// driver's error reports. Every test starts from the program's start-up state
// and sets the dialog fields as a user would.
#include "sim/driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "numerics/linear_algebra.h"
#include "test_util.h"

namespace zorvan {
namespace {

constexpr const char* kTail = "! Please try again by other initial values.";

struct DriverFixture : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  void SetUp() override { InitState(st); }

  void Field(const char* name, const std::string& text) {
    SetText(st.forms, st.forms.At("FormExpr", name), text);
  }
  void Scan(int listIndex) { SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), listIndex); }
  void Quantity(int listIndex) { SetListIndex(st.forms, st.forms.At("formOption", "ComboY"), listIndex); }
  // The Simulate command's core: load the dialog, then simulate.
  void Run() {
    ReadParameters(st);
    Simulate(st);
  }
  std::vector<double> Slot(int c) const { return testing::SlotValues(st.ps, st.cs, c); }
  std::vector<double> Totals() const {
    std::vector<double> v;
    for (int p = 1; p <= AsInt(st.ps.NData); ++p)
      v.push_back(st.work.CurveWork.at(p, AsInt(st.ps.TotalColumn)));
    return v;
  }
};

// --- Potential program -------------------------------------------------------

struct ProgramCase {
  const char* estart;
  const char* eend;
  const char* estep;
  int scan;  // ComboScan list position: 0 single, 1 cycle, 2 two cycles
  double scanSign;
  int sweepPoints;
  int nData;
};

TEST_F(DriverFixture, PotentialProgramOfEveryScanMode) {
  const ProgramCase cases[] = {
      {"0", "-0.3", "0.005", 0, -1, 61, 61},
      {"0", "-0.3", "0.005", 1, -1, 61, 122},
      {"0", "-0.3", "0.005", 2, -1, 61, 244},
      {"-0.2", "0.3", "0.005", 0, +1, 101, 101},
      {"0.1", "0.1", "0.005", 0, -1, 1, 1},  // equal potentials scan negative
      {"0.1", "0.1", "0.005", 1, -1, 1, 2},
      // |(EEnd - EStart)/EStep| exactly 2.5 and 3.5: halves go to the even
      // neighbour.
      {"0", "-0.3125", "0.125", 0, -1, 3, 3},
      {"0", "0.4375", "0.125", 0, +1, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.estart) + " -> " + c.eend + " by " + c.estep + ", scan " +
                 std::to_string(c.scan));
    Field("Estart", c.estart);
    Field("Eend", c.eend);
    Field("Estep", c.estep);
    Scan(c.scan);
    platform.messages.clear();
    Run();
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
    EXPECT_EQ(st.ps.ScanSign, c.scanSign);
    EXPECT_EQ(st.ps.SweepPoints, c.sweepPoints);
    EXPECT_EQ(st.ps.NData, c.nData);
    EXPECT_EQ(st.ps.FirstIndex, 1);
    EXPECT_EQ(st.ps.LastIndex, c.nData);
    const auto& e = st.cs.EData;
    const int sp = c.sweepPoints;
    const double e0 = st.ps.EStart;
    const double step = std::fabs(st.ps.EStep);
    // The forward sweep steps from EStart by EStep towards EEnd; 1e-12 V
    // covers the rounding of the products.
    for (int i = 1; i <= sp; ++i) EXPECT_CLOSE_ABS(e(i), e0 + c.scanSign * step * (i - 1), 0, 1e-12);
    if (c.nData >= 2 * sp) {
      // The reverse sweep mirrors the forward one, switching potential twice.
      for (int i = 1; i <= sp; ++i) EXPECT_EQ(e(sp + i), e(sp - i + 1));
    }
    if (c.nData == 4 * sp) {
      for (int i = 1; i <= 2 * sp; ++i) EXPECT_EQ(e(2 * sp + i), e(i));
    }
  }
}

TEST_F(DriverFixture, CyclicProgramFromZeroToMinusPointThree) {
  Field("Estart", "0");
  Field("Eend", "-0.3");
  Field("Estep", "0.005");
  Scan(1);
  Run();
  ASSERT_EQ(st.ps.NData, 122);
  EXPECT_EQ(st.cs.EData(1), 0.0);
  EXPECT_CLOSE_ABS(st.cs.EData(61), -0.3, 0, 1e-12);
  EXPECT_EQ(st.cs.EData(62), st.cs.EData(61));
  EXPECT_EQ(st.cs.EData(122), 0.0);
}

// --- Refusal of a program longer than the store
// -------------------------------

TEST_F(DriverFixture, ProgramLongerThanTheStoreIsRefusedBeforeAnythingChanges) {
  // With overlap on, a run that went ahead would move to slot 2.
  UserClick(st.forms, st.forms.At("formOption", "overlap"));
  Field("Estart", "0");
  Field("Eend", "-0.3");
  Field("Estep", "0.005");
  Run();
  ASSERT_TRUE(platform.messages.empty());
  ASSERT_EQ(st.cs.CurveCount, 1);

  struct Case {
    const char* eend;
    const char* estep;
    int scan;
    int nData;  // 0: refused
  };
  const Case cases[] = {
      {"-4", "0.001", 0, 0},         // 4001 points
      {"-2", "0.001", 1, 0},         // 2001 per sweep, 4002 in the cycle
      {"-1", "0.001", 2, 0},         // 1001 per sweep, 4004 in two cycles
      {"-1e9", "1e-9", 0, 0},        // far beyond the store
      {"-3.999", "0.001", 0, 4000},  // exactly the capacity
      {"-1.999", "0.001", 1, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.eend) + " by " + c.estep + ", scan " + std::to_string(c.scan));
    Field("Eend", c.eend);
    Field("Estep", c.estep);
    Scan(c.scan);
    platform.messages.clear();
    const ParameterSet before = st.ps;
    const CurveStore storeBefore = st.cs;
    Run();
    if (c.nData == 0) {
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_EQ(platform.messages[0], std::string("Digital simulation Error: Subscript out of range (more "
                                                  "than 4000 points: use a larger E step)") +
                                          kTail);
      EXPECT_EQ(st.ps.NData, before.NData);
      EXPECT_EQ(st.ps.FirstIndex, before.FirstIndex);
      EXPECT_EQ(st.ps.LastIndex, before.LastIndex);
      EXPECT_EQ(st.ps.SweepPoints, before.SweepPoints);
      EXPECT_EQ(st.cs.CurveCount, storeBefore.CurveCount);
      EXPECT_EQ(st.cs.CurrentCurve, storeBefore.CurrentCurve);
      EXPECT_EQ(st.cs.TargetCurve, storeBefore.TargetCurve);
      EXPECT_TRUE(st.cs.EData.d == storeBefore.EData.d);
      EXPECT_TRUE(st.cs.IData.d == storeBefore.IData.d);
    } else {
      EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
      EXPECT_EQ(st.ps.NData, c.nData);
      EXPECT_EQ(st.ps.LastIndex, c.nData);
      EXPECT_EQ(st.cs.CurveCount, storeBefore.CurveCount + 1);
    }
  }
}

// --- Errors outside the digital engine ---------------------------------------

TEST_F(DriverFixture, ZeroStepOrTemperatureIsADivisionByZeroAndKeepsThePreviousCurve) {
  for (const bool zeroStep : {true, false}) {
    SCOPED_TRACE(zeroStep ? "E step 0" : "absolute temperature 0");
    Field("Estep", "0.005");
    platform.messages.clear();
    Run();
    ASSERT_TRUE(platform.messages.empty());
    const ParameterSet before = st.ps;
    const CurveStore storeBefore = st.cs;
    if (zeroStep) {
      Field("Estep", "0");
      Run();
    } else {
      // The loading step itself refuses -273.14 degrees C; an experiment
      // written directly (as a fit's trial is) must be refused by the driver.
      ReadParameters(st);
      st.experiment.conditions.temperature = 0;
      Simulate(st);
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], std::string("Digital simulation Error: Division by zero") + kTail);
    EXPECT_EQ(st.ps.FirstIndex, before.FirstIndex);
    EXPECT_EQ(st.ps.LastIndex, before.LastIndex);
    EXPECT_EQ(st.ps.NData, before.NData);
    EXPECT_TRUE(st.cs.IData.d == storeBefore.IData.d);
  }
}

// --- Digital engine failures do not stop the driver
// ---------------------------

TEST_F(DriverFixture, EngineFailureIsReportedByTheEngineAndTheRunCompletes) {
  Field("Cdl", "1e-5");
  SetText(st.forms, st.forms.At("FormExpr", "C(1)"),
          "0");  // every concentration zero
  Run();
  ASSERT_FALSE(platform.messages.empty());
  EXPECT_EQ(platform.messages[0].rfind("CV Error: ", 0), 0u) << platform.messages[0];
  // The driver went on: point range set, totals are the charging current alone.
  EXPECT_EQ(st.ps.FirstIndex, 1);
  EXPECT_EQ(st.ps.LastIndex, st.ps.NData);
  const double ic = 1e-5 * st.ps.Area * st.ps.ScanRate;
  for (double i : Slot(1)) EXPECT_CLOSE(i, -st.ps.ScanSign * ic, 1e-12);
}

TEST_F(DriverFixture, UnreadableResistanceFieldIsReportedAsAnEngineError) {
  Field("Ru", "1e999");
  Run();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], std::string("CV Error: Overflow") + kTail);
  EXPECT_EQ(st.ps.LastIndex, st.ps.NData);
  for (double i : Slot(1)) EXPECT_EQ(i, 0.0);
}

// --- The pure entry point ------------------------------------------------------

// SimulateCurve runs on copies of the records alone, as a worker thread or a
// script would: the same currents as the command, the engine's stop handed to
// the callback, and a set cancel flag refusing the run before it changes
// anything.
TEST_F(DriverFixture, SimulateCurveRunsOnCopiesWithoutTheState) {
  Run();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const std::vector<double> command = Totals();

  ParameterSet ps = st.ps;
  auto eData = std::make_unique<Table<double, 0, kMaxPoints>>();
  auto work = std::make_unique<WorkTables>();
  std::vector<std::string> reports;
  SimulationOptions options;
  options.report = [&reports](const std::string& m) { reports.push_back(m); };
  double done = 0;
  options.control.progress = [&done](double f) { done = f; };
  SimulateCurve(ps, *eData, *work, options);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(done, 1.0);
  ASSERT_EQ(ps.NData, st.ps.NData);
  for (int p = 1; p <= AsInt(ps.NData); ++p) {
    EXPECT_EQ(work->CurveWork.at(p, AsInt(ps.TotalColumn)), command[static_cast<size_t>(p - 1)]);
    EXPECT_EQ((*eData)(p), st.cs.EData(p));
  }

  ps.CInit(1) = 0.0;  // nothing to reduce or oxidise: the engine stops, the run completes
  ps.CInit(2) = 0.0;
  SimulateCurve(ps, *eData, *work, options);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("CV Error: ", 0), 0u) << reports[0];
  EXPECT_EQ(ps.LastIndex, ps.NData);

  std::atomic<bool> cancel{true};
  options.control.cancel = &cancel;
  ps.NData = 7;
  try {
    SimulateCurve(ps, *eData, *work, options);
    ADD_FAILURE() << "a cancelled run raises";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.Description(), kCancelled);
  }
  EXPECT_EQ(ps.NData, 7);
}

// A singular box matrix (mechanism 13 whose second homogeneous step has
// kf = 0 and kb dt = -1, set past the dialog) ends the digital run with the
// matrix message alone, shown once, and the driver completes the run.
TEST_F(DriverFixture, SingularMatrixIsShownOnceWithItsOwnMessage) {
  SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", 13)));
  ReadParameters(st);
  ASSERT_EQ(st.ps.Mechanism, 13);
  st.experiment.homogeneous[1].kf = 0;
  st.experiment.homogeneous[1].kb = -1.0 / st.ps.TDrop;
  Simulate(st);
  EXPECT_EQ(platform.messages, std::vector<std::string>{kSingularMatrixMessage});
  EXPECT_EQ(st.ps.LastIndex, st.ps.NData);
  for (double i : Totals()) EXPECT_EQ(i, 0.0);
}

// --- Analytical path -------------------------------------------------------------

TEST_F(DriverFixture, AnalyticalRunTotalsTheStepsAndReportsItsErrors) {
  UserClick(st.forms, st.forms.At("FormTech", "CheckDigital"));         // analytical simulation
  SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", 4)));  // two electrode steps
  Run();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  ASSERT_EQ(st.ps.DigitalSim, 0);
  ASSERT_EQ(st.ps.TotalColumn, 3);
  // The planar sweep's semi-differentiation acts on every column alike and is
  // linear, so the total stays the sum of the two steps; 1e-9 relative with
  // an absolute floor of 1e-18 A covers the different rounding of the sums.
  const auto& w = st.work.CurveWork;
  for (int p = 1; p <= AsInt(st.ps.NData); ++p)
    EXPECT_CLOSE_ABS(w.at(p, 3), w.at(p, 1) + w.at(p, 2), 1e-9, 1e-18) << "point " << p;
  EXPECT_EQ(Slot(1), Totals());

  // A spherical electrode of radius 0 fails in the steady-state term: the
  // driver's message, and the displayed curve is not touched.
  const auto before = Slot(1);
  SelectOption(st.forms, st.forms.At("FormExpr", Indexed("optElectrode", 2)));
  Field("radius", "0");
  Run();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], std::string("Analytical simulation Error: Division by zero") + kTail);
  EXPECT_EQ(Slot(1), before);
}

// --- Charging current
// ----------------------------------------------------------

TEST_F(DriverFixture, ChargingCurrentOffsetsSingleSweepsAndFlipsAtTheSwitchingPoint) {
  // The charging current is added after the engine, so the difference of a
  // run with Cdl and one without is the charging current itself. Ic = 2e-6 F
  // * 1 cm2 * 0.01 V/s = 2e-8 A; the default sweep 0.3 -> -0.3 V has
  // ScanSign -1. Tolerance 1e-15 A: the subtraction of Faradaic currents of
  // about 1e-4 A leaves rounding of order 1e-20 A.
  struct Case {
    int technique;
    int scan;
  };
  const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("technique " + std::to_string(c.technique) + ", scan " + std::to_string(c.scan));
    SelectOption(st.forms, st.forms.At("FormTech", Indexed("optTech", c.technique)));
    Scan(c.scan);
    Field("Cdl", "0");
    Run();
    const auto without = Slot(1);
    Field("Cdl", "2e-6");
    Run();
    ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
    const auto with = Slot(1);
    ASSERT_EQ(with.size(), without.size());
    const double ic = 2e-8;
    const int sp = AsInt(st.ps.SweepPoints);
    for (size_t k = 0; k < with.size(); ++k) {
      const int p = static_cast<int>(k) + 1;
      double expected;
      if (c.scan == 0 && c.technique == 1) {
        expected = ic;  // -ScanSign * Ic
      } else if (c.scan == 0) {
        expected = (st.cs.EData(1) - st.cs.EData(p)) * ic;
      } else {
        const int sweep = (p - 1) / sp;  // 0 forward, 1 reverse, 2 forward, 3 reverse
        expected = sweep % 2 == 0 ? ic : -ic;
      }
      EXPECT_CLOSE_ABS(with[k] - without[k], expected, 0, 1e-15) << "point " << p;
    }
  }
}

// --- Noise
// ------------------------------------------------------------------------

TEST_F(DriverFixture, NoiseFollowsTheProgramsOwnGeneratorAndRepeatsExactly) {
  Field("Estart", "0");
  Field("Eend", "-0.3");
  Field("Estep", "0.005");  // 61 points: the generator starts from seed 122
  Run();
  const auto clean = Slot(1);
  const double yMax = st.plot.YMax, yMin = st.plot.YMin;
  const double imax = std::fabs(yMin) > std::fabs(yMax) ? yMin : yMax;
  ASSERT_NE(imax, 0.0);

  Field("Noise", "2");
  Run();
  const auto noisy = Slot(1);
  Run();
  EXPECT_EQ(Slot(1), noisy);  // restarted from the same seed
  // The extremes are those of the noise-free curve.
  EXPECT_EQ(st.plot.YMax, yMax);
  EXPECT_EQ(st.plot.YMin, yMin);

  // The congruential sequence worked by hand from s = 2 * 61 = 122:
  // s' = (24298 s + 99991) mod 199017 + 1 gives 79093, 193554, 104357,
  // 90781, 191319, 129968; each point takes one pair.
  const double m = 199017;
  const double s[][2] = {{79093, 193554}, {104357, 90781}, {191319, 129968}};
  for (int p = 1; p <= 3; ++p) {
    const double g = std::sqrt(2 * std::log(m / s[p - 1][0])) * std::cos(2 * 3.141592654 * s[p - 1][1] / m);
    // 1e-9 relative: the noise (about 1e-7 A) is recovered from the
    // difference of two currents of about 1e-4 A.
    EXPECT_CLOSE(noisy[p - 1] - clean[p - 1], 2 * g * imax * 0.0025, 1e-9) << "point " << p;
  }
  // Spot values of g for the same pairs: 1.33835, -1.09342, -0.160715.
  EXPECT_CLOSE((noisy[0] - clean[0]) / (2 * imax * 0.0025), 1.3383478962239725, 1e-9);
  EXPECT_CLOSE((noisy[1] - clean[1]) / (2 * imax * 0.0025), -1.0934241597478094, 1e-9);
  EXPECT_CLOSE((noisy[2] - clean[2]) / (2 * imax * 0.0025), -0.1607153361854573, 1e-9);

  // During a fit the curve goes to slot 2 without noise.
  st.ps.FitActive = 1;
  Run();
  EXPECT_EQ(st.cs.CurrentCurve, 2);
  EXPECT_EQ(Slot(2), clean);
}

// --- Displayed quantities
// ----------------------------------------------------------

TEST_F(DriverFixture, SurfaceConcentrationShowsOneCurvePerSpecies) {
  SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", 2)));  // A, B, C
  Quantity(3);
  Run();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  ASSERT_EQ(st.ps.MechSpecies, 3);
  EXPECT_EQ(st.cs.CurveCount, 3);
  for (int k = 1; k <= 3; ++k)
    for (int p = 1; p <= AsInt(st.ps.NData); ++p)
      EXPECT_EQ(st.cs.IData.at(p, k), st.work.SurfConc.at(p, k)) << "species " << k << " point " << p;
  // A is reduced through the sweep: its surface concentration falls from the
  // bulk value (1e-3 M) to nearly nothing at -0.3 V.
  EXPECT_CLOSE(st.cs.IData.at(1, 1), 1e-3, 1e-3);
  EXPECT_LT(st.cs.IData.at(AsInt(st.ps.NData), 1), 1e-5);

  // A value that is not a number is never copied into the store.
  st.work.SurfConc(5, 2) = std::nan("");
  ComputeDisplayQuantity(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], std::string("Digital simulation Error: Overflow") + kTail);
  for (int p = 1; p <= AsInt(st.ps.NData); ++p) EXPECT_TRUE(std::isfinite(st.cs.IData.at(p, 2)));
}

TEST_F(DriverFixture, ResistanceAndConductanceAreReciprocalAndGuarded) {
  Field("TextDis", "2");
  Run();
  const int n = AsInt(st.ps.NData);
  Quantity(1);
  RecomputeAndPlot(st);  // converts the last result and redraws
  EXPECT_FALSE(platform.canvas.ops.empty());
  const auto r = Slot(1);
  Quantity(2);
  ComputeDisplayQuantity(st);
  const auto cond = Slot(1);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  for (int p = 1; p <= n; ++p) {
    // kappa = 0.01 M * 100 + sum of surface concentration times conductivity.
    double kappa = 0.01 * 100;
    for (int k = 1; k <= 2; ++k) kappa += st.work.SurfConc.at(p, k) * 100.0 * k;
    EXPECT_CLOSE(r[p - 1], 2.0 / kappa,
                 1e-12);  // L / Area / kappa with Area 1 cm2
    EXPECT_CLOSE(r[p - 1] * cond[p - 1], 1.0, 1e-12);
  }

  // A zero distance makes the conductance a division by zero, a zero
  // conductivity the resistance; neither writes an infinity.
  Field("TextDis", "0");
  ComputeDisplayQuantity(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], std::string("Digital simulation Error: Division by zero") + kTail);
  Field("TextDis", "2");
  Field("TextElectrolyteC", "0");
  for (int k = 0; k < 4; ++k) SetText(st.forms, st.forms.At("FormExpr", Indexed("Cond", k)), "0");
  Quantity(1);
  ComputeDisplayQuantity(st);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1], std::string("Digital simulation Error: Division by zero") + kTail);
  for (int p = 1; p <= n; ++p) EXPECT_TRUE(std::isfinite(st.cs.IData.at(p, 1)));
}

}  // namespace
}  // namespace zorvan
