// The block solver's reduction and sweeps over the entries a system's blocks
// can hold. Each kernel is instantiated for a species count S and a closed
// pattern M known at compile time, so that the loops unroll and the products
// of entries outside M disappear; a pattern without its own instance is
// served by the dense instance of its species count.
#include "numerics/sparse_block_solver.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zorvan {

namespace {

constexpr int W = kMaxSpecies;

template <unsigned M>
constexpr bool On(int s, int t) {
  return ((M >> (s * W + t)) & 1u) != 0;
}

// A pivot may eliminate entries up to kGrowth times its size; a smaller one
// (or one below kSmallPivot) sends the block to the pivoted inversion.
constexpr double kGrowth = 10.0;
constexpr double kSmallPivot = 1e-8;

// The sum of p[0 .. K-1] in pairs.
template <int K>
inline double PairSum(const double* p) {
  if constexpr (K == 1) {
    return p[0];
  } else {
    return PairSum<K / 2>(p) + PairSum<K - K / 2>(p + K / 2);
  }
}

template <int S, unsigned M>
constexpr int RowCount(int s) {
  int k = 0;
  for (int t = 0; t < S; ++t) k += On<M>(s, t) ? 1 : 0;
  return k;
}

// out[s] = sum over t of m(s, t) v[t] for the entries of M, the products
// summed in pairs.
template <int S, unsigned M, int R>
[[gnu::always_inline]] inline double RowProduct(const SmallMatrix& m, const double* v) {
  constexpr int K = RowCount<S, M>(R);
  double p[K > 0 ? K : 1];
  int k = 0;
#pragma GCC unroll 4
  for (int t = 0; t < S; ++t)
    if (On<M>(R, t)) p[k++] = m[R][t] * v[t];
  if constexpr (K == 0)
    return 0.0;
  else
    return PairSum<K>(p);
}

template <int S, unsigned M, int... R>
[[gnu::always_inline]] inline void ApplyRows(const SmallMatrix& m, const double* v, double* out,
                                             std::integer_sequence<int, R...>) {
  ((out[R] = RowProduct<S, M, R>(m, v)), ...);
}

template <int S, unsigned M>
[[gnu::always_inline]] inline void Apply(const SmallMatrix& m, const double* v, double* out) {
  ApplyRows<S, M>(m, v, out, std::make_integer_sequence<int, S>{});
}

// Gauss-Jordan stage L without exchanges on the entries of M; ok turns false
// where the pivot is too small for it.
template <int S, unsigned M, int L>
[[gnu::always_inline]] inline void Stage(double (&m)[S][S], bool& ok) {
  const double size = std::fabs(m[L][L]);
  ok &= size >= kSmallPivot;
#pragma GCC unroll 4
  for (int i = L + 1; i < S; ++i)
    if (On<M>(i, L)) ok &= std::fabs(m[i][L]) <= kGrowth * size;
  // The products m(i, L) m(L, j) do not wait for the reciprocal.
  const double pivot = 1.0 / m[L][L];
#pragma GCC unroll 4
  for (int i = 0; i < S; ++i) {
    if (i == L || !On<M>(i, L)) continue;
    const double ail = m[i][L];
#pragma GCC unroll 4
    for (int j = 0; j < S; ++j)
      if (j != L && On<M>(L, j)) m[i][j] = m[i][j] - ail * m[L][j] * pivot;
    m[i][L] = -ail * pivot;
  }
  m[L][L] = pivot;
#pragma GCC unroll 4
  for (int j = 0; j < S; ++j)
    if (j != L && On<M>(L, j)) m[L][j] = m[L][j] * pivot;
}

template <int S, unsigned M>
inline bool InvertUnpivoted(double (&m)[S][S]) {
  bool ok = true;
  [&]<int... L>(std::integer_sequence<int, L...>) { (Stage<S, M, L>(m, ok), ...); }
  (std::make_integer_sequence<int, S>{});
  return ok;
}

template <int S, unsigned M>
MatrixStatus EliminateReduce(BlockSystem& sys, const SmallMatrix& linkInverse,
                             const std::vector<BlockFold>& fold, const std::vector<SpeciesVector>& conc,
                             std::vector<SpeciesVector>& rhs, const SpeciesVector* add) {
  const int n = sys.boxes;
  const SpeciesVector* c = conc.data();
  SpeciesVector* f = rhs.data();
  const SpeciesVector* up = sys.upper.data();
  for (int j = n; j >= 1; --j) {
    const SmallMatrix& b = sys.blocks[j];
    double m[S][S];
    if (j == n) {
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s) {
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) m[s][t] = On<M>(s, t) ? b[s][t] : 0.0;
        f[n][s] = (add != nullptr ? c[n][s] + add[n][s] : c[n][s]) + up[n][s] * c[n + 1][s];
      }
    } else {
      const SmallMatrix& g = sys.inverse[j + 1];
      const BlockFold& fo = fold[j];
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) m[s][t] = On<M>(s, t) ? b[s][t] - fo[s][t] * g[s][t] : 0.0;
      double carried[S];
      Apply<S, M>(g, f[j + 1].data(), carried);
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
        f[j][s] = (add != nullptr ? c[j][s] + add[j][s] : c[j][s]) + up[j][s] * carried[s];
    }
    SmallMatrix& inv = sys.inverse[j];
    if (j == 1) {
      SmallMatrix reduced{};
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) reduced[s][t] = m[s][t];
      MultiplyFixed<S>(reduced, linkInverse, sys.surface);
    }
    if (InvertUnpivoted<S, M>(m)) {
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) inv[s][t] = m[s][t];
    } else {
      // E_j again (G_(j+1) is still there), inverted with exchanges.
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t)
          inv[s][t] = !On<M>(s, t) ? 0.0
                      : j == n     ? b[s][t]
                                   : b[s][t] - fold[j][s][t] * sys.inverse[j + 1][s][t];
      const MatrixStatus status = InvertSmallFixed<S>(inv);
      if (status != MatrixStatus::kRegular) return status;
    }
  }
  return MatrixStatus::kRegular;
}

