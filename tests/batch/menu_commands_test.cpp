// The menu commands' sequences on a hand-made store, through the recording
// platform: which operation runs on which points, and how often the plot is
// redrawn (every DrawPlot starts with one erase of the canvas).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

// n points with E(i) = 0.3 - 0.6 (i - 1) / (n - 1) and curve c holding
// c * 1e-6 * i; the plotted range is first .. last.
double E(int i, int n) { return 0.3 - 0.6 * (i - 1) / (n - 1); }

void Fill(State& st, int n, int curves, int first, int last) {
  for (int i = 1; i <= n; ++i) {
    st.cs.EData(i) = E(i, n);
    for (int c = 1; c <= curves; ++c) st.cs.IData(i, c) = c * 1e-6 * i;
  }
  st.ps.NData = n;
  st.ps.FirstIndex = first;
  st.ps.LastIndex = last;
  st.cs.CurveCount = curves;
  st.cs.CurrentCurve = 1;
  EnableDataMenus(st);
}

int Redraws(const RecordingPlatform& p) {
  int n = 0;
  for (const CanvasOp& o : p.canvas.ops) n += o.op == "Erase";
  return n;
}

class MenuCommands : public ::testing::Test {
 protected:
  RecordingPlatform p;
  State st{p};

  void SetUp() override { InitState(st); }
  void Fill(int n, int curves, int first, int last) { zorvan::Fill(st, n, curves, first, last); }
  void Run(const char* item) { ASSERT_EQ(RunMenuCommand(st, item), CommandResult::Done) << item; }
  int Redraws() const { return zorvan::Redraws(p); }
};

TEST_F(MenuCommands, FindPeakAnalysesFromFirstIndexPlus2ToLastIndexMinus2) {
  // A single sweep with E step 1: the peak area is the sum of |I| over the
  // analysed points. With I(i) = i over first = 2 .. last = 11 the range
  // 4 .. 9 sums to 39 (1 .. 12 would give 78, 2 .. 11 gives 65).
  Fill(12, 1, 2, 11);
  for (int i = 1; i <= 12; ++i) st.cs.IData(i, 1) = i;
  st.ps.NCycles = 0.5;
  st.ps.EStep = 1;
  Run("mnuFindPeak");
  ASSERT_FALSE(p.shown.empty());
  EXPECT_EQ(p.shown.front(), "FormResult");
  ASSERT_EQ(p.results.size(), 2u);
  EXPECT_EQ(p.results[0], "Curve  1 :");
  EXPECT_EQ(p.results[1], "Peak Area =    39 ");
  EXPECT_EQ(Redraws(), 0);
}

TEST_F(MenuCommands, NextCurveDoesNotRedrawAndTheNextYCommandActsOnTheNewCurve) {
  Fill(5, 3, 1, 5);
  Run("mnuNextCurve");
  EXPECT_EQ(st.cs.CurrentCurve, 2.0);
  ASSERT_EQ(p.results.size(), 1u);
  EXPECT_EQ(p.results[0], "Curve Number is  2 ");
  EXPECT_EQ(Redraws(), 0);

  Run("mnuMinusY");
  EXPECT_EQ(Redraws(), 1);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(st.cs.IData(i, 1), 1e-6 * i);
    EXPECT_EQ(st.cs.IData(i, 2), -(2 * 1e-6 * i));
    EXPECT_EQ(st.cs.IData(i, 3), 3 * 1e-6 * i);
  }
}

TEST(MenuCommandSequences, ScalingsActOnPoints1ToNDataAndRedrawOnceAfterwards) {
  // A full store plotted over a few points only: the scaling still covers
  // every point, X moves every curve and Y only the current one, and the one
  // redraw sees the scaled values.
  struct Case {
    const char* item;
    double factor;
    bool x;
  };
  const Case cases[] = {
      {"mnu1000X", 1000, true},   {"mnu10X", 10, true},      {"mnu01X", 0.1, true}, {"mnu0001X", 0.001, true},
      {"mnuMinusX", -1, true},    {"mnu1000Y", 1000, false}, {"mnu10Y", 10, false}, {"mnu01Y", 0.1, false},
      {"mnu0001Y", 0.001, false}, {"mnuMinusY", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    RecordingPlatform p;
    State st(p);
    InitState(st);
    Fill(st, kMaxPoints, 3, 10, 20);
    st.cs.CurrentCurve = 2;
    ASSERT_EQ(RunMenuCommand(st, c.item), CommandResult::Done);
    EXPECT_EQ(Redraws(p), 1);
    EXPECT_TRUE(p.messages.empty());
    for (int i = 1; i <= kMaxPoints; ++i) {
      ASSERT_EQ(st.cs.EData(i), c.x ? E(i, kMaxPoints) * c.factor : E(i, kMaxPoints)) << i;
      for (int k = 1; k <= 3; ++k) {
        const double y = k * 1e-6 * i;
        ASSERT_EQ(st.cs.IData(i, k), !c.x && k == 2 ? y * c.factor : y) << i << ", " << k;
      }
    }
    // The redraw's automatic X limits come from the scaled points 10 .. 20.
    const double a = st.cs.EData(10), b = st.cs.EData(20);
    EXPECT_EQ(st.plot.XMax, std::max(a, b));
    EXPECT_EQ(st.plot.XMin, std::min(a, b));
  }
}

TEST_F(MenuCommands, ClearErasesThePlotAndLeavesTheStore) {
  Fill(5, 1, 1, 5);
  Run("mnuPlot");
  ASSERT_EQ(Redraws(), 1);
  p.canvas.ops.clear();
  Run("mnuClear");
  ASSERT_EQ(p.canvas.ops.size(), 1u);
  EXPECT_EQ(p.canvas.ops[0].op, "Erase");
  EXPECT_EQ(st.ps.NData, 5.0);
  EXPECT_EQ(st.cs.IData(5, 1), 1e-6 * 5);
}

TEST_F(MenuCommands, SimulateUnderTheHourglassPlotsAndOpensTheDataMenus) {
  Run("mnuSimulate");
  EXPECT_TRUE(p.messages.empty());
  EXPECT_EQ(p.waitCursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(Redraws(), 1);
  EXPECT_GT(p.canvas.ops.size(), 100u);
  EXPECT_TRUE(st.forms.At("MDIForm1", "mnuDisplay").enabled);
  EXPECT_TRUE(st.forms.At("MDIForm1", "mnuData").enabled);
}

TEST_F(MenuCommands, CancelledImportDrawsNothingAndKeepsTheMenus) {
  Run("mnuImport");  // no file answer: the dialog is cancelled
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].rfind("ReadData Error: ", 0), 0u);
  EXPECT_TRUE(p.canvas.ops.empty());
  for (const std::string& f : p.shown) EXPECT_NE(f, "FormResult");
  EXPECT_FALSE(st.forms.At("MDIForm1", "mnuDisplay").enabled);
  EXPECT_FALSE(st.forms.At("MDIForm1", "mnuData").enabled);
}

}  // namespace
}  // namespace zorvan
