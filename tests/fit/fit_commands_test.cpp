// The fit commands and the Auto Fit driver: selection, start values and
// bounds, the report line by line, the iteration limit, the error path, the
// computation time across midnight, and Auto Fit recovering E°', ks and α
// from simulated curves.
#include "app/fit_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/fit_model.h"
#include "fit/fit_names.h"
#include "fit_fixture.h"
#include "sim/simulation.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::FitFixture;

// A line of the report: the label, blanks up to column 29, the number.
std::string At29(const std::string& label, const std::string& number) {
  return label + std::string(28 - label.size(), ' ') + number;
}

// ---- The driver with a cheap model ------------------------------------------

// The driver on a model of the test's own, on a measured curve of m points.
struct DriverFixture : FitFixture {
  FitCurve y{};
  ModelCurve model;
  int m = 4;
  std::vector<FitVector> evaluated;  // every q the model was asked for

  void SetUp() override {
    FitFixture::SetUp();
    Tick(1, false);  // slot 1 is ticked at start-up
    ReadParameters(st);
    model.points = [this] { return m; };
  }
  void Measured(const std::vector<double>& values) {
    m = static_cast<int>(values.size());
    st.ps.NData = m;
    for (int i = 1; i <= m; ++i) y(i) = values[static_cast<size_t>(i - 1)];
  }
  void Model(std::function<double(const FitVector&, int)> f) {
    model.evaluate = [this, f](const FitVector& q, FitCurve& yc) {
      evaluated.push_back(q);
      for (int k = 1; k <= m; ++k) yc(k) = f(q, k);
    };
  }
  void Fit() { FitParameters(st, y, model); }
  bool ResultsShown() const {
    for (const auto& w : platform.shown)
      if (w == "FormResult") return true;
    return false;
  }
};

TEST_F(DriverFixture, NoBoxTickedRunsOneIterationAndReportsNoRows) {
  // n = 0: every trial reproduces S = 1 + 4 + 9 + 16 = 30, so the damping
  // doubles from 0.0001 until it passes 1000 (25 trials after the start
  // value) and the flag is -2. var of 1, 2, 3, 4 is 1.25.
  Measured({1, 2, 3, 4});
  Model([](const FitVector&, int) { return 0.0; });
  Fit();
  const std::vector<std::string> expected = {
      At29("Least square = ", " 30 "),
      "No.           Initial value               Fitted value",
      "",
      At29("Least square = ", " 30 "),
      At29("Standard deviation^2 = ", " 1.25 "),
      At29("Convergence flag = ", "-2 "),
      At29("No. of iteration = ", " 1 "),
      At29("No. of obj. fun. = ", " 26 "),
      At29("No. of MARQUARDS = ", " 25 "),
      At29("Computation time (s) =", " 0 "),
  };
  EXPECT_EQ(ClassicResults(), expected);
  // Without parameters the readable part is the stop reason and why there is
  // no table.
  EXPECT_EQ(AddedResults(),
            (std::vector<std::string>{
                "", "Stop reason: damping limit: no step lowered the least square (flag -2)",
                "No parameter was fitted: no box of the fit table is ticked for this mechanism."}));
  EXPECT_TRUE(ResultsShown());
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(st.ps.FitCount, 0.0);
}

TEST_F(DriverFixture, SelectionIsTickedAndVisibleBoxesInSlotOrder) {
  // Mechanism 1 does not use the homogeneous rows: once the dialog is
  // arranged their boxes are hidden, and a tick there selects nothing.
  ShowForm(st, "FormExpr");
  ASSERT_FALSE(Expr("CheckFitted", 14).visible);
  Tick(14, true);
  Tick(11, true);
  Tick(5, true);
  Expr("CheckFitted", 8).value = 2;  // a greyed box counts as ticked
  ReadParameters(st);
  Measured({1, 2, 3});
  Model([](const FitVector&, int k) { return static_cast<double>(k); });
  Fit();
  ASSERT_EQ(st.ps.FitCount, 3.0);
  EXPECT_EQ(st.ps.FitSlots(1), 5.0);
  EXPECT_EQ(st.ps.FitSlots(2), 8.0);
  EXPECT_EQ(st.ps.FitSlots(3), 11.0);
  // The model reproduces the measured curve at the start: an exact fit at
  // once, and the start values come back as captions: ks 1e4 clamped to its
  // upper bound 100, α 0.5, E° 0.1.
  EXPECT_EQ(ReportValue("Convergence flag = "), -1.0);
  EXPECT_EQ(Expr("CheckFitted", 5).text, "1e2");
  EXPECT_EQ(Expr("CheckFitted", 8).text, "5e-1");
  EXPECT_EQ(Expr("CheckFitted", 11).text, "1e-1");
  EXPECT_EQ(Expr("CheckFitted", 14).text, "");
  // The tick left out is named before the fit.
  EXPECT_EQ(platform.results.front(),
            "Warning: kf(1) is ticked, but mechanism 1 does not use it: it is left out of the fit.");
}

