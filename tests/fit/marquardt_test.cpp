// The Marquardt core on its own: the NIST StRD nonlinear regression problems
// scored by the number of correct significant digits against the certified
// values, and the iteration's rules (damping, freezing, bounds, flags, the
// state kept between iterations and fits) on small models whose every step
// can be worked by hand.
#include "fit/marquardt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nist.h"
#include "test_util.h"

namespace zorvan {
namespace {

// ---- NIST StRD ---------------------------------------------------------------

using testing::CorrectDigits;
using testing::NistCase;
using testing::NistCaseNamed;
using testing::NistFit;

struct NistResult {
  double digits = 0.0;     // fewest correct digits over the parameters
  double rssDigits = 0.0;  // correct digits of the residual sum of squares
  int iterations = 0;
  int flag = 0;
  bool failed = false;
};

NistResult FitNist(const NistCase& c, int start) {
  NistFit fit(c, start);
  NistResult r;
  try {
    r.iterations = fit.Run().iterations;
  } catch (const RuntimeError& e) {
    ADD_FAILURE() << c.name << ": " << e.Description();
    r.failed = true;
  }
  r.flag = fit.run->flag;
  r.digits = 15.0;
  for (int k = 1; k <= fit.n; ++k)
    r.digits =
        std::min(r.digits, CorrectDigits(fit.run->p(k), fit.prob.certified[static_cast<size_t>(k - 1)]));
  r.rssDigits = CorrectDigits(fit.run->S, fit.prob.certifiedRss);
  return r;
}

// Each problem with its start, the fewest correct digits over the parameters
// and of the residual sum of squares that the fit must reach. The floors sit
// about half a digit below what the fitter reaches: its 1 % central
// differences bias the fixed point, and the 0.0002 relative-decrease stop
// ends the fit once S is that flat, which on the ill-conditioned sets
// (Thurber, MGH09, Eckerle4) leaves only two to four digits in the
// parameters.
struct NistFloor {
  const char* name;
  int start;
  double digits;
  double rssDigits;
};

const NistFloor kNistFloors[] = {
    {"Misra1a", 1, 6.5, 10.0}, {"Misra1a", 2, 6.5, 10.0}, {"Thurber", 1, 2.0, 3.5},
    {"Thurber", 2, 2.0, 4.0},  {"MGH09", 2, 1.2, 3.0},    {"Eckerle4", 2, 3.0, 1.5},
};

TEST(MarquardtNist, CorrectDigitsAgainstTheCertifiedValues) {
  for (const NistFloor& f : kNistFloors) {
    SCOPED_TRACE(std::string(f.name) + " start " + std::to_string(f.start));
    const NistResult r = FitNist(NistCaseNamed(f.name), f.start);
    std::printf("%-9s start %d: %.2f digits (floor %.1f), RSS %.2f digits, %d iterations, flag %d\n", f.name,
                f.start, r.digits, f.digits, r.rssDigits, r.iterations, r.flag);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.flag, kFlagConverged);
    EXPECT_GE(r.digits, f.digits);
    EXPECT_GE(r.rssDigits, f.rssDigits);
  }
}

// ---- The iteration's rules on small models -----------------------------------

// A model of the test's own on m points, with the fit state in a parameter
// set of its own.
struct SmallFit : ::testing::Test {
  std::unique_ptr<FitRun> run = std::make_unique<FitRun>();
  std::unique_ptr<MarquardtWork> work = std::make_unique<MarquardtWork>();
  ModelCurve model;
  int m = 0;
  int evaluations = 0;

