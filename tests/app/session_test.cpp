// Sessions without a window system: a restored session behaves as the saved
// program did, and a file that fails part-way leaves the state as it was.
#include "app/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

struct Program {
  RecordingPlatform platform;
  State st{platform};
  Program() { InitState(st); }
  void Set(const char* form, const char* name, const std::string& text) {
    SetText(st.forms, st.forms.At(form, name), text);
  }
  void Click(const char* form, const char* name) { UserClick(st.forms, st.forms.At(form, name)); }
  void Run(const char* item) { ASSERT_EQ(RunMenuCommand(st, item), CommandResult::Done) << item; }
};

// The session holds everything the next simulation depends on: the program
// that opened it simulates, fits and overlays exactly as the one that saved it.
TEST(Session, ARestoredProgramRunsAsTheSavedOne) {
  auto saved = std::make_unique<Program>();
  saved->Click("FormTech", "optTech(3)");
  saved->Click("FormTech", "CmdOK");
  saved->Click("FormMech", "mech(5)");
  saved->Click("FormMech", "Command1");
  saved->Set("FormExpr", "kf(1)", "3");
  saved->Set("FormExpr", "txttemp", "30");
  saved->Click("formOption", "overlap");
  SetListIndex(saved->st.forms, saved->st.forms.At("FormExpr", "ComboAccuracy"), 1);  // "fine"
  saved->Run("mnuSimulate");
  saved->Set("FormExpr", "Estart", "0.25");
  const std::string text = SessionText(saved->st);
  saved->platform.results.clear();  // the first run's estimate

  auto opened = std::make_unique<Program>();
  RestoreSession(opened->st, text);
  EXPECT_EQ(SessionText(opened->st), text);
  for (Program* p : {saved.get(), opened.get()}) {
    p->Run("mnuSimulate");
    p->Run("mnuFindPeak");
  }
  EXPECT_TRUE(saved->platform.messages.empty());
  EXPECT_EQ(opened->platform.messages, saved->platform.messages);
  EXPECT_EQ(opened->platform.results, saved->platform.results);
  EXPECT_TRUE(SameCurves(opened->st.cs, saved->st.cs));  // both curves, bit for bit
  EXPECT_EQ(opened->st.ps.CurveCount, 2.0);              // the overlay went on from the restored curve
}

TEST(Session, AParameterFileThatFailsPartWayChangesNothing) {
  Program p;
  p.Set("FormExpr", "Estart", "0.11");
  const std::string before = SessionText(p.st);
  // Technique, mechanism and the first fields are good; then a label that
  // Save never writes.
  const std::string file =
      "Technique :\r\n 2 \r\nMechisim :\r\n 4 \r\nElectorde\r\n 1 \r\nE start :\r\n .2 \r\nE end :\r\n-.1 "
      "\r\n"
      "E Step:\r\n .005 \r\n";
  try {
    RestoreParameterFile(p.st, file);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 11"), std::string::npos) << e.what();
  }
  EXPECT_EQ(SessionText(p.st), before);
}

}  // namespace
}  // namespace zorvan
