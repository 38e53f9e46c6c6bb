// The block-tridiagonal solver against the equations it solves: after a
// solve, every box equation and the surface relation must hold to rounding.
// Coupled blocks and species with different lower coefficients are what make
// the elimination's choice of coefficient matter.
#include "numerics/block_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "numerics/diagonal_sweep.h"
#include "numerics/sparse_block_solver.h"

namespace zorvan {
namespace {

// A small deterministic generator of numbers in [lo, hi).
struct Numbers {
  unsigned long state = 12345;
  double Next(double lo, double hi) {
    state = (state * 1103515245UL + 12345UL) % 2147483648UL;
    return lo + (hi - lo) * static_cast<double>(state) / 2147483648.0;
  }
};

struct Case {
  BlockSystem sys;
  SmallMatrix link{}, linkInverse{}, kinetic{};
  std::vector<SpeciesVector> old;
};

Case MakeCase(int boxes, int last, Numbers& rnd) {
  Case c;
  c.sys.Resize(boxes, last);
  for (int j = 1; j <= boxes; ++j) {
    for (int s = 0; s <= last; ++s) {
      c.sys.lower[j][s] = rnd.Next(0.1, 40.0);
      c.sys.upper[j][s] = rnd.Next(0.1, 40.0);
    }
    SmallMatrix& b = c.sys.blocks[j];
    for (int s = 0; s <= last; ++s) {
      for (int t = 0; t <= last; ++t) b[s][t] = s == t ? 0.0 : -rnd.Next(0.0, 5.0);
      b[s][s] = 1.0 + c.sys.lower[j][s] + c.sys.upper[j][s] + rnd.Next(0.0, 20.0);
    }
  }
  for (int s = 0; s <= last; ++s) {
    c.link[s][s] = 1.0;
    c.kinetic[s][s] = 1.0 + rnd.Next(0.0, 1e3);
    for (int t = 0; t <= last; ++t)
      if (t != s) c.kinetic[s][t] = -rnd.Next(0.0, 1e3);
  }
  c.link[1][0] = c.kinetic[1][0] = 0.5;  // a link row, as the engine writes them
  c.link[1][last] = c.kinetic[1][last] = 2.0;
  c.kinetic[1][1] = 1.0;
  c.linkInverse = c.link;
  EXPECT_EQ(InvertSmallMatrix(c.linkInverse, last), MatrixStatus::kRegular);
  c.old.assign(static_cast<size_t>(boxes) + 2, SpeciesVector{});
  for (int j = 0; j <= boxes + 1; ++j)
    for (int s = 0; s <= last; ++s) c.old[j][s] = rnd.Next(0.0, 1.0);
  return c;
}

// The largest residual of the box equations and the surface relation,
// relative to the size of their terms.
double WorstResidual(const Case& c, const std::vector<SpeciesVector>& x) {
  const BlockSystem& sys = c.sys;
  double worst = 0;
  for (int j = 1; j <= sys.boxes; ++j) {
    for (int s = 0; s <= sys.last; ++s) {
      double lhs = 0, scale = 0;
      for (int t = 0; t <= sys.last; ++t) {
        lhs += sys.blocks[j][s][t] * x[j][t];
        scale += std::fabs(sys.blocks[j][s][t] * x[j][t]);
      }
      lhs -= sys.lower[j][s] * x[j - 1][s] + sys.upper[j][s] * x[j + 1][s];
      const double rhs = c.old[j][s];
      worst = std::fmax(worst, std::fabs(lhs - rhs) / (scale + std::fabs(rhs)));
    }
  }
  for (int s = 0; s <= sys.last; ++s) {
    double left = 0, right = 0, scale = 0;
    for (int t = 0; t <= sys.last; ++t) {
      left += c.link[s][t] * x[1][t];
      right += c.kinetic[s][t] * x[0][t];
      scale += std::fabs(c.link[s][t] * x[1][t]) + std::fabs(c.kinetic[s][t] * x[0][t]);
    }
    worst = std::fmax(worst, std::fabs(left - right) / scale);
  }
  return worst;
}

TEST(DigitalBlockSolver, SolvesBoxAndSurfaceEquations) {
  Numbers rnd;
  for (int last : {0, 1, 2, 3}) {
    for (int boxes : {1, 2, 9, 30}) {
      Case c = MakeCase(boxes, last, rnd);
      if (last == 0) c.link[0][0] = c.kinetic[0][0] = 1.0;  // one species: its row only
      c.linkInverse = c.link;
      ASSERT_EQ(InvertSmallMatrix(c.linkInverse, last), MatrixStatus::kRegular);
      ASSERT_EQ(EliminateBlocks(c.sys, c.linkInverse), MatrixStatus::kRegular);
      std::vector<SpeciesVector> x = c.old, rhs(c.old.size());
      ASSERT_EQ(SolveBlockTridiagonal(c.sys, c.kinetic, x, rhs), MatrixStatus::kRegular);
      EXPECT_EQ(x[boxes + 1], c.old[boxes + 1]);  // the bulk never changes
      EXPECT_LT(WorstResidual(c, x), 1e-13) << "species " << last + 1 << ", boxes " << boxes;
    }
  }
}

// One reduction serves any number of solves with other surface relations,
// and the split phases give the same numbers as the whole solve.
TEST(DigitalBlockSolver, ReductionIsReusedAcrossSolves) {
  Numbers rnd;
  Case c = MakeCase(8, 3, rnd);
  ASSERT_EQ(EliminateBlocks(c.sys, c.linkInverse), MatrixStatus::kRegular);
  std::vector<SpeciesVector> rhs(c.old.size());
  for (int trial = 0; trial < 3; ++trial) {
    for (int s = 0; s <= 3; ++s) c.kinetic[0][s] = s == 0 ? 1.0 + rnd.Next(0, 1e4) : -rnd.Next(0, 1e4);
    std::vector<SpeciesVector> whole = c.old;
    ASSERT_EQ(SolveBlockTridiagonal(c.sys, c.kinetic, whole, rhs), MatrixStatus::kRegular);
    EXPECT_LT(WorstResidual(c, whole), 1e-13);
    std::vector<SpeciesVector> split = c.old;
    ReduceRightHandSides(c.sys, split, rhs);
    SpeciesVector probe{};
    ASSERT_EQ(SolveSurface(c.sys, c.kinetic, rhs, probe), MatrixStatus::kRegular);
    split[0] = probe;
    BackSubstitute(c.sys, rhs, split);
    EXPECT_EQ(split, whole);
  }
}

// The reduction over a block pattern: blocks holding only the pattern's
// entries (the patterns with their own kernels, one served by the dense
// kernel, and the dense ones) solve to rounding; a block whose pivot (for
// four coupled species, whose leading 2 x 2 block) is singular in natural
// order (the last box's, where the reduction starts) or small against the
// entries it eliminates (a box inside) goes to the pivoted inversion.
TEST(DigitalBlockSolver, SparseReductionSolvesWithinItsPattern) {
  auto bits = [](std::initializer_list<std::pair<int, int>> entries) {
    BlockPattern p = 0;
    for (const auto& e : entries) p |= PatternBit(e.first, e.second);
    return p;
  };
  struct Pattern {
    int last;
    BlockPattern entries;
  };
  const Pattern patterns[] = {
      {3, bits({{0, 2}, {2, 0}, {3, 0}, {3, 2}})},  // the second apart, the fourth fed by the first and third
      {2, bits({{1, 2}, {2, 1}})},                  // the first apart
      {3, bits({{0, 1}, {1, 2}, {2, 3}})},          // a chain, no kernel of its own
      {0, DensePattern(0)},
      {1, DensePattern(1)},
      {2, DensePattern(2)},
      {3, DensePattern(3)}};
  Numbers rnd;
  for (const Pattern& p : patterns) {
    const BlockPattern closed = ClosedPattern(p.entries, p.last);
    for (int boxes : {1, 2, 9, 30}) {
      for (bool awkward : {false, true}) {
        SCOPED_TRACE("species " + std::to_string(p.last + 1) + ", boxes " + std::to_string(boxes) +
                     (awkward ? ", awkward pivots" : ""));
        Case c = MakeCase(boxes, p.last, rnd);
        if (p.last == 0) c.link[0][0] = c.kinetic[0][0] = 1.0;
        c.linkInverse = c.link;
        ASSERT_EQ(InvertSmallMatrix(c.linkInverse, p.last), MatrixStatus::kRegular);
        for (int j = 1; j <= boxes; ++j)
          for (int s = 0; s <= p.last; ++s)
            for (int t = 0; t <= p.last; ++t)
              if ((closed & PatternBit(s, t)) == 0) c.sys.blocks[j][s][t] = 0.0;
        if (awkward && p.last > 0) {
          // Regular blocks whose first pivot (and for four species whose
          // leading 2 x 2 block) cannot serve: rows 0 and k of a dominant
          // block exchanged.
          const int k = p.last == 1 ? 1 : 2;
          for (int j : {boxes, (boxes + 1) / 2}) {
            SmallMatrix& b = c.sys.blocks[j];
            for (int t = 0; t <= p.last; ++t) {
              b[0][t] = t == k ? (j == boxes ? 40.0 : 50.0) : 0.0;
              b[k][t] = t == 0 ? 30.0 : t == k ? (j == boxes ? 0.0 : 2.0) : 0.0;
            }
          }
        }
        std::vector<BlockFold> fold;
        FoldCouplings(c.sys, fold);
        const BlockPattern used = awkward && p.last > 0 ? DensePattern(p.last) : closed;
        std::vector<SpeciesVector> x = c.old, rhs(c.old.size());
        ASSERT_EQ(EliminateAndReduceSparse(c.sys, c.linkInverse, fold, used, c.old, rhs),
                  MatrixStatus::kRegular);
        ASSERT_EQ(SolveSurface(c.sys, c.kinetic, rhs, x[0]), MatrixStatus::kRegular);
        BackSubstituteSparse(c.sys, used, rhs, x);
        EXPECT_LT(WorstResidual(c, x), 1e-13);
        // The separate sweep gives the fused one's right-hand sides.
        std::vector<SpeciesVector> again(c.old.size());
        ReduceRightHandSidesSparse(c.sys, used, c.old, again);
        for (int j = 1; j <= boxes; ++j)
          for (int s = 0; s <= p.last; ++s) EXPECT_NEAR(again[j][s], rhs[j][s], 1e-13 * std::fabs(rhs[j][s]));
      }
    }
  }
}

// The folded sweeps of diagonal blocks: the right-hand side a weighted sum
// of up to three states, the box and surface equations hold to rounding;
// coupled blocks are refused.
TEST(DigitalBlockSolver, DiagonalSweepSolvesUncoupledSpecies) {
  Numbers rnd;
  for (int last : {0, 1, 3}) {
    for (int boxes : {1, 2, 25}) {
      for (int terms : {1, 2, 3}) {
        SCOPED_TRACE("species " + std::to_string(last + 1) + ", boxes " + std::to_string(boxes) + ", terms " +
                     std::to_string(terms));
        Case c = MakeCase(boxes, last, rnd);
        if (last == 0) c.link[0][0] = c.kinetic[0][0] = 1.0;
        c.linkInverse = c.link;
        ASSERT_EQ(InvertSmallMatrix(c.linkInverse, last), MatrixStatus::kRegular);
        for (int j = 1; j <= boxes; ++j)
          for (int s = 0; s <= last; ++s)
            for (int t = 0; t <= last; ++t)
              if (s != t) c.sys.blocks[j][s][t] = 0.0;
        ASSERT_EQ(EliminateBlocks(c.sys, c.linkInverse), MatrixStatus::kRegular);
        DiagonalSweep sweep;
        ASSERT_TRUE(FoldDiagonal(c.sys, sweep));
        // The states combined; the bulk node of the first is the system's.
        std::vector<SpeciesVector> x0 = c.old, x1 = c.old, x2 = c.old;
        for (int j = 0; j <= boxes; ++j)
          for (int s = 0; s <= last; ++s) {
            x1[j][s] = rnd.Next(0.0, 1.0);
            x2[j][s] = rnd.Next(0.0, 1.0);
          }
        const double w0 = terms == 1 ? 1.0 : 18.0 / 11.0, w1 = -9.0 / 11.0, w2 = 2.0 / 11.0;
        for (int j = 0; j <= boxes; ++j)
          for (int s = 0; s <= last; ++s)
            c.old[j][s] =
                w0 * x0[j][s] + (terms >= 2 ? w1 * x1[j][s] : 0.0) + (terms >= 3 ? w2 * x2[j][s] : 0.0);
        std::vector<SpeciesVector> x = c.old, rhs(c.old.size());
        ReduceDiagonal(sweep, w0, x0, w1, terms >= 2 ? &x1 : nullptr, w2, terms >= 3 ? &x2 : nullptr, rhs);
        ASSERT_EQ(SolveSurface(c.sys, c.kinetic, rhs, x[0]), MatrixStatus::kRegular);
        // The closed form of one or two species solves the same system.
        std::vector<SpeciesVector> y = x;
        EXPECT_EQ(SolveSurfaceSmall(c.sys, c.kinetic, rhs[1], y[0]), last <= 1);
        BackDiagonal(sweep, rhs, x);
        EXPECT_EQ(x[boxes + 1], c.old[boxes + 1]);
        EXPECT_LT(WorstResidual(c, x), 1e-13);
        if (last <= 1) {
          BackDiagonal(sweep, rhs, y);
          EXPECT_LT(WorstResidual(c, y), 1e-13);
        }
      }
    }
  }
  Numbers other;
  Case coupled = MakeCase(5, 1, other);
  ASSERT_EQ(EliminateBlocks(coupled.sys, coupled.linkInverse), MatrixStatus::kRegular);
  DiagonalSweep sweep;
  EXPECT_FALSE(FoldDiagonal(coupled.sys, sweep));
  EXPECT_EQ(sweep.boxes, 0);
  // A singular surface system is left to SolveSurface, which names it.
  SmallMatrix zero{};
  SpeciesVector surface{7.0, 7.0};
  const std::vector<SpeciesVector> rhs(coupled.old.size(), SpeciesVector{1.0, 1.0});
  for (int s = 0; s < 2; ++s) coupled.sys.lower[1][s] = 0.0;
  EXPECT_FALSE(SolveSurfaceSmall(coupled.sys, zero, rhs[1], surface));
  EXPECT_EQ(surface[0], 7.0);
  EXPECT_NE(SolveSurface(coupled.sys, zero, rhs, surface), MatrixStatus::kRegular);
}

}  // namespace
}  // namespace zorvan
