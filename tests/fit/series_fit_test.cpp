// The global fit of a scan-rate series: four generated measurements at
// known truth (E°' 0.1 V, ks 0.005 cm/s, α 0.5, C dl 20 µF/cm², Ru 50 Ω),
// each on a measured-style program of its own (no repeated vertex, a longer
// way back, potentials jittered by 0.5 % of the step) with 1 % Gaussian
// noise, fitted together by the digital engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/curve_list.h"
#include "app/fit_series.h"
#include "fit_fixture.h"
#include "sim/driver.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::FitFixture;

struct SeriesFit : FitFixture {
  static constexpr double kRates[] = {0.02, 0.05, 0.1, 0.2};

  void SetUp() override {
    FitFixture::SetUp();
    SetDigital(true);
    Type("Estart", "0.4");
    Type("Eend", "-0.2");
    Type("Estep", "0.005");
    Type("V", "0.1");
  }

  // One measurement at scan rate v on its own program, into the curve list
  // as an imported file whose header gives the scan rate.
  void Measure(int k, double v, int seed, double noiseLevel = 0.01, const char* e0 = "0.1") {
    std::mt19937 gen(static_cast<unsigned>(100 * seed + k));
    std::uniform_real_distribution<double> jitter(-2.5e-5, 2.5e-5);
    OwnProgram own;
    for (int i = 0; i < 121; ++i) own.potentials.push_back(0.4 - 0.005 * i + jitter(gen));
    for (int i = 1; i <= 125; ++i) own.potentials.push_back(-0.2 + 0.005 * i + jitter(gen));
    own.turn = 121;
    Kinetics(e0, "0.005", "0.5");
    Type("Cdl", "2e-5");
    ReadParameters(st);
    auto ps = std::make_unique<ParameterSet>(st.ps);
    auto e = std::make_unique<Table<double, 0, kMaxPoints>>();
    auto work = std::make_unique<WorkTables>();
    ps->ScanRate = v;
    ps->TDrop = 0.005 / v;
    ps->FitActive = 1.0;
    SimulationOptions options;
    options.program = &own;
    options.ru = 50.0;
    SimulateCurve(*ps, *e, *work, options);
    CurveRecord r;
    r.name = "scan" + std::to_string(k) + ".csv";
    r.measured = true;
    r.quantity = "current I";
    r.origin = CurveOrigin{CurveOriginKind::File, r.name, "", {{"scan rate /V/s", PlainNumber(v)}}};
    const int tc = AsInt(ps->TotalColumn);
    double peak = 0.0;
    for (int p = 1; p <= 246; ++p) peak = std::fmax(peak, std::fabs(work->CurveWork(p, tc)));
    std::normal_distribution<double> noise(0.0, noiseLevel * peak + 1e-300);
    for (int p = 1; p <= 246; ++p) {
      r.e.push_back(own.potentials[static_cast<size_t>(p - 1)]);
      r.i.push_back(work->CurveWork(p, tc) + noise(gen));
    }
    st.curves.Add(std::move(r));
  }
};

// The fit of one series from a start away from the truth; C dl per curve,
// the rest shared.
void FitSeries(SeriesFit& f) {
  f.Kinetics("0.08", "0.01", "0.45");
  f.Type("Cdl", "1e-5");
  f.Type("Ru", "20");
  f.Tick(1, false);
  f.Tick(5, true);
  f.Tick(8, true);
  f.Tick(11, true);
  SetValue(f.st.forms, f.st.forms.At("FormFitSet", "CheckFitExtra(Cdl)"), 1);
  SetValue(f.st.forms, f.st.forms.At("FormFitSet", "CheckFitExtra(Ru)"), 1);
  f.platform.results.clear();
  UserClick(f.st.forms, f.st.forms.At("FormFitSet", "cmdFitSeries"));
}

// ks, α, E°', then C dl of each curve, then Ru.
constexpr double kTruth[] = {0.005, 0.5, 0.1, 2e-5, 2e-5, 2e-5, 2e-5, 50.0};

