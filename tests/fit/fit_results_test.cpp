// What Auto Fit leaves for the user to read and use: its standard errors
// checked against the scatter of the fitted values over many noise
// realisations, the "Error: No data!" case, and the residual curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/fit_commands.h"
#include "fit_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::FitFixture;

// Standard normal numbers by the Box-Muller transform on a fixed-seed
// 64-bit Mersenne twister: the same sequence with every standard library.
class Gauss {
 public:
  explicit Gauss(uint64_t seed) : gen_(seed) {}
  double operator()() {
    const double u1 = (static_cast<double>(gen_() >> 11) + 1.0) / 9007199254740993.0;  // (0, 1]
    const double u2 = static_cast<double>(gen_() >> 11) / 9007199254740992.0;          // [0, 1)
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
  }

 private:
  std::mt19937_64 gen_;
};

TEST_F(FitFixture, StandardErrorsMatchTheScatterOverNoiseRealisations) {
  // E°' 0.05 V, ks 0.005 cm/s, α 0.45 on the fixture's 122-point cycle,
  // noise-free; then 1000 realisations of white noise of 0.5 % of the peak
  // current, each fitted from E°' 0.055 V, ks 0.007 cm/s, α 0.5. For each
  // parameter the standard deviation of the fitted values over the
  // realisations must agree with the root-mean-square reported standard
  // error within a factor 1.15 (the sampling error of a standard deviation
  // from 1000 values is 2.2 %; the 0.0002 stop adds a little scatter of its
  // own), and the mean must lie within 3 standard errors of the mean of the
  // true value (no bias beyond the noise).
  Kinetics("0.05", "0.005", "0.45");
  Type("Noise", "0");
  SimulateMeasured();
  const std::vector<double> clean = Slot(1);
  const int m = static_cast<int>(clean.size());
  double peak = 0.0;
  for (double v : clean) peak = std::max(peak, std::fabs(v));
  const double sigma = 0.005 * peak;

  constexpr int kRealisations = 1000;
  const double truth[3] = {0.005, 0.45, 0.05};  // in slot order: ks, α, E°'
  double sum[3] = {}, sumSq[3] = {}, errSq[3] = {};
  Gauss gauss(20260101);
  Tick(1, false);
  for (int s : {5, 8, 11}) Tick(s, true);
  int fits = 0;
  for (int r = 0; r < kRealisations; ++r) {
    auto y = std::make_unique<FitCurve>();
    for (int i = 1; i <= m; ++i) (*y)(i) = clean[static_cast<size_t>(i - 1)] + sigma * gauss();
    Kinetics("0.055", "0.007", "0.5");
    st.ps.FitActive = 1;
    ReadParameters(st);
    platform.results.clear();
    FitParameters(st, *y);
    st.ps.FitActive = 0;
    ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
    const FitReport& rep = st.lastFit.report;
    ASSERT_EQ(rep.rows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(rep.stats.status(k + 1), ParameterStatus::Estimated) << r << " " << k;
      const double v = rep.rows[static_cast<size_t>(k)].fitted;
      sum[k] += v;
      sumSq[k] += v * v;
      errSq[k] += rep.stats.stdError(k + 1) * rep.stats.stdError(k + 1);
    }
    ++fits;
  }
  const char* names[3] = {"ks", "alpha", "E0"};
  for (int k = 0; k < 3; ++k) {
    const double mean = sum[k] / fits;
    const double scatter = std::sqrt((sumSq[k] - fits * mean * mean) / (fits - 1));
    const double reported = std::sqrt(errSq[k] / fits);
    std::printf("%-5s mean %.6g (true %.6g), scatter %.3g, reported error %.3g, ratio %.3f\n", names[k], mean,
                truth[k], scatter, reported, scatter / reported);
    EXPECT_GT(scatter / reported, 1.0 / 1.15) << names[k];
    EXPECT_LT(scatter / reported, 1.15) << names[k];
    EXPECT_LT(std::fabs(mean - truth[k]), 3.0 * reported / std::sqrt(fits)) << names[k];
  }
}

