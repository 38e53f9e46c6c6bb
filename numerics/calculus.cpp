/*
 * Turns a column of samples into its running integral, slope or half-order derivative. Each kernel
 * checks the column's length before it touches a point. Integration can overwrite as it goes,
 * while the other two use scratch columns because later points still need earlier samples
 * unchanged.
 */
#include "numerics/calculus.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/checked.h"

namespace zorvan {

namespace {

void CheckPointCount(std::span<double> y, int n) {
  if (n < 0 || static_cast<std::size_t>(n) + 1 > y.size()) throw RuntimeError(err::kSubscript);
}

std::vector<double> Column(int n) { return std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0); }

}  // namespace

void IntegratePoints(std::span<double> y, int n, double h) {
  CheckPointCount(y, n);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) {
    // A throw here leaves points before i already integrated.
    s = Finite(s + Finite(y[i] * h));
    y[i] = s;
  }
}

void DifferentiatePoints(std::span<double> y, int n, double h) {
  CheckPointCount(y, n);
  if (n < 2) throw RuntimeError(kTooFewPoints);
  std::vector<double> d = Column(n);
  // With n = 2 both ends get the same difference and the central loop is empty. Since results wait
  // in d, a throwing Div leaves y untouched.
  d[1] = Div(y[2] - y[1], h);
  d[n] = Div(y[n] - y[n - 1], h);
  double twoH = 2.0 * h;
  for (int i = 2; i <= n - 1; ++i) d[i] = Div(y[i + 1] - y[i - 1], twoH);
  for (int i = 1; i <= n; ++i) y[i] = d[i];
}

void SemiDifferentiatePoints(std::span<double> y, int n, double g) {
  CheckPointCount(y, n);
  if (n < 1) return;
  double y1 = y[1];
  if (n <= 3) {
    for (int i = 1; i <= n; ++i) y[i] = y1;
    return;
  }
  // The weight of a point depends only on its distance k from the current
  // point: 1 for k = 0, sqrt(k+1) - 2 sqrt(k) + sqrt(k-1) further back.
  std::vector<double> w = Column(n);
  std::vector<double> u = Column(n);
  // The farthest pair is i = n - 1 with j = 1, hence distance n - 2.
  for (int k = 1; k <= n - 2; ++k)
    w[k] = std::sqrt(k + 1.0) - 2.0 * std::sqrt(static_cast<double>(k)) + std::sqrt(k - 1.0);
  for (int i = 1; i <= n; ++i) u[i] = Finite(y[i] - y1);
  for (int i = 3; i <= n - 1; ++i) {
    // Four partial sums break the addition chain; j runs from 1 to i - 1.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 1;
    // For i = 6, one block takes j = 1..4 and the tail loop takes j = 5.
    for (; j + 3 <= i - 1; j += 4) {
      s0 += w[i - j] * u[j];
      s1 += w[i - j - 1] * u[j + 1];
      s2 += w[i - j - 2] * u[j + 2];
      s3 += w[i - j - 3] * u[j + 3];
    }
    for (; j <= i - 1; ++j) s0 += w[i - j] * u[j];
    y[i] = Finite(((s0 + s1) + (s2 + s3) + u[i]) * g);
  }
  // Here n is at least 4, so y[n - 1] and y[3] were both computed above; y1 is added only after
  // these copies, once per point.
  y[n] = y[n - 1];
  y[1] = y[3];
  y[2] = y[3];
  for (int i = 1; i <= n; ++i) y[i] = Finite(y[i] + y1);
}

}  // namespace zorvan