TEST_F(DriverFixture, TickOfAParameterTheMechanismLacksIsLeftOutThoughItsBoxShows) {
  // Before the dialog is arranged for mechanism 1 the homogeneous boxes
  // still show; a tick there is left out all the same (it could not change
  // the curve), and said so.
  ASSERT_TRUE(Expr("CheckFitted", 17).visible);
  Tick(17, true);
  Tick(11, true);
  ReadParameters(st);
  Measured({1, 2, 3});
  Model([](const FitVector& q, int k) { return q(1) * k; });
  Fit();
  ASSERT_EQ(st.ps.FitCount, 1.0);
  EXPECT_EQ(st.ps.FitSlots(1), 11.0);
  EXPECT_EQ(platform.results.front(),
            "Warning: kb(1) is ticked, but mechanism 1 does not use it: it is left out of the fit.");
}

TEST_F(DriverFixture, ReportNamesTheParametersWithErrorsFromTheFinalJacobian) {
  // y = ks + E k on four points, linear, so one step reaches the
  // least-squares line. y = 0.02 + 0.1 k + (+1, -1, -1, +1) 0.001: the
  // residual pattern is orthogonal to 1 and k, so the line is 0.02 + 0.1 k
  // with S = 4e-6 and s^2 = S / (4 - 2). J'J = [[4, 10], [10, 30]] (ks, E)
  // has the inverse [[1.5, -0.5], [-0.5, 0.2]]: the errors are
  // sqrt(2e-6 * 1.5) and sqrt(2e-6 * 0.2), the correlation -0.5 / sqrt(0.3).
  Tick(5, true);
  Tick(11, true);
  Type("ks", 1, "0.01");
  Type("TextCmin", 5, "0");
  ReadParameters(st);
  Measured({0.121, 0.219, 0.319, 0.421});
  Model([](const FitVector& q, int k) { return q(2) * k + q(1); });
  Fit();
  const std::vector<std::string> added = AddedResults();
  ASSERT_GE(added.size(), 12u);
  // At the least-squares point a step changes S by rounding only.
  EXPECT_EQ(added[1].rfind("Stop reason: ", 0), 0u);
  EXPECT_NE(added[1].find("(flag -2)"), std::string::npos);
  const FitReport& r = st.lastFit.report;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].name, "ks(1) /cm s\xE2\x81\xBB\xC2\xB9");
  EXPECT_EQ(r.rows[1].name, "E\xC2\xB0\xE2\x80\xB2(1) /V");
  EXPECT_EQ(r.stats.points, 4);
  EXPECT_EQ(r.stats.parameters, 2);
  EXPECT_CLOSE(r.stats.s2, 4e-6 / 2, 1e-6);
  EXPECT_CLOSE(r.stats.stdError(1), std::sqrt(2e-6 * 1.5), 1e-6);
  EXPECT_CLOSE(r.stats.stdError(2), std::sqrt(2e-6 * 0.2), 1e-6);
  EXPECT_CLOSE(r.stats.correlation(1, 2), -0.5 / std::sqrt(0.3), 1e-6);
  EXPECT_EQ(added[3], "Parameter        Initial value  Fitted value   Standard error");
  EXPECT_EQ(added[4].rfind("ks(1) /cm s\xE2\x81\xBB\xC2\xB9    0.01           0.02", 0), 0u) << added[4];
  EXPECT_EQ(added[added.size() - 3], "Correlation          ks(1)   E\xC2\xB0\xE2\x80\xB2(1)");
  // The parameter set and the store are left at the fitted values by the
  // extra evaluations.
  EXPECT_EQ(evaluated.back()(1), st.fitWork.TrialParams(1));
}

