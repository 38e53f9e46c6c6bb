// Curve transforms and the axis scalings: worked cases, closed-form
// semi-derivatives, the refusal of curves the transforms cannot handle, and
// the menu commands' messages.
#include "analysis/transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/analysis_commands.h"
#include "app/recording_platform.h"
#include "app/state.h"
#include "sim/analytical.h"
#include "test_util.h"

namespace zorvan {
namespace {

const double kTruePi = std::acos(-1.0);

// A store of n points on x(i) = x0 + step (i - 1), curve slot `slot` filled
// with y(x(i), i); two other slots hold markers.
struct Transforms : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  void Store(int n, double x0, double step, const std::function<double(double, int)>& y, int slot = 2) {
    st.ps.NData = n;
    st.cs.CurrentCurve = slot;
    st.cs.CurveCount = 3;
    for (int i = 1; i <= n; ++i) {
      st.cs.EData(i) = x0 + step * (i - 1);
      for (int c = 1; c <= 3; ++c) st.cs.IData(i, c) = c == slot ? y(st.cs.EData(i), i) : 100.0 * c + i;
    }
  }
  double Y(int i) const { return st.cs.IData(i, AsInt(st.cs.CurrentCurve)); }
  int N() const { return AsInt(st.ps.NData); }
  // The other slots keep their markers.
  void ExpectOtherSlotsUntouched() const {
    int slot = AsInt(st.cs.CurrentCurve);
    for (int c = 1; c <= 3; ++c) {
      if (c == slot) continue;
      for (int i = 1; i <= N(); ++i) ASSERT_EQ(st.cs.IData(i, c), 100.0 * c + i) << "slot " << c;
    }
  }
};

TEST_F(Transforms, IntegralOfAConstantIsTheRunningRectangleSum) {
  Store(50, 0.3, -0.005, [](double, int) { return 1.0; });
  ASSERT_TRUE(IntegrateCommand(st));
  for (int i = 1; i <= N(); ++i) {
    EXPECT_CLOSE(Y(i), 0.005 * i, 1e-12);
    EXPECT_EQ(st.work.CurveWork(i, 2), Y(i));  // the running integral is left in CurveWork
  }
  ExpectOtherSlotsUntouched();
}

TEST_F(Transforms, DerivativeOfALineIsItsSlopeEverywhere) {
  // y = a + b i on an axis of either direction: b / h at every point, the
  // ends included (h is always positive).
  for (double step : {0.002, -0.002}) {
    SCOPED_TRACE("step " + std::to_string(step));
    Store(40, 0.1, step, [](double, int i) { return 3.0 + 0.25 * i; });
    ASSERT_TRUE(DifferentiateCommand(st));
    for (int i = 1; i <= N(); ++i) EXPECT_CLOSE(Y(i), 0.25 / 0.002, 1e-9) << "point " << i;
    ExpectOtherSlotsUntouched();
  }
  // Two points: both ends are the one difference.
  Store(2, 0, 0.5, [](double x, int) { return 4 * x; });
  ASSERT_TRUE(DifferentiateCommand(st));
  EXPECT_EQ(Y(1), 4.0);
  EXPECT_EQ(Y(2), 4.0);
}

TEST_F(Transforms, SemiDerivativeWorkedCases) {
  // A constant is returned unchanged (u is zero everywhere).
  Store(200, 0, 0.001, [](double, int) { return -2.5; });
  ASSERT_TRUE(SemiDifferentiateCommand(st));
  for (int i = 1; i <= N(); ++i) EXPECT_EQ(Y(i), -2.5);
  // With three points the sum never runs: every point goes back to y(1).
  Store(3, 0, 0.001, [](double, int i) { return 7.0 * i; });
  ASSERT_TRUE(SemiDifferentiateCommand(st));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Y(i), 7.0);
}

TEST_F(Transforms, SemiDerivativeOfARampIsExact) {
  // The convolution weights are exact for a piecewise-linear curve: the
  // half-order derivative of y = x - x(1) is 2 sqrt(t / pi), t = x - x(1).
  // Interior points 3 .. N-1; the ends copy neighbours.
  const double h = 0.004;
  Store(1000, 0.2, h, [](double x, int) { return 5.0 + (x - 0.2); });
  ASSERT_TRUE(SemiDifferentiateCommand(st));
  for (int i = 3; i <= N() - 1; ++i) {
    double t = h * (i - 1);
    EXPECT_CLOSE(Y(i), 5.0 + 2 * std::sqrt(t / kTruePi), 1e-10) << "point " << i;
  }
  EXPECT_EQ(Y(1), Y(3));
  EXPECT_EQ(Y(2), Y(3));
  EXPECT_EQ(Y(N()), Y(N() - 1));
  ExpectOtherSlotsUntouched();
}

TEST_F(Transforms, SemiIntegralOfAConstant) {
  // Integrate gives S(i) = h i; the semi-derivative of that ramp (the offset
  // S(1) = h removed and restored) is 2 sqrt(t / pi) + h, the half-order
  // integral of the constant 1.
  const double h = 0.005;
  Store(300, 0.3, -h, [](double, int) { return 1.0; });
  ASSERT_TRUE(SemiIntegrateCommand(st));
  for (int i = 3; i <= N() - 1; ++i) {
    double t = h * (i - 1);
    EXPECT_CLOSE(Y(i), 2 * std::sqrt(t / kTruePi) + h, 1e-10) << "point " << i;
  }
  // The running integral of the first step stays in CurveWork.
  EXPECT_CLOSE(st.work.CurveWork(N(), 2), h * N(), 1e-12);
}

