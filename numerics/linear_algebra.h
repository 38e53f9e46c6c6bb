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

namespace gauss_jordan {

// The largest of v[0 .. K-1] (none of them a NaN), compared in pairs so that
// the comparisons do not wait for one another.
template <int K>
inline double LargestOf(const double* v) {
  if constexpr (K == 1) {
    return v[0];
  } else {
    const double x = LargestOf<K / 2>(v), y = LargestOf<K - K / 2>(v + K / 2);
    return x > y ? x : y;
  }
}

// Exchanges row P with row q (P <= q < N) and column P with column q. The
// matrix lives in registers, so an exchange with a row known only at run
// time is written as selections over every candidate row.
template <int N, int P>
inline void ExchangeRows(double (&m)[N][N], int q) {
#pragma GCC unroll 6
  for (int j = 0; j < N; ++j) {
    const double here = m[P][j];
    double there = here;
#pragma GCC unroll 6
    for (int i = P + 1; i < N; ++i) {
      there = q == i ? m[i][j] : there;
      m[i][j] = q == i ? here : m[i][j];
    }
    m[P][j] = there;
  }
}
template <int N, int P>
inline void ExchangeColumns(double (&m)[N][N], int q) {
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i) {
    const double here = m[i][P];
    double there = here;
#pragma GCC unroll 6
    for (int j = P + 1; j < N; ++j) {
      there = q == j ? m[i][j] : there;
      m[i][j] = q == j ? here : m[i][j];
    }
    m[i][P] = there;
  }
}

// Elimination stage L: the pivot is the first largest element of the
// remaining block in row-major order (a NaN never wins); false when it is
// negligible against 1.
template <int N, int L>
inline bool Stage(double (&m)[N][N], int (&pivotRow)[N], int (&pivotCol)[N]) {
  constexpr int W = N - L;
  double size[W * W];
#pragma GCC unroll 36
  for (int k = 0; k < W * W; ++k) {
    const double f = std::fabs(m[L + k / W][L + k % W]);
    size[k] = f > 0.0 ? f : 0.0;
  }
  const double big = LargestOf<W * W>(size);
  if (big + 1.0 == 1.0) return false;
  int pr = L, pc = L;
#pragma GCC unroll 36
  for (int k = W * W - 1; k >= 0; --k) {
    const bool first = size[k] == big;
    pr = first ? L + k / W : pr;
    pc = first ? L + k % W : pc;
  }
  pivotRow[L] = pr;
  pivotCol[L] = pc;
  ExchangeRows<N, L>(m, pr);
  ExchangeColumns<N, L>(m, pc);

  m[L][L] = 1.0 / m[L][L];
  const double pivot = m[L][L];
#pragma GCC unroll 6
  for (int j = 0; j < N; ++j)
    if (j != L) m[L][j] = m[L][j] * pivot;
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i) {
    if (i == L) continue;
    const double ail = m[i][L];
#pragma GCC unroll 6
    for (int j = 0; j < N; ++j)
      if (j != L) m[i][j] = m[i][j] - ail * m[L][j];
  }
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i)
    if (i != L) m[i][L] = -m[i][L] * pivot;
  return true;
}

// Undoes the exchanges of stage L: a row exchange of the matrix is a column
// exchange of its inverse and vice versa.
template <int N, int L>
inline void Unscramble(double (&m)[N][N], const int (&pivotRow)[N], const int (&pivotCol)[N]) {
  ExchangeRows<N, L>(m, pivotCol[L]);
  ExchangeColumns<N, L>(m, pivotRow[L]);
}

}  // namespace gauss_jordan

// Replaces a(0..N-1, 0..N-1) by its inverse (Gauss-Jordan, full pivoting).
// Returns kSingular, leaving a partly transformed matrix, when the largest
// remaining element is negligible against 1. Every stage is unrolled with
// the matrix in registers; the operations and their order are those of the
// textbook loop, so the result is the same to the last bit.
template <int N>
[[nodiscard]] inline MatrixStatus InvertFixed(SmallMatrix& a) {
  static_assert(N >= 1 && N <= 6);
  double m[N][N];
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i)
#pragma GCC unroll 6
    for (int j = 0; j < N; ++j) m[i][j] = a[i][j];
  int pivotRow[N], pivotCol[N];
  const bool regular = [&]<int... L>(std::integer_sequence<int, L...>) {
    return (gauss_jordan::Stage<N, L>(m, pivotRow, pivotCol) && ...);
  }
  (std::make_integer_sequence<int, N>{});
  if (regular) {
    [&]<int... L>(std::integer_sequence<int, L...>) {
      (gauss_jordan::Unscramble<N, N - 1 - L>(m, pivotRow, pivotCol), ...);
    }
    (std::make_integer_sequence<int, N>{});
  }
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i)
#pragma GCC unroll 6
    for (int j = 0; j < N; ++j) a[i][j] = m[i][j];
  return regular ? MatrixStatus::kRegular : MatrixStatus::kSingular;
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
