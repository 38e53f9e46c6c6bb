// The report lines after the classic Auto Fit report, and the warnings
// before a fit.
#include "fit/fit_report.h"

#include <charconv>
#include <cmath>

#include "fit/fit_names.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

// Turns a finished fit into the text lines of its report, into vectors and matrices of its
// statistics, and into warnings about bounds and ticked parameters. FitReportLines builds the stop
// reason, the parameter table, the notes on the standard errors and the correlation table in that
// order, using the small formatters above it. Parameters are numbered from 1 in FitStatistics but
// from 0 in the rows, so the code shifts by one wherever it goes from one to the other. The status
// of each parameter decides whether its error and correlations are given as numbers.
constexpr int kNameWidth = 17;
constexpr int kNumberWidth = 15;
constexpr int kCellWidth = 9;  // correlation matrix columns

// Unlike PadRight, this adds no blank when the text already fills the width, so neighbouring cells
// stay apart only while their text is shorter than the column.
std::string PadLeft(const std::string& text, int width) {
  const int w = DisplayWidth(text);
  return std::string(static_cast<size_t>(w < width ? width - w : 0), ' ') + text;
}

std::string Fixed3(double x) {
  char buf[32];
  // The limit is half a unit of the third decimal: -0.0004 would otherwise round to zero and keep
  // its sign.
  if (std::fabs(x) < 0.0005) x = 0.0;  // no "-0.000"
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

std::string ErrorText(const FitStatistics& st, int i) {
  switch (st.status(i)) {
    case ParameterStatus::Estimated:
      return ShortNumber(st.stdError(i), 2);
    case ParameterStatus::HeldAtBound:
    case ParameterStatus::NoFreedom:
      return "--";
    case ParameterStatus::NoEffect:
      return "no effect";
    case ParameterStatus::Indistinct:
      return "not determined";
  }
  return "";
}

// The group holds parameter numbers counted from 1. Three of them are joined as "ks(1), kf(1) and
// kb(1)", two with "and" alone, and a single one stands by itself. A row without a symbol takes it
// from the fit table by its slot.
std::string Symbols(const FitReport& report, const std::vector<int>& group) {
  std::string s;
  for (size_t k = 0; k < group.size(); ++k) {
    if (k > 0) s += k + 1 == group.size() ? " and " : ", ";
    const FitReportRow& row = report.rows[static_cast<size_t>(group[k] - 1)];
    s += row.symbol.empty() ? FitParameterSymbol(row.slot) : row.symbol;
  }
  return s;
}

}  // namespace

