// The Jacobian's columns side by side: an Auto Fit whose columns run on
// lanes (threads of their own, or one pass of the digital engine's lanes)
// gives, to the last bit, the report, the fitted values, the curves and the
// residuals of the fit whose columns run one after another.
#include "app/fit_lanes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"
#include "test_util.h"

namespace zorvan {
namespace {

// One fit to compare, typed in two rounds: `measured` before the curve is simulated, `start` over
// it before the fit. A field named only in `measured` keeps its value during the fit, as
// txtFitEmin at -0.2 does in the fit window case.
struct Case {
  const char* name;
  bool digital;
  int mechanism;
  const char* step;
  std::vector<std::pair<const char*, const char*>> measured, start;  // typed fields
  std::vector<int> slots;                                            // fitted
  int technique = 1;
};

// One independent application per fit, so two fits can be compared without sharing curves or
// messages. `platform` must stay declared before `st`, which is constructed from it.
struct Program {
  RecordingPlatform platform;
  State st{platform};
  Control& Expr(const std::string& name) { return st.forms.At("FormExpr", name); }
  void Type(const std::string& name, const std::string& text) { SetText(st.forms, Expr(name), text); }
};

// Simulates the measured curve from the case's own values, then auto-fits it from the start
// values; the returned program holds everything the fit left. The two lane options are the only
// inputs that differ between compared fits.
std::unique_ptr<Program> Fitted(const Case& c, int threads, bool engineLanes = true) {
  auto p = std::make_unique<Program>();
  State& st = p->st;
  InitState(st);
  // Technique 1 and mechanism 1 skip their forms, which relies on InitState having selected them.
  if (c.technique != 1) {
    UserClick(st.forms, st.forms.At("FormTech", Indexed("optTech", c.technique)));
    UserClick(st.forms, st.forms.At("FormTech", "CmdOK"));
  }
  SetValue(st.forms, st.forms.At("FormTech", "CheckDigital"), c.digital ? 1 : 0);
  if (c.mechanism != 1) {
    UserClick(st.forms, st.forms.At("FormMech", Indexed("mech", c.mechanism)));
    UserClick(st.forms, st.forms.At("FormMech", "Command1"));
  }
  if (c.technique == 1) {
    SetListIndex(st.forms, p->Expr("ComboScan"), 1);
    p->Type("V", "0.1");
  }
  // Typed after the technique and mechanism are confirmed, so nothing those forms do to the fields
  // can follow it.
  p->Type("Estep", c.step);
  for (const auto& [field, text] : c.measured) p->Type(field, text);
  // The measured curve has to be simulated before the start values replace the true ones;
  // otherwise the fit would begin at its own answer.
  ReadParameters(st);
  Simulate(st);
  for (const auto& [field, text] : c.start) p->Type(field, text);
  // Boxes are only ticked here, never cleared: one that is already ticked stays in the fit,
  // whether or not the case lists it.
  for (int slot : c.slots) SetValue(st.forms, p->Expr(Indexed("CheckFitted", slot)), 1);
  st.fitOptions.threads = threads;
  st.fitOptions.engineLanes = engineLanes;
  AutoFitCommand(st);
  return p;
}

// The results lines but the computation time.
std::vector<std::string> Report(const RecordingPlatform& platform) {
  // Timing differs even between identical fits, so a line containing "time" anywhere is left out
  // of the comparison.
  std::vector<std::string> lines;
  for (const std::string& line : platform.results)
    if (line.find("time") == std::string::npos) lines.push_back(line);
  return lines;
}

// The fit b gives, to the last bit, what the fit a gives.
void ExpectSameFit(Program& b, Program& a, const Case& c) {
  // The streamed operand is evaluated only on failure, so messages[0] is not read when the list is
  // empty.
  EXPECT_TRUE(a.platform.messages.empty()) << a.platform.messages[0];
  EXPECT_EQ(b.platform.messages, a.platform.messages);
  const auto report = Report(a.platform);
  // Guards against two fits that both stopped early and agree on a nearly empty report.
  ASSERT_GT(report.size(), 5u);
  EXPECT_EQ(Report(b.platform), report);
  State &x = a.st, &y = b.st;
  EXPECT_EQ(y.fitWork.ObjectiveCount, x.fitWork.ObjectiveCount);
  for (int slot = 1; slot <= 2; ++slot)
    EXPECT_EQ(testing::SlotValues(y.ps, y.cs, slot), testing::SlotValues(x.ps, x.cs, slot)) << slot;
  // Equal point counts come first, so the loop's index is valid for both fits. The comparison is
  // exact, with no tolerance, and a NaN would fail even if both sides had it.
  ASSERT_EQ(y.lastFit.points, x.lastFit.points);
  for (int i = 1; i <= x.lastFit.points; ++i) ASSERT_EQ(y.lastFit.residual(i), x.lastFit.residual(i)) << i;
  for (int slot : c.slots)
    EXPECT_EQ(y.forms.At("FormExpr", Indexed("CheckFitted", slot)).text,
              x.forms.At("FormExpr", Indexed("CheckFitted", slot)).text);
  // The work tables the last run left.
  for (int p = 1; p <= AsInt(x.ps.NData); ++p) {
    ASSERT_EQ(y.work.CurveWork.at(p, 1), x.work.CurveWork.at(p, 1)) << p;
    ASSERT_EQ(y.work.SurfConc.at(p, 1), x.work.SurfConc.at(p, 1)) << p;
  }
}

TEST(FitLanes, ColumnsSideBySideGiveTheFitInOrder) {
  const Case kCases[] = {
      {"E0, ks, alpha of a digital 5 mV cycle",
       true,
       1,
       "0.005",
       {{"Eze(1)", "0.05"}, {"ks(1)", "0.005"}, {"alph(1)", "0.45"}},
       {{"Eze(1)", "0"}, {"ks(1)", "0.01"}, {"alph(1)", "0.5"}},
       {5, 8, 11}},
      {"kf and kb (from 0) of a preceding equilibrium, digital, pre-equilibrated",
       true,
       5,
       "0.01",
       {{"kf(1)", "5"}, {"kb(1)", "2"}},
       {{"kf(1)", "3"}, {"kb(1)", "0"}},  // kb probed forward from 0
       {14, 17}},
      {"E0 and ks, analytical",
       false,
       1,
       "0.005",
       {{"Eze(1)", "0.02"}, {"ks(1)", "0.003"}},
       {{"Eze(1)", "0"}, {"ks(1)", "0.01"}},
       {5, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Engine lanes are off on both sides, so only the thread count, 4 against 1, differs. Each
    // call builds its own program, so the order in which the arguments are evaluated does not
    // matter.
    ExpectSameFit(*Fitted(c, 4, false), *Fitted(c, 1, false), c);
  }
}

TEST(FitLanes, EngineLanesGiveTheFitOfRunsOneByOne) {
  struct EngineCase {
    Case c;
    // When false, the lanes are asked for but must take no run, and the fit must still match.
    bool taken;  // some runs come from the lanes' passes
  };
  // A number closing the inner braces is the technique, such as 4 for the pulse voltammogram; the
  // others use the default 1.
  const EngineCase kCases[] = {
      {{"E0, ks, alpha of a digital 5 mV cycle",
        true,
        1,
        "0.005",
        {{"Eze(1)", "0.05"}, {"ks(1)", "0.005"}, {"alph(1)", "0.45"}},
        {{"Eze(1)", "0"}, {"ks(1)", "0.01"}, {"alph(1)", "0.5"}},
        {5, 8, 11}},
       true},
      {{"the same within a fit window",
        true,
        1,
        "0.005",
        {{"Eze(1)", "0.05"}, {"ks(1)", "0.005"}, {"alph(1)", "0.45"}, {"txtFitEmin", "-0.2"}},
        {{"Eze(1)", "0"}, {"ks(1)", "0.01"}, {"alph(1)", "0.5"}},
        {5, 8, 11}},
       true},
      {{"C and ks of a digital cycle", true, 1, "0.01", {{"ks(1)", "0.004"}}, {{"ks(1)", "0.01"}}, {1, 5}},
       true},
      {{"kf and kb (from 0) of a preceding equilibrium, digital, pre-equilibrated",
        true,
        5,
        "0.01",
        {{"kf(1)", "5"}, {"kb(1)", "2"}},
        {{"kf(1)", "3"}, {"kb(1)", "0"}},
        {14, 17}},
       true},
      {{"E0 and ks of a differential pulse voltammogram",
        true,
        1,
        "0.01",
        {{"Eze(1)", "0.02"}, {"ks(1)", "0.003"}},
        {{"Eze(1)", "0"}, {"ks(1)", "0.01"}},
        {5, 11},
        4},
       true},
      {{"E0 and ks with an ohmic drop (not the lanes')",
        true,
        1,
        "0.01",
        {{"Ru", "50"}, {"Eze(1)", "0.02"}, {"ks(1)", "0.003"}},
        {{"Eze(1)", "0"}, {"ks(1)", "0.01"}},
        {5, 11}},
       false},
      {{"E0 and ks, analytical",
        false,
        1,
        "0.005",
        {{"Eze(1)", "0.02"}, {"ks(1)", "0.003"}},
        {{"Eze(1)", "0"}, {"ks(1)", "0.01"}},
        {5, 11}},
       false},
  };
  for (const EngineCase& e : kCases) {
    SCOPED_TRACE(e.c.name);
    auto alone = Fitted(e.c, 1, false);
    // The counter is not tied to one program, so it is read after the reference fit and only the
    // increase during the second fit counts.
    const long before = FitEngineRunsTaken();
    auto lanes = Fitted(e.c, 1, true);
    // Equal results alone would not show that the lanes ran: a fit that quietly went run by run
    // would match too.
    EXPECT_EQ(FitEngineRunsTaken() > before, e.taken);
    ExpectSameFit(*lanes, *alone, e.c);
  }
}

}  // namespace
}  // namespace zorvan
