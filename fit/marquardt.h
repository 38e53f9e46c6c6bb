// Least-squares fitting: one damped Gauss-Newton iteration with Marquardt's
// diagonal damping, its bounded objective, and the seam through which it
// evaluates the model. The iteration knows nothing of simulations: the fit
// commands hand it the simulation model (fit/fit_model.h), the tests any
// other curve.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "params/core.h"

namespace zorvan {

// Parameter vectors (index 1 .. n, n <= 20) and curves (index 1 .. m,
// m <= 4000).
using FitVector = Table<double, 0, 20>;
using FitCurve = Table<double, 0, kMaxPoints>;

// The model a fit adjusts. evaluate fills yc(1 .. points()) with the model
// curve at q(1 .. n); points() is the number of points the model gives now
// (for the simulation model the curve store's NData, which each simulation
// sets afresh).
//
// evaluateAside, when given, evaluates the model at every q(k) into yc(k)
// side by side without changing what evaluate leaves behind: each curve is
// the one evaluate would give from the state now. It returns false when
// any of them would fail or tell the user something; nothing is then used
// and the evaluations are made by evaluate one after another. The
// Jacobian's columns are taken this way, then evaluate runs once more at the
// last of them, so that the results and the state left are those of the
// evaluations in order.
//
// prepare, when given, is told the trials q(k) that evaluate is about to be
// called at one after another (the Jacobian's columns), so that the model
// may compute them together beforehand; what each evaluate then gives and
// leaves behind is what it would have been without. It returns true when it
// did compute them: the columns are then not taken aside.
struct ModelCurve {
  std::function<void(const FitVector& q, FitCurve& yc)> evaluate;
  std::function<int()> points;
  std::function<bool(const std::vector<FitVector>& q, std::vector<FitCurve>& yc)> evaluateAside;
  std::function<bool(const std::vector<FitVector>& q)> prepare;
};

// One fit's values, passed from the driver to every iteration: the
// parameter vector p with its bounds and on/off flags, the measured curve y,
// the model curve yc at p, the least-square value S at p, the first-call
// marker, the convergence flag, the number of damping increases marq and the
// variance var of y; then the work arrays of one iteration.
struct FitRun {
  int n = 0;
  FitVector p{}, lower{}, upper{};
  Table<int, 0, 20> fitted{};
  FitCurve y{}, yc{};
  double S = 0.0;
  int first = 0;
  int flag = 0;
  int marq = 0;
  double var = 0.0;

  // Set by an iteration that ended because the damping passed its ceiling
  // without a trial lowering S.
  bool dampingExhausted = false;
  // Per parameter, +1 (-1) when the last evaluated trial shortened its step
  // because it went beyond the upper (lower) bound, else 0.
  Table<int, 0, 20> boundRefused{};

  // Work arrays: the Jacobian J(point, parameter) and the two derivative
  // curves.
  Table2<double, 0, kMaxPoints, 0, 20> J{};
  FitCurve uPlus{}, uMinus{};
};

// The fit's work record: the trial, the step and the damping are kept from
// one iteration to the next and from one fit to the next (zeros at program
// start: the caller keeps the record between fits); the objective
// evaluations are counted in objectiveCount; dataStdDev, the data's
// standard deviation, is the derivative step of a parameter at 0.
struct MarquardtWork {
  FitVector trialParams{};
  FitVector stepVector{};
  double lambda = 0.0;
  double objectiveCount = 0.0;
  double dataStdDev = 0.0;
};

// Convergence flags.
inline constexpr int kFlagIterate = 1;     // relative decrease at least 0.0002
inline constexpr int kFlagExactFit = -1;   // least square below 1e-10 var
inline constexpr int kFlagConverged = -2;  // relative decrease below 0.0002, or damping exhausted

double MaxOf(double a, double b);
double MinOf(double a, double b);

// Evaluates the bounded trial p + step: a component that would leave
// [lower, upper] is shortened in step so that the trial lands on the bound
// it would cross (with reversed bounds the component is 0).
// The trial goes into work.trialParams, the model curve at it into yc
// and its least-square value into sNew; counts the call in work.objectiveCount.
void FitObjective(const ModelCurve& model, MarquardtWork& work, int n, const FitVector& p, FitVector& step,
                  double& sNew, FitCurve& yc, const FitCurve& y, const FitVector& lower,
                  const FitVector& upper);

// One iteration on run (n, p, yc, S, first, flag, marq change). Uses and
// keeps work's trialParams, stepVector and lambda, work.dataStdDev as the
// derivative step of a parameter at 0, and counts objective evaluations in
// work.objectiveCount. Arithmetic failures raise RuntimeError; the model's own
// failures are the model's business.
void MarquardtIteration(const ModelCurve& model, MarquardtWork& work, FitRun& run);

// Why a fit stopped.
enum class FitStop {
  Converged,       // relative change of S below 0.0002
  ExactFit,        // S below 1e-10 var
  DampingLimit,    // no trial lowered S before the damping passed its ceiling
  IterationLimit,  // more than maxIterations iterations ran
  Cancelled,       // the cancel flag was raised
};

// The reason in words, as the report prints it.
const char* FitStopText(FitStop reason);

// What a progress callback is told after each iteration.
struct FitProgress {
  int iteration = 0;
  double leastSquare = 0.0;
};

// How a fit runs. The loop stops once more than maxIterations iterations
// have run, so at most maxIterations + 1 run. cancel, when given, is read
// after every iteration (from whichever thread runs the fit; another thread
// may raise it); progress, when given, is called after every iteration on
// the fit's thread, and should return quickly.
struct MarquardtOptions {
  int maxIterations = 50;
  // The simulations the Jacobian's columns take side by side (0: one per
  // hardware thread, at most 8; 1: one after another). The results are the
  // same to the last bit either way.
  int threads = 0;
  // The simulations of the Jacobian's columns taken together in one pass of
  // the digital engine's lanes where they can be (false: each on its own).
  // The results are the same to the last bit either way.
  bool engineLanes = true;
  const std::atomic<bool>* cancel = nullptr;
  std::function<void(const FitProgress&)> progress;
};

// The outcome of RunMarquardt; p and S are in the run.
struct MarquardtSummary {
  int iterations = 0;
  int flag = 0;  // the last iteration's convergence flag
  FitStop reason = FitStop::Converged;
  int marq = 0;
  double objectiveCount = 0.0;
};

// A whole fit on run (n, p, bounds, fitted, y and var set; first = 0, marq =
// 0): iterations until the flag says stop, the iteration limit is passed or
// the cancel flag is raised. Arithmetic failures raise RuntimeError as in
// MarquardtIteration.
MarquardtSummary RunMarquardt(const ModelCurve& model, MarquardtWork& work, FitRun& run,
                              const MarquardtOptions& options);

// The Jacobian at run.p into run.J by central differences with the step
// h = stepFraction |x| (DataStdDev for a parameter at 0), then one more
// evaluation at run.p so that
// whatever the model leaves behind (for the simulation, the parameter set
// and the curve store) is again the state at p. run.yc and the objective
// count are left alone. Columns j with skip(j) != 0 are set to zero without
// evaluating; when every column is skipped nothing is evaluated.
void FinalJacobian(const ModelCurve& model, MarquardtWork& work, FitRun& run, double stepFraction,
                   const Table<int, 0, 20>& skip);

// The step fraction for the Jacobian behind the standard errors: small
// enough that the difference error stays far below what the stopping rule
// leaves in the parameters, large enough for a simulation's rounding.
inline constexpr double kStatisticsStepFraction = 1e-4;

}  // namespace zorvan
