// Peak analysis on small hand-made curves whose peaks, areas and half-wave
// points can be counted by hand, and on a simulated reversible cyclic
// voltammogram against the closed-form peak current and separation.
#include "analysis/peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/theoretical.h"
#include "app/analysis_commands.h"
#include "app/app_state.h"
#include "app/commands.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::NumberAfter;

// A triangle of height h and half-width w (in points) centred on point p.
std::function<double(int)> Triangle(int p, double h, int w) {
  return [=](int i) { return std::max(0.0, h * (1.0 - std::abs(i - p) / static_cast<double>(w))); };
}

struct PeaksFixture : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  void SetUp() override { InitState(st); }

  // n points on a single sweep, E(i) = i / 100, plotted span 0..1, 5 mV step.
  void Store(int n, int curves = 1) {
    st.ps.NData = n;
    st.ps.FirstIndex = 1;
    st.ps.LastIndex = n;
    st.cs.CurveCount = curves;
    st.ps.NCycles = 0.5;
    st.ps.Technique = 1;
    st.ps.EStep = 0.005;
    st.plot.YMin = 0;
    st.plot.YMax = 1;
    for (int i = 1; i <= n; ++i) st.cs.EData(i) = i / 100.0;
  }
  void Curve(int c, const std::function<double(int)>& y) {
    for (int i = 1; i <= AsInt(st.ps.NData); ++i) st.cs.IData(i, c) = y(i);
  }
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : platform.results)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// --- Find Peak ---------------------------------------------------------------

// One clean peak on a single sweep, and the same peak negated in slot 2: the
// lines as the window shows them (14-column zones), the sign kept in Ip, and
// the area EStep * sum |I| over FirstIndex + 2 .. LastIndex - 2 = 0.005 * 10.
TEST_F(PeaksFixture, OneCleanPeakOnEachOfTwoCurves) {
  Store(41, 2);
  Curve(1, Triangle(21, 1.0, 10));
  Curve(2, [](int i) { return -Triangle(21, 1.0, 10)(i); });
  FindPeakCommand(st);

  EXPECT_EQ(platform.shown, std::vector<std::string>{"FormResult"});
  const std::vector<std::string> expected = {
      "Curve  1 :", "Peak  1 :     Ep =  .21     Ip =  1 ", "Peak Area =    .05 ",
      "Curve  2 :", "Peak  1 :     Ep =  .21     Ip = -1 ", "Peak Area =    .05 ",
  };
  EXPECT_EQ(platform.results, expected);
  EXPECT_EQ(st.peaks.PeakCount, 1);
  EXPECT_EQ(st.peaks.PeakI(1, 2), -1);
  EXPECT_DOUBLE_EQ(st.peaks.PeakE(1, 1), 0.21);
  EXPECT_EQ(st.peaks.PeakE(2, 1), 0);
}

// One full cycle: points 1..60 forward, 61..120 back over the same
// potentials. A cathodic peak of 1 at point 25 (E = .25), an anodic peak of
// -0.8 at point 90 (E = .31), and -0.2 at the switching point 60.
struct CycleCase {
  const char* name;
  double cycles;
  int technique;
  bool thirdPeak;
  bool ratioLines;
};

