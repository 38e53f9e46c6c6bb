// DrawPlot against the recording canvas: the worked pictures of the plot
// window, built from hand-made curves so that every limit, tick and label can
// be computed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/recording_platform.h"
#include "app/state.h"
#include "test_util.h"

namespace zorvan {
namespace {

// Coordinates are compared relative to the size of the axis they lie on:
// 1e-9 of a 0.6 V range or of a 5e-5 A range is far below a pixel and far
// above the rounding of the few additions that produce them.
constexpr double kTolX = 1e-9;
constexpr double kTolY = 1e-14;

// Points 1..n with potentials e(i); currents cur(i) in curve slot `slot`.
void FillE(State& st, int n, const std::function<double(int)>& e) {
  for (int i = 1; i <= n; ++i) st.cs.EData(i) = e(i);
  st.ps.NData = n;
  st.ps.FirstIndex = 1;
  st.ps.LastIndex = n;
}
void FillI(State& st, int slot, int n, const std::function<double(int)>& cur) {
  for (int i = 1; i <= n; ++i) st.cs.IData(i, slot) = cur(i);
  if (st.cs.CurveCount < slot) st.cs.CurveCount = slot;
}

// A cyclic scan 0.3 V -> -0.3 V -> 0.3 V in 0.01 V steps (121 points) with
// a reduction peak of 2.3e-5 A on the way out and an oxidation peak of
// -1.7e-5 A on the way back.
constexpr int kCv = 121;
double CvE(int i) { return i <= 61 ? 0.3 - 0.01 * (i - 1) : -0.3 + 0.01 * (i - 61); }
double CvI(int i) {
  double e = CvE(i);
  return i <= 61 ? 2.3e-5 * std::exp(-std::pow((e + 0.05) / 0.05, 2))
                 : -1.7e-5 * std::exp(-std::pow((e - 0.05) / 0.05, 2));
}

class DrawPlotTest : public ::testing::Test {
 protected:
  RecordingPlatform p;
  State st{p};

  void SetUp() override { InitState(st); }

  Control& Opt(const std::string& name) { return st.forms.At("formOption", name); }

  void FillCv() {
    FillE(st, kCv, CvE);
    FillI(st, 1, kCv, CvI);
  }

