// The small dense-matrix routines: inversion with full pivoting, the
// diagonal shortcut, and the product.
#include "numerics/linear_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "test_util.h"

namespace zorvan {
namespace {

SmallMatrix Make(const std::vector<std::vector<double>>& rows) {
  SmallMatrix m{};
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) m[i][j] = rows[i][j];
  return m;
}

void ExpectExactly(const SmallMatrix& actual, const std::vector<std::vector<double>>& expected) {
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t j = 0; j < expected[i].size(); ++j)
      EXPECT_EQ(actual[i][j], expected[i][j]) << "element (" << i << ", " << j << ")";
}

constexpr MatrixStatus kRegular = MatrixStatus::kRegular;
constexpr MatrixStatus kSingular = MatrixStatus::kSingular;

// Every intermediate value of this elimination is a short binary fraction,
// so the inverse comes out exactly.
TEST(Inversion, TwoByTwoExactly) {
  SmallMatrix a = Make({{2, 1}, {1, 1}});
  EXPECT_EQ(InvertMatrix(a, 1), kRegular);
  ExpectExactly(a, {{1, -1}, {-1, 2}});
}

// A classic matrix with an integer inverse. Entries up to 24 and a condition
// number near 1e3 leave a rounding error of a few 1e-13 at most.
TEST(Inversion, ThreeByThreeWithIntegerInverse) {
  SmallMatrix a = Make({{1, 2, 3}, {0, 1, 4}, {5, 6, 0}});
  const double inverse[3][3] = {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}};
  EXPECT_EQ(InvertMatrix(a, 2), kRegular);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], inverse[i][j], 1e-12) << i << ", " << j;
}

// Pivoting only swaps rows and columns here; the unscrambling must bring the
// transpose out exactly.
TEST(Inversion, PermutationMatrixExactly) {
  SmallMatrix p = Make({{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}});
  SmallMatrix a = p;
  EXPECT_EQ(InvertMatrix(a, 3), kRegular);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a[i][j], p[j][i]) << i << ", " << j;

  // A scaled permutation: the pivots are the non-zero entries themselves.
  SmallMatrix s = Make({{0, 0, 0, 0, 0, 4},
                        {0, 0, 0, -2, 0, 0},
                        {8, 0, 0, 0, 0, 0},
                        {0, 0.5, 0, 0, 0, 0},
                        {0, 0, 0, 0, 16, 0},
                        {0, 0, -0.25, 0, 0, 0}});
  EXPECT_EQ(InvertMatrix(s, 5), kRegular);
  ExpectExactly(s, {{0, 0, 0.125, 0, 0, 0},
                    {0, 0, 0, 2, 0, 0},
                    {0, 0, 0, 0, 0, -4},
                    {0, -0.5, 0, 0, 0, 0},
                    {0, 0, 0, 0, 0.0625, 0},
                    {0.25, 0, 0, 0, 0, 0}});
}

TEST(Inversion, OneByOne) {
  SmallMatrix a = Make({{-8}});
  EXPECT_EQ(InvertMatrix(a, 0), kRegular);
  EXPECT_EQ(a[0][0], -0.125);

  SmallMatrix zero{};
  EXPECT_EQ(InvertMatrix(zero, 0), kSingular);
  EXPECT_EQ(zero[0][0], 0.0);

  SmallMatrix shortcut = Make({{4}});
  EXPECT_EQ(InvertSmallMatrix(shortcut, 0), kRegular);
  EXPECT_EQ(shortcut[0][0], 0.25);
  // The shortcut divides: a zero is a division by zero, not a singular matrix.
  SmallMatrix zeroShortcut{};
  EXPECT_EQ(InvertSmallMatrix(zeroShortcut, 0), MatrixStatus::kDivisionByZero);
  SmallMatrix tinyShortcut = Make({{1e-310}});
  EXPECT_EQ(InvertSmallMatrix(tinyShortcut, 0), MatrixStatus::kOverflow);
  SmallMatrix nanShortcut = Make({{NAN}});
  EXPECT_EQ(InvertSmallMatrix(nanShortcut, 0), MatrixStatus::kOverflow);
}

// The singularity test compares the largest remaining element with 1, so an
// invertible matrix of tiny entries counts as singular; it is left untouched
// because the test fails at the first stage.
TEST(Inversion, TinyEntriesAreSingular) {
  SmallMatrix a = Make({{2e-17, 1e-17}, {1e-17, 2e-17}});
  const SmallMatrix before = a;
  EXPECT_EQ(InvertMatrix(a, 1), kSingular);
  EXPECT_EQ(a, before);
  // Just above the threshold the matrix is inverted.
  SmallMatrix b = Make({{1e-15}});
  EXPECT_EQ(InvertMatrix(b, 0), kRegular);
  EXPECT_CLOSE(b[0][0], 1e15, 1e-15);
}

// Row 2 is twice row 1; every step is exact, so the last remaining element
// is exactly 0 at the third stage.
TEST(Inversion, RankDeficientThreeByThree) {
  SmallMatrix a = Make({{1, 2, 4}, {2, 4, 8}, {1, 1, 1}});
  EXPECT_EQ(InvertMatrix(a, 2), kSingular);
}

