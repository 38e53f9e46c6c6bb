// One Marquardt iteration: central-difference Jacobian, scaled normal
// equations solved by unpivoted Gauss-Jordan elimination, and damping of the
// diagonal until a trial lowers the least-square value or the damping reaches
// its ceiling.
#include "fit/marquardt.h"

#include <cmath>

namespace zorvan {

namespace {

constexpr double kLambda0 = 0.0001;        // first damping of a fit
constexpr double kLambdaCeiling = 1000.0;  // damping beyond this gives up
constexpr double kRelTolerance = 0.0002;   // relative decrease that counts as progress
constexpr double kExactFit = 1e-10;        // Smin = kExactFit * var
constexpr double kCurvatureFloor = 1e-20;  // smaller A(i, i) freezes the parameter
constexpr double kPivotFloor = 1e-15;      // smaller pivots are replaced by this
constexpr double kStepFraction = 0.01;     // derivative step h = 0.01 |x|

// The normal matrix with the gradient in column n + 1 and the scale factors
// in column n + 2, and the elimination's working copy.
using NormalMatrix = Table2<double, 0, 20, 0, 22>;
using EliminationMatrix = Table2<double, 0, 20, 0, 21>;

int ModelPoints(const ModelCurve& model) {
  const int m = model.points();
  if (m < 0 || m > kMaxPoints) throw RuntimeError(err::kSubscript);
  return m;
}

// Gauss-Jordan elimination without pivoting on the n x (n + 1) system in b;
// the solution is left in column n + 1. A pivot below 1e-15 in magnitude
// (a negative one too) is replaced by 1e-15.
void Eliminate(EliminationMatrix& b, int n) {
  for (int k = 1; k <= n; ++k) {
    for (int j = k + 1; j <= n + 1; ++j) {
      if (std::fabs(b.at(k, k)) < kPivotFloor) b.at(k, k) = kPivotFloor;
      b.at(k, j) = Finite(b.at(k, j) / b.at(k, k));
    }
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      for (int j = k + 1; j <= n + 1; ++j) b.at(i, j) = Finite(b.at(i, j) - b.at(k, j) * b.at(i, k));
    }
  }
}

// A parameter without usable curvature, or switched off, takes no step in
// this iteration: its row and column are cleared and its diagonal set to 1.
void Freeze(NormalMatrix& a, int n, int i) {
  for (int j = 1; j <= n; ++j) {
    a.at(i, j) = 0.0;
    a.at(j, i) = 0.0;
  }
  a.at(i, n + 1) = 0.0;
  a.at(i, i) = 1.0;
}

// The Jacobian by central differences around TrialParams (the current p):
// h = 0.01 |x|, or DataStdDev for a parameter at 0. These evaluations apply
// no bounds and are not counted, except that a parameter at 0 whose lower
// bound is not negative (a rate constant, a concentration) is never probed
// below 0: its column is the forward difference.
//
// With the model's evaluateAside the trials of every column are taken side by
// side, then evaluate at the last of them for the state it leaves; true when
// it was taken so. A step that is no number stops the gathering there, as it
// stops the columns in order: the columns before it are taken, then it
// raises.
bool JacobianAside(const ModelCurve& model, MarquardtWork& work, FitRun& run, double fraction,
                   const Table<int, 0, 20>* skip) {
  FitVector& trial = work.trialParams;
  std::vector<FitVector> q;
  std::vector<int> column;
  std::vector<double> twoH;
  bool raise = false;
  for (int j = 1; j <= run.n && !raise; ++j) {
    if (skip && (*skip)(j) != 0) continue;
    const double x = trial(j);
    double h = fraction * std::fabs(x);
    if (h == 0.0) h = work.dataStdDev;
    const bool forward = x == 0.0 && run.lower(j) >= 0.0;
    const double plus = x + h, minus = forward ? x : x - h, step = forward ? h : 2.0 * h;
    if (!std::isfinite(plus) || !std::isfinite(minus) || !std::isfinite(step)) {
      raise = true;
      break;
    }
    q.push_back(trial);
    q.back()(j) = plus;
    q.push_back(trial);
    q.back()(j) = minus;
    column.push_back(j);
    twoH.push_back(step);
  }
  if (q.size() < 2) return false;
  std::vector<FitCurve> yc(q.size());
  if (!model.evaluateAside(q, yc)) return false;
  // The state of the last evaluation in order.
  model.evaluate(q.back(), run.uMinus);
  const int m = ModelPoints(model);
  for (int j = 1; j <= run.n; ++j)
    if (skip && (*skip)(j) != 0)
      for (int k = 1; k <= kMaxPoints; ++k) run.J.at(k, j) = 0.0;
  for (size_t c = 0; c < column.size(); ++c) {
    const FitCurve &up = yc[2 * c], &down = yc[2 * c + 1];
    try {
      for (int k = 1; k <= m; ++k) run.J.at(k, column[c]) = Div(up[k] - down[k], twoH[c]);
    } catch (const RuntimeError&) {
      // In order the columns after it would not have run.
      if (c + 1 < column.size()) model.evaluate(q[2 * c + 1], run.uMinus);
      throw;
    }
  }
  run.uPlus = yc[yc.size() - 2];
  return !raise;
}

void Jacobian(const ModelCurve& model, MarquardtWork& work, FitRun& run, double fraction = kStepFraction,
              const Table<int, 0, 20>* skip = nullptr) {
  FitVector& trial = work.trialParams;
  bool prepared = false;
  if (model.prepare) {
    // The trials of the columns below, up to one that is no number.
    std::vector<FitVector> q;
    for (int j = 1; j <= run.n; ++j) {
      if (skip && (*skip)(j) != 0) continue;
      const double x = trial(j);
      double h = fraction * std::fabs(x);
      if (h == 0.0) h = work.dataStdDev;
      const bool forward = x == 0.0 && run.lower(j) >= 0.0;
      const double plus = x + h, minus = forward ? x : x - h;
      if (!std::isfinite(plus) || !std::isfinite(minus)) break;
      q.push_back(trial);
      q.back()(j) = plus;
      q.push_back(trial);
      q.back()(j) = minus;
    }
    prepared = !q.empty() && model.prepare(q);
  }
  if (!prepared && model.evaluateAside && JacobianAside(model, work, run, fraction, skip)) return;
  for (int j = 1; j <= run.n; ++j) {
    if (skip && (*skip)(j) != 0) {
      for (int k = 1; k <= kMaxPoints; ++k) run.J.at(k, j) = 0.0;
      continue;
    }
    const double x = trial(j);
    double h = fraction * std::fabs(x);
    if (h == 0.0) h = work.dataStdDev;
    const bool forward = x == 0.0 && run.lower(j) >= 0.0;
    trial(j) = Finite(x + h);
    model.evaluate(trial, run.uPlus);
    trial(j) = forward ? x : Finite(x - h);
    model.evaluate(trial, run.uMinus);
    trial(j) = x;
    const int m = ModelPoints(model);
    const double twoH = forward ? h : Finite(2.0 * h);
    for (int k = 1; k <= m; ++k) run.J.at(k, j) = Div(run.uPlus[k] - run.uMinus[k], twoH);
  }
}

// FitObjective, noting which step components the bounds shortened.
void BoundedTrial(const ModelCurve& model, MarquardtWork& work, FitRun& run, FitVector& step, double& sNew) {
  for (int i = 1; i <= run.n; ++i) {
    const double t = run.p(i) + step(i);
    run.boundRefused(i) = t > run.upper(i) ? 1 : (t < run.lower(i) ? -1 : 0);
  }
  FitObjective(model, work, run.n, run.p, step, sNew, run.yc, run.y, run.lower, run.upper);
}

}  // namespace

