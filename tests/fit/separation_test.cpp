// Peak separation: the component currents of the last simulation in curve
// slots 3 onward after Manual and Auto Separate, with one, two and three
// electrode reactions.
#include "fit/separation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/fit_commands.h"
#include "fit_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::FitFixture;

struct Separation : FitFixture {
  void Mechanism(int m) {
    SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", m)));
    ApplyMechanismSelection(st);
  }
  std::vector<double> Column(int r) const {
    std::vector<double> v;
    for (int p = 1; p <= AsInt(st.ps.NData); ++p) v.push_back(st.work.CurveWork.at(p, r));
    return v;
  }
};

TEST_F(Separation, OneReactionGivesThreeCurvesWithoutTheChargingCurrent) {
  // A + e = B with a double-layer capacity: the total (slot 2) carries the
  // charging current -sigma Cdl A v, the component (slot 3) does not.
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  const std::vector<double> measured = Slot(1);
  Type("Cdl", "1e-5");
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 1);
  ManualSeparateCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_EQ(st.cs.CurveCount, 3.0);
  EXPECT_EQ(st.forms.At("formOption", "overlap").value, 1);  // Manual Separate leaves it as it was
  EXPECT_EQ(Slot(1), measured);
  const std::vector<double> total = Slot(2), component = Slot(3);
  EXPECT_EQ(component, Column(1));
  const double ic = 1e-5 * 1.0 * 0.1;  // Cdl * Area * v
  const int sweep = AsInt(st.ps.SweepPoints);
  for (size_t p = 0; p < total.size(); ++p) {
    const double sigma = static_cast<int>(p) < sweep ? -1.0 : 1.0;  // the scan starts negative
    EXPECT_CLOSE_ABS(total[p] - component[p], -sigma * ic, 1e-9, 1e-18) << "point " << p + 1;
  }
}

TEST_F(Separation, ComponentsAreCurrentsWhateverQuantityIsShown) {
  SetListIndex(st.forms, st.forms.At("formOption", "ComboY"), 1);  // "resistance R"
  ASSERT_EQ(st.forms.At("formOption", "ComboY").SelectedItem(), "resistance R");
  Kinetics("0.05", "0.005", "0.45");
  ManualSeparateCommand(st);
  EXPECT_EQ(Slot(3), Column(1));
  EXPECT_NE(Slot(2), Column(AsInt(st.ps.TotalColumn)));
}

TEST_F(Separation, AutoSeparateFitsTwoOverlappedReactionsAndShowsEach) {
  // A + e = B at 0.05 V and C + e = D at -0.05 V, both reversible, from 1 mM
  // each: two overlapped peaks. The fit of both formal potentials from 0 and
  // -0.1 V recovers them, and the components sum to the fitted total.
  Mechanism(4);
  Type("C", 3, "1e-3");
  Type("Eze", 1, "0.05");
  Type("Eze", 2, "-0.05");
  SimulateMeasured();
  const std::vector<double> measured = Slot(1);
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 1);
  Type("Eze", 1, "0");
  Type("Eze", 2, "-0.1");
  Tick(1, false);
  Tick(11, true);
  Tick(12, true);
  AutoSeparateCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_CLOSE(st.ps.EFormal(1), 0.05, 1e-4);
  EXPECT_CLOSE(st.ps.EFormal(2), -0.05, 1e-4);
  EXPECT_EQ(st.cs.CurveCount, 4.0);
  EXPECT_EQ(st.forms.At("formOption", "overlap").value, 0);
  EXPECT_EQ(Slot(1), measured);
  const std::vector<double> total = Slot(2), first = Slot(3), second = Slot(4);
  EXPECT_EQ(first, Column(1));
  EXPECT_EQ(second, Column(2));
  for (size_t p = 0; p < total.size(); ++p) EXPECT_CLOSE_ABS(first[p] + second[p], total[p], 1e-12, 1e-20);
  // Each component peaks near its own formal potential: the reduction peak
  // of a reversible couple lies 28.5 mV negative of it.
  auto peakPotential = [&](const std::vector<double>& c) {
    size_t best = 0;
    for (size_t p = 0; p < static_cast<size_t>(st.ps.SweepPoints); ++p)
      if (c[p] > c[best]) best = p;
    return st.cs.EData[static_cast<int>(best) + 1];
  };
  EXPECT_NEAR(peakPotential(first), 0.05 - 0.0285, 0.011);
  EXPECT_NEAR(peakPotential(second), -0.05 - 0.0285, 0.011);
}

TEST_F(Separation, ThreeReactionsFillAllFiveSlots) {
  // A + e = B, B + e = C, C + e = D by the digital engine.
  SetDigital(true);
  Mechanism(3);
  Type("Eze", 1, "0.1");
  Type("Eze", 2, "-0.05");
  Type("Eze", 3, "-0.2");
  ManualSeparateCommand(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  ASSERT_EQ(st.ps.NHet, 3.0);
  EXPECT_EQ(st.cs.CurveCount, 5.0);
  const std::vector<double> total = Slot(2);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Slot(2 + r), Column(r)) << "reaction " << r;
  for (size_t p = 0; p < total.size(); ++p) {
    double sum = 0.0;
    for (int r = 1; r <= 3; ++r) sum += st.work.CurveWork.at(static_cast<int>(p) + 1, r);
    EXPECT_CLOSE_ABS(sum, total[p], 1e-12, 1e-20);
  }
}

TEST_F(Separation, AfterAFitErrorTheLastSimulationIsStillSeparated) {
  // The fit fails before its first simulation (a bound that overflows):
  // the components are those of the measured curve's own simulation.
  Kinetics("0.05", "0.005", "0.45");
  SimulateMeasured();
  const std::vector<double> column = Column(1);
  Tick(11, true);
  Type("TextCmax", 11, "1e999");
  AutoSeparateCommand(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Fit Error: Overflow! Please try again by other initial values.");
  EXPECT_EQ(st.cs.CurveCount, 3.0);
  EXPECT_EQ(Slot(3), column);
}

}  // namespace
}  // namespace zorvan