TEST_F(DriverFixture, ParametersOnlyTheirSumReachesAreNamedNotGivenNumbers) {
  // y = (ks + E) k: only the sum is determined.
  Tick(5, true);
  Tick(11, true);
  ReadParameters(st);
  Measured({0.2, 0.41, 0.6, 0.79});
  Model([](const FitVector& q, int k) { return (q(1) + q(2)) * k; });
  Fit();
  const FitReport& r = st.lastFit.report;
  ASSERT_EQ(r.stats.groups.size(), 1u);
  EXPECT_EQ(r.stats.groups[0], (std::vector<int>{1, 2}));
  bool said = false;
  for (const std::string& line : AddedResults())
    said =
        said || line == "  J'J is singular: the data cannot tell ks(1) and E\xC2\xB0\xE2\x80\xB2(1) apart.";
  EXPECT_TRUE(said);
}

TEST_F(DriverFixture, CancelFlagOfTheStateEndsTheFitAfterTheRunningIteration) {
  // The endless model of the iteration-limit case, cancelled from the
  // progress callback during iteration 3: three iteration lines, the
  // report, and the reason.
  Tick(11, true);
  Type("TextCmin", 11, "-1e9");
  Type("TextCmax", 11, "1e9");
  ReadParameters(st);
  Measured({0, 0, 0, 0});
  Model([](const FitVector& q, int k) { return 1e20 * k * Exp(-q(1)); });
  std::atomic<bool> cancel{false};
  std::vector<int> iterations;
  st.fitOptions.cancel = &cancel;
  st.fitOptions.progress = [&](const FitProgress& p) {
    iterations.push_back(p.iteration);
    if (p.iteration == 3) cancel = true;
  };
  Fit();
  EXPECT_EQ(iterations, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ReportValue("No. of iteration = "), 3.0);
  EXPECT_EQ(AddedResults()[1], "Stop reason: cancelled (flag 1)");
}

TEST_F(DriverFixture, StartValueOutsideItsBoundsMovesOntoTheNearerBound) {
  // E° typed 0.5 with bounds -0.2 .. 0.2 starts at 0.2; the report still
  // shows 0.5 as the initial value. The model is linear in E°, so one step
  // reaches the measured curve, made with E° = 0.15.
  Type("Eze", 1, "0.5");
  Tick(11, true);
  ReadParameters(st);
  Measured({0.15, 0.30, 0.45, 0.60});
  Model([](const FitVector& q, int k) { return q(1) * k; });
  Fit();
  ASSERT_FALSE(evaluated.empty());
  EXPECT_EQ(evaluated.front()(1), 0.2);
  EXPECT_EQ(
      platform.results.front(),
      "Warning: the initial value 0.5 of E\xC2\xB0\xE2\x80\xB2(1) /V is above its upper bound 0.2: the fit "
      "starts at the upper bound 0.2.");
  const std::vector<std::string> classic = ClassicResults();
  const std::string row = classic[classic.size() - 9];
  EXPECT_EQ(row.substr(0, 14), " 1 " + std::string(11, ' '));
  EXPECT_EQ(FitFixture::ZoneNumber(row, 15), 0.5);
  EXPECT_CLOSE(FitFixture::ZoneNumber(row, 29), 0.15, 1e-9);
  EXPECT_EQ(Expr("CheckFitted", 11).text, "1.5e-1");
  // The dialog keeps the typed start value.
  EXPECT_EQ(Expr("Eze", 1).text, "0.5");
}

TEST_F(DriverFixture, BoundsInTheWrongOrderHoldTheParameterAtTheLowerOne) {
  Tick(11, true);
  Type("TextCmin", 11, "0.3");
  Type("TextCmax", 11, "0.1");
  ReadParameters(st);
  Measured({0.15, 0.30, 0.45, 0.60});
  Model([](const FitVector& q, int k) { return q(1) * k; });
  Fit();
  // Every trial stays at 0.3; only the derivative points 0.3 +- 0.003 differ.
  ASSERT_FALSE(evaluated.empty());
  for (const FitVector& q : evaluated)
    EXPECT_TRUE(q(1) == 0.3 || std::fabs(std::fabs(q(1) - 0.3) - 0.003) < 1e-12) << q(1);
  EXPECT_EQ(Expr("CheckFitted", 11).text, "3e-1");
}

