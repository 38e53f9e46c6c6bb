// Inputs a simulation cannot run with are refused before the run, with a
// message that names the field and the value the run would have used; the
// store, the curve counters and the menus stay as they were. Merely unusual
// values still run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "sim/run_inputs.h"

namespace zorvan {
namespace {

constexpr const char* kDigital = "Digital simulation Error: ";
constexpr const char* kAnalytical = "Analytical simulation Error: ";
constexpr const char* kTail = "! Please try again by other initial values.\n";

constexpr const char* kSweepRule = "a sweep needs a scan rate greater than 0";
constexpr const char* kRadiusRule =
    "the area of this electrode follows from its radius, which must be greater than 0";
constexpr const char* kRateRule = "a rate constant must not be negative";
constexpr const char* kAlphaRule = "a transfer coefficient lies between 0 and 1";

// Mechanism 7 (A + e = B, B = C) on a cycle, in digital mode.
constexpr const char* kMechanism7 = "click mech(7)\nclick Command1\nshow FormExpr\nset ComboScan cycle\n";
constexpr const char* kAnalyticalMode = "set CheckDigital 0\nshow FormExpr\n";

struct Refusal {
  std::string script;  // the hostile input, typed into the dialogs
  std::string message;
  const char* prefix = kDigital;
};

TEST(RunRefusals, EachRuleNamesTheFieldAndTheValue) {
  const std::vector<Refusal> cases = {
      // Scan rate of a sweep technique: 0, text, and in analytical mode and a pulse technique too.
      {"set V 0\n", std::string("V = 0: ") + kSweepRule},
      {"set V abc\n", std::string("V = 0 (read from \"abc\"): ") + kSweepRule},
      {std::string(kAnalyticalMode) + "set V 0\n", std::string("V = 0: ") + kSweepRule, kAnalytical},
      {"click optTech(4)\nclick CmdOK\nshow FormExpr\nset V 0,1\n",
       std::string("V = 0 (read from \"0,1\"): ") + kSweepRule},
      // A temperature at or below absolute zero (the program's offset is 273.14).
      {"set txttemp -300\n",
       "txttemp = -300: a temperature lies above absolute zero, -273.14 \xC2\xB0"
       "C"},
      {std::string(kAnalyticalMode) + "set txttemp -1000\n",
       "txttemp = -1000: a temperature lies above absolute zero, -273.14 \xC2\xB0"
       "C",
       kAnalytical},
      // A potential program of one point.
      {"set Eend 0.3\n", "Eend = 0.3: the potential program needs an E end other than E start"},
      // An E step of 0, named (it was a bare division by zero).
      {"set Estep 0\n", "Estep = 0: the potential program needs an E step other than 0"},
      {std::string(kAnalyticalMode) + "set Estep 0\n",
       "Estep = 0: the potential program needs an E step other than 0", kAnalytical},
      // The typed area and the double-layer capacitance.
      {"set ARE -1\n", "ARE = -1: the electrode area must be greater than 0"},
      {std::string(kAnalyticalMode) + "set ARE abc\n",
       "ARE = 0 (read from \"abc\"): the electrode area must be greater than 0", kAnalytical},
      {"show FormExpr\nclick optElectrode(7)\nset ARE 0\n",
       "ARE = 0: the electrode area must be greater than 0"},
      {"set Cdl -2e-5\n", "Cdl = -2E-05: a double-layer capacitance must not be negative"},
      // Pulse time of the pulse techniques, typed; of the square wave, from its frequency.
      {"click optTech(3)\nclick CmdOK\nshow FormExpr\nset tp 0\n",
       "tp = 0: a pulse technique needs a pulse time greater than 0"},
      {std::string(kAnalyticalMode) + "click optTech(4)\nclick CmdOK\nshow FormExpr\nset tp -0.01\n",
       "tp = -0.01: a pulse technique needs a pulse time greater than 0", kAnalytical},
      {"click optTech(5)\nclick CmdOK\nshow FormExpr\nset TextF 0\n",
       "TextF = 0: a square wave needs a frequency greater than 0"},
      {"click optTech(5)\nclick CmdOK\nshow FormExpr\nset TextF abc\n",
       "TextF = 0 (read from \"abc\"): a square wave needs a frequency greater than 0"},
      {std::string(kAnalyticalMode) + "click optTech(5)\nclick CmdOK\nshow FormExpr\nset TextF -10\n",
       "TextF = -10: a square wave needs a frequency greater than 0", kAnalytical},
      // Radius of an electrode whose area follows from it: 0, text, a decimal comma, negative, huge.
      {"show FormExpr\nclick optElectrode(2)\nset radius 0\n", std::string("radius = 0: ") + kRadiusRule},
      {"show FormExpr\nclick optElectrode(2)\nset radius abc\n",
       std::string("radius = 0 (read from \"abc\"): ") + kRadiusRule},
      {"show FormExpr\nclick optElectrode(4)\nset radius 0,05\n",
       std::string("radius = 0 (read from \"0,05\"): ") + kRadiusRule},
      {"show FormExpr\nclick optElectrode(3)\nset radius -0.01\n",
       std::string("radius = -0.01: ") + kRadiusRule},
      {"show FormExpr\nclick optElectrode(2)\nset radius 1e200\n",
       "radius = 1E+200: the electrode's area lies outside the range of numbers"},
      {"show FormExpr\nclick optElectrode(2)\nset radius 1e-200\n",
       "radius = 1E-200: the electrode's area lies outside the range of numbers"},
      {std::string(kAnalyticalMode) + "click optElectrode(8)\nset radius 0\n",
       std::string("radius = 0: ") + kRadiusRule, kAnalytical},
      {"show FormExpr\nclick optElectrode(5)\nset leng -1\n",
       "leng = -1: the length of a cylindrical electrode must not be negative"},
      // A thin film's thickness, a rotating disk's rotation rate and viscosity.
      {std::string(kAnalyticalMode) + "click optElectrode(7)\nset leng -0.01\n",
       "leng = -0.01: the thickness of a thin film must be greater than 0", kAnalytical},
      {"show FormExpr\nclick optElectrode(7)\nset leng 0\n",
       "leng = 0: the thickness of a thin film must be greater than 0"},
      {"show FormExpr\nclick optElectrode(8)\nset TextRrate -100\n",
       "TextRrate = -100: a rotating disk needs a rotation rate greater than 0"},
      {std::string(kAnalyticalMode) + "click optElectrode(8)\nset TextRrate abc\n",
       "TextRrate = 0 (read from \"abc\"): a rotating disk needs a rotation rate greater than 0",
       kAnalytical},
      {"show FormExpr\nclick optElectrode(8)\nset TextVis 0\n",
       "TextVis = 0: a rotating disk needs a kinematic viscosity greater than 0"},
      // Diffusion coefficients of the species the mechanism uses: negative, 0, text.
      {"set D(1) -1e-5\n", "D(1) = -1E-05: the diffusion coefficient of species A must be greater than 0"},
      {"set D(2) 0\n", "D(2) = 0: the diffusion coefficient of species B must be greater than 0"},
      {std::string(kMechanism7) + "set D(3) abc\n",
       "D(3) = 0 (read from \"abc\"): the diffusion coefficient of species C must be greater than 0"},
      // A negative concentration, as the run starts from it.
      {"set CheckPreEqu 0\nset C(1) -1e-3\n",
       "Cinit(1) = -0.001: the initial concentration of species A must not be negative"},
      // Electrode reactions: negative ks, alpha outside [0, 1].
      {"set ks(1) -1e-3\n", std::string("ks(1) = -0.001: ") + kRateRule},
      {std::string(kAnalyticalMode) + "set ks(1) -1e300\n", std::string("ks(1) = -1E+300: ") + kRateRule,
       kAnalytical},
      {"set alph(1) 1.5\n", std::string("alph(1) = 1.5: ") + kAlphaRule},
      {"set alph(1) -0.1\n", std::string("alph(1) = -0.1: ") + kAlphaRule},
      // Homogeneous reactions: negative kf or kb.
      {std::string(kMechanism7) + "set kb(1) -10\n", std::string("kb(1) = -10: ") + kRateRule},
      {std::string(kMechanism7) + "set kf(1) -1e-3\n", std::string("kf(1) = -0.001: ") + kRateRule},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.script);
    Batch b;
    const Num current = b.st.cs.CurrentCurve, target = b.st.cs.TargetCurve;
    EXPECT_EQ(b.Run(c.script + "mnuSimulate\n"), 1);
    EXPECT_EQ(b.err.str(), c.prefix + c.message + kTail);
    EXPECT_FALSE(b.st.forms.At("MDIForm1", "mnuData").enabled);
    EXPECT_EQ(b.st.cs.CurrentCurve.v, current.v);
    EXPECT_EQ(b.st.cs.TargetCurve.v, target.v);
  }
}

// A failure of the run itself names the simulator selected, and a program
// too long for the store says what to do.
TEST(RunRefusals, RunFailuresNameTheSimulatorSelected) {
  const std::string tooLong = "Subscript out of range (more than 4000 points: use a larger E step)";
  const std::vector<Refusal> cases = {
      {"set Estep 0.0001\n", tooLong},
      {std::string(kAnalyticalMode) + "set Estep 0.0001\n", tooLong, kAnalytical},
      {"set ComboScan 2 cycles\nset Estep 0.0005\n", tooLong},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.script);
    Batch b;
    EXPECT_EQ(b.Run(c.script + "mnuSimulate\n"), 1);
    EXPECT_EQ(b.err.str(), c.prefix + c.message + kTail);
  }
}