  // f(q, k) at points k = 1 .. m; y as given; n parameters from start, all
  // on, within [lower, upper].
  void Set(std::function<double(const FitVector&, int)> f, const std::vector<double>& y,
           const std::vector<double>& start, double lower = -1e9, double upper = 1e9) {
    m = static_cast<int>(y.size());
    model.evaluate = [this, f](const FitVector& q, FitCurve& yc) {
      ++evaluations;
      for (int k = 1; k <= m; ++k) yc(k) = f(q, k);
    };
    model.points = [this] { return m; };
    run->n = static_cast<int>(start.size());
    for (int i = 1; i <= run->n; ++i) {
      run->p(i) = start[static_cast<size_t>(i - 1)];
      run->lower(i) = lower;
      run->upper(i) = upper;
      run->fitted(i) = 1;
    }
    double mean = 0.0;
    for (int k = 1; k <= m; ++k) mean += y[static_cast<size_t>(k - 1)] / m;
    run->var = 0.0;
    for (int k = 1; k <= m; ++k) {
      run->y(k) = y[static_cast<size_t>(k - 1)];
      run->var += (run->y(k) - mean) * (run->y(k) - mean) / m;
    }
    work->dataStdDev = std::sqrt(run->var);
  }
  void Iterate() { MarquardtIteration(model, *work, *run); }
};

TEST_F(SmallFit, NoParameterDampsUntilTheCeilingAndStops) {
  // n = 0: every trial reproduces S (an unchanged S counts as a failure).
  // The first damping of a fit is 0.0001 whatever an earlier fit left, each
  // later failure doubles it (S'/S = 1, so the factor is 2): after 25 trials
  // it is 0.0001 * 2^24 = 1677.7 > 1000, and the acceptance halves it.
  Set([](const FitVector&, int) { return 0.0; }, {1, 2, 3, 4}, {});
  work->lambda = 500.0;  // left by an earlier fit
  Iterate();
  EXPECT_EQ(run->flag, kFlagConverged);
  EXPECT_EQ(run->marq, 25);
  EXPECT_EQ(work->objectiveCount, 26.0);
  EXPECT_EQ(run->S, 30.0);
  EXPECT_DOUBLE_EQ(work->lambda, 0.0001 * (1 << 24) / 2);

  // The next iteration starts undamped, then damps from the Lambda left
  // behind: 838.9 (solved), 1677.7 (beyond the ceiling), halved again.
  Iterate();
  EXPECT_EQ(run->marq, 27);
  EXPECT_EQ(work->objectiveCount, 28.0);
  EXPECT_DOUBLE_EQ(work->lambda, 0.0001 * (1 << 24) / 2);
}

TEST_F(SmallFit, LinearModelIsSolvedInOneStepThenStopsAsExact) {
  // y = a + b k is linear in a and b: the central differences are exact, the
  // undamped step lands on the solution, and the next iteration finds S
  // below 1e-10 var. The Jacobian's 2n evaluations are not counted.
  Set([](const FitVector& q, int k) { return q(1) + q(2) * k; }, {3, 5, 7, 9}, {1, 1});
  Iterate();
  EXPECT_EQ(run->flag, kFlagIterate);
  EXPECT_EQ(run->first, 1);
  EXPECT_EQ(run->marq, 0);
  EXPECT_EQ(work->objectiveCount, 2.0);
  EXPECT_EQ(evaluations, 2 + 2 * 2);
  EXPECT_CLOSE(run->p(1), 1.0, 1e-12);
  EXPECT_CLOSE(run->p(2), 2.0, 1e-12);
  Iterate();
  EXPECT_EQ(run->flag, kFlagExactFit);
  // The point taken over is the last evaluated trial, and the fit state
  // holds it.
  EXPECT_EQ(run->p(1), work->trialParams(1));
  EXPECT_EQ(run->p(2), work->trialParams(2));
}

TEST_F(SmallFit, ExactStartStopsAtOnce) {
  Set([](const FitVector& q, int k) { return q(1) * k; }, {2, 4, 6}, {2});
  Iterate();
  EXPECT_EQ(run->flag, kFlagExactFit);
  EXPECT_EQ(run->first, 0);
  EXPECT_EQ(work->objectiveCount, 1.0);
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(run->p(1), 2.0);
}

TEST_F(SmallFit, ParameterWithoutInfluenceOrSwitchedOffIsFrozen) {
  // q(2) does not enter the model (zero Jacobian column); q(3) enters it but
  // is switched off. Both keep their values while q(1) is solved.
  Set([](const FitVector& q, int k) { return q(1) * k + q(3); }, {2, 4, 6}, {1, 7, 0});
  run->fitted(3) = 0;
  Iterate();
  EXPECT_CLOSE(run->p(1), 2.0, 1e-12);
  EXPECT_EQ(run->p(2), 7.0);
  EXPECT_EQ(run->p(3), 0.0);
}

TEST_F(SmallFit, StepBeyondABoundIsShortenedToIt) {
  // y = 2k from a = 1 with upper bound 1.5: the undamped step (to 2) is
  // shortened to the bound, which lowers S from 14 to 3.5 at once, without
  // damping, and the shortening is noted.
  Set([](const FitVector& q, int k) { return q(1) * k; }, {2, 4, 6}, {1}, 0.0, 1.5);
  Iterate();
  EXPECT_EQ(run->flag, kFlagIterate);
  EXPECT_EQ(run->marq, 0);
  EXPECT_EQ(run->p(1), 1.5);
  EXPECT_EQ(run->S, 3.5);
  EXPECT_EQ(run->boundRefused(1), 1);
  // On the bound, every step towards 2 is shortened to nothing: the damping
  // runs out and the fit stops there.
  Iterate();
  EXPECT_EQ(run->flag, kFlagConverged);
  EXPECT_TRUE(run->dampingExhausted);
  EXPECT_EQ(run->p(1), 1.5);
  EXPECT_EQ(run->boundRefused(1), 1);
}

TEST_F(SmallFit, RateStartedTenfoldHighIsNotFrozenByItsLowerBound) {
  // A rate-like parameter that acts on a logarithmic scale, y = k lg q1 +
  // q2 c(k) with c orthogonal to k, from q1 = 0.05 towards 0.005 within
  // [1e-6, 1]: the linearised step of q1 (-0.115) reaches far below the
  // lower bound. Dropping such a step left q1 at its start while q2 alone
  // took a tiny decrease, and the fit stopped there as "converged"; the step
  // shortened to the bound makes the damping find the way.
  const double q1 = 0.005, q2 = 0.001;
  static const double c[] = {1, -1, -1, 1};
  std::vector<double> y;
  for (int k = 1; k <= 4; ++k) y.push_back(k * std::log10(q1) + q2 * c[k - 1]);
  Set([](const FitVector& q, int k) { return k * std::log10(q(1)) + q(2) * c[k - 1]; }, y, {0.05, 0.0}, 1e-6,
      1.0);
  MarquardtOptions options;
  RunMarquardt(model, *work, *run, options);
  EXPECT_CLOSE(run->p(1), q1, 1e-3);
  EXPECT_CLOSE(run->p(2), q2, 1e-3);
  EXPECT_EQ(run->boundRefused(1), 0);
}

TEST_F(SmallFit, TrialBeyondABoundLandsOnIt) {
  Set([](const FitVector& q, int k) { return q(1) * k; }, {2, 4, 6}, {1}, 0.0, 2.0);
  FitVector p{}, step{};
  p(1) = 1.0;
  step(1) = 1.0;
  double s = 0;
  FitObjective(model, *work, 1, p, step, s, run->yc, run->y, run->lower, run->upper);
  EXPECT_EQ(step(1), 1.0);
  EXPECT_EQ(work->trialParams(1), 2.0);
  EXPECT_EQ(s, 0.0);
  step(1) = 5.0;
  FitObjective(model, *work, 1, p, step, s, run->yc, run->y, run->lower, run->upper);
  EXPECT_EQ(step(1), 1.0);
  EXPECT_EQ(work->trialParams(1), 2.0);
  step(1) = -3.0;
  FitObjective(model, *work, 1, p, step, s, run->yc, run->y, run->lower, run->upper);
  EXPECT_EQ(step(1), -1.0);
  EXPECT_EQ(work->trialParams(1), 0.0);
  EXPECT_EQ(s, 4.0 + 16.0 + 36.0);
  // Reversed bounds leave no room: the parameter stays where it is.
  run->lower(1) = 3.0;
  step(1) = 1.0;
  FitObjective(model, *work, 1, p, step, s, run->yc, run->y, run->lower, run->upper);
  EXPECT_EQ(step(1), 0.0);
  EXPECT_EQ(work->trialParams(1), 1.0);
  EXPECT_EQ(work->objectiveCount, 4.0);
}

TEST_F(SmallFit, JacobianByCentralDifferencesGivesTheGaussNewtonStep) {
  // y = q^2 at two points, measured 4, from q = 1. The derivative points
  // are 1 +- 0.01; central differences give the exact slope 2 of q^2 (a
  // one-sided difference would give 2.01 or 1.99), so the Gauss-Newton step
  // is (4 - 1) / 2 = 1.5 and the trial 2.5 lowers S from 18 to 10.125.
  std::vector<double> seen;
  Set(
      [&seen](const FitVector& q, int k) {
        if (k == 1) seen.push_back(q(1));
        return q(1) * q(1);
      },
      {4, 4}, {1});
  Iterate();
  ASSERT_EQ(seen.size(), 4u);  // start, 1 + h, 1 - h, trial
  EXPECT_CLOSE(seen[1], 1.01, 1e-15);
  EXPECT_CLOSE(seen[2], 0.99, 1e-15);
  EXPECT_CLOSE(run->p(1), 2.5, 1e-12);
  EXPECT_CLOSE(run->S, 10.125, 1e-12);
  EXPECT_EQ(run->flag, kFlagIterate);
  EXPECT_EQ(work->objectiveCount, 2.0);
}

TEST_F(SmallFit, NearZeroPivotIsReplacedByThePositiveFloor) {
  // Two parameters with the same Jacobian column (y = q1 + q2): the scaled
  // normal matrix is [[1, 1], [1, 1]] and the second pivot is exactly 0. It
  // becomes 1e-15, the eliminated right side is 0, and the whole step goes
  // to the first parameter: (0, 0) -> (1, 0). Every number here is exact:
  // y = 0, 0, 2, 2 has standard deviation 1, which is the derivative step of
  // a parameter at 0.
  Set([](const FitVector& q, int) { return q(1) + q(2); }, {0, 0, 2, 2}, {0, 0});
  Iterate();
  EXPECT_EQ(run->p(1), 1.0);
  EXPECT_EQ(run->p(2), 0.0);
  EXPECT_EQ(run->S, 4.0);
  EXPECT_EQ(run->flag, kFlagIterate);

  // Proportional columns (1, 0.125) and (0.3, 0.0375): after scaling,
  // rounding leaves the second pivot a tiny negative number. It too becomes
  // +1e-15, not -1e-15, so the second step takes the sign of the eliminated
  // right side. The pivot and the right side are worked out below in the
  // elimination's own order of operations; y = 2, 0 has standard deviation
  // 1, so the Jacobian columns are exact.
  const double a[] = {1.0, 0.125}, b[] = {0.3, 0.125 * 0.3}, y[] = {2.0, 0.0};
  Set([&](const FitVector& q, int k) { return a[k - 1] * q(1) + b[k - 1] * q(2); }, {y[0], y[1]}, {0, 0});
  run->first = 0;
  const double a11 = a[0] * a[0] + a[1] * a[1], a12 = a[0] * b[0] + a[1] * b[1],
               a22 = b[0] * b[0] + b[1] * b[1];
  const double s1 = std::sqrt(a11), s2 = std::sqrt(a22);
  const double d1 = a11 / (s1 * s1), c = a12 / (s1 * s2), d2 = a22 / (s2 * s2);
  const double g1 = (y[0] * a[0] + y[1] * a[1]) / s1, g2 = (y[0] * b[0] + y[1] * b[1]) / s2;
  const double pivot = d2 - (c / d1) * c;
  const double rhs = g2 - (g1 / d1) * c;
  if (!(pivot < 0.0 && pivot > -1e-15 && rhs != 0.0)) GTEST_SKIP() << "rounding gives no negative pivot here";
  Iterate();
  EXPECT_EQ(run->flag, kFlagIterate);
  EXPECT_EQ(std::signbit(run->p(2)), std::signbit(rhs)) << run->p(2);
  EXPECT_GT(std::fabs(run->p(2)), 0.1);
}

TEST_F(SmallFit, ParameterAtZeroStepsByTheDataStandardDeviation) {
  // h = 0.01 |0| = 0 falls back to DataStdDev; with a constant curve that is
  // 0 too and the Jacobian divides by zero.
  Set([](const FitVector& q, int k) { return q(1) * k; }, {2, 4, 6}, {0});
  Iterate();
  EXPECT_CLOSE(run->p(1), 2.0, 1e-12);
  Set([](const FitVector& q, int) { return q(1); }, {5, 5, 5}, {0});
  run->first = 0;
  try {
    Iterate();
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.Description(), "Division by zero");
  }
}

