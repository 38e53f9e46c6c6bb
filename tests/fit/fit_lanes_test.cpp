// The Jacobian's columns side by side: an Auto Fit whose columns run on
// lanes gives, to the last bit, the report, the fitted values, the curves
// and the residuals of the fit whose columns run one after another.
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

struct Case {
  const char* name;
  bool digital;
  int mechanism;
  const char* step;
  std::vector<std::pair<const char*, const char*>> measured, start;  // typed fields
  std::vector<int> slots;                                            // fitted
};

struct Program {
  RecordingPlatform platform;
  State st{platform};
  Control& Expr(const std::string& name) { return st.forms.At("FormExpr", name); }
  void Type(const std::string& name, const std::string& text) { SetText(st.forms, Expr(name), text); }
};

std::unique_ptr<Program> Fitted(const Case& c, int threads) {
  auto p = std::make_unique<Program>();
  State& st = p->st;
  InitState(st);
  SetValue(st.forms, st.forms.At("FormTech", "CheckDigital"), c.digital ? 1 : 0);
  if (c.mechanism != 1) {
    UserClick(st.forms, st.forms.At("FormMech", Indexed("mech", c.mechanism)));
    UserClick(st.forms, st.forms.At("FormMech", "Command1"));
  }
  SetListIndex(st.forms, p->Expr("ComboScan"), 1);
  p->Type("Estep", c.step);
  p->Type("V", "0.1");
  for (const auto& [field, text] : c.measured) p->Type(field, text);
  ReadParameters(st);
  Simulate(st);
  for (const auto& [field, text] : c.start) p->Type(field, text);
  for (int slot : c.slots) SetValue(st.forms, p->Expr(Indexed("CheckFitted", slot)), 1);
  st.fitOptions.threads = threads;
  AutoFitCommand(st);
  return p;
}

// The results lines but the computation time.
std::vector<std::string> Report(const RecordingPlatform& platform) {
  std::vector<std::string> lines;
  for (const std::string& line : platform.results)
    if (line.find("time") == std::string::npos) lines.push_back(line);
  return lines;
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
    auto inOrder = Fitted(c, 1), sideBySide = Fitted(c, 4);
    EXPECT_TRUE(inOrder->platform.messages.empty()) << inOrder->platform.messages[0];
    EXPECT_EQ(sideBySide->platform.messages, inOrder->platform.messages);
    const auto report = Report(inOrder->platform);
    ASSERT_GT(report.size(), 5u);
    EXPECT_EQ(Report(sideBySide->platform), report);
    State &a = inOrder->st, &b = sideBySide->st;
    EXPECT_EQ(b.fitWork.ObjectiveCount, a.fitWork.ObjectiveCount);
    for (int slot = 1; slot <= 2; ++slot)
      EXPECT_EQ(testing::SlotValues(b.ps, b.cs, slot), testing::SlotValues(a.ps, a.cs, slot)) << slot;
    for (int i = 1; i <= a.lastFit.points; ++i) ASSERT_EQ(b.lastFit.residual(i), a.lastFit.residual(i)) << i;
    for (int slot : c.slots)
      EXPECT_EQ(b.forms.At("FormExpr", Indexed("CheckFitted", slot)).text,
                a.forms.At("FormExpr", Indexed("CheckFitted", slot)).text);
  }
}

}  // namespace
}  // namespace zorvan
