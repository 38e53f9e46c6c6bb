// Small dense-matrix routines for the digital engine's block-tridiagonal
// solver. Matrices are indexed from 0 and the routines take the last index n
// (rows and columns 0..n, n <= 5). Nothing allocates.
#pragma once

#include <array>

namespace zorvan {

class Platform;

using SmallMatrix = std::array<std::array<double, 6>, 6>;

// Replaces a(0..n, 0..n) by its inverse (Gauss-Jordan, full pivoting). On a
// singular matrix shows "Error: inverse matrix D=0" through ui (when given)
// and returns with a partly transformed matrix.
void InvertMatrix(SmallMatrix& a, int n, Platform* ui);
// Diagonal shortcut: reciprocals when every off-diagonal element is exactly
// zero (a zero diagonal raises RuntimeError("Division by zero")); otherwise
// InvertMatrix.
void InvertSmallMatrix(SmallMatrix& a, int n, Platform* ui);
// c(i, j) = sum over k = 0..l of a(i, k) * b(k, j), i = 0..m, j = 0..n.
// c must be a different array from a and b.
void MultiplyMatrices(const SmallMatrix& a, const SmallMatrix& b, int m, int l, int n, SmallMatrix& c);
inline void SwapValues(double& x, double& y) {
  double t = x;
  x = y;
  y = t;
}

inline constexpr const char* kSingularMatrixMessage = "Error: inverse matrix D=0";

}  // namespace zorvan
