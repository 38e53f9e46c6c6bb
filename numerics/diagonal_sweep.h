// The two sweeps of an implicit step whose box blocks are diagonal (species
// that meet only at the electrode surface), with the reduction's
// coefficients folded once: the reduction is then one product and one sum
// per species and box in each direction.
#pragma once

#include <vector>

#include "numerics/block_solver.h"

namespace zorvan {

// The folded reduction of a BlockSystem reduced by EliminateBlocks whose
// blocks and inverses are diagonal:
//   carry(j, s) = b(j, s) G_(j+1)(s, s),  j = 1 .. N - 1,
//   gain(j, s)  = G_j(s, s),  pull(j, s) = G_j(s, s) a(j, s),  j = 1 .. N,
// and b(N, s) for the bulk node.
struct DiagonalSweep {
  int boxes = 0;
  int last = 0;
  std::vector<SpeciesVector> carry, gain, pull;
  SpeciesVector bulk{};
};

// Folds sys (after EliminateBlocks) into sweep; false, leaving sweep empty,
// when a block or an inverse has an entry off the diagonal.
bool FoldDiagonal(const BlockSystem& sys, DiagonalSweep& sweep);

// The reduced right-hand sides F_j of the combination
//   w0 X0 + w1 X1 + w2 X2
// of up to three states (the backward difference formula's right-hand side;
// states after the first may be null, their weight then unused), the bulk
// node taken from X0:
//   F_N = R_N + b_N o C_(N+1),  F_j = R_j + carry_j o F_(j+1).
void ReduceDiagonal(const DiagonalSweep& sweep, double w0, const std::vector<SpeciesVector>& x0, double w1,
                    const std::vector<SpeciesVector>* x1, double w2, const std::vector<SpeciesVector>* x2,
                    std::vector<SpeciesVector>& rhs);

// C_j = gain_j o F_j + pull_j o C_(j-1), j = 1 .. N, from C_0 in conc[0].
void BackDiagonal(const DiagonalSweep& sweep, const std::vector<SpeciesVector>& rhs,
                  std::vector<SpeciesVector>& conc);

// The surface concentrations of one or two species by the closed form:
// solves (E_1 M_link^-1 M_kin - diag(a_1)) C_0 = F_1 (the same system as
// SolveSurface, by the determinant instead of an inverse). False, leaving
// surface as it was, for more species, a zero or non-finite determinant or
// a non-finite solution: the caller then takes SolveSurface, which names
// what failed.
bool SolveSurfaceSmall(const BlockSystem& sys, const SmallMatrix& kinetic, const SpeciesVector& reduced,
                       SpeciesVector& surface);

}  // namespace zorvan
