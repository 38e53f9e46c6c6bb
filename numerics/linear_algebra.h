// Small dense-matrix routines for the digital engine's block-tridiagonal
// solver. Matrices are indexed from 0. The general entry points take the last
// index n (rows and columns 0..n, n <= 5); the fixed-size forms take the
// size as a template argument, are inlined, and check nothing, for the
// solver's inner loops. Both give the same results to the last bit: they do
// the same operations in the same order. Nothing allocates.
#pragma once

#include <array>
#include <cmath>
#include <utility>

namespace zorvan {

using SmallMatrix = std::array<std::array<double, 6>, 6>;

// What an inversion found. A routine that does not return kRegular leaves the
// matrix partly transformed.
enum class MatrixStatus {
  kRegular,
  kSingular,        // no usable pivot: the full inversion gives up
  kDivisionByZero,  // a zero diagonal element of a diagonal matrix
  kOverflow,        // a reciprocal that is not a finite number
};

// The message the program shows for a singular matrix.
inline constexpr const char* kSingularMatrixMessage = "Error: inverse matrix D=0";

// Replaces a(0..N-1, 0..N-1) by its inverse (Gauss-Jordan, full pivoting).
// Returns kSingular, leaving a partly transformed matrix, when the largest
// remaining element is negligible against 1.
template <int N>
[[nodiscard]] inline MatrixStatus InvertFixed(SmallMatrix& a) {
  static_assert(N >= 1 && N <= 6);
  std::array<int, N> pivotRow{};
  std::array<int, N> pivotCol{};
  for (int l = 0; l < N; ++l) {
    // Pivot search over the remaining block, row by row; the strict
    // comparison keeps the first largest element.
    double big = 0.0;
    int pr = l, pc = l;
    for (int i = l; i < N; ++i) {
      for (int j = l; j < N; ++j) {
        const double size = std::fabs(a[i][j]);
        if (size > big) {
          big = size;
          pr = i;
          pc = j;
        }
      }
    }
    if (big + 1.0 == 1.0) return MatrixStatus::kSingular;
    pivotRow[l] = pr;
    pivotCol[l] = pc;
    if (pr != l)
      for (int j = 0; j < N; ++j) std::swap(a[l][j], a[pr][j]);
    if (pc != l)
      for (int i = 0; i < N; ++i) std::swap(a[i][l], a[i][pc]);

    a[l][l] = 1.0 / a[l][l];
    const double pivot = a[l][l];
    for (int j = 0; j < N; ++j)
      if (j != l) a[l][j] = a[l][j] * pivot;
    for (int i = 0; i < N; ++i) {
      if (i == l) continue;
      const double ail = a[i][l];
      for (int j = 0; j < N; ++j)
        if (j != l) a[i][j] = a[i][j] - ail * a[l][j];
    }
    for (int i = 0; i < N; ++i)
      if (i != l) a[i][l] = -a[i][l] * pivot;
  }
  // Unscramble: a row exchange of the matrix is a column exchange of its
  // inverse and vice versa, undone in reverse order.
  for (int l = N - 1; l >= 0; --l) {
    const int pc = pivotCol[l];
    if (pc != l)
      for (int j = 0; j < N; ++j) std::swap(a[l][j], a[pc][j]);
    const int pr = pivotRow[l];
    if (pr != l)
      for (int i = 0; i < N; ++i) std::swap(a[i][l], a[i][pr]);
  }
  return MatrixStatus::kRegular;
}

// The reciprocal of a diagonal element, with the checks of the program's
// division.
inline MatrixStatus Reciprocal(double& x) {
  if (x == 0.0) return MatrixStatus::kDivisionByZero;
  x = 1.0 / x;
  return std::isfinite(x) ? MatrixStatus::kRegular : MatrixStatus::kOverflow;
}

// Diagonal shortcut: reciprocals when every off-diagonal element is exactly
// zero; otherwise InvertFixed.
template <int N>
[[nodiscard]] inline MatrixStatus InvertSmallFixed(SmallMatrix& a) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      if (i != j && a[i][j] != 0.0) return InvertFixed<N>(a);
  for (int i = 0; i < N; ++i) {
    const MatrixStatus s = Reciprocal(a[i][i]);
    if (s != MatrixStatus::kRegular) return s;
  }
  return MatrixStatus::kRegular;
}

// c = a * b for N x N blocks; c must be a different array from a and b.
template <int N>
inline void MultiplyFixed(const SmallMatrix& a, const SmallMatrix& b, SmallMatrix& c) {
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      double sum = 0.0;
      for (int k = 0; k < N; ++k) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
  }
}

// The general forms (n the last index, at most 5; a larger one is a
// programming error and throws std::logic_error).
[[nodiscard]] MatrixStatus InvertMatrix(SmallMatrix& a, int n);
[[nodiscard]] MatrixStatus InvertSmallMatrix(SmallMatrix& a, int n);
// c(i, j) = sum over k = 0..l of a(i, k) * b(k, j), i = 0..m, j = 0..n.
// c must be a different array from a and b.
void MultiplyMatrices(const SmallMatrix& a, const SmallMatrix& b, int m, int l, int n, SmallMatrix& c);

}  // namespace zorvan
