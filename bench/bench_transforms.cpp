// The semi-differentiation of a full store (4000 points): quadratic in the
// point count, run on the interface thread before the plot is redrawn.
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/transforms.h"
#include "app/analysis_commands.h"

namespace {

void BM_SemiDifferentiate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zorvan::PointTable source;
  for (int i = 1; i <= n; ++i) source[i] = 1.0 / (1.0 + std::exp(0.05 * (n / 2 - i)));
  zorvan::PointTable y;
  for (auto _ : state) {
    y = source;
    zorvan::SemiDifferentiatePoints(y.d, n, zorvan::MenuSemiScale(0.001));
    benchmark::DoNotOptimize(y);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SemiDifferentiate)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

}  // namespace