template <int S, unsigned M>
void Reduce(const BlockSystem& sys, const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs) {
  const int n = sys.boxes;
  if (n < 1) return;
  const SpeciesVector* c = conc.data();
  SpeciesVector* f = rhs.data();
  const SpeciesVector* up = sys.upper.data();
  const SmallMatrix* g = sys.inverse.data();
  for (int s = 0; s < S; ++s) f[n][s] = c[n][s] + up[n][s] * c[n + 1][s];
  for (int j = n - 1; j >= 1; --j) {
    double carried[S];
    Apply<S, M>(g[j + 1], f[j + 1].data(), carried);
    for (int s = 0; s < S; ++s) f[j][s] = c[j][s] + up[j][s] * carried[s];
  }
}

template <int S, unsigned M>
void Back(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs, std::vector<SpeciesVector>& conc) {
  const int n = sys.boxes;
  SpeciesVector* c = conc.data();
  const SpeciesVector* f = rhs.data();
  const SpeciesVector* low = sys.lower.data();
  const SmallMatrix* g = sys.inverse.data();
  for (int j = 1; j <= n; ++j) {
    double v[S];
    for (int s = 0; s < S; ++s) v[s] = f[j][s] + low[j][s] * c[j - 1][s];
    Apply<S, M>(g[j], v, c[j].data());
  }
}

// The patterns with their own instances, closed: four species of which the
// second stands alone and the fourth is produced from the first and third
// only (a dissociation feeding a fourth species beside an electrode couple),
// and three of which the first stands alone (a dimerisation of the second
// into the third).
constexpr unsigned Bits(std::initializer_list<std::pair<int, int>> entries) {
  unsigned m = 0;
  for (const auto& e : entries) m |= 1u << (e.first * W + e.second);
  return m;
}
constexpr unsigned kFourApart = Bits({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 2}, {2, 0}, {3, 0}, {3, 2}});
constexpr unsigned kThreeApart = Bits({{0, 0}, {1, 1}, {2, 2}, {1, 2}, {2, 1}});

template <int S>
constexpr unsigned Dense() {
  unsigned m = 0;
  for (int s = 0; s < S; ++s)
    for (int t = 0; t < S; ++t) m |= 1u << (s * W + t);
  return m;
}

// --- Four coupled species: the rows in pairs of lanes ----------------------
//
// The dense four-species kernels form the reduced blocks and the products
// with them on a row as two vectors of two doubles (GCC's vector extension;
// SSE2 on x86-64, plain pairs elsewhere), so that every product and
// difference of a row takes two instructions instead of four; a
// matrix-vector product sums each row's products as (p0 + p2) + (p1 + p3).
// A block is inverted in 2 x 2 blocks (InvertInBlocks): the reduction waits
// on each inversion before the next box, and two reciprocals wait on one
// another where Gauss-Jordan's four would.

using V2 = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline V2 Load2(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }

