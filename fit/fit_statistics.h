// How well a fit determines its parameters: standard errors s²(JᵀJ)⁻¹ with
// s² = S/(m - n) from the Jacobian at the fitted values, the correlation
// matrix, and which parameters the data cannot tell apart.
#pragma once

#include <vector>

#include "fit/marquardt.h"

namespace zorvan {

// What the statistics say about one parameter.
enum class ParameterStatus {
  Estimated,    // has a standard error
  HeldAtBound,  // ended at (or was held by) a bound: counted as fixed
  NoEffect,     // its Jacobian column is (numerically) zero
  Indistinct,   // in a direction of JᵀJ without curvature: see groups
  NoFreedom,    // no more points than parameters: no s²
};

struct FitStatistics {
  int points = 0;      // m
  int parameters = 0;  // n: the parameters not held at a bound
  double s2 = 0.0;     // S / (m - n); 0 when m <= n
  Table<ParameterStatus, 0, 20> status{};
  Table<double, 0, 20> stdError{};             // Estimated only
  Table2<double, 0, 20, 0, 20> correlation{};  // between Estimated ones
  // s²(JᵀJ)⁻¹ between Estimated ones, in the parameters' own units (its
  // diagonal is the square of stdError); 0 elsewhere.
  Table2<double, 0, 20, 0, 20> covariance{};
  // Each group: parameter numbers (1 .. n of the fit) that change the curve
  // only together, so that the data cannot tell them apart.
  std::vector<std::vector<int>> groups;
};

// Statistics of the fit in run, from run.J taken at run.p (FinalJacobian),
// on m points with least square S. held(i) != 0 keeps parameter i out as
// fixed. The errors are those of the parameters as fitted: on their own
// linear scale, in their own units.
FitStatistics FitUncertainties(const FitRun& run, int m, double S, const Table<int, 0, 20>& held);

}  // namespace zorvan
