// The block-tridiagonal solver of the digital engine: one fully implicit time
// step for every species in every box of the diffusion space, with the
// electrode surface tied to the first box by the surface relation matrices.
#pragma once

#include <array>
#include <vector>

#include "numerics/linear_algebra.h"

namespace zorvan {

inline constexpr int kMaxSpecies = 4;
using SpeciesVector = std::array<double, kMaxSpecies>;

// The linear system of one implicit step. Box j = 1 .. boxes holds the
// equation
//   B_j C_j - a_j o C_(j-1) - b_j o C_(j+1) = C_j(old)
// (o the element-by-element product), node 0 is the electrode surface and
// node boxes + 1 the bulk, whose concentrations never change. The surface
// closes the system with M_link C_1 = M_kin C_0.
struct BlockSystem {
  int boxes = 0;                     // N
  int last = 0;                      // S - 1, the last species index (0 .. 3)
  std::vector<SpeciesVector> lower;  // a(j, s), j = 1 .. N (index 0 unused)
  std::vector<SpeciesVector> upper;  // b(j, s)
  std::vector<SmallMatrix> blocks;   // B_j
  // Filled by EliminateBlocks: G_j, the inverse of the reduced diagonal block
  // E_j, for j = 1 .. N, and the surface factor E_1 * M_link^-1.
  std::vector<SmallMatrix> inverse;
  SmallMatrix surface{};

  // Sizes every per-box array for n boxes (indexes 0 .. n + 1) and clears it.
  void Resize(int n, int lastSpecies);
};

// Every routine below works on species 0 .. sys.last with a kernel of that
// fixed size. Those that invert a matrix return what the inversion found and
// stop at the first matrix that is not regular.

// Reduces the diagonal blocks from the bulk towards the electrode:
//   E_N = B_N,  E_j(s, t) = B_j(s, t) - b(j, s) * G_(j+1)(s, t) * a(j+1, t).
// The lower coefficient is that of the column species t: it multiplies
// C(t, j) when C_(j+1) is expressed through C_j in the back-substitution.
// The reduction depends on the matrices only, so a system whose blocks stay
// the same from one step to the next is reduced once and the inverses are
// kept for both sweeps of every solve.
[[nodiscard]] MatrixStatus EliminateBlocks(BlockSystem& sys, const SmallMatrix& linkInverse);

// Advances conc (C(., j), j = 0 .. N + 1; the bulk node is read only) by one
// implicit step of the system reduced by EliminateBlocks. kinetic is M_kin;
// rhs is the caller's work array for the reduced right-hand sides F_j, sized
// N + 2. Nothing allocates. The same as ReduceRightHandSides, SolveSurface
// into conc[0] and BackSubstitute.
[[nodiscard]] MatrixStatus SolveBlockTridiagonal(const BlockSystem& sys, const SmallMatrix& kinetic,
                                                 std::vector<SpeciesVector>& conc,
                                                 std::vector<SpeciesVector>& rhs);

// The phases of a solve. The reduced right-hand sides do not depend on the
// surface relations, so a caller may try several M_kin (several electrode
// potentials) against the same F_j before it substitutes back.
//   F_N = C_N + b_N o C_(N+1),  F_j = C_j + b_j o (G_(j+1) F_(j+1)).
void ReduceRightHandSides(const BlockSystem& sys, const std::vector<SpeciesVector>& conc,
                          std::vector<SpeciesVector>& rhs);
// The surface operator (E_1 M_link^-1 M_kin - diag(a_1))^-1: it depends on the
// reduction and M_kin only, so a caller whose surface relations stay the same
// over several solves forms it once.
[[nodiscard]] MatrixStatus SurfaceOperator(const BlockSystem& sys, const SmallMatrix& kinetic,
                                           SmallMatrix& op);
// The surface concentrations C_0 = op F_1.
void ApplySurfaceOperator(const BlockSystem& sys, const SmallMatrix& op,
                          const std::vector<SpeciesVector>& rhs, SpeciesVector& surface);
// SurfaceOperator and ApplySurfaceOperator in one: solves
// (E_1 M_link^-1 M_kin - diag(a_1)) C_0 = F_1.
[[nodiscard]] MatrixStatus SolveSurface(const BlockSystem& sys, const SmallMatrix& kinetic,
                                        const std::vector<SpeciesVector>& rhs, SpeciesVector& surface);
// C_j = G_j (F_j + a_j o C_(j-1)) for j = 1 .. N, from the new C_0 in conc[0].
void BackSubstitute(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs,
                    std::vector<SpeciesVector>& conc);

}  // namespace zorvan