// With equal largest elements the first one in row-major order is the pivot.
// The singular matrix below stops after the first stage, and what it leaves
// behind shows the pivot: (0, 0) gives -0.5 in the corner, the later tie at
// (0, 1) would have given +0.5.
TEST(Inversion, FirstLargestElementIsThePivot) {
  SmallMatrix a = Make({{-2, 2}, {1, -1}});
  EXPECT_EQ(InvertMatrix(a, 1), kSingular);
  ExpectExactly(a, {{-0.5, -1}, {0.5, 0}});

  // The same tie one row lower: the search covers only the remaining block.
  SmallMatrix b = Make({{4, 0, 0}, {0, -2, 2}, {0, 1, -1}});
  EXPECT_EQ(InvertMatrix(b, 2), kSingular);
  ExpectExactly(b, {{0.25, 0, 0}, {0, -0.5, -1}, {0, 0.5, 0}});
}

// Random well-conditioned 4 x 4 matrices (diagonal shifted by 4, condition
// number below about 10), with their rows shuffled so that the pivots lie off
// the diagonal: A * inv(A) equals I to within a few rounding errors, well
// inside 1e-13. The fixed-size forms give the same bits as the general ones.
TEST(Inversion, RandomFourByFourTimesInverseIsIdentity) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  for (int trial = 0; trial < 1000; ++trial) {
    std::array<int, 4> order = {0, 1, 2, 3};
    std::shuffle(order.begin(), order.end(), rng);
    SmallMatrix a{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) a[static_cast<size_t>(order[i])][j] = entry(rng) + (i == j ? 4.0 : 0.0);
    SmallMatrix inv = a;
    ASSERT_EQ(InvertSmallMatrix(inv, 3), kRegular);
    SmallMatrix product{};
    MultiplyMatrices(a, inv, 3, 3, 3, product);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-13) << trial;
    SmallMatrix fixed = a, fixedProduct{};
    ASSERT_EQ(InvertFixed<4>(fixed), kRegular);
    MultiplyFixed<4>(a, fixed, fixedProduct);
    ASSERT_EQ(fixed, inv) << trial;
    ASSERT_EQ(fixedProduct, product) << trial;
  }
}

TEST(Inversion, DiagonalShortcut) {
  SmallMatrix a = Make({{2, 0, 0}, {0, -4, 0}, {0, 0, 1e-17}});
  EXPECT_EQ(InvertSmallMatrix(a, 2), kRegular);
  // The tiny element is simply inverted: no pivot search, no singular matrix.
  ExpectExactly(a, {{0.5, 0, 0}, {0, -0.25, 0}, {0, 0, 1e17}});

  SmallMatrix zero = Make({{2, 0}, {0, 0}});
  EXPECT_EQ(InvertSmallMatrix(zero, 1), MatrixStatus::kDivisionByZero);

  // One non-zero off-diagonal element sends the matrix through the full
  // inversion.
  SmallMatrix coupled = Make({{2, 0}, {1, 1}});
  EXPECT_EQ(InvertSmallMatrix(coupled, 1), kRegular);
  ExpectExactly(coupled, {{0.5, 0}, {-0.5, 1}});
  SmallMatrix coupledZero = Make({{0, 1e-300}, {0, 0}});
  EXPECT_EQ(InvertSmallMatrix(coupledZero, 1), kSingular);
}

TEST(Inversion, LastIndexOutsideTheMatrixIsAProgrammingError) {
  SmallMatrix a{};
  EXPECT_THROW((void)InvertMatrix(a, 6), std::logic_error);
  EXPECT_THROW((void)InvertSmallMatrix(a, -1), std::logic_error);
}

TEST(MultiplyMatrices, RectangularAndMatrixVector) {
  const SmallMatrix a = Make({{1, 2, 3}, {4, 5, 6}});
  const SmallMatrix b = Make({{7, 8}, {9, 10}, {11, 12}});
  SmallMatrix c{};
  c[2][2] = 99;
  MultiplyMatrices(a, b, 1, 2, 1, c);
  ExpectExactly(c, {{58, 64}, {139, 154}});
  EXPECT_EQ(c[2][2], 99);  // outside 0..m x 0..n nothing is written
  EXPECT_EQ(c[0][2], 0);

  // n = 0: a matrix times a one-column vector.
  const SmallMatrix m = Make({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}});
  const SmallMatrix v = Make({{1}, {2}, {3}});
  SmallMatrix mv{};
  mv[0][1] = 5;
  MultiplyMatrices(m, v, 2, 2, 0, mv);
  ExpectExactly(mv, {{0}, {0}, {4}});
  EXPECT_EQ(mv[0][1], 5);

  SmallMatrix same = a;
  EXPECT_THROW(MultiplyMatrices(same, b, 1, 2, 1, same), std::logic_error);
}

}  // namespace
}  // namespace zorvan