// conc (plus add where given) of box j, species k and k + 1.
[[gnu::always_inline]] inline V2 Start2(const SpeciesVector* c, const SpeciesVector* add, int j, int k) {
  const V2 v = Load2(&c[j][k]);
  return add != nullptr ? v + Load2(&add[j][k]) : v;
}

struct Row4 {
  V2 lo, hi;  // columns 0, 1 and 2, 3
};

// out = m v for the rows of a four-species block.
[[gnu::always_inline]] inline void Apply4(const SmallMatrix& m, V2 vlo, V2 vhi, double* out) {
  V2 sum[4];
#pragma GCC unroll 4
  for (int s = 0; s < 4; ++s) sum[s] = Load2(&m[s][0]) * vlo + Load2(&m[s][2]) * vhi;
  const V2 first = {sum[0][0], sum[1][0]}, second = {sum[0][1], sum[1][1]};
  const V2 third = {sum[2][0], sum[3][0]}, fourth = {sum[2][1], sum[3][1]};
  Store2(out, first + second);
  Store2(out + 2, third + fourth);
}

// A 2 x 2 block as its two rows.
struct Block2 {
  V2 a, b;
};

[[gnu::always_inline]] inline V2 Splat(double x) { return V2{x, x}; }
[[gnu::always_inline]] inline Block2 Times(const Block2& x, const Block2& y) {
  return {Splat(x.a[0]) * y.a + Splat(x.a[1]) * y.b, Splat(x.b[0]) * y.a + Splat(x.b[1]) * y.b};
}
[[gnu::always_inline]] inline Block2 Scaled(const Block2& x, double f) {
  return {x.a * Splat(f), x.b * Splat(f)};
}
[[gnu::always_inline]] inline Block2 Adjugate(const Block2& x) {
  return {V2{x.b[1], -x.a[1]}, V2{-x.b[0], x.a[0]}};
}
[[gnu::always_inline]] inline double Determinant(const Block2& x) {
  return x.a[0] * x.b[1] - x.a[1] * x.b[0];
}

// Replaces the four-species block r by its inverse in 2 x 2 blocks,
//   E = [P Q; R T],  S = T - R P^-1 Q,
//   E^-1 = [P^-1 + P^-1 Q S^-1 R P^-1, -P^-1 Q S^-1; -S^-1 R P^-1, S^-1],
// two reciprocals where Gauss-Jordan takes four one after the other (the
// products of the adjugates do not wait for them). False, leaving r
// partly transformed, where a pivot of P or S in natural order is below
// kSmallPivot or eliminates an entry more than kGrowth times its size, or a
// multiplier of R P^-1 exceeds kGrowth.
[[gnu::always_inline]] inline bool InvertInBlocks(Row4 (&r)[4]) {
  const Block2 p{r[0].lo, r[1].lo}, q{r[0].hi, r[1].hi}, rr{r[2].lo, r[3].lo}, t{r[2].hi, r[3].hi};
  const double detP = Determinant(p);
  const Block2 adjP = Adjugate(p);
  const Block2 xu = Times(rr, adjP), yu = Times(adjP, q), mu = Times(xu, q);
  const double rdP = 1.0 / detP;
  const Block2 s{t.a - mu.a * Splat(rdP), t.b - mu.b * Splat(rdP)};
  const double detS = Determinant(s);
  const Block2 adjS = Adjugate(s);
  const double rdS = 1.0 / detS;
  const Block2 x = Scaled(xu, rdP), y = Scaled(yu, rdP), pInv = Scaled(adjP, rdP);
  const Block2 sInv = Scaled(adjS, rdS);
  const Block2 g12 = Scaled(Times(y, sInv), -1.0), g21 = Scaled(Times(sInv, x), -1.0);
  const Block2 g12x = Times(g12, x);
  const Block2 g11{pInv.a - g12x.a, pInv.b - g12x.b};
  const double p00 = std::fabs(p.a[0]), s00 = std::fabs(s.a[0]);
  bool ok = p00 >= kSmallPivot && std::fabs(p.b[0]) <= kGrowth * p00 && std::fabs(detP) >= kSmallPivot * p00;
  ok &= s00 >= kSmallPivot && std::fabs(s.b[0]) <= kGrowth * s00 && std::fabs(detS) >= kSmallPivot * s00;
  ok &= std::fabs(x.a[0]) <= kGrowth && std::fabs(x.a[1]) <= kGrowth && std::fabs(x.b[0]) <= kGrowth &&
        std::fabs(x.b[1]) <= kGrowth;
  r[0] = {g11.a, g12.a};
  r[1] = {g11.b, g12.b};
  r[2] = {g21.a, sInv.a};
  r[3] = {g21.b, sInv.b};
  return ok;
}