// A refused run after a good one leaves the curve as it was.
TEST(RunRefusals, ARefusedRunKeepsTheLastCurve) {
  Batch b;
  ASSERT_EQ(b.Run("mnuSimulate\n"), 0) << b.err.str();
  const double i20 = b.st.cs.IData(20, 1);
  const Num current = b.st.cs.CurrentCurve;
  EXPECT_EQ(b.Run("set D(1) -1e-5\nmnuSimulate\n"), 1);
  EXPECT_EQ(b.st.cs.IData(20, 1), i20);
  EXPECT_EQ(b.st.cs.CurrentCurve.v, current.v);
}

// Unusual values that still describe an experiment run without a message,
// to a finite curve.
TEST(RunRefusals, UnusualValuesStillRun) {
  const std::vector<std::string> scripts = {
      "set alph(1) 0\n",
      "set alph(1) 1\n",
      "set ks(1) 1e10\n",
      "set D(1) 1e-9\n",
      "set D(3) -1\n",  // a species mechanism 1 does not use
      std::string(kMechanism7) + "set kf(1) 0\nset kb(1) 0\n",
      std::string(kMechanism7) + "set kf(1) 1e6\n",
      "set V 0\nclick optTech(5)\nclick CmdOK\n",  // square wave: no sweep rate
      "show FormExpr\nclick optElectrode(5)\nset leng 0\n",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    Batch b;
    EXPECT_EQ(b.Run(script + "mnuSimulate\n"), 0) << b.err.str();
    const int n = static_cast<int>(b.st.ps.NData);
    ASSERT_GT(n, 0);
    for (int p = 1; p <= n; ++p) ASSERT_TRUE(std::isfinite(b.st.cs.IData(p, 1))) << p;
  }
}

