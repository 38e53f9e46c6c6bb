// The Python module's session without Python: a reset session is a fresh
// one, script errors are reported with their line, and a curve loaded from
// memory lands in the store as the same points imported from a file do.
#include "python/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/state.h"

namespace zorvan {
namespace {

// Every window's and control's state, one line each.
std::vector<std::string> FormsImage(Session& s) {
  std::vector<std::string> out;
  const FormsModel& f = s.St().forms;
  for (const Form& form : f.forms) out.push_back(form.name + (form.visible ? " shown" : " hidden"));
  for (const auto& c : f.controls) {
    std::string line = c.form + "." + c.name + " [" + c.text + "] " + std::to_string(c.value) + " " +
                       std::to_string(c.listIndex) + (c.visible ? " v" : " -") + (c.enabled ? "e" : "-") +
                       (c.locked ? "l" : "-");
    for (const std::string& item : c.items) line += "|" + item;
    out.push_back(line);
  }
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::memcmp(&a[k], &b[k], sizeof(double)) != 0) return false;
  return true;
}

constexpr const char* kSimulateCycle = "show FormExpr\nset ComboScan cycle\nmnuSimulate\n";

TEST(PythonSession, AResetSessionIsAFreshOne) {
  Session used;
  // Leave as much behind as possible: overlapped curves with noise, another
  // technique, a fit with its work record, a message, an error.
  ASSERT_EQ(used.Run("click optTech(4)\nclick CmdOK\nshow FormExpr\nset formOption.overlap 1\n"
                     "set Noise 3\nmnuSimulate\nmnuSimulate\nset V 1e999\nmnuSimulate\n"),
            1);
  ASSERT_EQ(used.Run("click optTech(1)\nclick CmdOK\nshow FormExpr\nset V 0.1\nmnuSimulate\nmnuAutoFit\n"),
            1);
  ASSERT_EQ(used.Run("set Nonsense 1\n"), 2);
  used.Reset();

  Session fresh;
  EXPECT_EQ(FormsImage(used), FormsImage(fresh));
  EXPECT_TRUE(used.Platform().messages.empty());
  EXPECT_TRUE(used.Platform().window.empty());
  EXPECT_EQ(used.Platform().Out(), "");
  EXPECT_EQ(used.Platform().Err(), "");
  EXPECT_EQ(used.ScriptError(), "");

  ASSERT_EQ(used.Run(kSimulateCycle), 0);
  ASSERT_EQ(fresh.Run(kSimulateCycle), 0);
  const Curve a = used.CurrentCurve(), b = fresh.CurrentCurve();
  ASSERT_GT(a.e.size(), 100u);
  EXPECT_TRUE(SameBits(a.e, b.e));
  EXPECT_TRUE(SameBits(a.i, b.i));
  EXPECT_EQ(used.Platform().Out(), fresh.Platform().Out());
}

TEST(PythonSession, AScriptErrorGivesItsLineAndReason) {
  Session s;
  EXPECT_EQ(s.Run("show FormExpr\nset V 0.1\nset radius 1\nset V 0.2\n"), 2);
  EXPECT_EQ(s.ErrorLine(), 3);
  EXPECT_EQ(s.ScriptError(), "radius is hidden");
  // The lines before it ran; those after it did not.
  Session::ControlState v;
  ASSERT_TRUE(s.Inspect("V", v));
  EXPECT_EQ(v.text, "0.1");

  // A run after an error reports its own outcome only.
  EXPECT_EQ(s.Run("set V 0.3\n"), 0);
  EXPECT_EQ(s.ErrorLine(), 0);
  EXPECT_EQ(s.ScriptError(), "");
  EXPECT_FALSE(s.Inspect("Nonsense", v));
}

TEST(PythonSession, LoadCurveMatchesImportingTheSamePoints) {
  const std::vector<double> e = {0.3, 0.29, 0.28, 0.27, 0.26, 0.25};
  const std::vector<double> i = {1e-7, 2.5e-7, 9e-7, 3e-6, 1.25e-6, -4e-7};
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "zorvan_session_test.csv";
  {
    std::ofstream out(file);
    out.precision(17);
    for (size_t k = 0; k < e.size(); ++k) out << e[k] << ',' << i[k] << '\n';
  }
  Session loaded, imported;
  loaded.LoadCurve(e, i);
  ASSERT_TRUE(imported.Menu("mnuImport", file.string()));
  std::filesystem::remove(file);

  EXPECT_EQ(loaded.Platform().messages, imported.Platform().messages);
  EXPECT_EQ(loaded.Platform().window, imported.Platform().window);
  EXPECT_EQ(FormsImage(loaded), FormsImage(imported));
  const Curve a = loaded.CurrentCurve(), b = imported.CurrentCurve();
  EXPECT_TRUE(SameBits(a.e, e));
  EXPECT_TRUE(SameBits(a.i, i));
  EXPECT_TRUE(SameBits(b.e, e));
  EXPECT_TRUE(SameBits(b.i, i));
  // The analysis that follows gives the same lines.
  ASSERT_EQ(loaded.Run("mnuFindPeak\n"), 0);
  ASSERT_EQ(imported.Run("mnuFindPeak\n"), 0);
  EXPECT_EQ(loaded.Platform().Out(), imported.Platform().Out());
}

TEST(PythonSession, LoadCurveRefusesWhatTheStoreCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> e, i;
    const char* what;
  } cases[] = {
      {{0.1, 0.2}, {1.0}, "E and I differ in length (2 and 1 points)"},
      {{}, {}, "the curve has no point"},
      {{0.1, nan}, {1.0, 2.0}, "E[1] is not a finite number"},
      {{0.1, 0.2}, {inf, 2.0}, "I[0] is not a finite number"},
      {std::vector<double>(4001, 0.0), std::vector<double>(4001, 0.0),
       "the curve has 4001 points; at most 4000 fit into the store"},
  };
  for (const Case& c : cases) {
    Session s;
    try {
      s.LoadCurve(c.e, c.i);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
    // Nothing reached the store.
    EXPECT_TRUE(s.CurrentCurve().e.empty()) << c.what;
  }
  // A curve of the store's full length is taken.
  Session s;
  std::vector<double> e(4000), i(4000, 1e-6);
  for (size_t k = 0; k < e.size(); ++k) e[k] = 0.5 - 0.00025 * static_cast<double>(k);
  s.LoadCurve(e, i);
  EXPECT_EQ(s.CurrentCurve().e.size(), 4000u);
}

TEST(PythonSession, ImportOfAMissingFileIsAMessage) {
  Session s;
  ASSERT_TRUE(s.Menu("mnuImport", "/nonexistent/folder/curve.csv"));
  EXPECT_EQ(s.Platform().messages, std::vector<std::string>{"ReadData Error: File not found"});
  EXPECT_FALSE(s.Menu("mnuNonsense"));
}

}  // namespace
}  // namespace zorvan
