// The readable report: parameter names with units by mechanism, the report
// lines for a worked case, and the warnings before a fit.
#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/fit_names.h"

namespace zorvan {
namespace {

// The name depends on slot and mechanism together: a rate constant's unit follows the order of its
// reaction, so slot 17 reads /s in mechanism 5 but /M⁻¹ s⁻¹ in mechanism 16. Where the mechanism
// has no such reaction, the bare symbol comes back without a unit. The escapes are the UTF-8 bytes
// of °, ′, α and the superscripts.
TEST(FitNames, SymbolAndUnitByMechanism) {
  struct Case {
    int slot, mechanism;
    const char* name;
  };
  const Case cases[] = {
      {1, 1, "C(A) /M"},
      {4, 3, "C(D) /M"},
      {5, 1, "ks(1) /cm s\xE2\x81\xBB\xC2\xB9"},
      {10, 3, "\xCE\xB1(3)"},
      {11, 1, "E\xC2\xB0\xE2\x80\xB2(1) /V"},
      // C = A: first order both ways.
      {14, 5, "kf(1) /s\xE2\x81\xBB\xC2\xB9"},
      {17, 5, "kb(1) /s\xE2\x81\xBB\xC2\xB9"},
      // 2B = C: second order forward, first order back.
      {14, 8, "kf(1) /M\xE2\x81\xBB\xC2\xB9 s\xE2\x81\xBB\xC2\xB9"},
      {17, 8, "kb(1) /s\xE2\x81\xBB\xC2\xB9"},
      // B + C = A + D: second order both ways.
      {17, 16, "kb(1) /M\xE2\x81\xBB\xC2\xB9 s\xE2\x81\xBB\xC2\xB9"},
      // C = A + pD: back reaction of order 1 + p.
      {14, 17, "kf(1) /s\xE2\x81\xBB\xC2\xB9"},
      {17, 17, "kb(1) /M\xE2\x81\xBB\xE1\xB5\x96 s\xE2\x81\xBB\xC2\xB9"},
      // The second homogeneous reaction of 6 (B = D); none in mechanism 1.
      {15, 6, "kf(2) /s\xE2\x81\xBB\xC2\xB9"},
      {14, 1, "kf(1)"},
      {19, 0, "kb(3)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitParameterName(c.slot, c.mechanism), c.name) << c.slot << " " << c.mechanism;
  // Valid slots run from 1 to 19; the number on either side must throw rather than yield a name.
  EXPECT_THROW(FitParameterName(0, 1), std::logic_error);
  EXPECT_THROW(FitParameterName(20, 1), std::logic_error);
  // Width counts characters, not bytes: this name takes 12 bytes but 9 columns. Likewise α(1) is 5
  // bytes and 4 columns, so padding to 6 adds two blanks. Counting bytes would shift the table
  // columns.
  EXPECT_EQ(DisplayWidth("E\xC2\xB0\xE2\x80\xB2(1) /V"), 9);
  EXPECT_EQ(PadRight("\xCE\xB1(1)", 6), "\xCE\xB1(1)  ");
}

TEST(FitReportLines, WorkedCase) {
  // Three parameters: E°′ and α with errors and a correlation, ks at its
  // upper bound; 100 points, s^2 = 2e-12 / 98.
  FitReport r;
  r.summary.reason = FitStop::Converged;
  r.summary.flag = -2;
  // The rows are deliberately out of slot order (11, 5, 8): the report keeps the order given.
  r.rows = {{11, "E\xC2\xB0\xE2\x80\xB2(1) /V", 0.0, 0.0500123, BoundMark::None},
            {5, "ks(1) /cm s\xE2\x81\xBB\xC2\xB9", 1e4, 100, BoundMark::AtUpper},
            {8, "\xCE\xB1(1)", 0.5, 0.4498, BoundMark::None}};
  r.stats.points = 100;
  // Two, not three: ks sits at its bound and counts as fixed, which makes m - n = 98 and s^2 print
  // as 2.041e-14.
  r.stats.parameters = 2;
  r.stats.s2 = 2e-12 / 98;
  // The statistics count from 1 while the rows vector counts from 0, so status(1) belongs to
  // rows[0].
  r.stats.status(1) = ParameterStatus::Estimated;
  r.stats.status(2) = ParameterStatus::HeldAtBound;
  r.stats.status(3) = ParameterStatus::Estimated;
  // Errors print with two significant digits (2.345e-6 becomes 2.3e-06). None is set for parameter
  // 2, whose row shows "--".
  r.stats.stdError(1) = 2.345e-6;
  r.stats.stdError(3) = 0.00123;
  // Only 1 and 3 have entries; the printed matrix skips the held parameter instead of leaving a
  // gap for it.
  r.stats.correlation(1, 1) = r.stats.correlation(3, 3) = 1.0;
  r.stats.correlation(1, 3) = r.stats.correlation(3, 1) = -0.4567;
  const std::vector<std::string> expected = {
      "",
      "Stop reason: converged: relative change of the least square below 0.0002 (flag -2)",
      "",
      "Parameter        Initial value  Fitted value   Standard error",
      "E\xC2\xB0\xE2\x80\xB2(1) /V        0              0.0500123      2.3e-06",
      "ks(1) /cm s\xE2\x81\xBB\xC2\xB9    10000          100            --             at upper bound",
      "\xCE\xB1(1)             0.5            0.4498         0.0012",
      "",
      "Standard errors: s^2 (J'J)^-1, s^2 = S/(m - n) = 2.041e-14, m = 100 points, n = 2 parameters;",
      "  J at the fitted values; on each parameter's linear scale, in its unit.",
      "  A parameter at a bound counts as fixed and has no error.",
      "",
      "Correlation         E\xC2\xB0\xE2\x80\xB2(1)     \xCE\xB1(1)",
      "E\xC2\xB0\xE2\x80\xB2(1)               1.000   -0.457",
      "\xCE\xB1(1)                -0.457    1.000",
  };
  EXPECT_EQ(FitReportLines(r), expected);
}

TEST(FitReportLines, ParametersTheDataCannotDetermine) {
  FitReport r;
  r.summary.reason = FitStop::DampingLimit;
  // The same flag as in the worked case with another reason: the wording of the stop line comes
  // from the reason, as the flag alone cannot tell them apart.
  r.summary.flag = -2;
  r.rows = {{11, "E\xC2\xB0\xE2\x80\xB2(1) /V", 0.1, 0.1, BoundMark::None},
            {12, "E\xC2\xB0\xE2\x80\xB2(2) /V", 0.1, 0.1, BoundMark::None},
            {5, "ks(1) /cm s\xE2\x81\xBB\xC2\xB9", 0.1, 0.1, BoundMark::None}};
  r.stats.points = 10;
  r.stats.parameters = 3;
  r.stats.s2 = 1.0;
  r.stats.status(1) = r.stats.status(2) = ParameterStatus::Indistinct;
  r.stats.status(3) = ParameterStatus::NoEffect;
  // Groups hold positions in the rows, counted from 1, not slots: {1, 2} means the rows of slots
  // 11 and 12.
  r.stats.groups = {{1, 2}};
  const std::vector<std::string> lines = FitReportLines(r);
  EXPECT_EQ(lines[1], "Stop reason: damping limit: no step lowered the least square (flag -2)");
  EXPECT_EQ(lines[4], "E\xC2\xB0\xE2\x80\xB2(1) /V        0.1            0.1            not determined");
  EXPECT_EQ(lines[6], "ks(1) /cm s\xE2\x81\xBB\xC2\xB9    0.1            0.1            no effect");
  // Within sentences the names appear without their units, unlike in the table rows.
  EXPECT_EQ(
      lines[10],
      "  J'J is singular: the data cannot tell E\xC2\xB0\xE2\x80\xB2(1) and E\xC2\xB0\xE2\x80\xB2(2) apart.");
  EXPECT_EQ(lines[11], "  ks(1) does not change the curve: the fit cannot move it.");
  EXPECT_EQ(lines.size(), 12u);  // no correlation matrix without two errors
}

TEST(FitWarnings, StartOutsideItsBoundsAndUnusedParameters) {
  const std::string ks = "ks(1) /cm s\xE2\x81\xBB\xC2\xB9";
  EXPECT_EQ(StartOutsideBoundsWarning(ks, 1e4, 1e-5, 100),
            "Warning: the initial value 10000 of " + ks +
                " is above its upper bound 100: the fit starts at the upper bound 100.");
  EXPECT_EQ(StartOutsideBoundsWarning(ks, 1e-6, 1e-5, 100),
            "Warning: the initial value 1E-06 of " + ks +
                " is below its lower bound 1E-05: the fit starts at the lower bound 1E-05.");
  EXPECT_EQ(StartOutsideBoundsWarning(ks, 100, 1e-5, 100), "");  // on a bound is inside
  // The start value 0.2 is both below the minimum and above the maximum here, so the reversed
  // bounds must be reported in place of either start value warning.
  EXPECT_EQ(
      StartOutsideBoundsWarning("E", 0.2, 0.3, 0.1),
      "Warning: the bounds of E are reversed (min 0.3 > max 0.1): the fit holds it at the lower bound 0.3.");
  EXPECT_EQ(UnusedParameterWarning("kf(1)", 1),
            "Warning: kf(1) is ticked, but mechanism 1 does not use it: it is left out of the fit.");
}

TEST(FitReportMarks, WhereAFittedValueEnded) {
  EXPECT_EQ(MarkOf(100, 0, 100, 0), BoundMark::AtUpper);
  EXPECT_EQ(MarkOf(0, 0, 100, 1), BoundMark::AtLower);
  EXPECT_EQ(MarkOf(0, 0, 100, -1), BoundMark::HeldByLower);
  EXPECT_EQ(MarkOf(100, 0, 100, 1), BoundMark::HeldByUpper);
  // "held" only on the bound: a shortened step that landed elsewhere marks nothing.
  EXPECT_EQ(MarkOf(50, 0, 100, 1), BoundMark::None);
  EXPECT_EQ(MarkOf(50, 0, 100, -1), BoundMark::None);
  EXPECT_EQ(MarkOf(50, 0, 100, 0), BoundMark::None);
  EXPECT_STREQ(BoundMarkText(BoundMark::HeldByLower), "held by lower bound");
}

TEST(FitReportMarks, WarningForAValueWithinOnePercentOfABound) {
  struct Case {
    double p, lower, upper;
    const char* which;  // "" for no warning
  };
  const Case cases[] = {
      {0.795, 0.2, 0.8, "upper"},    // 0.005 of a 0.6 range
      {0.79, 0.2, 0.8, ""},          // 0.01 / 0.6 is more than 1 %
      {0.8, 0.2, 0.8, ""},           // on the bound: marked, not warned
      {1.1e-6, 1e-6, 1.0, "lower"},  // ln 1.1 / ln 1e6 = 0.7 %: decades count on a log scale
      {1e-3, 1e-6, 1.0, ""},         // far from both on the log scale, though 0.1 % of the range
      {0.5, 0.8, 0.2, ""},           // reversed bounds warn before the fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const std::string w = NearBoundWarning("x", c.p, c.lower, c.upper);
    if (*c.which == '\0') {
      EXPECT_EQ(w, "");
    } else {
      EXPECT_NE(w.find(std::string("within 1 % of its ") + c.which + " bound"), std::string::npos) << w;
    }
  }
  EXPECT_EQ(NearBoundWarning("\xCE\xB1(1)", 0.795, 0.2, 0.8),
            "Warning: \xCE\xB1(1) ended within 1 % of its upper bound 0.8: the bound may be holding it.");
}

}  // namespace
}  // namespace zorvan