TEST_F(FitFixture, AutoFitWithoutDataSaysNoDataFirstAndAlone) {
  // Nothing simulated or imported: Auto Fit and Auto Separate say "Error:
  // No data!" once and nothing else, and print no report.
  for (auto command : {AutoFitCommand, AutoSeparateCommand}) {
    platform.messages.clear();
    command(st);
    EXPECT_EQ(platform.messages, std::vector<std::string>{"Error: No data!"});
    EXPECT_TRUE(platform.results.empty());
    EXPECT_EQ(platform.waitCursor.back(), false);
    EXPECT_EQ(st.ps.FitActive, 0.0);
  }
}

TEST_F(FitFixture, ResidualsOfTheLastFitBecomeACurveOfTheStore) {
  ResidualsCommand(st);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"Error: No fit! The residuals follow a Manual Fit or an Auto Fit."});
  platform.messages.clear();

  Kinetics("0.05", "0.005", "0.45");
  Type("Noise", "1");
  SimulateMeasured();
  Kinetics("0.04", "0.01", "0.5");
  Type("Noise", "0");
  Tick(1, false);
  for (int s : {5, 8, 11}) Tick(s, true);
  AutoFitCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const std::vector<double> measured = Slot(1), fitted = Slot(2);
  st.cs.SetTag(3, CurveTag{"CV 1 V/s", false, 1.0, ""});  // left in the slot by an earlier overlay
  ResidualsCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_EQ(st.cs.Tag[3].name, "residuals");  // the legend's name
  EXPECT_EQ(st.cs.CurveCount, 3.0);
  EXPECT_EQ(st.cs.CurrentCurve, 3.0);
  const std::vector<double> residual = Slot(3);
  ASSERT_EQ(residual.size(), measured.size());
  for (size_t i = 0; i < residual.size(); ++i) EXPECT_EQ(residual[i], measured[i] - fitted[i]) << i;
  // The residuals scatter like the noise: their sum of squares is the
  // report's least square.
  double s = 0.0;
  for (double r : residual) s += r * r;
  EXPECT_CLOSE(s, ReportValue("Least square = "), 1e-12);

  // Once more: the next free slot; with all five in use it is refused.
  ResidualsCommand(st);
  ResidualsCommand(st);
  EXPECT_EQ(st.cs.CurveCount, 5.0);
  EXPECT_TRUE(platform.messages.empty());
  ResidualsCommand(st);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Error: All curve slots are in use!"});
  platform.messages.clear();

  // After a Manual Fit the residuals are those of the typed values.
  ManualFitCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const std::vector<double> typed = Slot(2);
  ResidualsCommand(st);
  EXPECT_EQ(st.cs.CurveCount, 3.0);
  const std::vector<double> manual = Slot(3);
  for (size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(manual[i], measured[i] - typed[i]) << i;

  // A simulation on other potentials leaves the fit's residuals without
  // their axis.
  Type("Estep", "0.02");
  SimulateMeasured();
  ResidualsCommand(st);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"Error: The curves of the last fit are no longer in the store!"});
}

TEST_F(FitFixture, FitsRefuseASimulationOfAnotherLengthThanTheMeasuredCurve) {
  // A measured cycle of 122 points, then a program of other lengths: one
  // sweep (61 points) or two cycles (244). Fitting would compare the
  // measured points with simulated points at other potentials, so Auto Fit
  // and Manual Fit say so and leave the store as it was.
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  const std::vector<double> measured = Slot(1);
  ASSERT_EQ(measured.size(), 122u);
  const double lastE = st.cs.EData(122);
  Tick(1, false);
  Tick(5, true);
  struct Case {
    int scan, points;
    void (*command)(State&);
  };
  for (const auto& [scan, points, command] :
       {Case{0, 61, AutoFitCommand}, Case{2, 244, AutoFitCommand}, Case{0, 61, ManualFitCommand}}) {
    SetListIndex(st.forms, Expr("ComboScan"), scan);
    platform.messages.clear();
    command(st);
    EXPECT_EQ(platform.messages,
              std::vector<std::string>{"Fit Error: the simulated curve has " + std::to_string(points) +
                                       " points, the measured curve 122 (set E end, E step "
                                       "and the scan as in the measurement)! Please try "
                                       "again by other initial values."});
    EXPECT_EQ(ReportLine("No."), "");
    EXPECT_EQ(Slot(1), measured);
    EXPECT_EQ(st.cs.EData(122), lastE);
  }
}

}  // namespace
}  // namespace zorvan
