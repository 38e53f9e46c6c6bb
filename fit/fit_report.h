// The readable part of the Auto Fit report: why the fit stopped, a table of
// the parameters by name with start, fitted value, standard error and bound
// marks, how the errors were computed, the correlation matrix, and which
// parameters the data do not determine. Also the warnings printed before a
// fit. Pure text from values; the command prints it.
#pragma once

#include <string>
#include <vector>

#include "fit/fit_statistics.h"
#include "fit/marquardt.h"

namespace zorvan {

// Where a fitted value ended relative to its bounds.
enum class BoundMark {
  None,
  AtUpper,      // on the upper bound
  AtLower,      // on the lower bound
  HeldByUpper,  // on the upper bound, and the last trial's step went beyond it
  HeldByLower,  // on the lower bound, and the last trial's step went beyond it
};

// The mark of a fitted value p in [lower, upper]; refused is the run's
// boundRefused entry of the parameter. A value off its bounds has no mark.
BoundMark MarkOf(double p, double lower, double upper, int refused);
// "at upper bound", "at lower bound", "held by upper bound", "held by lower
// bound", "".
const char* BoundMarkText(BoundMark mark);

struct FitReportRow {
  int slot = 0;
  std::string name;  // with unit
  double start = 0.0, fitted = 0.0;
  BoundMark mark = BoundMark::None;
  double lower = 0.0, upper = 0.0;  // the bounds, for the warning of a value close to one
  std::string symbol{};             // for the correlations; "" : that of the slot
};

// The outcome of a fit as data: the parameters in the fit's order with
// their start and fitted values and bound marks, why the fit stopped (the
// MarquardtSummary's reason and flag), the statistics at the fitted values
// (standard errors, covariance, correlations, the groups the data cannot
// tell apart) and the fit's curves on its points. The results window prints
// it (FitReportLines); the Python module returns it.
struct FitSummary {
  std::vector<FitReportRow> rows;  // in parameter order 1 .. n
  MarquardtSummary summary;
  FitStatistics stats;
  // False when the statistics could not be computed (errorsFailure says
  // why): every parameter then stands as NoFreedom.
  bool errorsComputed = false;
  std::string errorsFailure;
  // On the fit's points 1 .. m (index 0 .. m - 1): the measured curve, the
  // model at the fitted values and the residual measured - model.
  std::vector<double> measured, bestFit, residuals;
  double leastSquare = 0.0;  // S, the sum of squared residuals
};
using FitReport = FitSummary;

// The summary's numbers in parameter order: fitted values, standard errors
// (NaN for a parameter without one), and the n x n covariance s²(JᵀJ)⁻¹ and
// correlation matrices (NaN in the rows and columns of parameters without
// a standard error; a correlation of 1 on the diagonal).
std::vector<double> FittedValues(const FitSummary& s);
std::vector<double> StandardErrors(const FitSummary& s);
std::vector<std::vector<double>> CovarianceMatrix(const FitSummary& s);
std::vector<std::vector<double>> CorrelationMatrix(const FitSummary& s);

// The lines that follow the classic report.
std::vector<std::string> FitReportLines(const FitReport& report);

// The warning for a start value outside its bounds (or reversed bounds),
// naming the bound the fit starts at; "" when start lies within them.
std::string StartOutsideBoundsWarning(const std::string& name, double start, double lower, double upper);
// The warning for a ticked parameter that mechanism does not use.
std::string UnusedParameterWarning(const std::string& name, int mechanism);
// The warning for a ticked parameter whose box the dialog hides.
std::string HiddenParameterWarning(const std::string& name);

// The warning for a fitted value off its bounds but within 1 % of one
// (of the range, or of its logarithm for positive bounds a decade or more
// apart); "" otherwise.
std::string NearBoundWarning(const std::string& name, double p, double lower, double upper);

// A number in at most digits significant digits, shortest form, no
// blanks ("0.1", "2.3e-06", "-1.5").
std::string ShortNumber(double x, int digits);

}  // namespace zorvan