  std::vector<CanvasOp> Ops(const std::string& op) const {
    std::vector<CanvasOp> out;
    for (const auto& o : p.canvas.ops)
      if (o.op == op) out.push_back(o);
    return out;
  }
  const CanvasOp* FindText(const std::string& text) const {
    for (const auto& o : p.canvas.ops)
      if (o.op == "Text" && o.text == text) return &o;
    return nullptr;
  }
  size_t IndexOf(const std::string& op, size_t from = 0) const {
    for (size_t i = from; i < p.canvas.ops.size(); ++i)
      if (p.canvas.ops[i].op == op) return i;
    return p.canvas.ops.size();
  }
  // X ticks: vertical lines standing on YMin, 2 % of the height tall.
  std::vector<double> XTicks() const {
    const double yMin = st.plot.YMin, height = 0.02 * (st.plot.YMax - st.plot.YMin);
    std::vector<double> xs;
    for (const auto& o : Ops("Line"))
      if (o.a == o.c && o.b == yMin && std::fabs(o.d - o.b - height) < 1e-9 * height) xs.push_back(o.a);
    return xs;
  }
  // Y ticks: horizontal lines 1 % of the width long ending on the frame side xSide.
  std::vector<CanvasOp> YTicks(double xSide) const {
    const double len = 0.01 * (st.plot.XMax - st.plot.XMin);
    std::vector<CanvasOp> ticks;
    for (const auto& o : Ops("Line"))
      if (o.b == o.d && o.c == xSide && std::fabs(std::fabs(o.a - o.c) - len) < 1e-9) ticks.push_back(o);
    return ticks;
  }
  static std::vector<double> Ys(const std::vector<CanvasOp>& lines) {
    std::vector<double> ys;
    for (const auto& o : lines) ys.push_back(o.b);
    return ys;
  }
};

void ExpectSteps(const std::vector<double>& v, double start, double step, size_t minCount, double tol) {
  ASSERT_GE(v.size(), minCount);
  for (size_t k = 0; k < v.size(); ++k)
    EXPECT_CLOSE_ABS(v[k], start + step * static_cast<double>(k), 0.0, tol) << "mark " << k;
}

TEST_F(DrawPlotTest, DefaultCyclicVoltammogram) {
  FillCv();
  DrawPlot(st);

  EXPECT_TRUE(p.messages.empty());
  EXPECT_TRUE(st.forms.FindForm("FormPlot")->visible);
  ASSERT_FALSE(p.canvas.ops.empty());
  EXPECT_EQ(p.canvas.ops.front().op, "Erase");

  // Whole-decade limits containing 0: u = 1e-5, 2.3e-5 -> 3e-5, -1.7e-5 -> -2e-5.
  EXPECT_CLOSE(st.plot.XMax, 0.3, 1e-12);
  EXPECT_CLOSE(st.plot.XMin, -0.3, 1e-12);
  EXPECT_CLOSE(st.plot.YMax, 3e-5, 1e-12);
  EXPECT_CLOSE(st.plot.YMin, -2e-5, 1e-12);

  // The window: first left = 1.2 XMin, then re-mapped so that +0.36 is on the
  // left and -0.36 on the right; top = YMax + u, bottom = YMin - 1.5 u.
  auto windows = Ops("SetWindow");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_CLOSE(windows[0].a, -0.36, 1e-12);
  EXPECT_CLOSE(windows[0].b, 4e-5, 1e-12);
  EXPECT_CLOSE(windows[0].c, 0.36, 1e-12);
  EXPECT_CLOSE(windows[0].d, -3.5e-5, 1e-12);
  EXPECT_CLOSE(windows[1].a, 0.36, 1e-12);
  EXPECT_CLOSE(windows[1].c, -0.36, 1e-12);
  EXPECT_EQ(windows[1].b, windows[0].b);
  EXPECT_EQ(windows[1].d, windows[0].d);

  // The four texts, and the limit labels in the "0.#E-0" pattern.
  const CanvasOp* label = FindText("I /A");
  ASSERT_TRUE(label);
  EXPECT_CLOSE(label->a, -0.36, 1e-12);
  EXPECT_CLOSE(label->b, 4e-5, 1e-12);
  const CanvasOp* yMax = FindText("3E-5");
  ASSERT_TRUE(yMax);
  EXPECT_CLOSE(yMax->b, 1.05 * 3e-5, 1e-12);
  const CanvasOp* yMin = FindText("-2E-5");
  ASSERT_TRUE(yMin);
  EXPECT_CLOSE(yMin->b, 0.95 * -2e-5, 1e-12);
  const CanvasOp* eLabel = FindText("E /V");
  ASSERT_TRUE(eLabel);
  EXPECT_CLOSE_ABS(eLabel->a, 0.0, 0.0, 1e-12);
  EXPECT_CLOSE(eLabel->b, -2e-5 - 1e-5, 1e-12);
  // X numbers at YMin - u/8 in the general number text form.
  const CanvasOp* xLeft = FindText("-.3 ");
  const CanvasOp* xRight = FindText(" .3 ");
  ASSERT_TRUE(xLeft && xRight);
  EXPECT_CLOSE(xLeft->b, -2e-5 - 1.25e-6, 1e-12);
  EXPECT_CLOSE(xLeft->a, -0.3, 1e-12);
  EXPECT_CLOSE(xRight->a, 0.3, 1e-12);
  ASSERT_TRUE(FindText("0"));

  // Dashed zero line from XMin to XMax, then solid again, then the " 0 " label.
  size_t dashOn = IndexOf("SetDashed");
  ASSERT_LT(dashOn + 3, p.canvas.ops.size());
  EXPECT_EQ(p.canvas.ops[dashOn].a, 1.0);
  const CanvasOp& zero = p.canvas.ops[dashOn + 1];
  EXPECT_EQ(zero.op, "Line");
  EXPECT_CLOSE(zero.a, -0.3, 1e-12);
  EXPECT_CLOSE(zero.c, 0.3, 1e-12);
  EXPECT_EQ(zero.b, 0.0);
  EXPECT_EQ(zero.d, 0.0);
  EXPECT_EQ(p.canvas.ops[dashOn + 2].op, "SetDashed");
  EXPECT_EQ(p.canvas.ops[dashOn + 2].a, 0.0);
  EXPECT_EQ(p.canvas.ops[dashOn + 3].text, " 0 ");
  // The zero line is drawn before the re-mapping: it keeps the first mapping.
  EXPECT_LT(dashOn, IndexOf("SetWindow", IndexOf("SetWindow") + 1));

  // Frame, then curve 1 as 121 small boxes of 1 % of each range.
  auto rects = Ops("Rect");
  ASSERT_EQ(rects.size(), 1u + kCv);
  EXPECT_CLOSE(rects[0].a, -0.3, 1e-12);
  EXPECT_CLOSE(rects[0].b, -2e-5, 1e-12);
  EXPECT_CLOSE(rects[0].c, 0.3, 1e-12);
  EXPECT_CLOSE(rects[0].d, 3e-5, 1e-12);
  EXPECT_CLOSE(rects[1].c - rects[1].a, 0.006, 1e-9);
  EXPECT_CLOSE(rects[1].d - rects[1].b, 5e-7, 1e-9);
  EXPECT_CLOSE((rects[1].a + rects[1].c) / 2, 0.3, 1e-12);

  // X ticks every 0.1 V from XMin, 2 % of the height tall.
  auto xTicks = XTicks();
  ExpectSteps(xTicks, -0.3, 0.1, 6, kTolX);
  EXPECT_LE(xTicks.size(), 7u);
  // Y ticks on the frame side at XMax (the left of the screen), every u from
  // YMax down, pointing into the frame.
  auto yTicks = YTicks(st.plot.XMax);
  ExpectSteps(Ys(yTicks), 3e-5, -1e-5, 5, kTolY);
  for (const auto& t : yTicks) EXPECT_LT(t.a, t.c);
  EXPECT_LE(yTicks.size(), 6u);
  // No grid by default: nothing after the Y ticks.
  EXPECT_EQ(p.canvas.ops.back().op, "Line");
}

TEST_F(DrawPlotTest, XDirectionUnticked) {
  FillCv();
  SetValue(st.forms, Opt("CheckXdir"), 0);
  DrawPlot(st);

  auto windows = Ops("SetWindow");
  ASSERT_EQ(windows.size(), 1u);  // potentials increase to the right
  EXPECT_CLOSE(windows[0].a, -0.36, 1e-12);
  EXPECT_CLOSE(windows[0].c, 0.36, 1e-12);
  // Y ticks on the frame side at XMin, every u from YMin up, pointing inwards.
  auto yTicks = YTicks(st.plot.XMin);
  ExpectSteps(Ys(yTicks), -2e-5, 1e-5, 5, kTolY);
  EXPECT_LE(yTicks.size(), 6u);
  for (const auto& t : yTicks) EXPECT_GT(t.a, t.c);
  EXPECT_TRUE(YTicks(st.plot.XMax).empty());
}

TEST_F(DrawPlotTest, AllPositiveDataGetsANegativeUnitAndTheZeroLine) {
  FillE(st, kCv, CvE);
  FillI(st, 1, kCv, [](int i) { return std::fabs(CvI(i)); });
  DrawPlot(st);

  EXPECT_CLOSE(st.plot.YMin, -1e-5, 1e-12);
  EXPECT_CLOSE(st.plot.YMax, 3e-5, 1e-12);
  size_t dashOn = IndexOf("SetDashed");
  ASSERT_LT(dashOn + 3, p.canvas.ops.size());
  EXPECT_EQ(p.canvas.ops[dashOn + 1].op, "Line");
  EXPECT_EQ(p.canvas.ops[dashOn + 3].text, " 0 ");
  EXPECT_TRUE(FindText("-1E-5"));
}

TEST_F(DrawPlotTest, TypedYMinZeroStopsAfterTheXTicks) {
  FillCv();
  UserClick(st.forms, Opt("Yauto"));  // unticks it; the typed limits show
  ASSERT_TRUE(Opt("YminText").visible);
  SetText(st.forms, Opt("YminText"), "0");
  SetText(st.forms, Opt("YmaxText"), "1e-4");
  SetValue(st.forms, Opt("CheckGrid"), 1);
  DrawPlot(st);

  EXPECT_TRUE(p.messages.empty());
  EXPECT_EQ(st.plot.YMin, 0.0);
  EXPECT_CLOSE(st.plot.YMax, 1e-4, 1e-12);
  // Typed limits: bottom = 0.8 YMin, top = 1.1 YMax.
  auto windows = Ops("SetWindow");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].d, 0.0);
  EXPECT_CLOSE(windows[0].b, 1.1e-4, 1e-12);
  // No zero line (YMin is not below 0), the X ticks are the last thing drawn,
  // and neither Y ticks nor the grid follow.
  EXPECT_EQ(IndexOf("SetDashed"), p.canvas.ops.size());
  auto xTicks = XTicks();
  ExpectSteps(xTicks, -0.3, 0.1, 6, kTolX);
  const CanvasOp& lastOp = p.canvas.ops.back();
  EXPECT_EQ(lastOp.op, "Line");
  EXPECT_EQ(lastOp.a, lastOp.c);
  EXPECT_EQ(lastOp.b, 0.0);
  EXPECT_EQ(lastOp.a, xTicks.back());
  EXPECT_TRUE(YTicks(st.plot.XMax).empty());
}

