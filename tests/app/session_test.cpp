// Sessions without a window system: a restored session behaves as the saved
// program did, and a file that fails part-way leaves the state as it was.
#include "app/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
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

std::string ReadSessionFile(const std::string& name) {
  std::ifstream in(std::string(ZORVAN_TEST_DATA) + "/sessions/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files written by an earlier build open and save again byte for byte as
// that build saved them: every key of the parameter set, the plot state,
// the peak table, the fit's work record and the curve counters keeps its
// name and value.
TEST(Session, EarlierFilesOpenAndSaveAsBefore) {
  const std::pair<const char*, const char*> cases[] = {{"v2.json", "v2.json"},
                                                       {"v1.json", "v1_saved_again.json"}};
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    Program p;
    const std::string text = ReadSessionFile(file);
    ASSERT_FALSE(text.empty());
    RestoreSession(p.st, text);
    EXPECT_EQ(SessionText(p.st), ReadSessionFile(expected));
  }
}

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
  EXPECT_EQ(opened->st.cs.CurveCount, 2.0);              // the overlay went on from the restored curve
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

// A parameter file holds the drop time and the E step, not the scan rate:
// restoring it sets the rate that gives the file's drop time, which the run
// then takes.
TEST(Session, AParameterFileGivesItsDropTimeThroughTheScanRate) {
  Program p;
  const std::string file =
      "Technique :\r\n 2 \r\nMechisim :\r\n 1 \r\nElectorde\r\n 1 \r\nE start :\r\n .2 \r\nE end :\r\n-.1 "
      "\r\nE Step :\r\n .002 \r\nt pulse :\r\n .05 \r\nt drop :\r\n .04 \r\nArea Of Electrode :\r\n 1 \r\n"
      "E pulse :\r\n-.05 \r\nNoise (%) :\r\n 0 \r\nNo. OF DATA :\r\n\r\nNUMBER OF SPECIES :\r\n\r\n";
  RestoreParameterFile(p.st, file);
  EXPECT_EQ(p.st.forms.At("FormExpr", "V").text, "0.05");
  EXPECT_EQ(p.st.forms.At("FormExpr", "td").text, "0.04");
  ReadParameters(p.st);
  EXPECT_EQ(p.st.ps.TDrop, 0.04);
}

// A session saved after a simulation, with one value replaced at `path`
// (keys separated by '/', list positions as numbers).
std::string Edited(const std::string& saved, const std::string& path, const nlohmann::ordered_json& value) {
  auto j = nlohmann::ordered_json::parse(saved);
  nlohmann::ordered_json* at = &j;
  std::string rest = path;
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string key = rest.substr(0, slash);
    const bool index = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
    nlohmann::ordered_json& next = index ? (*at)[std::stoul(key)] : (*at)[key];
    if (slash == std::string::npos) {
      next = value;
      break;
    }
    at = &next;
    rest.erase(0, slash + 1);
  }
  return j.dump(1);
}