TEST_F(SmallFit, SecondFitStartsFromItsOwnStartValues) {
  // The first objective evaluation of a fit uses a zero step, whatever the
  // last step of an earlier fit was.
  Set([](const FitVector& q, int k) { return q(1) * k; }, {2, 4, 6}, {3});
  work->stepVector(1) = 0.75;
  std::vector<double> seen;
  auto inner = model.evaluate;
  model.evaluate = [&](const FitVector& q, FitCurve& yc) {
    seen.push_back(q(1));
    inner(q, yc);
  };
  Iterate();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 3.0);
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// ---- A whole fit: why it stopped ---------------------------------------------

TEST_F(SmallFit, WholeFitNamesWhyItStopped) {
  // Exact fit: the linear model is solved in one step, the next iteration
  // finds S below 1e-10 var.
  Set([](const FitVector& q, int k) { return q(1) + q(2) * k; }, {3, 5, 7, 9}, {1, 1});
  std::vector<FitProgress> seen;
  MarquardtOptions options;
  options.progress = [&seen](const FitProgress& p) { seen.push_back(p); };
  MarquardtSummary s = RunMarquardt(model, *work, *run, options);
  EXPECT_EQ(s.reason, FitStop::ExactFit);
  EXPECT_EQ(s.flag, kFlagExactFit);
  EXPECT_EQ(s.iterations, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].iteration, 2);
  EXPECT_EQ(seen[1].leastSquare, run->S);
  EXPECT_EQ(s.objectiveCount, work->objectiveCount);

  // Converged: y = exp(q k) on noisy values has no exact fit.
  run = std::make_unique<FitRun>();
  Set([](const FitVector& q, int k) { return std::exp(q(1) * k); }, {1.2, 1.4, 1.9, 2.1}, {0.1});
  s = RunMarquardt(model, *work, *run, MarquardtOptions{});
  EXPECT_EQ(s.reason, FitStop::Converged);
  EXPECT_EQ(s.flag, kFlagConverged);

  // Damping limit: without parameters no trial lowers S.
  run = std::make_unique<FitRun>();
  Set([](const FitVector&, int) { return 0.0; }, {1, 2}, {});
  s = RunMarquardt(model, *work, *run, MarquardtOptions{});
  EXPECT_EQ(s.reason, FitStop::DampingLimit);
  EXPECT_EQ(s.flag, kFlagConverged);
  EXPECT_EQ(s.iterations, 1);
}

