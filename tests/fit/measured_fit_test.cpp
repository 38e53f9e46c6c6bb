// Fitting a measured curve on its own potential program: a generated
// measurement whose program is not the dialog's (no repeated vertex, a
// longer way back, jittered potentials) with 1 % Gaussian noise, fitted on
// its own program and, for comparison, point by point on the dialog's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/curve_list.h"
#include "app/fit_commands.h"
#include "app/fit_series.h"
#include "fit_fixture.h"
#include "params/curve_import.h"
#include "sim/driver.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::FitFixture;

struct MeasuredFit : FitFixture {
  // The truth: E°' 0.1 V, ks 0.005 cm/s, α 0.5.
  void SetUp() override {
    FitFixture::SetUp();
    Type("Estart", "0.4");
    Type("Eend", "-0.2");
    Type("Estep", "0.005");
  }

  // The measured program: 121 points down from 0.4 V to the vertex -0.2 V,
  // then back up without repeating the vertex, `back` points of backStep,
  // each potential moved by up to 0.5 % of the step.
  static OwnProgram Program(int back, double backStep = 0.005) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> jitter(-0.005 * 0.005, 0.005 * 0.005);
    OwnProgram own;
    for (int i = 0; i < 121; ++i) own.potentials.push_back(0.4 - 0.005 * i + jitter(gen));
    for (int i = 1; i <= back; ++i) own.potentials.push_back(-0.2 + backStep * i + jitter(gen));
    own.turn = 121;
    return own;
  }

  // Simulates the truth on the program into slot 1, adds Gaussian noise of
  // 1 % of the largest current and marks the curve measured.
  void Measure(const OwnProgram& own, const char* e0 = "0.1") {
    Kinetics(e0, "0.005", "0.5");
    ReadParameters(st);
    st.fitProgram = &own;
    ASSERT_TRUE(Simulate(st));
    st.fitProgram = nullptr;
    const int m = AsInt(st.ps.NData);
    ASSERT_EQ(m, static_cast<int>(own.potentials.size()));
    double peak = 0.0;
    for (int i = 1; i <= m; ++i) peak = std::fmax(peak, std::fabs(double(st.cs.IData(i, 1))));
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 0.01 * peak);
    for (int i = 1; i <= m; ++i) st.cs.IData(i, 1) = st.cs.IData(i, 1) + noise(gen);
    st.cs.SetTag(1, CurveTag{"measured.csv", true, 1.0, ""});
  }

  void FitFromOffStart() {
    Kinetics("0.05", "0.02", "0.4");
    Tick(1, false);
    Tick(5, true);
    Tick(8, true);
    Tick(11, true);
    AutoFitCommand(st);
  }

  // Fitted minus true over the standard error, for ks, α and E°'.
  std::vector<double> Deviations() const {
    const double truth[] = {0.005, 0.5, 0.1};
    std::vector<double> z;
    const FitReport& r = st.lastFit.report;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(r.stats.status(k), ParameterStatus::Estimated) << k;
      z.push_back((r.rows[static_cast<size_t>(k - 1)].fitted - truth[k - 1]) / r.stats.stdError(k));
    }
    return z;
  }
};

TEST_F(MeasuredFit, OwnProgramRecoversTheTruthWithoutMatchingThePointCount) {
  // 121 + 125 points: no setting of the dialog gives this program.
  const OwnProgram own = Program(125);
  Measure(own);
  FitFromOffStart();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  for (double z : Deviations()) EXPECT_LT(std::fabs(z), 2.0) << z;
  EXPECT_EQ(platform.results.front().rfind("Measured curve simulated on its own potentials: 246 points", 0),
            0u)
      << platform.results.front();
  // The dialog's program cannot be compared point by point: refused.
  SetValue(st.forms, Expr("CheckDialogProgram"), 1);
  AutoFitCommand(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("the simulated curve has 242 points, the measured curve 246"),
            std::string::npos);
}

TEST_F(MeasuredFit, PointByPointOnTheDialogsProgramIsBiasedAndTheOwnProgramIsNot) {
  // 121 + 121 points: the dialog's program has the count, but repeats the
  // vertex and steps back by 5 mV where the measurement stepped 5.15 mV, so
  // its way back lies 5 to 23 mV off the measured one.
  const OwnProgram own = Program(121, 0.00515);
  Measure(own);
  FitFromOffStart();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const std::vector<double> z = Deviations();
  std::printf("own program: ks %+.1f, alpha %+.1f, E0 %+.1f standard errors off\n", z[0], z[1], z[2]);
  for (double d : z) EXPECT_LT(std::fabs(d), 2.0) << d;

  // The dialog's program last: its simulations write its potentials over
  // the measured ones. The own program's fit showed the median step
  // (5.15 mV) in the dialog; the dialog's program needs its 5 mV back.
  EXPECT_NEAR(ReadNumber(Expr("Estep").text), 0.0051, 1e-4);
  Type("Estep", "0.005");
  SetValue(st.forms, Expr("CheckDialogProgram"), 1);
  FitFromOffStart();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const std::vector<double> classic = Deviations();
  double worst = 0.0;
  for (double d : classic) worst = std::fmax(worst, std::fabs(d));
  std::printf("dialog's program: ks %+.1f, alpha %+.1f, E0 %+.1f standard errors off\n", classic[0],
              classic[1], classic[2]);
  EXPECT_GT(worst, 3.0);
}

