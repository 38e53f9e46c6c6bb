#include "analysis/transforms.h"

#include <cmath>
#include <string>

#include "app/state.h"

namespace zorvan {

namespace {

void CheckPointCount(int n) {
  if (n < 0 || n > kMaxPoints) throw RuntimeError(err::kSubscript);
}

int StorePoints(const State& st) {
  int n = AsInt(st.ps.NData);
  CheckPointCount(n);
  return n;
}

int StoreCurve(const State& st) {
  int c = AsInt(st.ps.CurrentCurve);
  if (c < 1 || c > kMaxCurves) throw RuntimeError(err::kSubscript);
  return c;
}

void CopyStoreColumn(const State& st, int c, int n, PointTable& y) {
  for (int i = 1; i <= n; ++i) y[i] = st.cs.IData.at(i, c);
}

void WriteStoreColumn(State& st, int c, int n, const PointTable& y) {
  for (int i = 1; i <= n; ++i) st.cs.IData.at(i, c) = y[i];
}

void CopyWorkColumn(const State& st, int c, int n, PointTable& y) {
  for (int i = 1; i <= n; ++i) y[i] = st.work.CurveWork.at(i, c);
}

void WriteWorkColumn(State& st, int c, int n, const PointTable& y) {
  for (int i = 1; i <= n; ++i) st.work.CurveWork.at(i, c) = y[i];
}

int WorkColumn(int column) {
  if (column < 1 || column > 7) throw RuntimeError(err::kSubscript);
  return column;
}

template <class Transform>
bool RunCommand(State& st, Transform transform) {
  try {
    transform();
    st.work.storeFromWork = false;
    return true;
  } catch (const RuntimeError& e) {
    st.platform.Message(std::string("Error: ") + e.Description() + "!");
    return false;
  }
}

}  // namespace

// ---- Kernels ----

void IntegratePoints(PointTable& y, int n, double h) {
  CheckPointCount(n);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) {
    s = Finite(s + Finite(y[i] * h));
    y[i] = s;
  }
}

void DifferentiatePoints(PointTable& y, int n, double h) {
  CheckPointCount(n);
  if (n < 2) throw RuntimeError(kTooFewPoints);
  PointTable d;
  d[1] = Div(y[2] - y[1], h);
  d[n] = Div(y[n] - y[n - 1], h);
  double twoH = 2.0 * h;
  for (int i = 2; i <= n - 1; ++i) d[i] = Div(y[i + 1] - y[i - 1], twoH);
  for (int i = 1; i <= n; ++i) y[i] = d[i];
}

void SemiDifferentiatePoints(PointTable& y, int n, double g) {
  CheckPointCount(n);
  if (n < 1) return;
  double y1 = y[1];
  if (n <= 3) {
    for (int i = 1; i <= n; ++i) y[i] = y1;
    return;
  }
  // The weight of a point depends only on its distance k from the current
  // point: 1 for k = 0, sqrt(k+1) - 2 sqrt(k) + sqrt(k-1) further back.
  PointTable w;
  PointTable u;
  for (int k = 1; k <= n - 2; ++k)
    w[k] = std::sqrt(k + 1.0) - 2.0 * std::sqrt(static_cast<double>(k)) + std::sqrt(k - 1.0);
  for (int i = 1; i <= n; ++i) u[i] = Finite(y[i] - y1);
  for (int i = 3; i <= n - 1; ++i) {
    // Four partial sums break the addition chain; j runs from 1 to i - 1.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 1;
    for (; j + 3 <= i - 1; j += 4) {
      s0 += w[i - j] * u[j];
      s1 += w[i - j - 1] * u[j + 1];
      s2 += w[i - j - 2] * u[j + 2];
      s3 += w[i - j - 3] * u[j + 3];
    }
    for (; j <= i - 1; ++j) s0 += w[i - j] * u[j];
    y[i] = Finite(((s0 + s1) + (s2 + s3) + u[i]) * g);
  }
  y[n] = y[n - 1];
  y[1] = y[3];
  y[2] = y[3];
  for (int i = 1; i <= n; ++i) y[i] = Finite(y[i] + y1);
}