double MaxOf(double a, double b) { return a > b ? a : b; }
double MinOf(double a, double b) { return a < b ? a : b; }

void FitObjective(const ModelCurve& model, MarquardtWork& work, int n, const FitVector& p, FitVector& step,
                  double& sNew, FitCurve& yc, const FitCurve& y, const FitVector& lower,
                  const FitVector& upper) {
  FitVector& trial = work.trialParams;
  for (int i = 1; i <= n; ++i) {
    double t = p(i) + step(i);
    if (lower(i) > upper(i))
      t = p(i);  // reversed bounds leave no room to move
    else if (t > upper(i))
      t = upper(i);
    else if (t < lower(i))
      t = lower(i);
    step(i) = t - p(i);
    trial(i) = t;
  }
  model.evaluate(trial, yc);
  const int m = ModelPoints(model);
  double s = 0.0;
  for (int k = 1; k <= m; ++k) {
    const double d = yc[k] - y[k];
    s += d * d;
  }
  sNew = Finite(s);
  work.objectiveCount = work.objectiveCount + 1.0;
}

void MarquardtIteration(const ModelCurve& model, MarquardtWork& work, FitRun& run) {
  const int n = run.n;
  if (n < 0 || n > 20) throw RuntimeError(err::kSubscript);
  FitVector& trial = work.trialParams;
  FitVector& step = work.stepVector;
  double& lambda = work.lambda;
  const double sMin = kExactFit * run.var;
  double sNew = run.S;  // the value of the last objective evaluation
  run.dampingExhausted = false;

  // The last evaluated trial becomes the new point.
  auto finish = [&] {
    for (int i = 1; i <= n; ++i) run.p(i) = trial(i);
    run.S = sNew;
  };

  // The start point, on the first call of a fit.
  if (run.first == 0) {
    for (int i = 1; i <= n; ++i) trial(i) = run.p(i);
    step.Fill(0.0);
    BoundedTrial(model, work, run, step, sNew);
    run.S = sNew;
    if (run.S < sMin) {
      run.flag = kFlagExactFit;
      finish();
      return;
    }
    run.first = 1;
  }

  // Jacobian by central differences around the current point.
  Jacobian(model, work, run);

  // Normal equations: A = J'J (upper triangle), gradient J'(y - yc).
  NormalMatrix a{};
  const int m = ModelPoints(model);
  for (int i = 1; i <= n; ++i) {
    a.at(i, n + 1) = 0.0;
    if (run.fitted(i) == 0) {
      Freeze(a, n, i);
      continue;
    }
    double g = 0.0;
    for (int k = 1; k <= m; ++k) g += (run.y[k] - run.yc[k]) * run.J.at(k, i);
    a.at(i, n + 1) = Finite(g);
    for (int j = i; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= m; ++k) sum += run.J.at(k, i) * run.J.at(k, j);
      a.at(i, j) = Finite(sum);
    }
    if (a.at(i, i) > kCurvatureFloor) continue;
    Freeze(a, n, i);
  }

  // Scaling to a unit diagonal; the scale factors go to column n + 2.
  for (int i = 1; i <= n; ++i) a.at(i, n + 2) = Sqrt(a.at(i, i));
  for (int i = 1; i <= n; ++i) {
    const double si = a.at(i, n + 2);
    a.at(i, n + 1) = Div(a.at(i, n + 1), si);
    for (int j = i; j <= n; ++j) {
      a.at(i, j) = Div(a.at(i, j), si * a.at(j, n + 2));
      a.at(j, i) = a.at(i, j);
    }
  }

  // The first solve of every iteration is undamped.
  EliminationMatrix b{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n + 1; ++j) b.at(i, j) = a.at(i, j);
  int retries = 0;
  double factor = 2.0;

  for (;;) {
    // Solve, unscale, and evaluate the bounded trial.
    Eliminate(b, n);
    for (int i = 1; i <= n; ++i) step(i) = Div(b.at(i, n + 1), a.at(i, n + 2));
    BoundedTrial(model, work, run, step, sNew);

    // An exact fit at the point this iteration started from.
    if (run.S < sMin) {
      run.flag = kFlagExactFit;
      finish();
      return;
    }

    // A strict decrease is accepted; anything else raises the damping.
    factor = MaxOf(2.0, MinOf(10.0, Div(sNew, run.S)));
    if (run.S > sNew) break;
    if (retries > 0) lambda = Finite(lambda * factor);
    if (run.marq == 0) lambda = kLambda0;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n + 1; ++j) b.at(i, j) = a.at(i, j);
      b.at(i, i) = 1.0 + lambda;
    }
    ++run.marq;
    ++retries;
    if (lambda > kLambdaCeiling) {  // damping exhausted: the last trial stands
      run.dampingExhausted = true;
      break;
    }
  }

  // Accept.
  if (run.marq != 0) lambda = lambda / factor;
  const double rel = Div(run.S - sNew, run.S + sNew);
  run.flag = rel < kRelTolerance ? kFlagConverged : kFlagIterate;
  finish();
}

