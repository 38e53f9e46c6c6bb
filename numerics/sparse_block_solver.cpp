// The block solver's reduction and sweeps over the entries a system's blocks
// can hold. Each kernel is instantiated for a species count S and a closed
// pattern M known at compile time, so that the loops unroll and the products
// of entries outside M disappear; a pattern without its own instance is
// served by the dense instance of its species count.
#include "numerics/sparse_block_solver.h"

#include <cmath>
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
inline double RowProduct(const SmallMatrix& m, const double* v) {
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

template <int S, unsigned M>
inline void Apply(const SmallMatrix& m, const double* v, double* out) {
  [&]<int... R>(std::integer_sequence<int, R...>) { ((out[R] = RowProduct<S, M, R>(m, v)), ...); }
  (std::make_integer_sequence<int, S>{});
}

// Gauss-Jordan stage L without exchanges on the entries of M; ok turns false
// where the pivot is too small for it.
template <int S, unsigned M, int L>
inline void Stage(double (&m)[S][S], bool& ok) {
  const double size = std::fabs(m[L][L]);
  ok = ok && size >= kSmallPivot;
#pragma GCC unroll 4
  for (int i = L + 1; i < S; ++i)
    if (On<M>(i, L)) ok = ok && std::fabs(m[i][L]) <= kGrowth * size;
  const double pivot = 1.0 / m[L][L];
  m[L][L] = pivot;
#pragma GCC unroll 4
  for (int j = 0; j < S; ++j)
    if (j != L && On<M>(L, j)) m[L][j] = m[L][j] * pivot;
#pragma GCC unroll 4
  for (int i = 0; i < S; ++i) {
    if (i == L || !On<M>(i, L)) continue;
    const double ail = m[i][L];
#pragma GCC unroll 4
    for (int j = 0; j < S; ++j)
      if (j != L && On<M>(L, j)) m[i][j] = m[i][j] - ail * m[L][j];
    m[i][L] = -ail * pivot;
  }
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
                             std::vector<SpeciesVector>& rhs) {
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
        f[n][s] = c[n][s] + up[n][s] * c[n + 1][s];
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
      for (int s = 0; s < S; ++s) f[j][s] = c[j][s] + up[j][s] * carried[s];
    }
    SmallMatrix& inv = sys.inverse[j];
    if (j == 1) {
      SmallMatrix reduced{};
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) reduced[s][t] = m[s][t];
      MultiplyFixed<S>(reduced, linkInverse, sys.surface);
    }
    double e[S][S];
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
      for (int t = 0; t < S; ++t) e[s][t] = m[s][t];
    if (InvertUnpivoted<S, M>(m)) {
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
        for (int t = 0; t < S; ++t) inv[s][t] = m[s][t];
    } else {
      for (int s = 0; s < S; ++s)
        for (int t = 0; t < S; ++t) inv[s][t] = e[s][t];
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
                                      const std::vector<SpeciesVector>& conc,
                                      std::vector<SpeciesVector>& rhs) {
  return ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    return EliminateReduce<decltype(size)::value, decltype(mask)::value>(sys, linkInverse, fold, conc, rhs);
  });
}

void ReduceRightHandSidesSparse(const BlockSystem& sys, BlockPattern pattern,
                                const std::vector<SpeciesVector>& conc, std::vector<SpeciesVector>& rhs) {
  ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    Reduce<decltype(size)::value, decltype(mask)::value>(sys, conc, rhs);
  });
}

void BackSubstituteSparse(const BlockSystem& sys, BlockPattern pattern, const std::vector<SpeciesVector>& rhs,
                          std::vector<SpeciesVector>& conc) {
  ByPattern(sys.last, pattern, [&](auto size, auto mask) {
    Back<decltype(size)::value, decltype(mask)::value>(sys, rhs, conc);
  });
}

}  // namespace zorvan
