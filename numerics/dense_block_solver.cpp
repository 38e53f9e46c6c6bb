// The block-tridiagonal solver with blocks of any size.
#include "numerics/dense_block_solver.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace zorvan {

// Solves one implicit step of a block-tridiagonal system whose matrices lie row by row in flat
// arrays. After Resize and the filling of the coefficients, EliminateDense inverts the reduced
// blocks from the bulk inwards, and ReduceDense carries the old concentrations the same way.
// SurfaceOperatorDense and ApplySurfaceDense then give the surface values, which the caller places
// at node 0 of conc before BackSubstituteDense works outwards. The inverses stay valid until the
// coefficients or the link inverse change. Elimination and the surface operator share the pivot
// arrays rows and cols, so they must not run at once on one system.
void DenseBlockSystem::Resize(int n, int s) {
  boxes = n;
  species = s;
  // Nodes 0 and n + 1 get room too, so node j starts at j * s: with n = 3 and s = 2, species 1 of
  // box 2 is at index 5 of 10.
  const auto size = static_cast<std::size_t>(n) + 2, ss = static_cast<std::size_t>(s);
  lower.assign(size * ss, 0.0);
  upper.assign(size * ss, 0.0);
  blocks.assign(size * ss * ss, 0.0);
  inverse.assign(size * ss * ss, 0.0);
  surface.assign(ss * ss, 0.0);
  work.assign(ss * ss, 0.0);
  rows.assign(ss, 0);
  cols.assign(ss, 0);
}

// Gauss-Jordan inversion in place with full pivoting. Any status but kRegular leaves the matrix
// partly worked over.
MatrixStatus InvertDense(double* a, int n, int* rows, int* cols) {
  auto at = [&](int i, int j) -> double& { return a[i * n + j]; };
  for (int l = 0; l < n; ++l) {
    int pr = l, pc = l;
    double big = 0.0;
    for (int i = l; i < n; ++i)
      for (int j = l; j < n; ++j)
        if (std::fabs(at(i, j)) > big) {
          big = std::fabs(at(i, j));
          pr = i;
          pc = j;
        }
    // Written as a negation, though big itself never becomes NaN: a remainder of only zeros and
    // NaNs leaves it at 0 and counts as singular.
    if (!(big > 0.0)) return MatrixStatus::kSingular;
    if (!std::isfinite(big)) return MatrixStatus::kOverflow;
    rows[l] = pr;
    cols[l] = pc;
    if (pr != l)
      for (int j = 0; j < n; ++j) std::swap(at(l, j), at(pr, j));
    if (pc != l)
      for (int i = 0; i < n; ++i) std::swap(at(i, l), at(i, pc));
    const double pivot = 1.0 / at(l, l);
    // The 1 stands for the identity's column, so the inverse grows in the matrix's own storage:
    // for the 1 x 1 matrix 4, the scaling below leaves 0.25.
    at(l, l) = 1.0;
    for (int j = 0; j < n; ++j) at(l, j) *= pivot;
    for (int i = 0; i < n; ++i) {
      if (i == l) continue;
      const double f = at(i, l);
      if (f == 0.0) continue;
      at(i, l) = 0.0;
      for (int j = 0; j < n; ++j) at(i, j) -= f * at(l, j);
    }
  }
  // A row exchange of the matrix is a column exchange of its inverse and
  // the other way round, undone in reverse order.
  for (int l = n - 1; l >= 0; --l) {
    if (cols[l] != l)
      for (int j = 0; j < n; ++j) std::swap(at(l, j), at(cols[l], j));
    if (rows[l] != l)
      for (int i = 0; i < n; ++i) std::swap(at(i, l), at(i, rows[l]));
  }
  // Finite pivots do not rule out overflow in the products and sums, so the result is scanned as
  // well.
  for (int i = 0; i < n * n; ++i)
    if (!std::isfinite(a[i])) return MatrixStatus::kOverflow;
  return MatrixStatus::kRegular;
}