// A selection a dialog cannot make still gets its rule.
TEST(RunRefusals, FewerThanOneElectronIsRefused) {
  Batch b;
  ASSERT_EQ(b.Run("mnuSimulate\n"), 0) << b.err.str();
  ParameterSet ps = b.st.ps;
  ps.NElec[1] = 0.5;
  const auto refused = CheckRunInputs(ps);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(RefusalText(*refused, "0.5"), "NEL(1) = 0.5: a reaction transfers at least 1 electron");
}

// An analysis after a refused Simulate works on the curve shown before it and
// says so; after a successful run it says nothing again.
TEST(RunRefusals, AnAnalysisAfterARefusedRunSaysWhichCurveItAnalyses) {
  const std::string warning =
      "Find Peak: the last Simulate was refused; the curves analysed are those shown before it.\n";
  Batch b;
  EXPECT_EQ(b.Run("mnuSimulate\nmnuFindPeak\n"), 0);
  const std::string peaks = b.out.str();
  b.out.str("");
  EXPECT_EQ(b.Run("set V 0\nmnuSimulate\nmnuFindPeak\nmnuFindHalfwaveE\n"), 1);
  EXPECT_NE(b.err.str().find(warning), std::string::npos) << b.err.str();
  EXPECT_NE(b.err.str().find("Find Halfwave E: the last Simulate was refused"), std::string::npos);
  EXPECT_EQ(b.out.str().substr(0, peaks.size()), peaks);  // the earlier curve's peaks
  b.err.str("");
  b.Run("set V 0.1\nmnuSimulate\nmnuFindPeak\n");
  EXPECT_EQ(b.err.str(), "");
}

