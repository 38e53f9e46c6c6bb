// Block-tridiagonal elimination (bulk to electrode), the surface solve and
// the back-substitution (electrode to bulk) of one implicit time step.
#include "numerics/block_solver.h"

#include <cstddef>

namespace zorvan {

namespace {

// out = m * v over species 0 .. last, through the shared matrix product (a
// vector is a one-column matrix). column and product are the caller's
// scratch matrices, set up once per solve.
struct Scratch {
  SmallMatrix column{}, product{};
};
inline void Apply(const SmallMatrix& m, const SpeciesVector& v, int last, SpeciesVector& out, Scratch& w) {
  for (int s = 0; s <= last; ++s) w.column[s][0] = v[s];
  MultiplyMatrices(m, w.column, last, last, 0, w.product);
  for (int s = 0; s <= last; ++s) out[s] = w.product[s][0];
}

}  // namespace

void BlockSystem::Resize(int n, int lastSpecies) {
  boxes = n;
  last = lastSpecies;
  const auto size = static_cast<size_t>(n) + 2;
  lower.assign(size, SpeciesVector{});
  upper.assign(size, SpeciesVector{});
  blocks.assign(size, SmallMatrix{});
  inverse.assign(size, SmallMatrix{});
  surface = SmallMatrix{};
}

void EliminateBlocks(BlockSystem& sys, const SmallMatrix& linkInverse, Platform* ui) {
  const int n = sys.boxes;
  const int last = sys.last;
  SmallMatrix reduced{};
  for (int j = n; j >= 1; --j) {
    const SmallMatrix& b = sys.blocks[j];
    if (j == n) {
      reduced = b;
    } else {
      const SmallMatrix& g = sys.inverse[j + 1];
      const SpeciesVector& up = sys.upper[j];
      const SpeciesVector& low = sys.lower[j + 1];
      for (int s = 0; s <= last; ++s)
        for (int t = 0; t <= last; ++t) reduced[s][t] = b[s][t] - up[s] * g[s][t] * low[t];
    }
    if (j == 1) MultiplyMatrices(reduced, linkInverse, last, last, last, sys.surface);
    sys.inverse[j] = reduced;
    InvertSmallMatrix(sys.inverse[j], last, ui);
  }
}

void ReduceRightHandSides(const BlockSystem& sys, const std::vector<SpeciesVector>& conc,
                          std::vector<SpeciesVector>& rhs) {
  const int n = sys.boxes;
  const int last = sys.last;
  Scratch w;
  SpeciesVector carried{};
  for (int j = n; j >= 1; --j) {
    const SpeciesVector& up = sys.upper[j];
    SpeciesVector& f = rhs[j];
    if (j == n) {
      for (int s = 0; s <= last; ++s) carried[s] = conc[n + 1][s];
    } else {
      Apply(sys.inverse[j + 1], rhs[j + 1], last, carried, w);
    }
    for (int s = 0; s <= last; ++s) f[s] = conc[j][s] + up[s] * carried[s];
  }
}

void SolveSurface(const BlockSystem& sys, const SmallMatrix& kinetic, const std::vector<SpeciesVector>& rhs,
                  SpeciesVector& surface, Platform* ui) {
  // E_1 C_1 - a_1 o C_0 = F_1 with C_1 = M_link^-1 M_kin C_0.
  const int last = sys.last;
  SmallMatrix p;
  MultiplyMatrices(sys.surface, kinetic, last, last, last, p);
  for (int s = 0; s <= last; ++s) p[s][s] -= sys.lower[1][s];
  InvertSmallMatrix(p, last, ui);
  Scratch w;
  Apply(p, rhs[1], last, surface, w);
}

void BackSubstitute(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs,
                    std::vector<SpeciesVector>& conc) {
  const int last = sys.last;
  Scratch w;
  SpeciesVector v{};
  for (int j = 1; j <= sys.boxes; ++j) {
    const SpeciesVector& low = sys.lower[j];
    for (int s = 0; s <= last; ++s) v[s] = rhs[j][s] + low[s] * conc[j - 1][s];
    Apply(sys.inverse[j], v, last, conc[j], w);
  }
}

void SolveBlockTridiagonal(const BlockSystem& sys, const SmallMatrix& kinetic,
                           std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs, Platform* ui) {
  ReduceRightHandSides(sys, conc, rhs);
  SolveSurface(sys, kinetic, rhs, conc[0], ui);
  BackSubstitute(sys, rhs, conc);
}

}  // namespace zorvan
