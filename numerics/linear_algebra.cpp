// Small dense-matrix routines: in-place Gauss-Jordan inversion with full
// pivoting, its diagonal shortcut, and the matrix product. They run for every
// grid box at every time step of a digital simulation, so they allocate
// nothing and keep only the two six-entry pivot records.
#include "numerics/linear_algebra.h"

#include <cmath>
#include <stdexcept>

#include "app/platform.h"
#include "numerics/checked.h"

namespace zorvan {

namespace {

constexpr int kLastIndex = 5;  // rows and columns 0..5 at most

void CheckLastIndex(int n) {
  if (n > kLastIndex) throw std::logic_error("matrix routines: last index above 5");
}

}  // namespace

void InvertMatrix(SmallMatrix& a, int n, Platform* ui) {
  CheckLastIndex(n);
  std::array<int, kLastIndex + 1> pivotRow{};
  std::array<int, kLastIndex + 1> pivotCol{};
  for (int l = 0; l <= n; ++l) {
    // Pivot search over the remaining block, row by row; the strict
    // comparison keeps the first largest element.
    double big = 0.0;
    pivotRow[l] = l;
    pivotCol[l] = l;
    for (int i = l; i <= n; ++i) {
      for (int j = l; j <= n; ++j) {
        if (std::fabs(a[i][j]) > big) {
          big = std::fabs(a[i][j]);
          pivotRow[l] = i;
          pivotCol[l] = j;
        }
      }
    }
    // The largest remaining element is negligible against 1.
    if (big + 1.0 == 1.0) {
      if (ui != nullptr) ui->Message(kSingularMatrixMessage);
      return;
    }
    const int pr = pivotRow[l];
    if (pr != l)
      for (int j = 0; j <= n; ++j) SwapValues(a[l][j], a[pr][j]);
    const int pc = pivotCol[l];
    if (pc != l)
      for (int i = 0; i <= n; ++i) SwapValues(a[i][l], a[i][pc]);

    a[l][l] = 1.0 / a[l][l];
    const double pivot = a[l][l];
    for (int j = 0; j <= n; ++j)
      if (j != l) a[l][j] = a[l][j] * pivot;
    for (int i = 0; i <= n; ++i) {
      if (i == l) continue;
      const double ail = a[i][l];
      for (int j = 0; j <= n; ++j)
        if (j != l) a[i][j] = a[i][j] - ail * a[l][j];
    }
    for (int i = 0; i <= n; ++i)
      if (i != l) a[i][l] = -a[i][l] * pivot;
  }
  // Unscramble: a row exchange of the matrix is a column exchange of its
  // inverse and vice versa, undone in reverse order.
  for (int l = n; l >= 0; --l) {
    const int pc = pivotCol[l];
    if (pc != l)
      for (int j = 0; j <= n; ++j) SwapValues(a[l][j], a[pc][j]);
    const int pr = pivotRow[l];
    if (pr != l)
      for (int i = 0; i <= n; ++i) SwapValues(a[i][l], a[i][pr]);
  }
}

void InvertSmallMatrix(SmallMatrix& a, int n, Platform* ui) {
  CheckLastIndex(n);
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (i != j && a[i][j] != 0.0) {
        InvertMatrix(a, n, ui);
        return;
      }
    }
  }
  for (int i = 0; i <= n; ++i) a[i][i] = Div(1.0, a[i][i]);
}

void MultiplyMatrices(const SmallMatrix& a, const SmallMatrix& b, int m, int l, int n, SmallMatrix& c) {
  CheckLastIndex(m);
  CheckLastIndex(l);
  CheckLastIndex(n);
  if (&c == &a || &c == &b) throw std::logic_error("MultiplyMatrices: the product overwrites a factor");
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 0; k <= l; ++k) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
  }
}

}  // namespace zorvan
