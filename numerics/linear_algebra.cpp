// The general entry points of the small dense-matrix routines: each checks
// the last index once and hands the matrix to the fixed-size form.
#include "numerics/linear_algebra.h"

#include <stdexcept>

namespace zorvan {

namespace {

constexpr int kLastIndex = 5;  // rows and columns 0..5 at most

void CheckLastIndex(int n) {
  if (n < 0 || n > kLastIndex) throw std::logic_error("matrix routines: last index outside 0..5");
}

template <template <int> class Op>
MatrixStatus BySize(SmallMatrix& a, int n) {
  CheckLastIndex(n);
  switch (n) {
    case 0:
      return Op<1>::Run(a);
    case 1:
      return Op<2>::Run(a);
    case 2:
      return Op<3>::Run(a);
    case 3:
      return Op<4>::Run(a);
    case 4:
      return Op<5>::Run(a);
    default:
      return Op<6>::Run(a);
  }
}

template <int N>
struct Full {
  static MatrixStatus Run(SmallMatrix& a) { return InvertFixed<N>(a); }
};
template <int N>
struct WithShortcut {
  static MatrixStatus Run(SmallMatrix& a) { return InvertSmallFixed<N>(a); }
};

}  // namespace

MatrixStatus InvertMatrix(SmallMatrix& a, int n) { return BySize<Full>(a, n); }

MatrixStatus InvertSmallMatrix(SmallMatrix& a, int n) { return BySize<WithShortcut>(a, n); }

void MultiplyMatrices(const SmallMatrix& a, const SmallMatrix& b, int m, int l, int n, SmallMatrix& c) {
  CheckLastIndex(m);
  CheckLastIndex(l);
  CheckLastIndex(n);
  if (&c == &a || &c == &b) throw std::logic_error("MultiplyMatrices: the product overwrites a factor");
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 0; k <= l; ++k) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
  }
}

}  // namespace zorvan