// Every value that counts or indexes a table, or that the program relies on,
// is checked against what it indexes; a file that fails is refused whole,
// with the key named, and the open program is as before.
TEST(Session, AHostileSessionIsRefusedWholeNamingTheKey) {
  Program saved;
  saved.Run("mnuSimulate");
  const std::string good = SessionText(saved.st);
  using J = nlohmann::ordered_json;
  struct Case {
    const char* path;
    J value;
    const char* named;  // in the message
  };
  const std::vector<Case> cases = {
      {"parameters/NData", 1e6, "NData"},
      {"parameters/NData", 4001, "NData"},
      {"parameters/LastIndex", 4002, "LastIndex"},
      {"parameters/FirstIndex", -3, "FirstIndex"},
      {"parameters/SweepPoints", 2.5, "SweepPoints"},
      {"parameters/CurveCount", 6, "CurveCount"},
      {"parameters/CurrentCurve", 1e300, "CurrentCurve"},
      {"parameters/TargetCurve", -1, "TargetCurve"},
      {"parameters/TotalColumn", 8, "TotalColumn"},
      {"parameters/PeakCount", 21, "PeakCount"},
      {"parameters/FitCount", 2, "FitSlots 1"},
      {"parameters/FitSlots/3", 21, "FitSlots 3"},
      {"parameters/Technique", 6, "Technique"},
      {"parameters/Mechanism", 0, "Mechanism"},
      {"parameters/Electrode", 9, "Electrode"},
      {"parameters/NHet", 3, "NHet"},
      {"parameters/MechSpecies", 4, "MechSpecies"},
      {"parameters/ScanSign", 0, "ScanSign"},
      {"parameters/Accuracy", 7, "Accuracy"},
      {"parameters/EStart", "0.1", "EStart"},
      {"parameters/DCoef/1", true, "DCoef"},
      {"parameters/NoSuchThing", 1, "NoSuchThing"},
      {"version", 4294967297ULL, "4294967297"},
      {"version", -4294967295LL, "version"},
      {"version", 1.5, "version"},
      {"forms/FormExpr/NoSuchBox", J::object(), "FormExpr.NoSuchBox"},
      {"forms/NoSuchForm", J{{"Estart", J::object()}}, "NoSuchForm.Estart"},
      {"forms/MDIForm1/mnuOpenSession/enabled", false, "mnuOpenSession"},
      {"forms/MDIForm1/mnuFile/visible", false, "mnuFile"},
      {"forms/FormExpr/ComboAccuracy/listIndex", 9, "ComboAccuracy"},
      {"curves/tags/0/points", 4002, "points"},
      {"curves/E/3", "x", "curves E"},
      // The curve list of version 2.
      {"curveList/curves/0/slot", 9, "slot"},
      {"curveList/current", 99, "current"},
      {"curveList/curves/0/I/2", "x", "curveList curves 1"},
      {"curveList/curves/0/id", 0, "id"},
  };
  Program p;
  p.Set("FormExpr", "Estart", "0.11");
  p.Run("mnuSimulate");
  const std::string before = SessionText(p.st);
  for (const Case& c : cases) {
    const std::string file = Edited(good, c.path, c.value);
    try {
      RestoreSession(p.st, file);
      ADD_FAILURE() << c.path << " = " << c.value.dump() << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.path << ": " << e.what();
    }
    EXPECT_EQ(SessionText(p.st), before) << c.path;
  }
  // The good file itself opens, and a program that opened it saves it again.
  RestoreSession(p.st, good);
  EXPECT_EQ(SessionText(p.st), good);
}

// The largest values a session may hold are usable: the program saves,
// reopens and analyses them without reading past its tables.
TEST(Session, CountersAtTheirLimitsSaveAndAnalyse) {
  Program p;
  p.Run("mnuSimulate");
  std::string file = Edited(SessionText(p.st), "parameters/NData", 4000);
  file = Edited(file, "parameters/LastIndex", 4000);
  file = Edited(file, "parameters/CurveCount", 5);
  RestoreSession(p.st, file);
  const std::string again = SessionText(p.st);
  RestoreSession(p.st, again);
  p.Run("mnuFindPeak");
  p.Run("mnuFindHalfwaveE");
  EXPECT_NO_THROW(RestoreSession(p.st, SessionText(p.st)));
}

// Open Session starts a clean results window; a refused file leaves it, and
// a failed Auto Fit keeps the report it would have erased.
TEST(Session, TheResultsWindowFollowsTheCommandsThatSucceed) {
  Program p;
  p.Run("mnuSimulate");
  const std::string file = testing::TempDir() + "session-results.json";
  {
    std::ofstream out(file);
    out << SessionText(p.st);
  }
  p.Run("mnuFindPeak");
  ASSERT_FALSE(p.platform.results.empty());
  const auto report = p.platform.results;
  p.platform.fileAnswers.push_back(file);
  p.Run("mnuOpenSession");
  EXPECT_TRUE(p.platform.results.empty());

  p.Run("mnuFindPeak");
  const auto peaks = p.platform.results;
  p.Set("FormExpr", "V", "0");  // refused by the fit's input checks
  p.Run("mnuAutoFit");
  EXPECT_EQ(p.platform.results, peaks);
  p.Set("FormExpr", "V", "0.1");
  p.Click("FormExpr", "CheckFitted(5)");
  p.Set("FormExpr", "TextCmin(5)", "-1");  // refused when the fit starts
  p.Run("mnuAutoFit");
  EXPECT_EQ(p.platform.results, peaks);
  EXPECT_EQ(p.platform.messages.size(), 2u);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace zorvan