TEST_F(PeaksFixture, OneCycleWithOnePeakEachWayPrintsRatioAndSeparation) {
  const CycleCase cases[] = {
      {"one cycle", 1, 1, false, true},
      {"two cycles", 2, 1, false, false},
      {"three peaks", 1, 1, true, false},
      {"not a sweep technique", 1, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.results.clear();
    Store(120);
    for (int i = 61; i <= 120; ++i) st.cs.EData(i) = st.cs.EData(121 - i);
    st.ps.SweepPoints = 60;
    st.ps.NCycles = c.cycles;
    st.ps.Technique = c.technique;
    auto cathodic = Triangle(25, 1.0, 10), anodic = Triangle(90, 0.8, 10), third = Triangle(45, 0.5, 5);
    Curve(1, [&](int i) {
      return cathodic(i) - anodic(i) + (c.thirdPeak ? third(i) : 0.0) - (i == 60 ? 0.2 : 0);
    });
    FindPeaks(st, 3, 118);

    ASSERT_EQ(st.peaks.PeakCount, c.thirdPeak ? 3 : 2);
    EXPECT_DOUBLE_EQ(st.peaks.PeakE(1, 1), 0.25);
    EXPECT_EQ(st.peaks.PeakI(1, 1), 1);
    EXPECT_DOUBLE_EQ(st.peaks.PeakE(st.peaks.PeakCount, 1), 0.31);
    EXPECT_DOUBLE_EQ(st.peaks.PeakI(st.peaks.PeakCount, 1), -0.8);

    const auto ratio = Lines("I pc/I pa = "), separation = Lines("Ep2 - Ep1 = ");
    if (c.ratioLines) {
      ASSERT_EQ(ratio.size(), 1u);
      ASSERT_EQ(separation.size(), 1u);
      // |-0.8 / 1| + 0.485 |-0.2 / 1| + 0.08.
      EXPECT_CLOSE(NumberAfter(ratio[0], "I pc/I pa = "), 0.977, 1e-12);
      EXPECT_CLOSE(NumberAfter(separation[0], "Ep2 - Ep1 = "), 0.06, 1e-12);
    } else {
      EXPECT_TRUE(ratio.empty());
      EXPECT_TRUE(separation.empty());
    }
    // Forward sum minus return sum, the switching point in both: the
    // triangles' sums are 10 and -8 (and 2.5 for the third peak), so
    // 0.005 * (10 + 8 (+ 2.5)).
    const auto area = Lines("Peak Area = ");
    ASSERT_EQ(area.size(), 1u);
    EXPECT_CLOSE(NumberAfter(area[0], "Peak Area = "), c.thirdPeak ? 0.1025 : 0.09, 1e-12);
  }
}

// The threshold is 2 % of the plotted Y span and the peak must stand strictly
// above it: a peak of 1 goes once the span passes 50, wherever it lies.
TEST_F(PeaksFixture, PeakAtOrUnderTwoPercentOfThePlottedSpanIsNotReported) {
  struct Case {
    double yMin, yMax;
    int peaks;
  };
  const Case cases[] = {{0, 49.9, 1}, {0, 50, 0}, {-25, 25, 0}, {25, -24.9, 1}, {0, 60, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.yMin) + " .. " + std::to_string(c.yMax));
    platform.results.clear();
    Store(41);
    st.plot.YMin = c.yMin;
    st.plot.YMax = c.yMax;
    Curve(1, Triangle(21, 1.0, 10));
    FindPeakCommand(st);
    EXPECT_EQ(st.peaks.PeakCount, c.peaks);
    EXPECT_EQ(Lines("Peak  1 :").size(), static_cast<size_t>(c.peaks));
  }
}

// Typed plot limits near the ends of the double range: the span 2e308 lies
// past it, but 2 % of it (4e306) does not, and peaks are measured against that.
TEST_F(PeaksFixture, ThresholdOfASpanPastTheDoubleRangeStaysFinite) {
  for (const double height : {1e307, 3e306}) {
    SCOPED_TRACE(height);
    platform.results.clear();
    Store(41);
    st.plot.YMin = -1e308;
    st.plot.YMax = 1e308;
    Curve(1, Triangle(21, height, 10));
    FindPeakCommand(st);
    EXPECT_EQ(st.peaks.PeakCount, height > 4e306 ? 1 : 0);
  }
}

// Values near the ends of the double range whose area, ratio or separation
// lies past it: the command ends with "Error: Overflow", as any run-time
// error does, and never prints a result line that ends in nothing.
TEST_F(PeaksFixture, AResultPastTheDoubleRangeIsAnOverflow) {
  // A single sweep of 1.7e308 everywhere: the area overflows.
  Store(41);
  Curve(1, [](int) { return 1.7e308; });
  EXPECT_EQ(RunMenuCommand(st, "mnuFindPeak"), CommandResult::Done);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Error: Overflow"});
  EXPECT_EQ(platform.results, std::vector<std::string>{"Curve  1 :"});

  // One cycle with a tiny forward and a huge return peak: the ratio overflows.
  platform.messages.clear();
  platform.results.clear();
  Store(81);
  st.ps.NCycles = 1;
  st.ps.SweepPoints = 40;
  st.plot.YMax = 1e-300;
  Curve(1, [](int i) { return i <= 40 ? Triangle(20, 1e-300, 10)(i) : Triangle(60, 1e300, 10)(i); });
  EXPECT_EQ(RunMenuCommand(st, "mnuFindPeak"), CommandResult::Done);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Error: Overflow"});
  ASSERT_EQ(Lines("Peak ").size(), 2u);
  EXPECT_TRUE(Lines("I pc/I pa").empty());
}