// Auto Fit takes the checks of Simulate to every value it tries: a bound
// outside a parameter's range is refused before the fit, naming it, and the
// dialog keeps its values; a parameter starting at 0 is never tried below it.
TEST(RunRefusals, AutoFitBoundsAndTrialsMeetTheInputChecks) {
  // Mechanism 7 simulated at ks 0.01, kf 1, kb 0.1: the curve fitted.
  const std::string measured =
      std::string(kMechanism7) +
      "set ks(1) 0.01\nset kf(1) 1\nset kb(1) 0.1\nmnuSimulate\nclick CheckFitted(1)\n";  // C(A) unticked
  struct Case {
    std::string script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"click CheckFitted(5)\nset TextCmin(5) -1\n", "the lower bound of ks(1), -1, lies outside its range"},
      {"click CheckFitted(5)\nset TextCmax(5) -1e-3\n", "the upper bound of ks(1), -0.001, lies outside"},
      {"click CheckFitted(8)\nset TextCmax(8) 2\n",
       "the upper bound of \xCE\xB1(1), 2, lies outside its range: a transfer coefficient lies between 0 and "
       "1"},
      {"click CheckFitted(14)\nset TextCmin(14) -1\n", "the lower bound of kf(1), -1, lies outside"},
      {"click CheckFitted(17)\nset TextCmin(17) -5\n", "the lower bound of kb(1), -5, lies outside"},
      {"click CheckFitted(1)\nset TextCmin(1) -1e-3\n",
       "the lower bound of C(A), -0.001, lies outside its range: a concentration must not be negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Batch b;
    ASSERT_EQ(b.Run(measured), 0) << b.err.str();
    const std::string ks = b.st.forms.At("FormExpr", "ks(1)").text;
    EXPECT_EQ(b.Run(c.script + "mnuAutoFit\n"), 1);
    EXPECT_NE(b.err.str().find("Fit Error: " + c.message), std::string::npos) << b.err.str();
    EXPECT_EQ(b.st.forms.At("FormExpr", "ks(1)").text, ks);
  }
  // ks starting at its lower bound 0: the fit probes above it only and finds 0.01.
  Batch b;
  ASSERT_EQ(b.Run(measured + "click CheckFitted(5)\nset ks(1) 0\nset TextCmin(5) 0\nmnuAutoFit\n"), 0)
      << b.err.str();
  EXPECT_NEAR(b.st.ps.StdRate(1), 0.01, 1e-6);
}