TEST_F(DriverFixture, ParameterWithoutInfluenceKeepsItsStartValue) {
  // ks does not enter the model: its Jacobian column is zero, it is frozen
  // in every iteration, and E° alone reaches the curve.
  Tick(5, true);
  Tick(11, true);
  Type("ks", 1, "0.02");
  ReadParameters(st);
  Measured({0.15, 0.30, 0.45, 0.60});
  Model([](const FitVector& q, int k) { return q(2) * k; });
  Fit();
  EXPECT_EQ(Expr("CheckFitted", 5).text, "2e-2");
  EXPECT_EQ(Expr("CheckFitted", 11).text, "1.5e-1");
  EXPECT_EQ(st.fitWork.TrialParams(1), 0.02);
  EXPECT_CLOSE(st.fitWork.TrialParams(2), 0.15, 1e-9);
}

TEST_F(DriverFixture, StopsAfter51IterationsOnAConstantMeasuredCurve) {
  // y = 0, a constant curve: var = 0 makes the exact-fit threshold 0, so
  // the flag never becomes -1. The model c k exp(-E°) has no finite minimum;
  // every iteration moves E° by about 1 and lowers S by about exp(-2), a
  // relative decrease far above 0.0002, so the flag stays 1 and the loop
  // ends on the iteration count. c = 1e20 keeps the curvature above its
  // floor of 1e-20 for all 51 iterations.
  Tick(11, true);
  Type("TextCmin", 11, "-1e9");
  Type("TextCmax", 11, "1e9");
  ReadParameters(st);
  Measured({0, 0, 0, 0});
  Model([](const FitVector& q, int k) { return 1e20 * k * Exp(-q(1)); });
  Fit();
  EXPECT_EQ(ReportValue("No. of iteration = "), 51.0);
  EXPECT_EQ(ReportValue("Convergence flag = "), 1.0);
  EXPECT_EQ(ReportValue("Standard deviation^2 = "), 0.0);
  int iterationLines = 0;
  for (const auto& line : platform.results)
    if (line.rfind("Least square = ", 0) == 0) ++iterationLines;
  EXPECT_EQ(iterationLines, 51 + 1);  // one per iteration and the report's
  EXPECT_GT(st.fitWork.TrialParams(1), 40.0);
}

TEST_F(DriverFixture, ParameterAtZeroOnAConstantCurveEndsWithFitError) {
  // h = 0.01 |0| = 0 falls back to DataStdDev, which is 0 for a constant
  // curve: the Jacobian divides by zero. Nothing of the report appears.
  Tick(11, true);
  Type("Eze", 1, "0");
  ReadParameters(st);
  Measured({2, 2, 2});
  Model([](const FitVector& q, int) { return q(1); });
  const std::string captionBefore = Expr("CheckFitted", 11).text;
  Fit();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Fit Error: Division by zero! Please try again by other initial values.");
  EXPECT_TRUE(platform.results.empty());
  EXPECT_FALSE(ResultsShown());
  EXPECT_EQ(Expr("CheckFitted", 11).text, captionBefore);
}

TEST_F(DriverFixture, FitErrorAfterAnIterationKeepsItsLineAndPrintsNoReport) {
  // The first iteration completes and prints its line; the arithmetic of
  // the second fails (its first Jacobian evaluation overflows). The line
  // stays, the report and the captions do not come, and the results window
  // is not brought up.
  Tick(11, true);
  ReadParameters(st);
  Measured({0.15, 0.30, 0.45, 0.60});
  Model([this](const FitVector& q, int k) {
    if (evaluated.size() == 5) throw RuntimeError(err::kOverflow);
    return q(1) * k;
  });
  const std::string captionBefore = Expr("CheckFitted", 11).text;
  Fit();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Fit Error: Overflow! Please try again by other initial values.");
  ASSERT_EQ(platform.results.size(), 1u);
  EXPECT_EQ(platform.results[0].rfind("Least square = ", 0), 0u);
  EXPECT_FALSE(ResultsShown());
  EXPECT_EQ(Expr("CheckFitted", 11).text, captionBefore);
}