// The candidate needs four points on each side inside FirstIndex + 2 ..
// LastIndex - 2, so a peak six points from either end of the plotted range is
// found and one five points away is not.
TEST_F(PeaksFixture, PeakTooNearTheEndsOfTheRangeIsNotFound) {
  struct Case {
    int first, last, peakAt;
    bool found;
  };
  const Case cases[] = {{1, 60, 7, true},   {1, 60, 6, false},   {1, 60, 54, true},  {1, 60, 55, false},
                        {10, 50, 16, true}, {10, 50, 15, false}, {10, 50, 44, true}, {10, 50, 45, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("range " + std::to_string(c.first) + ".." + std::to_string(c.last) + ", peak at " +
                 std::to_string(c.peakAt));
    Store(60);
    st.ps.FirstIndex = c.first;
    st.ps.LastIndex = c.last;
    Curve(1, Triangle(c.peakAt, 1.0, 5));
    FindPeakCommand(st);
    EXPECT_EQ(st.peaks.PeakCount, c.found ? 1 : 0);
  }
}

// A flat top of two equal points between strictly rising and falling
// shoulders reports both points.
TEST_F(PeaksFixture, TwoPointPlateauReportsBothPoints) {
  Store(40);
  const std::vector<double> top = {0.2, 0.4, 0.6, 0.8, 1.0, 1.0, 0.8, 0.6, 0.4, 0.2};
  Curve(1, [&](int i) { return i >= 16 && i < 26 ? top[static_cast<size_t>(i - 16)] : 0.0; });
  FindPeakCommand(st);
  ASSERT_EQ(st.peaks.PeakCount, 2);
  EXPECT_DOUBLE_EQ(st.peaks.PeakE(1, 1), 0.20);
  EXPECT_DOUBLE_EQ(st.peaks.PeakE(2, 1), 0.21);
}

// 25 separate peaks: the tables hold 20, and the search stops there.
TEST_F(PeaksFixture, AtMostTwentyPeaksACurve) {
  Store(270);
  Curve(1, [](int i) { return i > 10 && i <= 260 ? Triangle(0, 1.0, 5)((i - 11) % 10 - 5) : 0.0; });
  FindPeakCommand(st);
  EXPECT_EQ(st.peaks.PeakCount, 20);
  EXPECT_EQ(Lines("Peak ").size(), 20u + 1u);  // and the area line
  EXPECT_DOUBLE_EQ(st.peaks.PeakE(20, 1), (16 + 19 * 10) / 100.0);
  EXPECT_TRUE(Lines("Peak  21 :").empty());
}

// A range too short for the +-4 neighbourhood finds nothing but still prints
// the header and the area; an empty store prints nothing at all.
TEST_F(PeaksFixture, ShortOrEmptyStore) {
  FindPeakCommand(st);
  EXPECT_TRUE(platform.results.empty());

  Store(12);
  Curve(1, Triangle(6, 1.0, 5));
  FindPeakCommand(st);
  EXPECT_EQ(st.peaks.PeakCount, 0);
  ASSERT_EQ(platform.results.size(), 2u);
  EXPECT_EQ(platform.results[0], "Curve  1 :");
  // Points 3..10 of the triangle: 0.4 + 0.6 + 0.8 + 1 + 0.8 + 0.6 + 0.4 + 0.2.
  EXPECT_CLOSE(NumberAfter(platform.results[1], "Peak Area = "), 0.005 * 4.8, 1e-12);
}

// A switching point left by a longer simulation before an import lies past
// the imported curve: the search and the area keep to the analysed range and
// never see the stale points beyond it.
TEST_F(PeaksFixture, StaleSwitchingPointPastTheRangeIsTakenAsItsEnd) {
  Store(300);
  Curve(1, Triangle(150, 1.0, 10));  // what the old, longer curve left
  st.ps.NData = st.ps.LastIndex = 100;
  st.ps.NCycles = 1;
  st.ps.SweepPoints = 200;
  FindPeakCommand(st);
  EXPECT_EQ(st.peaks.PeakCount, 0);
  // Sum over 3..98 minus the switching point 98 itself: all zero.
  EXPECT_EQ(platform.results.back(), "Peak Area =    0 ");
}

// --- Find Halfwave E ---------------------------------------------------------

TEST_F(PeaksFixture, HalfWaveIsTheFirstPointNearHalfTheSpan) {
  struct Case {
    const char* name;
    std::vector<double> y;
    std::string line;
  };
  const Case cases[] = {
      // A wave from 0 to -1 (absolute values): 0.5 at point 6, E = .06.
      {"wave",
       {0, -0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9, -1},
       "Peak  1 :     E1/2 =  .06   Id =  1 "},
      // A flat curve: the first point, height 0.
      {"flat", {2, 2, 2, 2}, "Peak  1 :     E1/2 =  .01   Id =  0 "},
      // A peak still gives its first point within 0.95..1.05 of half the span
      // above the minimum (.2 + .49 = .69 at point 3).
      {"peak", {0.2, 0.4, 0.69, 1.2, 0.7, 0.3}, "Peak  1 :     E1/2 =  .03   Id =  1 "},
      // No point lies within 0.475..0.525: E1/2 prints empty.
      {"no point", {0, 0.4, 0.6, 1}, "Peak  1 :     E1/2 =        Id =  1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.results.clear();
    Store(static_cast<int>(c.y.size()));
    // The whole curve counts, not the plotted range.
    st.ps.FirstIndex = 2;
    st.ps.LastIndex = 2;
    Curve(1, [&](int i) { return c.y[static_cast<size_t>(i - 1)]; });
    FindHalfwaveCommand(st);
    ASSERT_EQ(platform.results.size(), 1u);
    EXPECT_EQ(platform.results[0], c.line);
  }
  EXPECT_EQ(platform.shown.back(), "FormResult");
}

TEST(ArrayExtremes, ScanElementsOneToN) {
  Table<double, 0, kMaxPoints> y{};
  y(0) = 100;  // element 0 is never looked at
  y(1) = -3;
  y(2) = 5;
  y(3) = -7;
  y(4) = 9;  // past n
  EXPECT_EQ(ArrayMax(y, 3), 5);
  EXPECT_EQ(ArrayMin(y, 3), -7);
  EXPECT_EQ(ArrayMax(y, 1), -3);
  EXPECT_EQ(ArrayMax(y, 0), 0);
  EXPECT_EQ(ArrayMin(y, kMaxPoints + 10), -7);
}

// --- A simulated reversible cyclic voltammogram -------------------------------

// Digital simulation of A + e = B, E0' = 0.1 V, 0.4 V to -0.2 V and back in
// 1 mV steps at 0.1 V/s. Theory (Nicholson and Shain): the cathodic peak is
// the Randles-Sevcik current 0.4463 nFAC sqrt(nFvD/RT) at E1/2 - 1.109 RT/nF,
// the very values the Theoretical Peak command prints, and with the switch
// 300 mV past E1/2 the anodic peak lies 57.7 mV (about 2.24 RT/nF) above the
// cathodic one. The engine is within 0.05 % and 0.1 mV of these; the
// tolerances allow for the 1 mV sampling of the peaks (0.3 % and 1.5 mV).
TEST_F(PeaksFixture, SimulatedReversibleCycleAgreesWithTheory) {
  auto field = [&](const char* name, const char* text) {
    SetText(st.forms, st.forms.At("FormExpr", name), text);
  };
  field("Estart", "0.4");
  field("Eend", "-0.2");
  field("Estep", "0.001");
  field("V", "0.1");
  SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1);  // one cycle
  ReadParameters(st);
  Simulate(st);
  RecomputeAndPlot(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  ASSERT_EQ(st.ps.NCycles, 1);

  TheoreticalPeak(st);
  const auto theory = Lines("Rev Peak  1 :");
  ASSERT_EQ(theory.size(), 1u);
  const double ipTheory = NumberAfter(theory[0], "Ip = "), epTheory = NumberAfter(theory[0], "Ep = ");
  EXPECT_CLOSE(ipTheory, 0.4463 * kFaraday * 1e-6 * std::sqrt(st.ps.FRT * 0.1 * 1e-5), 1e-9);

  FindPeakCommand(st);
  ASSERT_EQ(st.peaks.PeakCount, 2);
  EXPECT_CLOSE(st.peaks.PeakI(1, 1), ipTheory, 0.003);
  EXPECT_NEAR(st.peaks.PeakE(1, 1), epTheory, 0.0015);
  EXPECT_LT(st.peaks.PeakI(2, 1), 0);  // anodic
  const auto separation = Lines("Ep2 - Ep1 = ");
  ASSERT_EQ(separation.size(), 1u);
  EXPECT_NEAR(NumberAfter(separation[0], "Ep2 - Ep1 = "), 0.0577, 0.0015);
  // Both peaks measured from zero, corrected by the empirical rule: about 1
  // for a chemically reversible couple.
  const auto ratio = Lines("I pc/I pa = ");
  ASSERT_EQ(ratio.size(), 1u);
  EXPECT_NEAR(NumberAfter(ratio[0], "I pc/I pa = "), 1.0, 0.03);
}

// --- Find Peak on measured curves ------------------------------------------

// A measured-style cyclic voltammogram: 121 points down from 0.4 V to the
// vertex -0.2 V, 130 points back up without repeating the vertex, each
// potential jittered by 0.5 % of the 5 mV step; a cathodic peak of 1 at
// 0.07 V whose tail still carries 0.45 at the vertex, an anodic peak of
// -0.7 at 0.13 V; Gaussian noise of `noise` (of the peak height).
struct MeasuredPeaks : PeaksFixture {
  void Cycle(double noise) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> jitter(-2.5e-5, 2.5e-5);
    std::normal_distribution<double> gauss(0.0, noise);
    const int down = 121, up = 130, n = down + up;
    Store(n);
    st.ps.NCycles = 1;
    st.ps.SweepPoints = 0;  // nothing simulated: the last run left no switching point
    for (int i = 1; i <= n; ++i) {
      const double e = i <= down ? 0.4 - 0.005 * (i - 1) : -0.2 + 0.005 * (i - down);
      st.cs.EData(i) = e + jitter(gen);
      const double x = (e - 0.07) / 0.03, z = (e - 0.13) / 0.03;
      double current;
      if (i <= down) {
        current = e > 0.07 ? std::exp(-x * x) : 0.45 + 0.55 * std::exp(-x * x);
      } else {
        // The return starts at the vertex's 0.45 and decays, then the
        // anodic peak.
        current = 0.45 * std::exp(-(i - down) / 15.0) - 0.7 * std::exp(-z * z);
      }
      st.cs.IData(i, 1) = current + gauss(gen);
    }
    st.cs.SetTag(1, CurveTag{"scan.csv", true, 1.0, ""});
  }
};

TEST_F(MeasuredPeaks, OnePeakEachWayNoVertexNoDuplicate) {
  for (double noise : {0.0, 0.01, 0.03}) {
    SCOPED_TRACE(noise);
    platform.results.clear();
    Cycle(noise);
    FindPeakCommand(st);
    ASSERT_EQ(st.peaks.PeakCount, 2) << ::testing::PrintToString(platform.results);
    EXPECT_NEAR(st.peaks.PeakE(1, 1), 0.07, 0.01);
    EXPECT_NEAR(st.peaks.PeakI(1, 1), 1.0, 0.05);
    EXPECT_NEAR(st.peaks.PeakE(2, 1), 0.13, 0.01);
    EXPECT_NEAR(st.peaks.PeakI(2, 1), -0.7, 0.05);
    ASSERT_EQ(Lines("Ep2 - Ep1 = ").size(), 1u);
    EXPECT_NEAR(NumberAfter(Lines("Ep2 - Ep1 = ")[0], "Ep2 - Ep1 = "), 0.06, 0.015);
    // The area on the curve's own steps: forward minus return, about
    // 0.005 * (sum of the forward currents + |sum of the return ones|).
    double forward = 0, back = 0;
    for (int i = 3; i <= 121; ++i) forward += st.cs.IData(i, 1);
    for (int i = 121; i <= 249; ++i) back += st.cs.IData(i, 1);
    const double area = NumberAfter(Lines("Peak Area = ")[0], "Peak Area = ");
    EXPECT_NEAR(area, 0.005 * (forward - back), 0.02 * 0.005 * (forward - back));
  }
}

TEST_F(MeasuredPeaks, NoisyPulseCurveHasItsPeak) {
  // A single sweep (differential pulse): one peak of 1 at 0.1 V on 1 %
  // noise, 201 points.
  std::mt19937 gen(5);
  std::normal_distribution<double> gauss(0.0, 0.01);
  Store(201);
  st.ps.Technique = 4;
  for (int i = 1; i <= 201; ++i) {
    const double e = 0.3 - 0.002 * (i - 1), x = (e - 0.1) / 0.04;
    st.cs.EData(i) = e;
    st.cs.IData(i, 1) = std::exp(-x * x) + gauss(gen);
  }
  st.cs.SetTag(1, CurveTag{"dpv.csv", true, 1.0, ""});
  FindPeakCommand(st);
  ASSERT_EQ(st.peaks.PeakCount, 1) << ::testing::PrintToString(platform.results);
  EXPECT_NEAR(st.peaks.PeakE(1, 1), 0.1, 0.006);
  EXPECT_TRUE(Lines("Ep2 - Ep1 = ").empty());
}

}  // namespace
}  // namespace zorvan