TEST_F(MeasuredFit, StartsAndBoundsFromTheDataWhereTheDialogsAreTheFirstOnes) {
  // E°' at 0.3 V lies beyond the dialog's first bounds -0.2 .. 0.2 V, and
  // the dialog's first ks (1e4) beyond its bounds 1e-4 .. 100: the fit of
  // the measured curve centres E°' on its peaks, starts ks inside its
  // bounds and widens α's to 0.2 .. 0.8, and so finds the truth.
  const OwnProgram own = Program(125);
  Measure(own, "0.3");
  Type("Eze", 1, "0");
  Type("ks", 1, "1e4");
  Tick(1, false);
  Tick(5, true);
  Tick(8, true);
  Tick(11, true);
  AutoFitCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  auto said = [this](const std::string& text) {
    for (const std::string& line : platform.results)
      if (line.rfind(text, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(said("From the data: E\xC2\xB0\xE2\x80\xB2(1) bounds "));
  EXPECT_TRUE(said("From the data: \xCE\xB1(1) bounds 0.2 to 0.8."));
  EXPECT_TRUE(said("From the data: ks(1) starts at 0.1 cm/s, the middle of its bounds 0.0001 to 100."));
  // The midpoint of the peaks, a few tens of mV from E°' for this
  // quasi-reversible couple, with 0.2 V either side.
  const double lo = ReadNumber(Expr("TextCmin", 11).text), hi = ReadNumber(Expr("TextCmax", 11).text);
  EXPECT_NEAR(0.5 * (lo + hi), 0.3, 0.05);
  EXPECT_NEAR(hi - lo, 0.4, 1e-9);
  EXPECT_CLOSE(st.ps.EFormal(1), 0.3, 0.01);
  EXPECT_CLOSE(st.ps.StdRate(1), 0.005, 0.05);
  EXPECT_CLOSE(st.ps.Alpha(1), 0.5, 0.05);
}

TEST_F(MeasuredFit, TheFilesScanRateIsTheRunsWhereTheDialogsDiffers) {
  // Measured at 0.1 V/s, as the file's header says; the dialog says 0.05.
  const OwnProgram own = Program(125);
  Measure(own);
  SyncCurveList(st);
  CurveRecord* record = st.curves.BoundTo(1);
  ASSERT_NE(record, nullptr);
  record->origin.facts = {{"scan rate /V/s", "0.1"}};
  Type("V", "0.05");
  FitFromOffStart();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_EQ(Expr("V").text, "0.1");
  EXPECT_NE(std::find(platform.results.begin(), platform.results.end(),
                      "Scan rate of the measured curve: 0.1 V/s."),
            platform.results.end());
  for (double z : Deviations()) EXPECT_LT(std::fabs(z), 2.0) << z;
}

TEST(MeasuredTimes, ATimeColumnGivesTheScanRate) {
  // 5 mV every 0.05 s, in ms: 0.1 V/s, whatever the dialog says.
  std::string text = "Time (ms),Potential (V),Current (A)\n";
  for (int k = 0; k < 20; ++k)
    text += std::to_string(50 * k) + "," + std::to_string(0.4 - 0.005 * k) + ",1e-6\n";
  const ImportResult r = ReadCurveImport(text, ImportOptions{});
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.points.size(), 20u);
  EXPECT_DOUBLE_EQ(r.points[3].t, 0.15);
  CurveRecord record;
  for (const CsvPoint& p : r.points) {
    record.e.push_back(p.e);
    record.i.push_back(p.i);
    record.t.push_back(p.t);
  }
  EXPECT_NEAR(SeriesScanRate(record, 0.5), 0.1, 1e-9);
  record.t.clear();
  EXPECT_EQ(SeriesScanRate(record, 0.5), 0.5);
}

TEST(OwnProgramShape, VertexAndMedianStep) {
  Table<double, 0, kMaxPoints> e{};
  const double values[] = {0.3, 0.2, 0.1, 0.0, 0.05, 0.15, 0.25};
  for (int i = 1; i <= 7; ++i) e(i) = values[i - 1];
  const OwnProgram own = ProgramOfPotentials(e, 7);
  EXPECT_EQ(own.turn, 4);
  EXPECT_EQ(own.potentials.size(), 7u);
  // A single sweep: its far end is its last point.
  EXPECT_EQ(ProgramOfPotentials(e, 4).turn, 4);
  // Steps 0.1, 0.1, 0.1, 0.05, 0.1, 0.1: the median is 0.1, whatever the
  // rounding of the differences.
  EXPECT_EQ(MedianStep(e, 7), 0.1);
  EXPECT_EQ(MedianStep(e, 1), 0.0);
}

}  // namespace
}  // namespace zorvan