TEST_F(DriverFixture, UnreadableBoundIsAFitError) {
  Tick(11, true);
  Type("TextCmax", 11, "1e999");
  ReadParameters(st);
  Measured({1, 2});
  Model([](const FitVector& q, int) { return q(1); });
  Fit();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Fit Error: Overflow! Please try again by other initial values.");
}

// The computation time is measured on the forward-only clock: a fit that
// starts a second before midnight and ends after it reports its duration,
// not a negative difference of the time of day.
struct MidnightPlatform : RecordingPlatform {
  int midnightCalls = 0, monotonicCalls = 0;
  double SecondsSinceMidnight() override { return midnightCalls++ == 0 ? 86399.5 : 1.0; }
  double MonotonicSeconds() override { return monotonicCalls++ == 0 ? 1000.0 : 1001.5; }
};

// The fit slot table: slots 1..19 are C(A..D), ks(1..3), alpha(1..3),
// E0'(1..3), kf(1..3) and kb(1..3) in that order, FitSlot and FitSlotEntryOf
// invert each other, and FitSlotMember writes the member the slot names.
TEST(FitSlotTable, SlotsNameTheirMembersInOrder) {
  ParameterSet ps;
  for (int slot = 1; slot <= kFitSlots; ++slot) {
    const FitSlotEntry entry = FitSlotEntryOf(slot);
    EXPECT_EQ(FitSlot(entry.param, entry.index), slot);
    FitSlotMember(ps, slot) = slot;
  }
  std::vector<double> inOrder;
  for (int k = 1; k <= 4; ++k) inOrder.push_back(ps.CInit(k));
  for (const ParamTable* t : {&ps.StdRate, &ps.Alpha, &ps.EFormal, &ps.ForwardRate, &ps.BackwardRate})
    for (int r = 1; r <= 3; ++r) inOrder.push_back((*t)(r));
  std::vector<double> expected;
  for (int slot = 1; slot <= kFitSlots; ++slot) expected.push_back(slot);
  EXPECT_EQ(inOrder, expected);
  EXPECT_THROW(FitSlotEntryOf(0), RuntimeError);
  EXPECT_THROW(FitSlotMember(ps, 20), RuntimeError);

  // The experiment's values by slot: the same order, and the bridge to the
  // parameter set carries them both ways.
  Experiment x;
  for (int slot = 1; slot <= kFitSlots; ++slot) FitSlotValue(x, slot) = slot;
  ParameterSet loaded;
  LoadExperiment(x, loaded);
  for (int slot = 1; slot <= kFitSlots; ++slot) EXPECT_EQ(FitSlotMember(loaded, slot), slot) << slot;
  EXPECT_THROW(FitSlotValue(x, 20), RuntimeError);

  // One table names every slot: the script's key, the report's symbol and
  // the unit, which for a homogeneous rate constant follows the reaction.
  const std::vector<FitParameterInfo> table = FitParameterTable(5);
  ASSERT_EQ(table.size(), static_cast<size_t>(kFitSlots));
  const struct {
    int slot;
    const char* key;
    const char* name;
  } named[] = {{1, "C(1)", "C(A) /M"},
               {5, "ks(1)", "ks(1) /cm s\u207b\u00b9"},
               {8, "alpha(1)", "\u03b1(1)"},
               {11, "E0(1)", "E\u00b0\u2032(1) /V"},
               {14, "kf(1)", "kf(1) /s\u207b\u00b9"},
               {19, "kb(3)", "kb(3)"}};
  for (const auto& c : named) {
    const FitParameterInfo& info = table[static_cast<size_t>(c.slot - 1)];
    EXPECT_EQ(info.slot, c.slot);
    EXPECT_EQ(info.key, c.key);
    EXPECT_EQ(FitParameterName(c.slot, 5), c.name);
    EXPECT_EQ(FitSlot(info.param, info.index), c.slot);
  }
}

