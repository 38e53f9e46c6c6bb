// The custom scheme of the mechanism dialog, driven by the script language:
// the scheme and its step parameters as named controls run in the general
// engine; a scheme with a fault is refused with its message and changes no
// curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "batch_fixture.h"

namespace zorvan {
namespace {

std::vector<double> Curve(const State& st) {
  std::vector<double> v;
  for (int p = 1; p <= AsInt(st.ps.NData); ++p) v.push_back(st.cs.IData(p, 1));
  return v;
}

// The values of mechanism 7 typed into the experimental dialog, and the same
// values as the scheme's controls.
// The sweep starts far positive of E0', where the dialog's equilibrium with
// the start potential leaves next to nothing of B and C.
constexpr const char* kExperiment =
    "show FormExpr\nset Estart 0.7\nset Eze(1) 0.05\nset ks(1) 0.01\nset alph(1) 0.4\nset kf(1) 2\nset kb(1) "
    "0.5\n"
    "set D(2) 2E-05\n";
constexpr const char* kSchemeControls =
    "set TextScheme A + e = B; B = C\nset TextSchemeE0 0.05\nset TextSchemeKs 0.01\nset TextSchemeAlpha 0.4\n"
    "set TextSchemeKf 2\nset TextSchemeKb 0.5\nset TextSchemeD 1E-05, 2E-05, 1E-05\nset Estart 0.7\n";

TEST(CustomScheme, BatchRunsTheSchemeWithItsNamedControls) {
  Batch catalogue;
  ASSERT_EQ(catalogue.Run(std::string("click mech(7)\nclick Command1\n") + kExperiment + "mnuSimulate\n"), 0)
      << catalogue.err.str();
  // The experimental dialog starts the catalogue's run from the couple at
  // equilibrium with the start potential; the scheme is given that bulk.
  char bulk[128];
  std::snprintf(bulk, sizeof bulk, "set TextSchemeC %.17g %.17g %.17g\n", double(catalogue.st.ps.CInit(1)),
                double(catalogue.st.ps.CInit(2)), double(catalogue.st.ps.CInit(3)));
  Batch custom;
  ASSERT_EQ(custom.Run(std::string(kSchemeControls) + bulk + "mnuSimulate\n"), 0) << custom.err.str();
  const std::vector<double> a = Curve(catalogue.st), b = Curve(custom.st);
  ASSERT_EQ(a.size(), b.size());
  double peak = 0.0;
  for (double x : a) peak = std::max(peak, std::fabs(x));
  ASSERT_GT(peak, 0.0);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 1e-9 * peak) << "point " << i + 1;

  // The dialog's table of steps and species follows the text.
  ASSERT_EQ(custom.Run("get LabelSchemeSteps\nget LabelSchemeSpecies\n"), 0);
  EXPECT_NE(custom.out.str().find("H1: B = C   kf 2, kb 0.5"), std::string::npos) << custom.out.str();
  EXPECT_NE(custom.out.str().find("B: D 2e-05 cm2/s"), std::string::npos) << custom.out.str();

  // Unticked, the catalogue mechanism runs again with the text kept; ticked,
  // the scheme.
  ASSERT_EQ(custom.Run("click CheckScheme\nmnuSimulate\n"), 0) << custom.err.str();
  EXPECT_EQ(custom.st.forms.At("FormMech", "TextScheme").text, "A + e = B; B = C");
  EXPECT_FALSE(custom.st.forms.At("FormMech", "FrameScheme").visible);
  EXPECT_NE(Curve(custom.st), b);
  ASSERT_EQ(custom.Run("click CheckScheme\nmnuSimulate\n"), 0) << custom.err.str();
  EXPECT_EQ(Curve(custom.st), b);

  // Emptied, the text gives the mechanism back.
  Batch back;
  ASSERT_EQ(back.Run(std::string("click mech(7)\nclick Command1\n") + kExperiment + kSchemeControls +
                     "set TextScheme \nmnuSimulate\n"),
            0);
  EXPECT_EQ(Curve(back.st), a);
}

TEST(CustomScheme, FaultsAreRefusedBeforeTheRun) {
  struct Row {
    const char* lines;
    const char* message;
  } rows[] = {
      {"set TextScheme A + e = B; B = \n", "TextScheme at character 16 (step 2): a species"},
      {"set TextScheme A + e = B; C = D\n", "species C is never formed nor present"},
      {"set TextScheme A + e = B\nset TextSchemeE0 0, 0.1\n", "e0 has 2 values for 1 electrode steps"},
      {"set TextScheme A + e = B\nset TextSchemeKs fast\n", "TextSchemeKs: \"fast\" is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    Batch b;
    ASSERT_EQ(b.Run("mnuSimulate\n"), 0);
    const std::vector<double> before = Curve(b.st);
    // Exit status 1: the run reported an error, and the script went on.
    EXPECT_EQ(b.Run(std::string(row.lines) + "mnuSimulate\n"), 1) << b.err.str();
    const std::string said = b.out.str() + b.err.str();
    EXPECT_NE(said.find(row.message), std::string::npos) << said;
    EXPECT_EQ(Curve(b.st), before);
  }
}

// A session keeps the scheme and its numbers: restored into a fresh state
// it gives the same curve.
TEST(CustomScheme, SessionKeepsTheScheme) {
  Batch first;
  ASSERT_EQ(first.Run(std::string(kSchemeControls) + "mnuSimulate\n"), 0) << first.err.str();
  const std::string saved = SessionText(first.st);
  Batch second;
  RestoreSession(second.st, saved);
  EXPECT_EQ(second.st.forms.At("FormMech", "TextScheme").text, "A + e = B; B = C");
  EXPECT_EQ(second.st.forms.At("FormMech", "TextSchemeD").text, "1E-05, 2E-05, 1E-05");
  EXPECT_TRUE(second.st.forms.At("FormMech", "FrameScheme").visible);
  ASSERT_EQ(second.Run("mnuSimulate\n"), 0) << second.err.str();
  EXPECT_EQ(Curve(second.st), Curve(first.st));
}

// The README's example as it stands in its file: three ECE curves, the
// second electron taken the more the faster the chemistry, and the figure.
TEST(CustomScheme, ReadmeExampleRunsAsWritten) {
  std::ifstream file(std::string(ZORVAN_TEST_DATA) + "/../../docs/examples/custom_scheme.zs");
  ASSERT_TRUE(file) << "docs/examples/custom_scheme.zs";
  std::stringstream text;
  text << file.rdbuf();
  std::string script = text.str();
  const std::string figure = ::testing::TempDir() + "custom_scheme.png";
  const size_t at = script.find("mnuExportPlot custom_scheme.png");
  ASSERT_NE(at, std::string::npos);
  script.replace(at, std::string("mnuExportPlot custom_scheme.png").size(), "mnuExportPlot " + figure);
  Batch b;
  ASSERT_EQ(b.Run(script), 0) << b.err.str();
  double peaks[4] = {};
  for (int c = 1; c <= 3; ++c)
    for (int p = 1; p <= AsInt(b.st.ps.NData); ++p)
      peaks[c] = std::max(peaks[c], double(b.st.cs.IData(p, c)));
  EXPECT_LT(peaks[1], peaks[2]);
  EXPECT_LT(peaks[2], peaks[3]);
  std::ifstream png(figure, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
}  // namespace zorvan
