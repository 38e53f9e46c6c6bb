/*
 * Carries out an implicit step one species at a time where no species couples to another inside a
 * box, so each box costs scalar products instead of matrix ones. FoldDiagonal copies the
 * coefficients out of an eliminated BlockSystem, and must run again whenever that system changes.
 * ReduceDiagonal then runs from the outermost box inward to F_1, SolveSurfaceSmall can turn F_1
 * into the surface values, and BackDiagonal runs outward from those values in conc[0]. Species may
 * still mix at the surface, which is why that solve reads the BlockSystem and not the sweep.
 */
#include "numerics/diagonal_sweep.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace zorvan {

namespace {

// The right-hand side of box j: the weighted sum of the states given.
template <int S, int Terms>
inline void Combine(double w0, const SpeciesVector& a, double w1, const SpeciesVector* b, double w2,
                    const SpeciesVector* c, double* out) {
  for (int s = 0; s < S; ++s) {
    double r = w0 * a[s];
    if constexpr (Terms >= 2) r += w1 * b->data()[s];
    if constexpr (Terms >= 3) r += w2 * c->data()[s];
    out[s] = r;
  }
}

template <int S, int Terms>
void Reduce(const DiagonalSweep& d, double w0, const SpeciesVector* x0, double w1, const SpeciesVector* x1,
            double w2, const SpeciesVector* x2, SpeciesVector* f) {
  const int n = d.boxes;
  // With no boxes, f[n] would be the surface entry f[0], which the reduction must not write.
  if (n < 1) return;
  const SpeciesVector* carry = d.carry.data();
  double r[S], next[S];
  Combine<S, Terms>(w0, x0[n], w1, x1 + n, w2, x2 + n, r);
  for (int s = 0; s < S; ++s) f[n][s] = next[s] = r[s] + d.bulk[s] * x0[n + 1][s];
  // next holds F_(j+1) from the pass before, so j must descend. With r = 2, carry = 0.5 and next =
  // 4, F_j is 4.
  for (int j = n - 1; j >= 1; --j) {
    Combine<S, Terms>(w0, x0[j], w1, x1 + j, w2, x2 + j, r);
    for (int s = 0; s < S; ++s) f[j][s] = next[s] = r[s] + carry[j][s] * next[s];
  }
}

template <int S>
void Back(const DiagonalSweep& d, const SpeciesVector* f, SpeciesVector* c) {
  const int n = d.boxes;
  const SpeciesVector* gain = d.gain.data();
  const SpeciesVector* pull = d.pull.data();
  double before[S];
  for (int s = 0; s < S; ++s) before[s] = c[0][s];
  // before holds C_(j-1), so j must ascend. With gain 0.5, f 2, pull 0.25 and before 4, C_j is 1 +
  // 1 = 2.
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s < S; ++s) c[j][s] = before[s] = gain[j][s] * f[j][s] + pull[j][s] * before[s];
}

// Turns the last species index (0..3) into a compile-time count (1..4), passed as a type so that
// op can use it as a template argument.
template <class Op>
void BySpecies(int last, Op&& op) {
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
      throw std::logic_error("diagonal sweep: species count outside 1..4");
  }
}

}  // namespace

bool FoldDiagonal(const BlockSystem& sys, DiagonalSweep& sweep) {
  sweep = DiagonalSweep{};
  const int n = sys.boxes, last = sys.last;
  // The test is exact: a tiny entry or a NaN off the diagonal also refuses the fold, since the
  // sweeps would drop it.
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s <= last; ++s)
      for (int t = 0; t <= last; ++t)
        if (s != t && (sys.blocks[j][s][t] != 0.0 || sys.inverse[j][s][t] != 0.0)) return false;
  sweep.boxes = n;
  sweep.last = last;
  const auto size = static_cast<size_t>(n) + 2;
  sweep.carry.assign(size, SpeciesVector{});
  sweep.gain.assign(size, SpeciesVector{});
  sweep.pull.assign(size, SpeciesVector{});
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s <= last; ++s) {
      // carry[n] stays zero because box n has no G_(n+1); its outer neighbour is the bulk node,
      // reached through bulk.
      if (j < n) sweep.carry[j][s] = sys.upper[j][s] * sys.inverse[j + 1][s][s];
      sweep.gain[j][s] = sys.inverse[j][s][s];
      sweep.pull[j][s] = sys.inverse[j][s][s] * sys.lower[j][s];
    }
  for (int s = 0; s <= last; ++s) sweep.bulk[s] = sys.upper[n][s];
  return true;
}

void ReduceDiagonal(const DiagonalSweep& sweep, double w0, const std::vector<SpeciesVector>& x0, double w1,
                    const std::vector<SpeciesVector>* x1, double w2, const std::vector<SpeciesVector>* x2,
                    std::vector<SpeciesVector>& rhs) {
  const SpeciesVector* a = x0.data();
  const SpeciesVector* b = x1 != nullptr ? x1->data() : a;
  const SpeciesVector* c = x2 != nullptr ? x2->data() : a;
  BySpecies(sweep.last, [&](auto size) {
    constexpr int S = decltype(size)::value;
    if (x2 != nullptr)
      Reduce<S, 3>(sweep, w0, a, w1, b, w2, c, rhs.data());
    else if (x1 != nullptr)
      Reduce<S, 2>(sweep, w0, a, w1, b, w2, c, rhs.data());
    else
      Reduce<S, 1>(sweep, w0, a, w1, b, w2, c, rhs.data());
  });
}

void BackDiagonal(const DiagonalSweep& sweep, const std::vector<SpeciesVector>& rhs,
                  std::vector<SpeciesVector>& conc) {
  BySpecies(sweep.last, [&](auto size) { Back<decltype(size)::value>(sweep, rhs.data(), conc.data()); });
}

bool SolveSurfaceSmall(const BlockSystem& sys, const SmallMatrix& kinetic, const SpeciesVector& reduced,
                       SpeciesVector& surface) {
  if (sys.last == 0) {
    const double m = sys.surface[0][0] * kinetic[0][0] - sys.lower[1][0];
    if (m == 0.0) return false;
    const double c = reduced[0] / m;
    // Also catches a NaN in m, which passes the comparison with zero.
    if (!std::isfinite(c)) return false;
    surface[0] = c;
    return true;
  }
  if (sys.last != 1) return false;
  const SmallMatrix& e = sys.surface;
  double m[2][2];
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 2; ++t) m[s][t] = e[s][0] * kinetic[0][t] + e[s][1] * kinetic[1][t];
  m[0][0] -= sys.lower[1][0];
  m[1][1] -= sys.lower[1][1];
  // Cramer's rule: for m = [4 1; 2 3] and reduced = (9, 7), det = 10, c0 = (27 - 7) / 10 = 2 and
  // c1 = (28 - 18) / 10 = 1.
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double c0 = (m[1][1] * reduced[0] - m[0][1] * reduced[1]) / det;
  const double c1 = (m[0][0] * reduced[1] - m[1][0] * reduced[0]) / det;
  // A tiny determinant can still overflow the quotients; both are checked before either is stored,
  // so a failure leaves surface untouched.
  if (!std::isfinite(c0) || !std::isfinite(c1)) return false;
  surface[0] = c0;
  surface[1] = c1;
  return true;
}

}  // namespace zorvan