TEST(FitClock, FitAcrossMidnightReportsItsDuration) {
  MidnightPlatform platform;
  State st(platform);
  InitState(st);
  SetValue(st.forms, st.forms.At("FormExpr", "CheckFitted(1)"), 0);
  st.ps.NData = 2;
  FitCurve y{};
  y(1) = 1;
  y(2) = 2;
  ModelCurve model;
  model.evaluate = [](const FitVector&, FitCurve& yc) { yc(1) = yc(2) = 0; };
  model.points = [] { return 2; };
  FitParameters(st, y, model);
  ASSERT_FALSE(platform.results.empty());
  EXPECT_EQ(FitFixture::ClassicPart(platform.results).back(), At29("Computation time (s) =", " 1.5 "));
}

// ---- Manual Fit ---------------------------------------------------------------

TEST_F(FitFixture, ManualFitSimulatesIntoSlot2WithoutNoise) {
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  const std::vector<double> measured = Slot(1);
  platform.results.push_back("earlier line");
  // The user's guess, with noise switched on in the dialog.
  Kinetics("0.0", "0.01", "0.5");
  Type("Noise", "5");
  ManualFitCommand(st);
  EXPECT_EQ(st.cs.CurrentCurve, 2.0);
  EXPECT_EQ(Slot(1), measured);
  EXPECT_TRUE(platform.results.empty());
  EXPECT_EQ(st.ps.FitActive, 0.0);
  EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false}));
  // Noise-free: the same as a simulation of the guess without noise.
  const std::vector<double> fitted = Slot(2);
  Type("Noise", "0");
  SimulateMeasured();
  EXPECT_EQ(Slot(1), fitted);
}

TEST_F(FitFixture, FitCommandThatFailsToLoadLeavesNoFitRunning) {
  // A number too large for a field ends the load with "Overflow"; the
  // command ends there (the menu dispatch reports it), and neither the fit
  // flag nor the hourglass outlive it: the next simulation goes to slot 1
  // again.
  Type("Estart", "1e999");
  EXPECT_THROW(ManualFitCommand(st), RuntimeError);
  EXPECT_EQ(st.ps.FitActive, 0.0);
  EXPECT_THROW(AutoFitCommand(st), RuntimeError);
  EXPECT_EQ(st.ps.FitActive, 0.0);
  EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false, true, false}));
  Type("Estart", "0.3");
  SimulateMeasured();
  EXPECT_EQ(st.cs.CurrentCurve, 1.0);
}

// ---- Auto Fit on simulated curves -------------------------------------------

struct AutoFitCase {
  const char* name;
  bool digital;
  const char* noise;
  // Relative tolerances of E°' (on the 0.05 V value), ks and α.
  double e0Tol, ksTol, alphaTol;
};

// The measured curve: E°' 0.05 V, ks 0.005 cm/s, α 0.45; the fit starts at
// 0 V, 0.01 cm/s and 0.5 with the dialog's default bounds.
void RunAutoFit(FitFixture& f, const AutoFitCase& c) {
  f.SetDigital(c.digital);
  f.Kinetics("0.05", "0.005", "0.45");
  f.Type("Noise", c.noise);
  f.SimulateMeasured();
  f.Kinetics("0", "0.01", "0.5");
  f.Tick(1, false);
  f.Tick(5, true);
  f.Tick(8, true);
  f.Tick(11, true);
  AutoFitCommand(f.st);
}

class AutoFitRecovers : public FitFixture, public ::testing::WithParamInterface<AutoFitCase> {};