TEST_F(SmallFit, IterationLimitAndCancelStopBetweenIterations) {
  // c k exp(-q) against zeros falls by about exp(-2) every iteration and
  // never converges: the limit of 3 lets 4 iterations run.
  auto endless = [](const FitVector& q, int k) { return 1e20 * k * std::exp(-q(1)); };
  Set(endless, {0, 0, 0}, {0.5});
  MarquardtOptions options;
  options.maxIterations = 3;
  MarquardtSummary s = RunMarquardt(model, *work, *run, options);
  EXPECT_EQ(s.reason, FitStop::IterationLimit);
  EXPECT_EQ(s.iterations, 4);
  EXPECT_EQ(s.flag, kFlagIterate);

  // A cancel raised during iteration 2 (here by the progress callback, as
  // another thread would) ends the fit after it; p and S are that
  // iteration's.
  run = std::make_unique<FitRun>();
  Set(endless, {0, 0, 0}, {0.5});
  std::atomic<bool> cancel{false};
  options = MarquardtOptions{};
  options.cancel = &cancel;
  double sAt2 = 0.0;
  options.progress = [&](const FitProgress& p) {
    if (p.iteration == 2) {
      cancel = true;
      sAt2 = p.leastSquare;
    }
  };
  s = RunMarquardt(model, *work, *run, options);
  EXPECT_EQ(s.reason, FitStop::Cancelled);
  EXPECT_EQ(s.iterations, 2);
  EXPECT_EQ(run->S, sAt2);
  EXPECT_STREQ(FitStopText(s.reason), "cancelled");
}

}  // namespace
}  // namespace zorvan
