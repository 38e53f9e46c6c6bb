// The Analysis menu's commands run from a script on a simulated curve: each
// reaches its operation, redraws once when it changed the curve, and a
// refused simulation leaves the store and the menus as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"
#include "batch_fixture.h"

namespace zorvan {
namespace {

TEST(AnalysisCommands, RunOnASimulatedCycle) {
  Batch b;
  ASSERT_EQ(b.Run("set ComboScan cycle\nset Estep 0.01\nmnuSimulate\n"), 0) << b.err.str();
  const int n = static_cast<int>(b.st.ps.NData);
  ASSERT_EQ(n, 122);
  const double i10 = b.st.cs.IData(10, 1), e10 = b.st.cs.EData(10);

  EXPECT_EQ(b.Run("mnuFindPeak\n"), 0) << b.err.str();
  EXPECT_NE(b.out.str().find("Curve  1 :"), std::string::npos) << b.out.str();
  EXPECT_NE(b.out.str().find("Ep2 - Ep1 = "), std::string::npos) << b.out.str();
  EXPECT_EQ(b.Run("mnuFindHalfwaveE\nmnuCompId\n"), 0) << b.err.str();
  EXPECT_NE(b.out.str().find("E1/2 = "), std::string::npos);

  EXPECT_EQ(b.Run("mnuMinusY\n"), 0) << b.err.str();
  EXPECT_EQ(b.st.cs.IData(10, 1), -i10);
  EXPECT_EQ(b.Run("mnu1000X\nmnu0001X\n"), 0) << b.err.str();
  EXPECT_DOUBLE_EQ(b.st.cs.EData(10), e10);
  EXPECT_EQ(b.Run("mnuIntegral\nmnuDerivative\nmnuSemi\nmnuSemiInte\n"), 0) << b.err.str();
}

TEST(AnalysisCommands, SemiIntegralOfAReversibleSweepLevelsAtTheTheory) {
  // The semi-integral with the potential as variable of a reversible
  // reduction wave levels at n F A C sqrt(D v), so D can be read from it:
  // 1 mM, 1 cm^2, D = 1e-5 cm^2/s (the dialogs' defaults), from 0.4 V
  // positive of E0'. Simulated analytically at 1 mV steps (2e-4) and
  // digitally at 5 mV (0.5 %: the digital curve's own error).
  for (auto [setup, tol] :
       {std::pair{"set CheckDigital 0\nset Estep 0.001\n", 2e-4}, std::pair{"set Estep 0.005\n", 6e-3}}) {
    for (double v : {0.01, 0.1}) {
      SCOPED_TRACE(std::string(setup) + " v = " + std::to_string(v));
      Batch b;
      ASSERT_EQ(b.Run(std::string(setup) + "set Estart 0.5\nset V " + std::to_string(v) +
                      "\nmnuSimulate\nmnuSemiInte\n"),
                0)
          << b.err.str();
      const int n = static_cast<int>(b.st.ps.NData);
      const double theory = 96484.6 * 1e-6 * std::sqrt(1e-5 * v);
      EXPECT_NEAR(b.st.cs.IData(n - 2, 1) / theory, 1.0, tol);
    }
  }
}

TEST(AnalysisCommands, RefusedSimulationKeepsTheCurveAndTheMenus) {
  Batch b;
  // A program longer than the store is refused before anything changes.
  EXPECT_EQ(b.Run("set Estep 0.0001\nmnuSimulate\n"), 1);
  EXPECT_NE(b.err.str().find("Subscript out of range"), std::string::npos) << b.err.str();
  EXPECT_FALSE(b.st.forms.At("MDIForm1", "mnuData").enabled);

  ASSERT_EQ(b.Run("set Estep 0.01\nmnuSimulate\nmnuMinusY\n"), 1);  // earlier message counts
  const double negated = b.st.cs.IData(20, 1);
  b.Run("set Estep 0.0001\nmnuSimulate\n");
  EXPECT_EQ(b.st.cs.IData(20, 1), negated) << "a refused run must not rewrite the transformed curve";
}

TEST(AnalysisCommands, PlotOptionsOkNeverOverwritesAnImportedOrTransformedCurve) {
  Batch b;
  const std::string csv = ::testing::TempDir() + "zorvan_options_ok.csv";
  ASSERT_EQ(b.Run("set Estep 0.01\nmnuSimulate\nmnuExport " + csv + "\n"), 0) << b.err.str();
  const double simulated = b.st.cs.IData(20, 1);

  // A transformed simulation stays transformed.
  ASSERT_EQ(b.Run("mnu10Y\nclick formOption.OK\n"), 0) << b.err.str();
  EXPECT_DOUBLE_EQ(b.st.cs.IData(20, 1), 10 * simulated);

  // An imported curve stays as imported, even before any simulation.
  Batch fresh;
  ASSERT_EQ(fresh.Run("mnuImport " + csv + "\nclick formOption.OK\n"), 0) << fresh.err.str();
  EXPECT_NEAR(fresh.st.cs.IData(20, 1), simulated, 1e-14 * std::fabs(simulated));

  // A simulation is still converted by OK: surface concentrations, then back.
  ASSERT_EQ(b.Run("mnuSimulate\nset ComboY surface concentration C\nclick formOption.OK\n"), 0)
      << b.err.str();
  EXPECT_EQ(static_cast<int>(b.st.cs.CurveCount), 2);
  ASSERT_EQ(b.Run("set ComboY current I\nclick formOption.OK\n"), 0) << b.err.str();
  EXPECT_DOUBLE_EQ(b.st.cs.IData(20, 1), simulated);
}

TEST(AnalysisCommands, AutoFitFromAScriptRecoversTheFormalPotential) {
  Batch b;
  // The "measured" curve: a simulated cycle with E0' = 0.05 V; then fit E0'
  // starting from 0 V.
  const char* script =
      "set ComboScan cycle\nset Estep 0.01\nset Eze(1) 0.05\nmnuSimulate\n"
      "set Eze(1) 0\nclick CheckFitted(1)\nmnuExperimental\nclick CheckFitted(11)\nmnuAutoFit\n"
      "get CheckFitted(11) Caption\n";
  ASSERT_EQ(b.Run(script), 0) << b.err.str();
  const std::string out = b.out.str();
  EXPECT_NE(out.find("Least square = "), std::string::npos) << out;
  const std::string key = "CheckFitted(11) Caption = ";
  const size_t at = out.find(key);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NEAR(std::stod(out.substr(at + key.size())), 0.05, 1e-4) << out;
  // Manual Separate afterwards puts the electrode step's current in slot 3.
  ASSERT_EQ(b.Run("mnuManualSeparate\n"), 0) << b.err.str();
  EXPECT_EQ(static_cast<int>(b.st.cs.CurveCount), 3);
}

// The fits refuse start values no run can use exactly as Simulate does,
// before anything changes: the measured curve stays alone in the store.
TEST(AnalysisCommands, FitsRefuseUnusableStartValues) {
  for (const char* command : {"mnuAutoFit", "mnuManualFit"}) {
    SCOPED_TRACE(command);
    Batch b;
    ASSERT_EQ(b.Run("mnuSimulate\n"), 0) << b.err.str();
    const double measured = b.st.cs.IData(30, 1);
    EXPECT_EQ(b.Run(std::string("set D(1) -1e-5\n") + command + "\n"), 1);
    EXPECT_NE(b.err.str().find("D(1) = -1E-05"), std::string::npos) << b.err.str();
    EXPECT_EQ(b.err.str().find("Fit Error"), std::string::npos) << b.err.str();
    EXPECT_EQ(static_cast<int>(b.st.cs.CurveCount), 1);
    EXPECT_EQ(b.st.cs.IData(30, 1), measured);
  }
}

}  // namespace
}  // namespace zorvan