TEST_P(AutoFitRecovers, EFormalRateConstantAndTransferCoefficient) {
  const AutoFitCase& c = GetParam();
  RunAutoFit(*this, c);
  const ParameterSet& ps = st.ps;
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  std::printf("%s: E0 %.6g ks %.6g alpha %.6g, flag %g, %g iterations, %g evaluations\n", c.name,
              double(ps.EFormal(1)), double(ps.StdRate(1)), double(ps.Alpha(1)),
              ReportValue("Convergence flag = "), ReportValue("No. of iteration = "),
              ReportValue("No. of obj. fun. = "));
  // The parameter set holds the fitted values after the command, although
  // every simulation of the fit reloaded the dialog.
  EXPECT_CLOSE(ps.EFormal(1), 0.05, c.e0Tol);
  EXPECT_CLOSE(ps.StdRate(1), 0.005, c.ksTol);
  EXPECT_CLOSE(ps.Alpha(1), 0.45, c.alphaTol);
  EXPECT_EQ(Expr("CheckFitted", 5).text, FormatPattern(ps.StdRate(1), "0.###e-#"));
  EXPECT_EQ(Expr("CheckFitted", 8).text, FormatPattern(ps.Alpha(1), "0.###e-#"));
  EXPECT_EQ(Expr("CheckFitted", 11).text, FormatPattern(ps.EFormal(1), "0.###e-#"));
  // The report rows: slot order ks, α, E°, with the typed start values.
  const std::vector<std::string> classic = ClassicResults();
  const size_t rows = classic.size() - 9 - 3;
  EXPECT_EQ(classic[rows], "No.           Initial value               Fitted value");
  EXPECT_EQ(FitFixture::ZoneNumber(classic[rows + 1], 15), 0.01);
  EXPECT_EQ(FitFixture::ZoneNumber(classic[rows + 2], 15), 0.5);
  EXPECT_EQ(FitFixture::ZoneNumber(classic[rows + 3], 15), 0.0);
  EXPECT_CLOSE(FitFixture::ZoneNumber(classic[rows + 3], 29), ps.EFormal(1), 1e-12);
  // The dialog still holds the start values; the next load restores them.
  EXPECT_EQ(Expr("Eze", 1).text, "0");
  EXPECT_EQ(ps.FitActive, 0.0);
  EXPECT_EQ(st.cs.CurveCount, 2.0);
  EXPECT_EQ(st.forms.At("formOption", "overlap").value, 0);
  ReadParameters(st);
  EXPECT_EQ(st.ps.EFormal(1), 0.0);
}

// Noise-free the fit ends at the exact fit or within a step of it; the
// tolerances leave room for the 0.0002 relative-decrease stop. With 1 %
// noise (0.25 % of the peak current per standard deviation) the estimates
// move by a few tenths of a percent; E°' is compared on its 0.05 V value.
INSTANTIATE_TEST_SUITE_P(Engines, AutoFitRecovers,
                         ::testing::Values(AutoFitCase{"analytical", false, "0", 1e-4, 1e-3, 1e-3},
                                           AutoFitCase{"analytical_noise", false, "1", 2e-2, 2e-2, 2e-2},
                                           AutoFitCase{"digital", true, "0", 1e-4, 1e-3, 1e-3},
                                           AutoFitCase{"digital_noise", true, "1", 2e-2, 2e-2, 2e-2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitFixture, AutoFitKeepsTheMeasuredCurveInSlot1AndTheFittedInSlot2) {
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  const std::vector<double> measured = Slot(1);
  // A second curve beside it with overlap on: Auto Fit takes the current
  // curve (made slot 1) as the measured one and unticks overlap.
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 1);
  Kinetics("0", "0.01", "0.5");
  Tick(11, true);
  AutoFitCommand(st);
  EXPECT_EQ(Slot(1), measured);
  EXPECT_EQ(st.forms.At("formOption", "overlap").value, 0);
  // Slot 2 is the simulation at the fitted values.
  const std::vector<double> fitted = Slot(2);
  FitVector q{};
  for (int k = 1; k <= AsInt(st.ps.FitCount); ++k) q(k) = FitSlotMember(st.ps, AsInt(st.ps.FitSlots(k)));
  st.ps.FitActive = 1;
  FitCurve yc{};
  FitModel(st, q, yc);
  st.ps.FitActive = 0;
  EXPECT_EQ(Slot(2), fitted);
  EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false}));
}

// The fit simulates with the accuracy setting of the dialog: its model
// curve is the simulation at that setting, which differs from the classic
// one.
TEST_F(FitFixture, FitModelSimulatesAtTheDialogsAccuracy) {
  SetDigital(true);
  SetListIndex(st.forms, Expr("ComboAccuracy"), 1);
  SimulateMeasured();
  const std::vector<double> fine = Slot(1);
  FitVector q{};
  FitCurve yc{};
  st.ps.FitActive = 1;
  FitModel(st, q, yc);
  EXPECT_EQ(Slot(2), fine);
  SetListIndex(st.forms, Expr("ComboAccuracy"), 0);
  ReadParameters(st);
  FitModel(st, q, yc);
  st.ps.FitActive = 0;
  const std::vector<double> classic = Slot(2);
  ASSERT_EQ(classic.size(), fine.size());
  double largest = 0, change = 0;
  for (size_t i = 0; i < fine.size(); ++i) {
    largest = std::fmax(largest, std::fabs(fine[i]));
    change = std::fmax(change, std::fabs(fine[i] - classic[i]));
  }
  EXPECT_GT(change, 1e-4 * largest);
}