double MenuSemiScale(double h) { return 2.0 * Sqrt(Div(1.0 / kPi, h)); }

double PotentialStep(const PointTable& x, int n) {
  CheckPointCount(n);
  if (n < 2) throw RuntimeError(kTooFewPoints);
  double h = std::fabs(x[2] - x[1]);
  if (h == 0.0) throw RuntimeError(kZeroStep);
  return Finite(h);
}

// ---- Work-table columns ----

void DifferentiateWorkColumn(State& st, int column, int n, double h) {
  int c = WorkColumn(column);
  PointTable y;
  CopyWorkColumn(st, c, n, y);
  DifferentiatePoints(y, n, h);
  WriteWorkColumn(st, c, n, y);
}

void SemiDifferentiateWorkColumn(State& st, int column, int n, double g) {
  int c = WorkColumn(column);
  CheckPointCount(n);
  PointTable y;
  CopyWorkColumn(st, c, n, y);
  SemiDifferentiatePoints(y, n, g);
  WriteWorkColumn(st, c, n, y);
}

// ---- Store transforms ----

namespace {

// Runs kernel(y, n, h, c) on a copy y of the current curve c (points 1..n,
// potential step h) and writes the result back into the store.
template <class Kernel>
void TransformCurrentCurve(State& st, Kernel kernel) {
  const int n = StorePoints(st);
  const int c = StoreCurve(st);
  const double h = PotentialStep(st.cs.EData, n);
  PointTable y;
  CopyStoreColumn(st, c, n, y);
  kernel(y, n, h, c);
  WriteStoreColumn(st, c, n, y);
}

}  // namespace

void Integrate(State& st) {
  TransformCurrentCurve(st, [&st](PointTable& y, int n, double h, int c) {
    IntegratePoints(y, n, h);
    WriteWorkColumn(st, c, n, y);
  });
}

void Differentiate(State& st) {
  TransformCurrentCurve(st, [](PointTable& y, int n, double h, int) { DifferentiatePoints(y, n, h); });
}

void SemiDifferentiate(State& st) {
  TransformCurrentCurve(
      st, [](PointTable& y, int n, double h, int) { SemiDifferentiatePoints(y, n, MenuSemiScale(h)); });
}

void SemiIntegrate(State& st) {
  TransformCurrentCurve(st, [&st](PointTable& y, int n, double h, int c) {
    IntegratePoints(y, n, h);
    PointTable running = y;
    SemiDifferentiatePoints(y, n, MenuSemiScale(h));
    WriteWorkColumn(st, c, n, running);  // the running integral stays in the work table
  });
}

void ScaleX(State& st, double factor) {
  int n = StorePoints(st);
  PointTable x;
  for (int i = 1; i <= n; ++i) x[i] = Finite(st.cs.EData[i] * factor);
  for (int i = 1; i <= n; ++i) st.cs.EData[i] = x[i];
}

void ScaleY(State& st, double factor) {
  int n = StorePoints(st);
  int c = StoreCurve(st);
  PointTable y;
  CopyStoreColumn(st, c, n, y);
  for (int i = 1; i <= n; ++i) y[i] = Finite(y[i] * factor);
  WriteStoreColumn(st, c, n, y);
}

// ---- Menu commands ----

bool SemiDifferentiateCommand(State& st) {
  return RunCommand(st, [&] { SemiDifferentiate(st); });
}
bool SemiIntegrateCommand(State& st) {
  return RunCommand(st, [&] { SemiIntegrate(st); });
}
bool DifferentiateCommand(State& st) {
  return RunCommand(st, [&] { Differentiate(st); });
}
bool IntegrateCommand(State& st) {
  return RunCommand(st, [&] { Integrate(st); });
}
bool ScaleXCommand(State& st, double factor) {
  return RunCommand(st, [&] { ScaleX(st, factor); });
}
bool ScaleYCommand(State& st, double factor) {
  return RunCommand(st, [&] { ScaleY(st, factor); });
}

}  // namespace zorvan