MatrixStatus EliminateReduce4(BlockSystem& sys, const SmallMatrix& linkInverse,
                              const std::vector<BlockFold>& fold, const std::vector<SpeciesVector>& conc,
                              std::vector<SpeciesVector>& rhs, const SpeciesVector* add) {
  const int n = sys.boxes;
  const SpeciesVector* c = conc.data();
  SpeciesVector* f = rhs.data();
  const SpeciesVector* up = sys.upper.data();
  for (int j = n; j >= 1; --j) {
    const SmallMatrix& b = sys.blocks[j];
    Row4 r[4];
    if (j == n) {
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) r[s] = {Load2(&b[s][0]), Load2(&b[s][2])};
      Store2(&f[n][0], Start2(c, add, n, 0) + Load2(&up[n][0]) * Load2(&c[n + 1][0]));
      Store2(&f[n][2], Start2(c, add, n, 2) + Load2(&up[n][2]) * Load2(&c[n + 1][2]));
    } else {
      const SmallMatrix& g = sys.inverse[j + 1];
      const BlockFold& fo = fold[j];
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s)
        r[s] = {Load2(&b[s][0]) - Load2(&fo[s][0]) * Load2(&g[s][0]),
                Load2(&b[s][2]) - Load2(&fo[s][2]) * Load2(&g[s][2])};
      double carried[4];
      Apply4(g, Load2(&f[j + 1][0]), Load2(&f[j + 1][2]), carried);
      Store2(&f[j][0], Start2(c, add, j, 0) + Load2(&up[j][0]) * Load2(&carried[0]));
      Store2(&f[j][2], Start2(c, add, j, 2) + Load2(&up[j][2]) * Load2(&carried[2]));
    }
    SmallMatrix& inv = sys.inverse[j];
    if (j == 1) {
      SmallMatrix reduced{};
      for (int s = 0; s < 4; ++s) {
        Store2(&reduced[s][0], r[s].lo);
        Store2(&reduced[s][2], r[s].hi);
      }
      MultiplyFixed<4>(reduced, linkInverse, sys.surface);
    }
    if (InvertInBlocks(r)) {
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) {
        Store2(&inv[s][0], r[s].lo);
        Store2(&inv[s][2], r[s].hi);
      }
    } else {
      // E_j again (G_(j+1) is still there), inverted with exchanges.
      for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 4; ++t)
          inv[s][t] = j == n ? b[s][t] : b[s][t] - fold[j][s][t] * sys.inverse[j + 1][s][t];
      const MatrixStatus status = InvertSmallFixed<4>(inv);
      if (status != MatrixStatus::kRegular) return status;
    }
  }
  return MatrixStatus::kRegular;
}

void Reduce4(const BlockSystem& sys, const std::vector<SpeciesVector>& conc,
             std::vector<SpeciesVector>& rhs) {
  const int n = sys.boxes;
  if (n < 1) return;
  const SpeciesVector* c = conc.data();
  SpeciesVector* f = rhs.data();
  const SpeciesVector* up = sys.upper.data();
  const SmallMatrix* g = sys.inverse.data();
  Store2(&f[n][0], Load2(&c[n][0]) + Load2(&up[n][0]) * Load2(&c[n + 1][0]));
  Store2(&f[n][2], Load2(&c[n][2]) + Load2(&up[n][2]) * Load2(&c[n + 1][2]));
  for (int j = n - 1; j >= 1; --j) {
    double carried[4];
    Apply4(g[j + 1], Load2(&f[j + 1][0]), Load2(&f[j + 1][2]), carried);
    Store2(&f[j][0], Load2(&c[j][0]) + Load2(&up[j][0]) * Load2(&carried[0]));
    Store2(&f[j][2], Load2(&c[j][2]) + Load2(&up[j][2]) * Load2(&carried[2]));
  }
}

void Back4(const BlockSystem& sys, const std::vector<SpeciesVector>& rhs, std::vector<SpeciesVector>& conc) {
  const int n = sys.boxes;
  SpeciesVector* c = conc.data();
  const SpeciesVector* f = rhs.data();
  const SpeciesVector* low = sys.lower.data();
  const SmallMatrix* g = sys.inverse.data();
  for (int j = 1; j <= n; ++j) {
    const V2 vlo = Load2(&f[j][0]) + Load2(&low[j][0]) * Load2(&c[j - 1][0]);
    const V2 vhi = Load2(&f[j][2]) + Load2(&low[j][2]) * Load2(&c[j - 1][2]);
    Apply4(g[j], vlo, vhi, c[j].data());
  }
}