// A run whose current lies far past what the experiment can carry, or that
// ends in a singular matrix, or whose chemistry runs away, stores nothing:
// the program is as before it, and the message names the rate constants
// behind it. Fast but sound chemistry,
// small or rotating electrodes, thin films and short pulses still run.
TEST(RunRefusals, AbsurdCurrentsAndSingularStopsStoreNoCurve) {
  const std::string mech15 = "click mech(15)\nclick Command1\nshow FormExpr\n";
  const std::string mech5 = "click mech(5)\nclick Command1\nshow FormExpr\n";
  const std::string mech10Fast =
      "click mech(10)\nclick Command1\nshow FormExpr\nset CheckPreEqu 0\nset D(1) 1e-5\nset D(2) 3e-5\n"
      "set kf(1) 1e4\nset kb(1) 1e3\n";
  const std::string runaway = "the reaction 2B=A (kf(1) = 10000, kb(1) = 1000) runs away";
  struct Absurd {
    std::string script;
    std::string message;
  };
  const std::vector<Absurd> absurd = {
      {mech15 + "set ks(1) 1e20\n", "the largest rate constant, ks(1) = 1E+20, is the likely cause"},
      {mech15 + "set ks(1) 1e30\n", "the largest rate constant, ks(1) = 1E+30, is the likely cause"},
      {mech5 + "set ks(1) 1e30\n", "Error: inverse matrix D=0\n"},
      // 2B = A whose loop with the electrode makes A out of nothing, in a
      // cycle, DC polarography, normal pulse, differential pulse and
      // square wave.
      {mech10Fast, runaway},
      {"click optTech(2)\nclick CmdOK\n" + mech10Fast, runaway},
      {"click optTech(3)\nclick CmdOK\n" + mech10Fast, runaway},
      {"click optTech(4)\nclick CmdOK\n" + mech10Fast, runaway},
      {"click optTech(5)\nclick CmdOK\n" + mech10Fast, runaway},
  };
  for (const Absurd& c : absurd) {
    SCOPED_TRACE(c.script);
    Batch b;
    ASSERT_EQ(b.Run("set ComboScan cycle\nmnuSimulate\n"), 0);
    const auto store = std::make_unique<CurveStore>(b.st.cs);
    const auto work = std::make_unique<WorkTables>(b.st.work);
    const Num counters[] = {b.st.ps.NData, b.st.cs.CurveCount, b.st.cs.CurrentCurve, b.st.ps.LastIndex};
    EXPECT_EQ(b.Run(c.script + "mnuSimulate\n"), 1);
    EXPECT_NE(b.err.str().find(c.message), std::string::npos) << b.err.str();
    EXPECT_TRUE(SameCurves(b.st.cs, *store));
    EXPECT_EQ(std::memcmp(&b.st.work.CurveWork, &work->CurveWork, sizeof work->CurveWork), 0);
    const Num after[] = {b.st.ps.NData, b.st.cs.CurveCount, b.st.cs.CurrentCurve, b.st.ps.LastIndex};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k].v, counters[k].v) << k;
  }
  const std::vector<std::string> sound = {
      "click mech(9)\nclick Command1\nshow FormExpr\nset kf(1) 1e8\n",
      "click mech(9)\nclick Command1\nset CheckDigital 0\nshow FormExpr\nset kf(1) 1e10\n",
      "click mech(16)\nclick Command1\nshow FormExpr\nset kf(1) 1e9\n",
      "click mech(17)\nclick Command1\nshow FormExpr\nset kf(1) 1e9\nset kb(1) 1e9\n",
      "show FormExpr\nclick optElectrode(8)\nset TextRrate 10000\n",
      "show FormExpr\nclick optElectrode(4)\nset radius 1e-5\n",
      "show FormExpr\nclick optElectrode(7)\nset leng 1\n",
      "set Cdl 1\nset V 1000\n",
      "click optTech(5)\nclick CmdOK\nshow FormExpr\nset TextF 10000\n",
      "click optTech(4)\nclick CmdOK\nshow FormExpr\nset Epulse 0.5\nset tp 0.0001\n",
  };
  for (const std::string& script : sound) {
    Batch b;
    EXPECT_EQ(b.Run(script + "mnuSimulate\n"), 0) << script << b.err.str();
  }
}

}  // namespace
}  // namespace zorvan