TEST_F(DrawPlotTest, LineStylesBoxesLineDots) {
  // Five points, three curves; by default curve 1 is drawn as boxes, curve 2
  // as a line, curve 3 as dots.
  FillE(st, 5, [](int i) { return 0.1 * (i - 3); });
  FillI(st, 1, 5, [](int i) { return 1e-6 * i; });
  FillI(st, 2, 5, [](int i) { return -1e-6 * i; });
  FillI(st, 3, 5, [](int i) { return 0.5e-6 * i; });
  DrawPlot(st);
  EXPECT_EQ(st.plot.LineStyle(1), 2.0);
  EXPECT_EQ(st.plot.LineStyle(2), 3.0);
  EXPECT_EQ(st.plot.LineStyle(3), 1.0);

  // Curves follow the frame (the first Rect) and precede the first X tick.
  size_t frame = IndexOf("Rect");
  std::vector<CanvasOp> curveOps(p.canvas.ops.begin() + static_cast<long>(frame) + 5,
                                 p.canvas.ops.begin() + static_cast<long>(frame) + 5 + 5 + 1 + 4 + 5);
  // Frame, four X-axis texts, then: 5 boxes, 1 point + 4 lines, 5 points.
  for (int i = 0; i < 5; ++i) {
    const CanvasOp& box = curveOps[static_cast<size_t>(i)];
    ASSERT_EQ(box.op, "Rect");
    EXPECT_CLOSE_ABS((box.a + box.c) / 2, 0.1 * (i - 2), 0.0, 1e-12);
    EXPECT_CLOSE((box.b + box.d) / 2, 1e-6 * (i + 1), 1e-9);
  }
  EXPECT_EQ(curveOps[5].op, "Point");
  EXPECT_CLOSE(curveOps[5].b, -1e-6, 1e-12);
  for (int i = 0; i < 4; ++i) {
    const CanvasOp& seg = curveOps[6 + static_cast<size_t>(i)];
    ASSERT_EQ(seg.op, "Line");
    EXPECT_CLOSE(seg.b, -1e-6 * (i + 1), 1e-12);
    EXPECT_CLOSE(seg.d, -1e-6 * (i + 2), 1e-12);
  }
  for (int i = 0; i < 5; ++i) {
    const CanvasOp& dot = curveOps[10 + static_cast<size_t>(i)];
    ASSERT_EQ(dot.op, "Point");
    EXPECT_CLOSE(dot.b, 0.5e-6 * (i + 1), 1e-12);
  }

  // Dots for curve 2 as well, picked in the dialog: the line disappears.
  p.canvas.ops.clear();
  SelectOption(st.forms, Opt("linestyle1(1)"));
  DrawPlot(st);
  EXPECT_EQ(Ops("Point").size(), 10u);
}