// Calls op with std::integral_constant<int, S> and
// std::integral_constant<unsigned, M> for the instance of (last, pattern).
template <class Op>
decltype(auto) ByPattern(int last, BlockPattern pattern, Op&& op) {
  using I = std::integral_constant<int, 4>;
  switch (last) {
    case 0:
      return op(std::integral_constant<int, 1>{}, std::integral_constant<unsigned, Dense<1>()>{});
    case 1:
      return op(std::integral_constant<int, 2>{}, std::integral_constant<unsigned, Dense<2>()>{});
    case 2:
      if (pattern == kThreeApart)
        return op(std::integral_constant<int, 3>{}, std::integral_constant<unsigned, kThreeApart>{});
      return op(std::integral_constant<int, 3>{}, std::integral_constant<unsigned, Dense<3>()>{});
    case 3:
      if (pattern == kFourApart) return op(I{}, std::integral_constant<unsigned, kFourApart>{});
      return op(I{}, std::integral_constant<unsigned, Dense<4>()>{});
    default:
      throw std::logic_error("block solver: species count outside 1..4");
  }
}

}  // namespace

BlockPattern DensePattern(int last) {
  BlockPattern p = 0;
  for (int s = 0; s <= last; ++s)
    for (int t = 0; t <= last; ++t) p |= PatternBit(s, t);
  return p;
}

BlockPattern PatternOf(const SmallMatrix& m, int last) {
  BlockPattern p = 0;
  for (int s = 0; s <= last; ++s)
    for (int t = 0; t <= last; ++t)
      if (m[s][t] != 0.0) p |= PatternBit(s, t);
  return p;
}

BlockPattern ClosedPattern(BlockPattern p, int last) {
  for (int s = 0; s <= last; ++s) p |= PatternBit(s, s);
  // Warshall's closure: a chain through u joins s to t.
  for (int u = 0; u <= last; ++u)
    for (int s = 0; s <= last; ++s)
      if ((p & PatternBit(s, u)) != 0)
        for (int t = 0; t <= last; ++t)
          if ((p & PatternBit(u, t)) != 0) p |= PatternBit(s, t);
  return p;
}

void FoldCouplings(const BlockSystem& sys, std::vector<BlockFold>& fold) {
  const int n = sys.boxes;
  fold.assign(static_cast<size_t>(n) + 2, BlockFold{});
  for (int j = 1; j < n; ++j)
    for (int s = 0; s <= sys.last; ++s)
      for (int t = 0; t <= sys.last; ++t) fold[j][s][t] = sys.upper[j][s] * sys.lower[j + 1][t];
}

MatrixStatus EliminateAndReduceSparse(BlockSystem& sys, const SmallMatrix& linkInverse,
                                      const std::vector<BlockFold>& fold, BlockPattern pattern,
                                      const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs,
                                      const std::vector<SpeciesVector>* source) {
  const SpeciesVector* add = source != nullptr ? source->data() : nullptr;
  return ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    constexpr int S = decltype(size)::value;
    constexpr unsigned M = decltype(mask)::value;
    if constexpr (S == 4 && M == Dense<4>())
      return EliminateReduce4(sys, linkInverse, fold, conc, rhs, add);
    else
      return EliminateReduce<S, M>(sys, linkInverse, fold, conc, rhs, add);
  });
}

void ReduceRightHandSidesSparse(const BlockSystem& sys, BlockPattern pattern,
                                const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs) {
  ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    constexpr int S = decltype(size)::value;
    constexpr unsigned M = decltype(mask)::value;
    if constexpr (S == 4 && M == Dense<4>())
      Reduce4(sys, conc, rhs);
    else
      Reduce<S, M>(sys, conc, rhs);
  });
}

void BackSubstituteSparse(const BlockSystem& sys, BlockPattern pattern, const std::vector<SpeciesVector>& rhs,
                          std::vector<SpeciesVector>& conc) {
  ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    constexpr int S = decltype(size)::value;
    constexpr unsigned M = decltype(mask)::value;
    if constexpr (S == 4 && M == Dense<4>())
      Back4(sys, rhs, conc);
    else
      Back<S, M>(sys, rhs, conc);
  });
}

}  // namespace zorvan
