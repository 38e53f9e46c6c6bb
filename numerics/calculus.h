// Integration, differentiation and semi-differentiation of equally spaced
// points. Each kernel works in place on points 1..n of a column whose index 0
// is unused, so that y[i] is point i; n must leave the column (n + 1 <=
// y.size()), otherwise RuntimeError("Subscript out of range"). A result that
// passes the double range raises RuntimeError("Overflow").
#pragma once

#include <span>

namespace zorvan {

// Raised by DifferentiatePoints for fewer than two points.
inline constexpr const char* kTooFewPoints = "At least two data points are needed";

// Running rectangle sum, the first point included: y(i) = h * (y(1) + ... + y(i)).
void IntegratePoints(std::span<double> y, int n, double h);
// Central differences, one-sided at the ends, divided by h. n >= 2, h != 0.
void DifferentiatePoints(std::span<double> y, int n, double h);
// Half-order derivative by the Riemann–Liouville convolution sum with scale
// g: after removing y(1), D(i) = g * (u(i) + sum_{j<i} w(i-j) u(j)) for
// i = 3..n-1 with w(k) = sqrt(k+1) - 2 sqrt(k) + sqrt(k-1); the ends are
// copied from their neighbours (D(n) = D(n-1), D(1) = D(2) = D(3)) and y(1)
// is added back. Each weight is computed once per call. For n <= 3 every
// point becomes y(1). Semi-integration is IntegratePoints followed by this.
void SemiDifferentiatePoints(std::span<double> y, int n, double g);

}  // namespace zorvan