MatrixStatus EliminateDense(DenseBlockSystem& sys, const std::vector<double>& linkInverse) {
  const int n = sys.boxes, S = sys.species;
  const std::size_t ss = static_cast<std::size_t>(S) * S;
  for (int j = n; j >= 1; --j) {
    const double* b = sys.Block(j);
    double* inv = sys.inverse.data() + static_cast<std::size_t>(j) * ss;
    if (j == n) {
      // The outer neighbour of box n is the fixed bulk, which enters the right-hand side instead,
      // so this block needs no reduction.
      for (std::size_t i = 0; i < ss; ++i) inv[i] = b[i];
    } else {
      const double* g = sys.inverse.data() + static_cast<std::size_t>(j + 1) * ss;
      const double* up = sys.upper.data() + static_cast<std::size_t>(j) * S;
      const double* low = sys.lower.data() + static_cast<std::size_t>(j + 1) * S;
      // With one species, b = 3, up = 1, g = 0.5 and low = 1 give 2.5, which is then inverted to
      // 0.4.
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) inv[s * S + t] = b[s * S + t] - up[s] * g[s * S + t] * low[t];
    }
    // The surface product needs the reduced block of box 1 itself, so it is formed before the
    // inversion overwrites it.
    if (j == 1)
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) {
          double sum = 0.0;
          for (int k = 0; k < S; ++k) sum += inv[s * S + k] * linkInverse[k * S + t];
          sys.surface[s * S + t] = sum;
        }
    const MatrixStatus status = InvertDense(inv, S, sys.rows.data(), sys.cols.data());
    if (status != MatrixStatus::kRegular) return status;
  }
  return MatrixStatus::kRegular;
}

void ReduceDense(const DenseBlockSystem& sys, const std::vector<double>& conc, std::vector<double>& rhs) {
  const int n = sys.boxes, S = sys.species;
  if (n < 1) return;
  const std::size_t ss = static_cast<std::size_t>(S) * S;
  for (int s = 0; s < S; ++s) rhs[n * S + s] = conc[n * S + s] + sys.upper[n * S + s] * conc[(n + 1) * S + s];
  // Each box needs the finished right-hand side of the box outside it, hence the descending order.
  for (int j = n - 1; j >= 1; --j) {
    const double* g = sys.inverse.data() + static_cast<std::size_t>(j + 1) * ss;
    const double* f = rhs.data() + static_cast<std::size_t>(j + 1) * S;
    for (int s = 0; s < S; ++s) {
      double sum = 0.0;
      for (int t = 0; t < S; ++t) sum += g[s * S + t] * f[t];
      rhs[j * S + s] = conc[j * S + s] + sys.upper[j * S + s] * sum;
    }
  }
}

// op must already hold S * S values and be a different array from kinetic, which is still read
// while op is written.
MatrixStatus SurfaceOperatorDense(DenseBlockSystem& sys, const std::vector<double>& kinetic,
                                  std::vector<double>& op) {
  const int S = sys.species;
  for (int s = 0; s < S; ++s)
    for (int t = 0; t < S; ++t) {
      double sum = 0.0;
      for (int k = 0; k < S; ++k) sum += sys.surface[s * S + k] * kinetic[k * S + t];
      op[s * S + t] = sum;
    }
  // Offset S selects box 1. The lower coefficients couple each species only to itself, so only the
  // diagonal changes.
  for (int s = 0; s < S; ++s) op[s * S + s] -= sys.lower[S + s];
  return InvertDense(op.data(), S, sys.rows.data(), sys.cols.data());
}

void ApplySurfaceDense(const DenseBlockSystem& sys, const std::vector<double>& op,
                       const std::vector<double>& rhs, double* surface) {
  const int S = sys.species;
  for (int s = 0; s < S; ++s) {
    double sum = 0.0;
    for (int t = 0; t < S; ++t) sum += op[s * S + t] * rhs[S + t];
    surface[s] = sum;
  }
}

void BackSubstituteDense(const DenseBlockSystem& sys, const std::vector<double>& rhs,
                         std::vector<double>& conc) {
  const int n = sys.boxes, S = sys.species;
  const std::size_t ss = static_cast<std::size_t>(S) * S;
  // Ascending order makes conc at j - 1 the new value. With one species, g = 0.4, rhs = 2, lower =
  // 1 and an inner value of 0.5 give 1.
  for (int j = 1; j <= n; ++j) {
    const double* g = sys.inverse.data() + static_cast<std::size_t>(j) * ss;
    for (int s = 0; s < S; ++s) {
      double sum = 0.0;
      for (int t = 0; t < S; ++t)
        sum += g[s * S + t] * (rhs[j * S + t] + sys.lower[j * S + t] * conc[(j - 1) * S + t]);
      conc[j * S + s] = sum;
    }
  }
}

}  // namespace zorvan