std::string ShortNumber(double x, int digits) {
  if (!std::isfinite(x)) return "--";
  // Also catches negative zero, which would otherwise print with its sign.
  if (x == 0.0) return "0";
  char buf[64];
  // The digits are significant digits, not decimals: 0.000012345 with 2 digits gives "1.2e-05".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

// Only exact equality counts as being at a bound; values merely close to one are left to
// NearBoundWarning. The sign of refused matters only at the matching bound: negative at the lower,
// positive at the upper. When both bounds are equal the lower one is reported.
BoundMark MarkOf(double p, double lower, double upper, int refused) {
  if (p == lower) return refused < 0 ? BoundMark::HeldByLower : BoundMark::AtLower;
  if (p == upper) return refused > 0 ? BoundMark::HeldByUpper : BoundMark::AtUpper;
  return BoundMark::None;
}

std::string NearBoundWarning(const std::string& name, double p, double lower, double upper) {
  // A value on or beyond a bound gets no warning here, since the table's mark covers the exact
  // case. The negated comparison also turns away bounds that are NaN, and it keeps the range used
  // as divisor below above zero.
  if (!(lower < upper) || p <= lower || p >= upper) return "";
  // Bounds over decades are measured on their logarithmic scale.
  const bool decades = lower > 0.0 && upper >= 10.0 * lower;
  // The distance to a bound as a fraction of the whole range. For bounds 0.001 and 10, a value of
  // 0.05 is only 0.5 % of the linear range above the lower bound but 42 % of the way up the
  // logarithmic one, so it raises no warning. The logarithms are defined because decades requires
  // a positive lower bound and the value lies above it.
  auto fraction = [&](double bound) {
    return decades ? std::fabs(std::log(p / bound)) / std::log(upper / lower)
                   : std::fabs(p - bound) / (upper - lower);
  };
  // The two fractions add up to 1, so at most one of these can be true.
  const bool nearLower = fraction(lower) <= 0.01, nearUpper = fraction(upper) <= 0.01;
  if (!nearLower && !nearUpper) return "";
  const char* which = nearLower ? "lower" : "upper";
  return "Warning: " + name + " ended within 1 % of its " + which + " bound " +
         PlainNumber(nearLower ? lower : upper) + ": the bound may be holding it.";
}

const char* BoundMarkText(BoundMark mark) {
  switch (mark) {
    case BoundMark::None:
      return "";
    case BoundMark::AtUpper:
      return "at upper bound";
    case BoundMark::AtLower:
      return "at lower bound";
    case BoundMark::HeldByUpper:
      return "held by upper bound";
    case BoundMark::HeldByLower:
      return "held by lower bound";
  }
  return "";
}

namespace {

bool Estimated(const FitSummary& s, size_t k) {
  return s.stats.status(static_cast<int>(k) + 1) == ParameterStatus::Estimated;
}

// Calls entry with numbers counted from 1, and only for pairs in which both parameters were
// estimated. Every other cell stays NaN, so the matrix keeps one row and one column per report row
// and its indices match those of FittedValues and StandardErrors.
template <class Entry>
std::vector<std::vector<double>> Matrix(const FitSummary& s, Entry entry) {
  const size_t n = s.rows.size();
  std::vector<std::vector<double>> out(n, std::vector<double>(n, std::nan("")));
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (Estimated(s, a) && Estimated(s, b))
        out[a][b] = entry(static_cast<int>(a) + 1, static_cast<int>(b) + 1);
  return out;
}

}  // namespace

std::vector<double> FittedValues(const FitSummary& s) {
  std::vector<double> v;
  for (const FitReportRow& row : s.rows) v.push_back(row.fitted);
  return v;
}

std::vector<double> StandardErrors(const FitSummary& s) {
  std::vector<double> v;
  for (size_t k = 0; k < s.rows.size(); ++k)
    v.push_back(Estimated(s, k) ? s.stats.stdError(static_cast<int>(k) + 1) : std::nan(""));
  return v;
}

std::vector<std::vector<double>> CovarianceMatrix(const FitSummary& s) {
  return Matrix(s, [&s](int i, int j) { return s.stats.covariance(i, j); });
}

std::vector<std::vector<double>> CorrelationMatrix(const FitSummary& s) {
  // The diagonal is set to exactly 1 instead of being read from the statistics.
  return Matrix(s, [&s](int i, int j) { return i == j ? 1.0 : s.stats.correlation(i, j); });
}

std::vector<std::string> FitReportLines(const FitReport& report) {
  const FitStatistics& st = report.stats;
  const int n = static_cast<int>(report.rows.size());
  std::vector<std::string> out;
  out.push_back("");
  out.push_back("Stop reason: " + std::string(FitStopText(report.summary.reason)) + " (flag " +
                std::to_string(report.summary.flag) + ")");
  if (n == 0) {
    out.push_back("No parameter was fitted: no box of the fit table is ticked for this mechanism.");
    return out;
  }

  out.push_back("");
  out.push_back(PadRight("Parameter", kNameWidth) + PadRight("Initial value", kNumberWidth) +
                PadRight("Fitted value", kNumberWidth) + "Standard error");
  for (int i = 1; i <= n; ++i) {
    const FitReportRow& row = report.rows[static_cast<size_t>(i - 1)];
    std::string line = PadRight(row.name, kNameWidth) + PadRight(ShortNumber(row.start, 7), kNumberWidth) +
                       PadRight(ShortNumber(row.fitted, 7), kNumberWidth);
    const std::string mark = BoundMarkText(row.mark);
    // The error is padded only when a mark follows, so that the marks line up and other lines
    // carry no trailing blanks.
    line += mark.empty() ? ErrorText(st, i) : PadRight(ErrorText(st, i), kNumberWidth) + mark;
    out.push_back(line);
  }
  for (const FitReportRow& row : report.rows) {
    const std::string warning = NearBoundWarning(row.name, row.fitted, row.lower, row.upper);
    if (!warning.empty()) out.push_back(warning);
  }

  out.push_back("");
  auto count = [](int k, const char* one) { return std::to_string(k) + " " + one + (k == 1 ? "" : "s"); };
  // This case must come first: with no free parameter and at least one point, m - n is positive
  // and the next branch would print a formula for errors that do not exist.
  if (st.parameters == 0) {
    out.push_back("Standard errors: none, every parameter is held at a bound.");
  } else if (st.points - st.parameters > 0) {
    out.push_back("Standard errors: s^2 (J'J)^-1, s^2 = S/(m - n) = " + ShortNumber(st.s2, 4) +
                  ", m = " + count(st.points, "point") + ", n = " + count(st.parameters, "parameter") + ";");
    out.push_back("  J at the fitted values; on each parameter's linear scale, in its unit.");
  } else {
    out.push_back("Standard errors: none, the fit has no more points (m = " + std::to_string(st.points) +
                  ") than parameters (n = " + std::to_string(st.parameters) + ").");
  }
  bool anyHeld = false;
  for (int i = 1; i <= n; ++i) anyHeld = anyHeld || st.status(i) == ParameterStatus::HeldAtBound;
  if (anyHeld && st.parameters > 0)
    out.push_back("  A parameter at a bound counts as fixed and has no error.");
  for (const auto& g : st.groups)
    out.push_back("  J'J is singular: the data cannot tell " + Symbols(report, g) + " apart.");
  for (int i = 1; i <= n; ++i)
    if (st.status(i) == ParameterStatus::NoEffect)
      out.push_back("  " + Symbols(report, {i}) + " does not change the curve: the fit cannot move it.");

  // Only estimated parameters enter the table, so it can be smaller than the parameter table. With
  // a single one there is no pair to correlate and the table is left out.
  std::vector<int> est;
  for (int i = 1; i <= n; ++i)
    if (st.status(i) == ParameterStatus::Estimated) est.push_back(i);
  if (est.size() > 1) {
    out.push_back("");
    std::string head = PadRight("Correlation", kNameWidth);
    for (int j : est) head += PadLeft(Symbols(report, {j}), kCellWidth);
    out.push_back(head);
    for (int i : est) {
      std::string line = PadRight(Symbols(report, {i}), kNameWidth);
      for (int j : est) line += PadLeft(Fixed3(st.correlation(i, j)), kCellWidth);
      out.push_back(line);
    }
  }
  return out;
}

std::string StartOutsideBoundsWarning(const std::string& name, double start, double lower, double upper) {
  // Reversed bounds are tested first because a start value between them would also pass the next
  // test: with min 2, max 1 and start 1.5, the message would wrongly say that the fit starts at
  // the upper bound.
  if (lower > upper)
    return "Warning: the bounds of " + name + " are reversed (min " + PlainNumber(lower) + " > max " +
           PlainNumber(upper) + "): the fit holds it at the lower bound " + PlainNumber(lower) + ".";
  if (start > upper)
    return "Warning: the initial value " + PlainNumber(start) + " of " + name + " is above its upper bound " +
           PlainNumber(upper) + ": the fit starts at the upper bound " + PlainNumber(upper) + ".";
  if (start < lower)
    return "Warning: the initial value " + PlainNumber(start) + " of " + name + " is below its lower bound " +
           PlainNumber(lower) + ": the fit starts at the lower bound " + PlainNumber(lower) + ".";
  return "";
}

std::string HiddenParameterWarning(const std::string& name) {
  return "Warning: " + name + " is ticked, but its box is hidden: it is left out of the fit.";
}

std::string UnusedParameterWarning(const std::string& name, int mechanism) {
  return "Warning: " + name + " is ticked, but mechanism " + std::to_string(mechanism) +
         " does not use it: it is left out of the fit.";
}

}  // namespace zorvan