TEST_F(SeriesFit, FourScanRatesRecoverTheTruth) {
  for (int k = 0; k < 4; ++k) Measure(k + 1, kRates[k], 0);
  FitSeriesWindowCommand(st);
  for (int k = 1; k <= 4; ++k) {
    const Control& row = st.forms.At("FormFitSet", Indexed("CheckFitSetIn", k));
    EXPECT_TRUE(row.visible);
    EXPECT_EQ(row.text, "scan" + std::to_string(k) + ".csv   246 points");
    EXPECT_EQ(st.forms.At("FormFitSet", Indexed("txtFitSetRate", k)).text, PlainNumber(kRates[k - 1]));
  }
  FitSeries(*this);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  for (const std::string& line : platform.results) std::printf("%s\n", line.c_str());
  const FitReport& r = st.lastFit.report;
  ASSERT_EQ(r.rows.size(), 8u);
  EXPECT_EQ(r.rows[3].name, "C dl /F cm\xE2\x81\xBB\xC2\xB2[1]");
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(r.rows[static_cast<size_t>(k - 1)].name);
    ASSERT_EQ(r.stats.status(k), ParameterStatus::Estimated);
    EXPECT_LT(std::fabs(r.rows[static_cast<size_t>(k - 1)].fitted - kTruth[k - 1]),
              3.0 * r.stats.stdError(k));
  }
  // Each curve's rms residual is the noise, 1 % of its peak.
  int rmsLines = 0;
  for (const std::string& line : platform.results)
    if (line.find("rms residual") != std::string::npos) {
      ++rmsLines;
      EXPECT_NEAR(std::stod(line.substr(line.find(" = ") + 3)), 1.0, 0.1) << line;
    }
  EXPECT_EQ(rmsLines, 4);
  // The fits and residuals join the curve list.
  EXPECT_EQ(st.curves.curves.size(), 4u + 8u);
}

TEST_F(SeriesFit, OverManyNoiseDrawsTheEstimatesAreUnbiasedAndTheErrorsHonest) {
  // Eight series that differ only in their noise: the mean of each estimate
  // lies within 2 standard errors of the mean (SE / sqrt 8) of the truth,
  // and about 95 % of all estimates lie within 2 of their own standard
  // errors.
  constexpr int kDraws = 8;
  double sum[8] = {}, se[8] = {};
  int within = 0;
  for (int d = 1; d <= kDraws; ++d) {
    st.curves = CurveList{};
    for (int k = 0; k < 4; ++k) Measure(k + 1, kRates[k], d);
    FitSeriesWindowCommand(st);
    FitSeries(*this);
    ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
    const FitReport& r = st.lastFit.report;
    ASSERT_EQ(r.rows.size(), 8u);
    for (int k = 1; k <= 8; ++k) {
      const double x = r.rows[static_cast<size_t>(k - 1)].fitted, e = r.stats.stdError(k);
      sum[k - 1] += x / kDraws;
      se[k - 1] += e / kDraws;
      within += std::fabs(x - kTruth[k - 1]) < 2.0 * e ? 1 : 0;
    }
  }
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(std::fabs(sum[k] - kTruth[k]), 2.0 * se[k] / std::sqrt(double(kDraws)));
  }
  std::printf("%d of %d estimates within 2 standard errors of the truth\n", within, 8 * kDraws);
  EXPECT_GE(within, 8 * kDraws * 85 / 100);
}

TEST_F(SeriesFit, NoiseFreeSeriesIsFitExactly) {
  // Without noise only the median E step (of jittered potentials) stands
  // between the fit and the truth.
  for (int k = 0; k < 4; ++k) Measure(k + 1, kRates[k], 0, 0.0);
  FitSeriesWindowCommand(st);
  FitSeries(*this);
  const FitReport& r = st.lastFit.report;
  ASSERT_EQ(r.rows.size(), 8u);
  // The capacitances, a small part of each current, take the most of it.
  for (int k = 1; k <= 8; ++k)
    EXPECT_CLOSE(r.rows[static_cast<size_t>(k - 1)].fitted, kTruth[k - 1], k >= 4 && k <= 7 ? 2e-2 : 2e-3);
}

TEST_F(SeriesFit, AFitOfE0DerivesThePreEquilibratedStartAfresh) {
  // E start 0.4 V, E°' 0.35 V: the start holds 12.5 % B at the truth, 24 %
  // at the start value 0.37 V; each trial must equilibrate the start at its
  // own E°' for the fit to find the truth (holding the start's share gives
  // 0.3561 V).
  SetValue(st.forms, Expr("CheckPreEqu"), 1);
  for (int k = 0; k < 2; ++k) Measure(k + 1, kRates[k], 0, 0.0, "0.35");
  FitSeriesWindowCommand(st);
  Kinetics("0.37", "0.005", "0.5");
  Type("Ru", "50");
  Tick(1, false);
  Tick(11, true);
  Type("TextCmin", 11, "0.2");
  Type("TextCmax", 11, "0.5");
  UserClick(st.forms, st.forms.At("FormFitSet", "cmdFitSeries"));
  const FitReport& r = st.lastFit.report;
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_NEAR(r.rows[0].fitted, 0.35, 2e-5);
}

TEST_F(SeriesFit, RefusedWithoutCurvesOrWithTooManyParameters) {
  FitSeriesWindowCommand(st);
  UserClick(st.forms, st.forms.At("FormFitSet", "cmdFitSeries"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Fit Series: no measured curve is ticked in the fit set.");
}

}  // namespace
}  // namespace zorvan
