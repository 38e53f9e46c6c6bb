// A faster form of the block-tridiagonal solver's reduction and sweeps for
// systems whose blocks couple only some of the species: the products of
// entries that are zero in every step are skipped, the coupling of the
// reduction is folded once per coefficient set, and a block is inverted by
// Gauss-Jordan without exchanges wherever its pivots are large against the
// entries they eliminate. The results agree with EliminateBlocks and the
// sweeps of block_solver.h to rounding, not to the last bit.
#pragma once

#include <array>
#include <vector>

#include "numerics/block_solver.h"

namespace zorvan {

// The entries a block may hold: bit s * kMaxSpecies + t set where B_j(s, t)
// is nonzero in some box or step.
using BlockPattern = unsigned;

inline constexpr BlockPattern PatternBit(int s, int t) { return 1u << (s * kMaxSpecies + t); }
// Every entry of species 0 .. last.
BlockPattern DensePattern(int last);
// The pattern of the nonzero entries of species 0 .. last of m.
BlockPattern PatternOf(const SmallMatrix& m, int last);
// The pattern closed under elimination: the diagonal and (s, t) wherever a
// chain of entries (s, u), (u, v), ..., (w, t) of p links s to t. The
// reduced blocks E_j and their inverses G_j keep within it.
BlockPattern ClosedPattern(BlockPattern p, int last);

// The coupling of the reduction, fold_j(s, t) = b(j, s) * a(j + 1, t) for
// j = 1 .. N - 1 (index 0 and N unused).
using BlockFold = std::array<SpeciesVector, kMaxSpecies>;
void FoldCouplings(const BlockSystem& sys, std::vector<BlockFold>& fold);

// EliminateBlocks for blocks within the closed pattern `pattern`
// (E_j = B_j - fold_j o G_(j+1)) together with ReduceRightHandSides of conc
// (plus source in boxes 1 .. N where given) into rhs, in one sweep from the
// bulk. A block whose pivot in natural order
// is not at least a tenth of every entry below it in its column (or is
// negligible, or not a number) is inverted with full pivoting instead.
[[nodiscard]] MatrixStatus EliminateAndReduceSparse(BlockSystem& sys, const SmallMatrix& linkInverse,
                                                    const std::vector<BlockFold>& fold, BlockPattern pattern,
                                                    const std::vector<SpeciesVector>& conc,
                                                    std::vector<SpeciesVector>& rhs,
                                                    const std::vector<SpeciesVector>* source = nullptr);
// ReduceRightHandSides and BackSubstitute for inverses within `pattern`.
void ReduceRightHandSidesSparse(const BlockSystem& sys, BlockPattern pattern,
                                const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs);
void BackSubstituteSparse(const BlockSystem& sys, BlockPattern pattern, const std::vector<SpeciesVector>& rhs,
                          std::vector<SpeciesVector>& conc);

}  // namespace zorvan
