// Block-tridiagonal elimination (bulk to electrode), the surface solve and
// the back-substitution (electrode to bulk) of one implicit time step. Each
// phase is written once for a fixed species count S and instantiated for
// S = 1 .. 4, so that the small products unroll and stay in registers; the
// entry points choose the instance from sys.last.
#include "numerics/block_solver.h"

#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace zorvan {

namespace {

// out = m v over species 0 .. S - 1, summed in column order from zero (the
// order of the general matrix product, so that both give the same bits).
template <int S>
inline void Apply(const SmallMatrix& m, const double* v, double* out) {
  for (int s = 0; s < S; ++s) {
    double sum = 0.0;
    for (int t = 0; t < S; ++t) sum += m[s][t] * v[t];
    // The sum is held in a local, but out[s] is stored before later rows read v, so out must not
    // overlap v. Callers pass a local array or a vector of another table as v.
    out[s] = sum;
  }
}

// Runs from box n down to 1 because each reduced block needs the inverse of its outer neighbour.
// An early return leaves the boxes nearer the electrode with their previous inverses, so the
// system must not be solved unless the status is kRegular.
template <int S>
MatrixStatus Eliminate(BlockSystem& sys, const SmallMatrix& linkInverse) {
  const int n = sys.boxes;
  SmallMatrix reduced{};
  for (int j = n; j >= 1; --j) {
    const SmallMatrix& b = sys.blocks[j];
    if (j == n) {
      // The outermost box borders the fixed bulk, whose term is a known value and enters in Reduce
      // instead, so its block needs no correction.
      reduced = b;
    } else {
      const SmallMatrix& g = sys.inverse[j + 1];
      const SpeciesVector& up = sys.upper[j];
      const SpeciesVector& low = sys.lower[j + 1];
      // With one species, blocks of 3 and coefficients of 1, E_N = 3 gives G_N = 1/3, and the next
      // block becomes 3 - 1/3 = 8/3 with inverse 3/8.
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) reduced[s][t] = b[s][t] - up[s] * g[s][t] * low[t];
    }
    // The surface relation needs E_1 itself, not its inverse; the inversion below works in place
    // on a copy.
    if (j == 1) MultiplyFixed<S>(reduced, linkInverse, sys.surface);
    SmallMatrix& inv = sys.inverse[j];
    for (int s = 0; s < S; ++s)
      for (int t = 0; t < S; ++t) inv[s][t] = reduced[s][t];
    const MatrixStatus status = InvertSmallFixed<S>(inv);
    if (status != MatrixStatus::kRegular) return status;
  }
  return MatrixStatus::kRegular;
}

// Reads the old concentrations without changing them, so it must run before Back overwrites them.
template <int S>
void Reduce(const BlockSystem& sys, const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs) {
  const int n = sys.boxes;
  if (n < 1) return;
  const SpeciesVector* c = conc.data();
  SpeciesVector* f = rhs.data();
  const SpeciesVector* up = sys.upper.data();
  const SmallMatrix* g = sys.inverse.data();
  // Continuing the example with two boxes and all old concentrations 1: F_2 = 1 + 1 = 2, then F_1
  // = 1 + 2/3 = 5/3.
  for (int s = 0; s < S; ++s) f[n][s] = c[n][s] + up[n][s] * c[n + 1][s];
  for (int j = n - 1; j >= 1; --j) {
    double carried[S];
    Apply<S>(g[j + 1], f[j + 1].data(), carried);
    for (int s = 0; s < S; ++s) f[j][s] = c[j][s] + up[j][s] * carried[s];
  }
}

template <int S>
MatrixStatus Operator(const BlockSystem& sys, const SmallMatrix& kinetic, SmallMatrix& op) {
  // E_1 C_1 - a_1 o C_0 = F_1 with C_1 = M_link^-1 M_kin C_0.
  MultiplyFixed<S>(sys.surface, kinetic, op);
  // Only the diagonal changes, because a_1 multiplies C_0 element by element. In the example with
  // both surface matrices 1, 8/3 - 1 = 5/3 inverts to 3/5, and C_0 = 3/5 * 5/3 = 1.
  for (int s = 0; s < S; ++s) op[s][s] -= sys.lower[1][s];
  return InvertSmallFixed<S>(op);
}

