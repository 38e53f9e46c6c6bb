/*
 * Applies numerical kernels and scalings to the curve store. The calculus transforms share one
 * path: validate the counters, derive the step, copy the current column into a local table, run
 * the kernel in place on that copy, then write it back. An exception on the way therefore leaves
 * the store as it was. The two integrating transforms also put a running integral into the work
 * table from inside their kernel.
 */
#include "analysis/transforms.h"

#include <cmath>

namespace zorvan {

namespace {

// Zero points pass here: the scalings then do nothing, while the calculus transforms are stopped
// by PotentialStep, which needs two.
int StorePoints(const ParameterSet& ps) {
  int n = AsInt(ps.NData);
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
  return n;
}

int StoreCurve(const CurveStore& cs) {
  int c = AsInt(cs.CurrentCurve);
  if (c < 1 || c > kMaxCurves) throw RuntimeError(err::kSubscript);
  return c;
}

void CopyStoreColumn(const CurveStore& cs, int c, int n, PointTable& y) {
  for (int i = 1; i <= n; ++i) y[i] = cs.IData.at(i, c);
}

void WriteStoreColumn(CurveStore& cs, int c, int n, const PointTable& y) {
  for (int i = 1; i <= n; ++i) cs.IData.at(i, c) = y[i];
}

void WriteWorkColumn(WorkTables& work, int c, int n, const PointTable& y) {
  for (int i = 1; i <= n; ++i) work.CurveWork.at(i, c) = y[i];
}

// Runs kernel(y, n, h, c) on a copy y of the current curve c (points 1..n,
// potential step h) and writes the result back into the store.
template <class Kernel>
void TransformCurrentCurve(const ParameterSet& ps, CurveStore& cs, Kernel kernel) {
  // These three calls can throw, so they come before any data is copied.
  const int n = StorePoints(ps);
  const int c = StoreCurve(cs);
  const double h = PotentialStep(cs.EData, n);
  PointTable y;
  CopyStoreColumn(cs, c, n, y);
  kernel(y, n, h, c);
  WriteStoreColumn(cs, c, n, y);
}

}  // namespace

// For h = 0.01 this is 2 * sqrt(31.83), about 11.28.
double MenuSemiScale(double h) { return 2.0 * Sqrt(Div(1.0 / kPi, h)); }

double PotentialStep(const PointTable& x, int n) {
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
  if (n < 2) throw RuntimeError(kTooFewPoints);
  double h = std::fabs(x[2] - x[1]);
  if (h == 0.0) throw RuntimeError(kZeroStep);
  return Finite(h);
}

void Integrate(const ParameterSet& ps, CurveStore& cs, WorkTables& work) {
  TransformCurrentCurve(ps, cs, [&work](PointTable& y, int n, double h, int c) {
    IntegratePoints(y.d, n, h);
    WriteWorkColumn(work, c, n, y);
  });
}

void Differentiate(const ParameterSet& ps, CurveStore& cs) {
  TransformCurrentCurve(ps, cs, [](PointTable& y, int n, double h, int) { DifferentiatePoints(y.d, n, h); });
}

void SemiDifferentiate(const ParameterSet& ps, CurveStore& cs) {
  TransformCurrentCurve(
      ps, cs, [](PointTable& y, int n, double h, int) { SemiDifferentiatePoints(y.d, n, MenuSemiScale(h)); });
}

void SemiIntegrate(const ParameterSet& ps, CurveStore& cs, WorkTables& work) {
  TransformCurrentCurve(ps, cs, [&work](PointTable& y, int n, double h, int c) {
    IntegratePoints(y.d, n, h);
    // Copied now because the next kernel overwrites y; stored only after that kernel succeeds, so
    // a failure keeps the old work column.
    PointTable running = y;
    SemiDifferentiatePoints(y.d, n, MenuSemiScale(h));
    WriteWorkColumn(work, c, n, running);  // the running integral stays in the work table
  });
}

void ScaleX(const ParameterSet& ps, CurveStore& cs, double factor) {
  int n = StorePoints(ps);
  PointTable x;
  // The whole axis is computed before the first write, so an overflow at a late point cannot leave
  // it half scaled.
  for (int i = 1; i <= n; ++i) x[i] = Finite(cs.EData[i] * factor);
  for (int i = 1; i <= n; ++i) cs.EData[i] = x[i];
}

// Needs no potential step, so a single point or equal potentials are accepted.
void ScaleY(const ParameterSet& ps, CurveStore& cs, double factor) {
  int n = StorePoints(ps);
  int c = StoreCurve(cs);
  PointTable y;
  CopyStoreColumn(cs, c, n, y);
  for (int i = 1; i <= n; ++i) y[i] = Finite(y[i] * factor);
  WriteStoreColumn(cs, c, n, y);
}

}  // namespace zorvan
