// A fit runs its simulation dozens of times an iteration: a message that
// every run repeats is shown once per fit, and messages show normally again
// after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

int Count(const std::vector<std::string>& messages, const std::string& part) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
    return m.find(part) != std::string::npos;
  }));
}

TEST(FitMessages, ARepeatedSimulationMessageIsShownOncePerFit) {
  RecordingPlatform platform;
  State st(platform);
  InitState(st);
  auto set = [&](const char* name, const char* text) {
    SetText(st.forms, st.forms.At("FormExpr", name), text);
  };
  set("Estep", "0.01");
  ASSERT_EQ(RunMenuCommand(st, "mnuSimulate"), CommandResult::Done);
  ASSERT_TRUE(platform.messages.empty());

  // Every simulation of the fit now fails to read the resistance field.
  set("Ru", "1e999");
  UserClick(st.forms, st.forms.At("FormExpr", "CheckFitted(1)"));   // untick the concentration
  UserClick(st.forms, st.forms.At("FormExpr", "CheckFitted(11)"));  // fit E0'
  ASSERT_EQ(RunMenuCommand(st, "mnuAutoFit"), CommandResult::Done);
  EXPECT_EQ(Count(platform.messages, "CV Error: Overflow"), 1);

  // Outside a fit each failing simulation reports again.
  ASSERT_EQ(RunMenuCommand(st, "mnuSimulate"), CommandResult::Done);
  ASSERT_EQ(RunMenuCommand(st, "mnuSimulate"), CommandResult::Done);
  EXPECT_EQ(Count(platform.messages, "CV Error: Overflow"), 3);
}

}  // namespace
}  // namespace zorvan
