// The block-tridiagonal solver for any number of species: the same implicit
// step as the fixed-size solver (block_solver.h), with dense S x S blocks
// whose size is chosen at run time. Arrays are flat: the vector of box j is
// at j * S, block j at j * S * S (row-major). The surface closes the system
// with C_1 = M_kin C_0 (the flux balance of every species written in its own
// row, so that no link matrix is needed).
#pragma once

#include <vector>

#include "numerics/linear_algebra.h"

namespace zorvan {

struct DenseBlockSystem {
  int boxes = 0;                     // N
  int species = 0;                   // S
  std::vector<double> lower, upper;  // a(j, s), b(j, s): (N + 2) * S
  std::vector<double> blocks;        // B_j: (N + 2) * S * S
  // Filled by EliminateDense: G_j = E_j^-1 for j = 1 .. N and the surface
  // factor E_1 M_link^-1.
  std::vector<double> inverse;
  std::vector<double> surface;
  // Work space of the inversions (so that nothing allocates in a solve).
  std::vector<double> work;
  std::vector<int> rows, cols;

  void Resize(int n, int s);
  double* Block(int j) { return blocks.data() + static_cast<std::size_t>(j) * species * species; }
  const double* Block(int j) const { return blocks.data() + static_cast<std::size_t>(j) * species * species; }
};

// Inverts the n x n row-major matrix a in place (Gauss-Jordan, full
// pivoting); rows and cols hold n entries of work space.
[[nodiscard]] MatrixStatus InvertDense(double* a, int n, int* rows, int* cols);

// E_N = B_N, E_j(s, t) = B_j(s, t) - b(j, s) G_(j+1)(s, t) a(j+1, t).
[[nodiscard]] MatrixStatus EliminateDense(DenseBlockSystem& sys, const std::vector<double>& linkInverse);
// F_N = C_N + b_N o C_(N+1), F_j = C_j + b_j o (G_(j+1) F_(j+1)).
void ReduceDense(const DenseBlockSystem& sys, const std::vector<double>& conc, std::vector<double>& rhs);
// The surface operator (E_1 M_link^-1 M_kin - diag(a_1))^-1 into op (S * S).
[[nodiscard]] MatrixStatus SurfaceOperatorDense(DenseBlockSystem& sys, const std::vector<double>& kinetic,
                                                std::vector<double>& op);
// C_0 = op F_1 into surface (S values).
void ApplySurfaceDense(const DenseBlockSystem& sys, const std::vector<double>& op,
                       const std::vector<double>& rhs, double* surface);
// C_j = G_j (F_j + a_j o C_(j-1)), j = 1 .. N, from C_0 in conc.
void BackSubstituteDense(const DenseBlockSystem& sys, const std::vector<double>& rhs,
                         std::vector<double>& conc);

}  // namespace zorvan
