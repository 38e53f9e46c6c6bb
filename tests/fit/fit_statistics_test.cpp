// Standard errors and correlations of a fit: the NIST StRD problems'
// certified standard deviations, and the directions of JᵀJ without
// curvature on models whose Jacobian is known exactly.
#include "fit/fit_statistics.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "nist.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::CorrectDigits;
using testing::NistCase;
using testing::NistCases;
using testing::NistFit;

double FewestDigits(const std::vector<double>& estimate, const std::vector<double>& certified) {
  double d = 15.0;
  for (size_t k = 0; k < certified.size(); ++k) d = std::min(d, CorrectDigits(estimate[k], certified[k]));
  return d;
}

std::vector<double> Errors(const FitStatistics& st, int n) {
  std::vector<double> e;
  for (int k = 1; k <= n; ++k) e.push_back(st.stdError(k));
  return e;
}

// The statistics of a NIST fit as the Auto Fit report computes them.
FitStatistics Statistics(NistFit& fit) {
  FinalJacobian(fit.model, *fit.work, *fit.run, kStatisticsStepFraction, Table<int, 0, 20>{});
  return FitUncertainties(*fit.run, fit.m, fit.run->S, Table<int, 0, 20>{});
}

TEST(FitStatisticsNist, CertifiedStandardDeviationsAtTheCertifiedMinimum) {
  // At the certified values and residual sum of squares the formula alone
  // is tested: the central differences with a 1e-4 step reproduce the
  // certified standard deviations to at least four digits (Eckerle4's narrow
  // peak, 4.5; the others 5.6 to 8.8). (Roszman1's
  // file prints b1 as "1.20196866396E-0" for 2.0196866396E-01, so its
  // certified point cannot be read.)
  for (const NistCase& c : NistCases()) {
    if (std::string(c.name) == "Roszman1") continue;
    SCOPED_TRACE(c.name);
    NistFit fit(c, 1);
    for (int k = 1; k <= fit.n; ++k) fit.run->p(k) = fit.prob.certified[static_cast<size_t>(k - 1)];
    fit.run->S = fit.prob.certifiedRss;
    const FitStatistics st = Statistics(fit);
    const double digits = FewestDigits(Errors(st, fit.n), fit.prob.certifiedSd);
    std::printf("%-9s at the certified minimum: %.2f digits\n", c.name, digits);
    EXPECT_GE(digits, 4.0);
    EXPECT_TRUE(st.groups.empty());
  }
}

TEST(FitStatisticsNist, CertifiedStandardDeviationsAfterTheFit) {
  // After the fit, the errors are only as good as the point where the
  // 0.0002 relative-change rule (or the exact-fit rule, Lanczos1) stopped:
  // they must have at least the correct digits of the fitted parameters
  // and of the least square, less one. A start from which the fit ends in
  // an overflow (MGH17, BoxBOD and Rat43 from start 1) has no statistics.
  int strong = 0;
  for (const NistCase& c : NistCases()) {
    for (int start : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " start " + std::to_string(start));
      NistFit fit(c, start);
      try {
        fit.Run();
      } catch (const RuntimeError&) {
        continue;
      }
      // Roszman1's b1 is misprinted in its file: its other parameters count.
      const int from = std::string(c.name) == "Roszman1" ? 2 : 1;
      std::vector<double> p, certified;
      for (int k = from; k <= fit.n; ++k) {
        p.push_back(fit.run->p(k));
        certified.push_back(fit.prob.certified[static_cast<size_t>(k - 1)]);
      }
      const double pDigits = FewestDigits(p, certified);
      const double sDigits = CorrectDigits(fit.run->S, fit.prob.certifiedRss);
      const double allowed = std::min(pDigits, sDigits);
      const double digits = FewestDigits(Errors(Statistics(fit), fit.n), fit.prob.certifiedSd);
      std::printf("%-9s start %d: errors %.2f digits, parameters %.2f, least square %.2f\n", c.name, start,
                  digits, pDigits, sDigits);
      EXPECT_GE(digits, allowed - 1.0);
      if (digits >= 4.0) ++strong;
    }
  }
  // Most problems reach the certified minimum closely.
  EXPECT_GE(strong, 25);
}

