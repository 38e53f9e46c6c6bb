// The typed summary of an Auto Fit: its standard errors are the roots of its
// covariance's diagonal, and the covariance is s²(JᵀJ)⁻¹ of a Jacobian the
// test takes itself by central differences at the fitted values; the
// residuals are the measured curve minus the best fit.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "app/fit_commands.h"
#include "fit/fit_model.h"
#include "fit/fit_report.h"
#include "fit_fixture.h"

namespace zorvan::testing {
namespace {

TEST_F(FitFixture, SummaryCovarianceIsSquaredResidualTimesInverseNormalMatrix) {
  // A noisy quasi-reversible cycle; E0', ks and alpha fitted from a guess.
  Kinetics("0.05", "0.01", "0.45");
  Type("Noise", "2");
  SimulateMeasured();
  Type("Noise", "0");
  Kinetics("0.03", "0.02", "0.5");
  const int slots[] = {FitSlot(FitParam::StdRate, 1), FitSlot(FitParam::Alpha, 1),
                       FitSlot(FitParam::EFormal, 1)};
  Tick(1, false);
  for (int s : slots) Tick(s, true);
  AutoFitCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages[0];

  const FitSummary& summary = st.lastFit.report;
  ASSERT_EQ(summary.rows.size(), 3u);
  ASSERT_TRUE(summary.errorsComputed);
  const std::vector<double> values = FittedValues(summary), errors = StandardErrors(summary);
  const auto cov = CovarianceMatrix(summary), corr = CorrelationMatrix(summary);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(summary.rows[k].slot, slots[k]);
    EXPECT_NEAR(errors[k] / std::sqrt(cov[k][k]), 1.0, 1e-9) << k;
    for (size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(corr[k][j], cov[k][j] / std::sqrt(cov[k][k] * cov[j][j]), 1e-9) << k << "," << j;
  }

  // The residuals belong to the measured curve and the curve the fit left.
  const int m = AsInt(st.ps.NData);
  ASSERT_EQ(summary.residuals.size(), static_cast<size_t>(m));
  double s = 0.0;
  for (int i = 1; i <= m; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    EXPECT_EQ(summary.measured[k], st.cs.IData(i, 1));
    EXPECT_EQ(summary.residuals[k], summary.measured[k] - summary.bestFit[k]);
    s += summary.residuals[k] * summary.residuals[k];
  }
  EXPECT_NEAR(summary.leastSquare / s, 1.0, 1e-12);

  // The Jacobian by central differences with a step of its own.
  st.ps.FitActive = 1;
  Eigen::MatrixXd jac(m, 3);
  FitVector q{};
  for (int k = 1; k <= 3; ++k) q(k) = values[static_cast<size_t>(k - 1)];
  FitCurve plus{}, minus{};
  for (int k = 1; k <= 3; ++k) {
    const double h = 3e-5 * std::fabs(q(k));
    FitVector a = q, b = q;
    a(k) += h;
    b(k) -= h;
    FitModel(st, a, plus);
    FitModel(st, b, minus);
    for (int i = 1; i <= m; ++i) jac(i - 1, k - 1) = (plus(i) - minus(i)) / (2.0 * h);
  }
  st.ps.FitActive = 0;
  const double s2 = s / (m - 3);
  const Eigen::MatrixXd expected = s2 * (jac.transpose() * jac).inverse();
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const double scale = std::sqrt(expected(a, a) * expected(b, b));
      EXPECT_NEAR(cov[static_cast<size_t>(a)][static_cast<size_t>(b)], expected(a, b), 1e-3 * scale)
          << a << "," << b;
    }
}

}  // namespace
}  // namespace zorvan::testing