// A fit's evaluations vary the experiment the command built: what the
// dialog shows meanwhile (here a rate constant typed after the load) does
// not reach them, and the same trial gives the same curve every time.
TEST_F(FitFixture, FitModelVariesTheExperimentNotTheDialog) {
  SimulateMeasured();
  st.ps.FitActive = 1;
  st.ps.FitCount = 1;
  st.ps.FitSlots(1) = FitSlot(FitParam::EFormal, 1);
  FitVector q{};
  q(1) = 0.02;
  FitCurve first{}, again{};
  Type("ks", 1, "1e-6");
  FitModel(st, q, first);
  const std::vector<double> before = Slot(2);
  FitModel(st, q, again);
  st.ps.FitActive = 0;
  EXPECT_EQ(Slot(2), before);
  for (int i = 1; i <= AsInt(st.ps.NData); ++i) ASSERT_EQ(first(i), again(i)) << i;
  EXPECT_EQ(Expr("Eze", 1).text, "0.1");  // the trial is not written into the dialog
  EXPECT_EQ(st.ps.EFormal(1), 0.02);      // the parameter set holds the last trial
  EXPECT_EQ(st.ps.StdRate(1), 1e4);
  // The trial at the dialog's own E0' is the measured curve itself.
  st.ps.FitActive = 1;
  q(1) = 0.1;
  FitModel(st, q, first);
  st.ps.FitActive = 0;
  EXPECT_EQ(Slot(2), Slot(1));
}

// A differential-pulse fit started with ks ten times too high: the
// linearised step of ks reaches below its lower bound, and α's beyond its
// upper one. Dropping such steps left ks far off (and α "held" at its start
// 0.5); shortened to the bounds the fit finds the truth, and no parameter
// ends marked at a bound.
TEST_F(FitFixture, PulseFitFromATenfoldRateFindsTheTruth) {
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(4)"));
  Kinetics("0.1", "0.005", "0.5");
  Type("Noise", "1");
  SimulateMeasured();
  Kinetics("0.1", "0.05", "0.5");
  Tick(1, false);
  Tick(5, true);
  Tick(8, true);
  Tick(11, true);
  AutoFitCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_CLOSE(st.ps.StdRate(1), 0.005, 0.05);
  EXPECT_CLOSE(st.ps.Alpha(1), 0.5, 0.02);
  EXPECT_CLOSE(st.ps.EFormal(1), 0.1, 0.02);
  for (const std::string& line : platform.results) EXPECT_EQ(line.find("bound"), std::string::npos) << line;
}

TEST_F(FitFixture, UseFittedValuesTypesTheFitIntoTheDialog) {
  UseFittedValuesCommand(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Error: No fit! Use Fitted Values follows an Auto Fit.");
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  Kinetics("0", "0.01", "0.5");
  Tick(1, false);
  Tick(5, true);
  Tick(11, true);
  AutoFitCommand(st);
  const double ks = st.ps.StdRate(1), e0 = st.ps.EFormal(1);
  // The dialog's button does what the menu item does.
  UserClick(st.forms, Expr("cmdUseFitted"));
  EXPECT_EQ(ReadNumber(Expr("ks", 1).text), ks);
  EXPECT_EQ(ReadNumber(Expr("Eze", 1).text), e0);
  EXPECT_EQ(Expr("alph", 1).text, "0.5");  // not fitted: unchanged
  // The next fit starts where the last one ended.
  AutoFitCommand(st);
  EXPECT_LE(ReportValue("No. of iteration = "), 2.0);
  const std::vector<std::string> classic = ClassicResults();
  const size_t row = classic.size() - 9 - 1;  // the rows of ks and E°', then the counters
  EXPECT_EQ(classic[row - 1], "No.           Initial value               Fitted value");
  EXPECT_CLOSE(FitFixture::ZoneNumber(classic[row], 15), ks, 1e-12);
}

}  // namespace
}  // namespace zorvan