const char* FitStopText(FitStop reason) {
  switch (reason) {
    case FitStop::Converged:
      return "converged: relative change of the least square below 0.0002";
    case FitStop::ExactFit:
      return "exact fit: least square below 1e-10 times the variance of the data";
    case FitStop::DampingLimit:
      return "damping limit: no step lowered the least square";
    case FitStop::IterationLimit:
      return "iteration limit";
    case FitStop::Cancelled:
      return "cancelled";
  }
  return "";
}

MarquardtSummary RunMarquardt(const ModelCurve& model, MarquardtWork& work, FitRun& run,
                              const MarquardtOptions& options) {
  MarquardtSummary summary;
  for (;;) {
    MarquardtIteration(model, work, run);
    ++summary.iterations;
    if (options.progress) options.progress(FitProgress{summary.iterations, run.S});
    if (run.flag == kFlagExactFit) {
      summary.reason = FitStop::ExactFit;
      break;
    }
    if (run.flag <= 0) {
      summary.reason = run.dampingExhausted ? FitStop::DampingLimit : FitStop::Converged;
      break;
    }
    if (summary.iterations > options.maxIterations) {
      summary.reason = FitStop::IterationLimit;
      break;
    }
    if (options.cancel && options.cancel->load()) {
      summary.reason = FitStop::Cancelled;
      break;
    }
  }
  summary.flag = run.flag;
  summary.marq = run.marq;
  summary.objectiveCount = work.objectiveCount;
  return summary;
}

void FinalJacobian(const ModelCurve& model, MarquardtWork& work, FitRun& run, double stepFraction,
                   const Table<int, 0, 20>& skip) {
  int columns = 0;
  for (int i = 1; i <= run.n; ++i) columns += skip(i) == 0 ? 1 : 0;
  if (columns == 0) return;
  FitVector& trial = work.trialParams;
  for (int i = 1; i <= run.n; ++i) trial(i) = run.p(i);
  Jacobian(model, work, run, stepFraction, &skip);
  model.evaluate(trial, run.uMinus);
}

}  // namespace zorvan