// ---- Exact Jacobians ---------------------------------------------------------

struct Exact : ::testing::Test {
  std::unique_ptr<FitRun> run = std::make_unique<FitRun>();
  // J(k, j) = column j at point k, for k = 1 .. m.
  void Columns(const std::vector<std::vector<double>>& cols) {
    run->n = static_cast<int>(cols.size());
    for (int j = 1; j <= run->n; ++j)
      for (size_t k = 0; k < cols[static_cast<size_t>(j - 1)].size(); ++k)
        run->J.at(static_cast<int>(k) + 1, j) = cols[static_cast<size_t>(j - 1)][k];
  }
};

TEST_F(Exact, StraightLineErrorsAndCorrelation) {
  // y = a + b x at x = 0, 1, 2, 3: J'J = [[4, 6], [6, 14]], inverse
  // [[0.7, -0.3], [-0.3, 0.2]]; with S = 8 and m - n = 2, s^2 = 4, so the
  // errors are sqrt(2.8) and sqrt(0.8), the correlation -0.3 / sqrt(0.14).
  Columns({{1, 1, 1, 1}, {0, 1, 2, 3}});
  const FitStatistics st = FitUncertainties(*run, 4, 8.0, Table<int, 0, 20>{});
  EXPECT_EQ(st.parameters, 2);
  EXPECT_DOUBLE_EQ(st.s2, 4.0);
  EXPECT_CLOSE(st.stdError(1), std::sqrt(2.8), 1e-14);
  EXPECT_CLOSE(st.stdError(2), std::sqrt(0.8), 1e-14);
  EXPECT_CLOSE(st.correlation(1, 2), -0.3 / std::sqrt(0.14), 1e-14);
  EXPECT_CLOSE(st.correlation(2, 1), st.correlation(1, 2), 1e-15);
  EXPECT_CLOSE(st.correlation(1, 1), 1.0, 1e-15);
  EXPECT_TRUE(st.groups.empty());
}

TEST_F(Exact, DirectionsWithoutCurvatureNameTheirParameters) {
  // Columns 1 and 3 are equal (y depends on a + c only), column 2 stands
  // alone, column 4 is zero: 1 and 3 form a group, 2 keeps an error, 4 has
  // no effect, and the error of 2 is the one it has with 1, 3 and 4 gone
  // (its column is orthogonal to theirs): s^2 / 2 with s^2 = S / (4 - 4)...
  // m = 6 here, so s^2 = 6 / 2 = 3 and the error of 2 is sqrt(3 / 2).
  Columns({{1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, -1, 0}, {1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  const FitStatistics st = FitUncertainties(*run, 6, 6.0, Table<int, 0, 20>{});
  ASSERT_EQ(st.groups.size(), 1u);
  EXPECT_EQ(st.groups[0], (std::vector<int>{1, 3}));
  EXPECT_EQ(st.status(1), ParameterStatus::Indistinct);
  EXPECT_EQ(st.status(3), ParameterStatus::Indistinct);
  EXPECT_EQ(st.status(4), ParameterStatus::NoEffect);
  EXPECT_EQ(st.status(2), ParameterStatus::Estimated);
  EXPECT_CLOSE(st.stdError(2), std::sqrt(1.5), 1e-14);
}

TEST_F(Exact, HeldParametersAndTooFewPoints) {
  // A parameter held at a bound leaves the system and the count n; with
  // m = n nothing has an error.
  Columns({{1, 0}, {0, 1}});
  Table<int, 0, 20> held{};
  held(2) = 1;
  FitStatistics st = FitUncertainties(*run, 2, 1.0, held);
  EXPECT_EQ(st.status(2), ParameterStatus::HeldAtBound);
  EXPECT_EQ(st.parameters, 1);
  EXPECT_DOUBLE_EQ(st.s2, 1.0);
  EXPECT_DOUBLE_EQ(st.stdError(1), 1.0);
  st = FitUncertainties(*run, 2, 1.0, Table<int, 0, 20>{});
  EXPECT_EQ(st.status(1), ParameterStatus::NoFreedom);
  EXPECT_EQ(st.status(2), ParameterStatus::NoFreedom);
}

}  // namespace
}  // namespace zorvan