TEST(DrawPlot, NoDataShowsTheMessageAndDrawsNothingAfterTheErase) {
  struct Case {
    const char* what;
    std::function<void(State&)> fill;
  };
  const Case cases[] = {
      {"fresh store", [](State&) {}},
      {"single point",
       [](State& s) {
         FillE(s, 1, [](int) { return 0.2; });
         FillI(s, 1, 1, [](int) { return 1e-6; });
       }},
      {"all currents 0",
       [](State& s) {
         FillE(s, 50, [](int i) { return 0.01 * i; });
         FillI(s, 1, 50, [](int) { return 0.0; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPlatform rp;
    State s(rp);
    InitState(s);
    c.fill(s);
    DrawPlot(s);
    ASSERT_EQ(rp.messages.size(), 1u);
    EXPECT_EQ(rp.messages[0], "Error: No data!");
    ASSERT_EQ(rp.canvas.ops.size(), 1u);
    EXPECT_EQ(rp.canvas.ops[0].op, "Erase");
  }
}

TEST_F(DrawPlotTest, XStepNearestToOneTenthDividingXMax) {
  // XMax = 0.25: 10 XMax = 2.5 rounds to the even 2, so the step is 0.125.
  FillE(st, 51, [](int i) { return -0.25 + 0.01 * (i - 1); });
  FillI(st, 1, 51, [](int i) { return -1.5e-6 + 4e-6 * (i - 1) / 50.0; });  // u = 1e-6
  SetValue(st.forms, Opt("CheckGrid"), 1);
  DrawPlot(st);
  auto xTicks = XTicks();
  ExpectSteps(xTicks, -0.25, 0.125, 4, kTolX);
  EXPECT_EQ(xTicks.size(), 4u);  // -0.25, -0.125, 0, 0.125 are exact: 0.25 is not below XMax
  // The grid: full-height lines at the same places, full-width lines every u
  // from YMin, and solid lines selected at the end.
  EXPECT_CLOSE(st.plot.YMin, -2e-6, 1e-12);
  EXPECT_CLOSE(st.plot.YMax, 3e-6, 1e-12);
  std::vector<double> vertical, horizontal;
  // After the re-mapping (the dashed zero line comes before it).
  const size_t remap = IndexOf("SetWindow", IndexOf("SetWindow") + 1);
  for (size_t k = remap; k < p.canvas.ops.size(); ++k) {
    const CanvasOp& o = p.canvas.ops[k];
    if (o.op != "Line") continue;
    if (o.a == o.c && o.b == st.plot.YMin && o.d == st.plot.YMax) vertical.push_back(o.a);
    if (o.b == o.d && o.a == st.plot.XMin && o.c == st.plot.XMax) horizontal.push_back(o.b);
  }
  ExpectSteps(vertical, -0.25, 0.125, 4, kTolX);
  EXPECT_EQ(vertical.size(), 4u);
  ExpectSteps(horizontal, -2e-6, 1e-6, 5, kTolY);
  EXPECT_LE(horizontal.size(), 6u);
  EXPECT_EQ(p.canvas.ops.back().op, "SetDashed");
  EXPECT_EQ(p.canvas.ops.back().a, 0.0);
}

TEST(DrawPlot, ExtremeValuesEndTheDrawingWithoutHangingOrNonFiniteCoordinates) {
  // Each case is drawn silently up to where its arithmetic fails (or to the
  // end); no coordinate passed to the canvas is ever infinite or NaN.
  struct Case {
    const char* what;
    double e0, e1, i0, i1;
  };
  const Case cases[] = {
      {"potentials near the double limit", -1e308, 1.7e308, -1e-6, 1e-6},
      {"huge potential range: 1e13 X ticks", -1e12, 1e12, -1e-6, 1e-6},
      {"tiny potentials: X step cannot be computed", -0.01, 0.02, -1e-6, 1e-6},
      {"currents beyond every decade", -0.3, 0.3, -5e300, 5e300},
      {"currents below every decade", -0.3, 0.3, -1e-300, 1e-300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPlatform rp;
    State s(rp);
    InitState(s);
    for (int i = 1; i <= 20; ++i) {
      double t = (i - 1) / 19.0;
      s.cs.EData(i) = c.e0 + t * (c.e1 - c.e0);
      s.cs.IData(i, 1) = c.i0 + t * (c.i1 - c.i0);
    }
    s.ps.NData = 20;
    s.ps.FirstIndex = 1;
    s.ps.LastIndex = 20;
    s.cs.CurveCount = 1;
    DrawPlot(s);
    for (const auto& o : rp.canvas.ops) {
      EXPECT_TRUE(std::isfinite(o.a) && std::isfinite(o.b) && std::isfinite(o.c) && std::isfinite(o.d))
          << o.op;
    }
    EXPECT_LT(rp.canvas.ops.size(), 300000u);
  }
}

TEST_F(DrawPlotTest, IndexRangeOutsideTheStoreEndsSilently) {
  FillCv();
  st.ps.LastIndex = kMaxPoints + 1;
  DrawPlot(st);
  EXPECT_TRUE(p.messages.empty());
  ASSERT_EQ(p.canvas.ops.size(), 1u);  // only the erase
}

TEST_F(DrawPlotTest, YLabelFollowsComboY) {
  const std::pair<int, const char*> cases[] = {{0, "I /A"}, {1, "R /Ohm"}, {2, "Cond /1/Ohm"}, {3, "C /M"}};
  for (const auto& [index, label] : cases) {
    SCOPED_TRACE(label);
    p.canvas.ops.clear();
    FillCv();
    SetListIndex(st.forms, Opt("ComboY"), index);
    DrawPlot(st);
    const CanvasOp* t = FindText(label);
    ASSERT_TRUE(t);
    EXPECT_CLOSE(t->a, -0.36, 1e-12);
  }
  // No entry selected: no label is printed, and the rest of the picture is.
  p.canvas.ops.clear();
  Opt("ComboY").listIndex = -1;
  DrawPlot(st);
  for (const CanvasOp& o : Ops("Text")) EXPECT_FALSE(o.text.empty());
  EXPECT_EQ(Ops("Text").size(), 7u);  // two limits, the zero, and the four X-axis texts
}

// The slots share one potential axis, but every curve keeps its own: in
// the colour style a curve left from another potential program is drawn at
// the potentials it was computed at, beside those of the new program.
TEST_F(DrawPlotTest, ColourStyleDrawsEveryCurveOnItsOwnPotentials) {
  SetListIndex(st.forms, Opt("ComboPlotStyle"), 1);  // colour
  UserClick(st.forms, Opt("overlap"));
  ShowForm(st, "FormExpr");
  Control& step = st.forms.At("FormExpr", "Estep");
  Control& rate = st.forms.At("FormExpr", "V");
  auto simulate = [&](const char* e, const char* v) {
    SetText(st.forms, step, e);
    SetText(st.forms, rate, v);
    p.canvas.ops.clear();
    RunMenuCommand(st, "mnuSimulate");
    ASSERT_TRUE(p.messages.empty()) << p.messages.front();
  };
  auto curveLines = [&](const std::vector<double>& e) {  // solid lines between consecutive points of e
    size_t n = 0;
    for (const auto& o : Ops("Line"))
      for (size_t i = 1; i < e.size(); ++i)
        if (o.a == e[i - 1] && o.c == e[i]) ++n;
    return n;
  };
  auto stored = [&] {
    std::vector<double> e;
    for (int i = 1; i <= AsInt(st.ps.NData); ++i) e.push_back(st.cs.EData(i));
    return e;
  };
  simulate("0.005", "0.1");
  simulate("0.005", "1");  // another scan rate, the same potentials
  const std::vector<double> coarse = stored();
  EXPECT_EQ(curveLines(coarse), 2 * (coarse.size() - 1));
  EXPECT_TRUE(FindText("CV 0.1 V/s"));
  EXPECT_TRUE(FindText("CV 1 V/s"));

  simulate("0.0025", "0.1");  // twice the points: the first two curves lie elsewhere
  const std::vector<double> fine = stored();
  EXPECT_EQ(fine.size(), 2 * coarse.size() - 1);
  EXPECT_EQ(curveLines(fine), fine.size() - 1);
  EXPECT_EQ(curveLines(coarse), 2 * (coarse.size() - 1));
  size_t legend = 0;
  for (const CanvasOp& o : Ops("Text")) {
    EXPECT_EQ(o.text.find("not drawn"), std::string::npos) << o.text;
    legend += o.text == "CV 0.1 V/s" || o.text == "CV 1 V/s";
  }
  EXPECT_EQ(legend, 3u);

  // An X scaling moves every curve together: they stay on the axis.
  RunMenuCommand(st, "mnu1000X");
  EXPECT_TRUE(CurveOnCurrentAxis(st, 3));
  EXPECT_FALSE(CurveOnCurrentAxis(st, 1));
}

// The colour style's legend sits in the corner where it hides the fewest
// points: a curve that runs through the top right corner (and the one that
// runs through the top left) keeps it clear of every point.
TEST_F(DrawPlotTest, ColourStyleLegendHidesNoPointOfTheCurve) {
  SetListIndex(st.forms, Opt("ComboPlotStyle"), 1);  // colour
  for (double slope : {1e-4, -1e-4}) {
    SCOPED_TRACE(slope);
    FillE(st, kCv, [](int i) { return -0.3 + 0.005 * (i - 1); });
    FillI(st, 1, kCv, [slope](int i) { return slope * (-0.3 + 0.005 * (i - 1)); });
    RebuildCurveList(st);
    p.canvas.ops.clear();
    DrawPlot(st);
    const std::vector<CanvasOp> rects = Ops("Rect");
    ASSERT_GE(rects.size(), 2u);  // the frame, then the legend's edge
    const CanvasOp& box = rects.back();
    const double x1 = std::min(box.a, box.c), x2 = std::max(box.a, box.c);
    const double y1 = std::min(box.b, box.d), y2 = std::max(box.b, box.d);
    int hidden = 0;
    for (int i = 1; i <= kCv; ++i) {
      const double e = st.cs.EData(i), c = st.cs.IData(i, 1);
      hidden += e >= x1 && e <= x2 && c >= y1 && c <= y2 ? 1 : 0;
    }
    EXPECT_EQ(hidden, 0);
  }
}

// Zoomed in far, the X tick labels carry many digits: there are fewer of
// them, and no two overlap.
TEST_F(DrawPlotTest, ColourStyleXTickLabelsOfADeepZoomDoNotOverlap) {
  SetListIndex(st.forms, Opt("ComboPlotStyle"), 1);  // colour
  FillCv();
  ASSERT_TRUE(ZoomPlotTo(st, -1234.56789, 1e-5, -1234.56789 + 1.4e-6, 2e-5));
  const CanvasOp* window = nullptr;
  for (const auto& o : p.canvas.ops)
    if (o.op == "SetWindow") window = &o;
  ASSERT_TRUE(window);
  auto pixelX = [&](double x) { return (x - window->a) / (window->c - window->a) * p.canvas.PixelWidth(); };
  std::vector<std::pair<double, size_t>> labels;  // centre in pixels, characters
  for (const auto& o : Ops("Text"))
    if (o.text.rfind("-1234.5678", 0) == 0) labels.emplace_back(pixelX(o.a), o.text.size());
  ASSERT_GE(labels.size(), 2u);
  std::sort(labels.begin(), labels.end());
  for (size_t k = 1; k < labels.size(); ++k)
    EXPECT_GE(labels[k].first - labels[k - 1].first, 7.0 * static_cast<double>(labels[k].second))
        << "labels " << k - 1 << " and " << k;
}

}  // namespace
}  // namespace zorvan