TEST_F(Transforms, ScalingsAndTheirRoundTrips) {
  Store(500, -0.6, 0.0031, [](double x, int) { return std::sin(20 * x); });
  double x[501], y[501];
  for (int i = 1; i <= N(); ++i) x[i] = st.cs.EData(i), y[i] = Y(i);
  // -X twice restores the potentials exactly, as does -Y twice the current.
  ASSERT_TRUE(ScaleXCommand(st, -1));
  EXPECT_EQ(st.cs.EData(7), -x[7]);
  ASSERT_TRUE(ScaleXCommand(st, -1));
  ASSERT_TRUE(ScaleYCommand(st, -1));
  ASSERT_TRUE(ScaleYCommand(st, -1));
  for (int i = 1; i <= N(); ++i) {
    EXPECT_EQ(st.cs.EData(i), x[i]);
    EXPECT_EQ(Y(i), y[i]);
  }
  // 0.1X then 10X restores them within rounding; 1000Y scales only the
  // current curve.
  ASSERT_TRUE(ScaleXCommand(st, 0.1));
  ASSERT_TRUE(ScaleXCommand(st, 10));
  ASSERT_TRUE(ScaleYCommand(st, 1000));
  for (int i = 1; i <= N(); ++i) {
    EXPECT_CLOSE_ABS(st.cs.EData(i), x[i], 1e-15, 1e-18);
    EXPECT_EQ(Y(i), y[i] * 1000);
  }
  ExpectOtherSlotsUntouched();
  EXPECT_TRUE(platform.messages.empty());
}

struct Refusal {
  const char* what;
  std::function<void(Transforms&)> store;
  const char* message;
};

TEST_F(Transforms, CurvesTheTransformsCannotHandleAreRefusedUnchanged) {
  const Refusal refusals[] = {
      {"one point", [](Transforms& t) { t.Store(1, 0.1, 0.005, [](double, int) { return 2.0; }); },
       "Error: At least two data points are needed!"},
      {"equal first potentials",
       [](Transforms& t) {
         t.Store(10, 0.1, 0.005, [](double, int i) { return 1.0 * i; });
         t.st.cs.EData(2) = t.st.cs.EData(1);
       },
       "Error: The first two potentials are equal!"},
      {"derivative beyond the number range",
       [](Transforms& t) { t.Store(10, 0, 1e-300, [](double, int i) { return i * 1e300; }); },
       "Error: Overflow!"},
  };
  using Command = bool (*)(State&);
  const std::pair<const char*, Command> commands[] = {{"mnuSemi", SemiDifferentiateCommand},
                                                      {"mnuSemiInte", SemiIntegrateCommand},
                                                      {"mnuDerivative", DifferentiateCommand},
                                                      {"mnuIntegral", IntegrateCommand}};
  for (const auto& r : refusals) {
    for (const auto& [name, command] : commands) {
      SCOPED_TRACE(std::string(r.what) + ", " + name);
      r.store(*this);
      // The integrals of a huge line are finite; the derivatives overflow.
      bool overflowCase = std::string(r.message) == "Error: Overflow!";
      if (overflowCase && command != DifferentiateCommand && command != SemiDifferentiateCommand) continue;
      platform.messages.clear();
      st.work.CurveWork(1, 2) = -1;
      double before[11];
      for (int i = 1; i <= N(); ++i) before[i] = Y(i);
      EXPECT_FALSE(command(st));
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_EQ(platform.messages[0], r.message);
      for (int i = 1; i <= N(); ++i) EXPECT_EQ(Y(i), before[i]);
      EXPECT_EQ(st.work.CurveWork(1, 2), -1.0);
    }
  }
  // A scaling that would leave the number range changes nothing.
  Store(5, 1e306, 1e305, [](double, int i) { return i * 1e306; });
  double x5 = st.cs.EData(5), y5 = Y(5);
  platform.messages.clear();
  EXPECT_FALSE(ScaleXCommand(st, 1000));
  EXPECT_FALSE(ScaleYCommand(st, 1000));
  EXPECT_EQ(st.cs.EData(5), x5);
  EXPECT_EQ(Y(5), y5);
  EXPECT_EQ(platform.messages, (std::vector<std::string>{"Error: Overflow!", "Error: Overflow!"}));
}

TEST(WorkColumnTransformsTest, ActOnOneColumnOfTheWorkTable) {
  // The analytical simulation's forms: the scale is the caller's, the other
  // columns stay as they are.
  RecordingPlatform platform;
  State st{platform};
  for (int i = 1; i <= 100; ++i)
    for (int c = 1; c <= 7; ++c) st.work.CurveWork(i, c) = c == 3 ? 0.5 * (i - 1) : c;
  SemiDifferentiateWorkColumn(st.work, 3, 100, 2.0);
  for (int i = 3; i <= 99; ++i)
    EXPECT_CLOSE(st.work.CurveWork(i, 3),
                 2.0 * 0.5 * 2 * std::sqrt((i - 1) / kTruePi) * std::sqrt(kTruePi) / 2, 1e-11);
  DifferentiateWorkColumn(st.work, 5, 100, 0.25);
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(st.work.CurveWork(i, 5), 0.0);
    EXPECT_EQ(st.work.CurveWork(i, 4), 4.0);
  }
  EXPECT_THROW(DifferentiateWorkColumn(st.work, 5, 100, 0.0), RuntimeError);
  EXPECT_THROW(SemiDifferentiateWorkColumn(st.work, 8, 100, 1.0), RuntimeError);
}

}  // namespace
}  // namespace zorvan