// Runs outward from the surface, since box j needs the new value of box j - 1; conc[0] must
// already hold the new C_0. The example gives C_1 = 3/8 * (5/3 + 1) = 1 and C_2 = 1/3 * (2 + 1) =
// 1, the uniform profile unchanged.
template <int S>
void Back(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs, std::vector<SpeciesVector>& conc) {
  const int n = sys.boxes;
  SpeciesVector* c = conc.data();
  const SpeciesVector* f = rhs.data();
  const SpeciesVector* low = sys.lower.data();
  const SmallMatrix* g = sys.inverse.data();
  for (int j = 1; j <= n; ++j) {
    double v[S];
    for (int s = 0; s < S; ++s) v[s] = f[j][s] + low[j][s] * c[j - 1][s];
    Apply<S>(g[j], v, c[j].data());
  }
}

// Calls op with std::integral_constant<int, S> for S = last + 1.
template <class Op>
decltype(auto) BySpecies(int last, Op&& op) {
  // Turns the run-time count into a compile-time one; a last of -1 or 4 throws before any kernel
  // runs.
  switch (last) {
    case 0:
      return op(std::integral_constant<int, 1>{});
    case 1:
      return op(std::integral_constant<int, 2>{});
    case 2:
      return op(std::integral_constant<int, 3>{});
    case 3:
      return op(std::integral_constant<int, 4>{});
    default:
      throw std::logic_error("block solver: species count outside 1..4");
  }
}

}  // namespace

void BlockSystem::Resize(int n, int lastSpecies) {
  boxes = n;
  last = lastSpecies;
  const auto size = static_cast<size_t>(n) + 2;
  // assign also overwrites entries kept from an earlier size, so the coefficients must be filled
  // and EliminateBlocks run again after every Resize.
  lower.assign(size, SpeciesVector{});
  upper.assign(size, SpeciesVector{});
  blocks.assign(size, SmallMatrix{});
  inverse.assign(size, SmallMatrix{});
  surface = SmallMatrix{};
}

MatrixStatus EliminateBlocks(BlockSystem& sys, const SmallMatrix& linkInverse) {
  return BySpecies(sys.last, [&](auto size) { return Eliminate<decltype(size)::value>(sys, linkInverse); });
}

void ReduceRightHandSides(const BlockSystem& sys, const std::vector<SpeciesVector>& conc,
                          std::vector<SpeciesVector>& rhs) {
  BySpecies(sys.last, [&](auto size) { Reduce<decltype(size)::value>(sys, conc, rhs); });
}

MatrixStatus SurfaceOperator(const BlockSystem& sys, const SmallMatrix& kinetic, SmallMatrix& op) {
  return BySpecies(sys.last, [&](auto size) { return Operator<decltype(size)::value>(sys, kinetic, op); });
}

void ApplySurfaceOperator(const BlockSystem& sys, const SmallMatrix& op,
                          const std::vector<SpeciesVector>& rhs, SpeciesVector& surface) {
  BySpecies(sys.last, [&](auto size) { Apply<decltype(size)::value>(op, rhs[1].data(), surface.data()); });
}

MatrixStatus SolveSurface(const BlockSystem& sys, const SmallMatrix& kinetic,
                          const std::vector<SpeciesVector>& rhs, SpeciesVector& surface) {
  SmallMatrix op;
  const MatrixStatus status = SurfaceOperator(sys, kinetic, op);
  // A matrix that is not regular leaves surface as it was.
  if (status == MatrixStatus::kRegular) ApplySurfaceOperator(sys, op, rhs, surface);
  return status;
}

void BackSubstitute(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs,
                    std::vector<SpeciesVector>& conc) {
  BySpecies(sys.last, [&](auto size) { Back<decltype(size)::value>(sys, rhs, conc); });
}

// On failure conc is unchanged, including conc[0], while rhs already holds the reduced right-hand
// sides.
MatrixStatus SolveBlockTridiagonal(const BlockSystem& sys, const SmallMatrix& kinetic,
                                   std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs) {
  ReduceRightHandSides(sys, conc, rhs);
  const MatrixStatus status = SolveSurface(sys, kinetic, rhs, conc[0]);
  if (status == MatrixStatus::kRegular) BackSubstitute(sys, rhs, conc);
  return status;
}

}  // namespace zorvan
