// The dialogs' behaviour: technique and mechanism selection, the experimental
// dialog's arrangement, derived fields and initial concentrations, and the
// plot options.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"
#include "params/number_text.h"
#include "sim/preconcentration.h"
#include "test_util.h"

namespace zorvan {
namespace {

struct Dialogs : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};
  void SetUp() override { InitState(st); }

  Control& Expr(const std::string& name) { return st.forms.At("FormExpr", name); }
  Control& Expr(const char* base, int i) { return Expr(Indexed(base, i)); }
  void Type(const std::string& name, const std::string& text) { SetText(st.forms, Expr(name), text); }
  void Click(const char* form, const std::string& name) { UserClick(st.forms, st.forms.At(form, name)); }
  double Caption(const char* base, int i) { return ReadNumber(Expr(base, i).text); }
  bool Hidden(const std::string& form) {
    return std::find(platform.hidden.begin(), platform.hidden.end(), form) != platform.hidden.end();
  }
};

// ---- Initial concentrations ------------------------------------------------

// The captions use the pattern "0.###e-#": four significant digits, so a
// relative tolerance of 1e-3 covers the rounding of the mantissa.
constexpr double kCaptionTol = 1e-3;

TEST_F(Dialogs, StartupSelectionsKeepTypedCaptions) {
  // The start-up list selections run no handlers: the captions still show the
  // typed bulk values.
  EXPECT_EQ(Expr("Cinit", 1).text, "1e-3");
  EXPECT_EQ(Expr("Cinit", 2).text, "0");
  EXPECT_EQ(Expr("Cinit", 4).text, "0");
}

TEST_F(Dialogs, WorkedExamplePreEquilibration) {
  // E = 0.3 V, E° = 0.1 V, n = 1, 25 °C: x = exp(-0.2 F/RT) = 4.161e-4,
  // d = 1e-3 x / (1 + x) = 4.159e-7.
  ShowForm(st, "FormExpr");
  EXPECT_CLOSE(st.ps.FRT, 38.923, 1e-4);
  EXPECT_EQ(Expr("Cinit", 1).text, "9.996e-4");
  EXPECT_CLOSE(Caption("Cinit", 2), 4.159e-7, kCaptionTol);
  // Two electrons square the Nernst ratio.
  SetListIndex(st.forms, Expr("NEL", 1), 1);
  EXPECT_CLOSE(Caption("Cinit", 2), 1e-3 * std::exp(-2 * 0.2 * 38.923), kCaptionTol);
}

TEST_F(Dialogs, EditBeforeFirstLoadUsesTemperatureField) {
  // No ReadParameters has run yet (TempK empty): the temperature comes from
  // the txttemp field, so an edit gives the same captions as the worked example.
  ASSERT_TRUE(st.ps.TempK.Empty());
  Type("Estart", "0.30");
  EXPECT_EQ(Expr("Cinit", 1).text, "9.996e-4");
  EXPECT_CLOSE(Caption("Cinit", 2), 4.159e-7, kCaptionTol);
}

TEST_F(Dialogs, CaptionsFollowTheTemperatureAsTheRunReadsIt) {
  // The captions show what a run starts from: at 50 °C the Nernst ratio is
  // exp(-0.2 F / (R 323.14)) = 7.5989e-4, B = 1e-3 x / (1 + x) = 7.5931e-7.
  ShowForm(st, "FormExpr");
  Type("txttemp", "50");
  EXPECT_EQ(Expr("Cinit", 1).text, "9.992e-4");
  EXPECT_EQ(Expr("Cinit", 2).text, "7.593e-7");
  ApplyExperimentalDialog(st);
  EXPECT_EQ(st.ps.CInit(2), 7.593e-7);
  // A field a run reads leniently is read so here: "warm" is 0 °C.
  Type("txttemp", "warm");
  EXPECT_CLOSE(Caption("Cinit", 2), 1e-3 * std::exp(-0.2 * 96484.6 / (8.31441 * 273.14)), kCaptionTol);
  // A field a run cannot read leaves the captions as they are.
  const std::string shown = Expr("Cinit", 2).text;
  Type("Estart", "1e999");
  EXPECT_EQ(Expr("Cinit", 2).text, shown);
}

TEST_F(Dialogs, UntickingPreEquilibrationShowsTypedValues) {
  ShowForm(st, "FormExpr");
  Click("FormExpr", "CheckPreEqu");
  EXPECT_EQ(Expr("Cinit", 1).text, "1e-3");
  EXPECT_EQ(Expr("Cinit", 2).text, "0e0");
  Type("C(3)", "2.5e-3");
  EXPECT_EQ(Expr("Cinit", 3).text, "2.5e-3");
}

TEST_F(Dialogs, ConcentrationWithoutNumberIsReadAsARunReadsIt) {
  // "abc" reads as 0, as in the run: nothing of A or B to equilibrate.
  ShowForm(st, "FormExpr");
  Type("C(1)", "abc");
  EXPECT_EQ(Expr("Cinit", 1).text, "0e0");
  EXPECT_EQ(Expr("Cinit", 2).text, "0e0");
  // B alone is oxidised at E start until the couple is at equilibrium:
  // A = 1e-4 / (1 + x), B = 1e-4 x / (1 + x), x = 4.161e-4.
  Type("C(2)", "1e-4");
  EXPECT_EQ(Expr("Cinit", 1).text, "9.996e-5");
  EXPECT_EQ(Expr("Cinit", 2).text, "4.159e-8");
  ApplyExperimentalDialog(st);
  EXPECT_EQ(st.ps.CInit(1), 9.996e-5);
  EXPECT_EQ(st.ps.CInit(2), 4.159e-8);
}

// Every mechanism family at the formal potentials (E = E°(r) = 0, so every
// Nernst ratio x is 1 and a couple splits its sum evenly), worked by hand.
struct FamilyCase {
  int mechanism;
  const char* c[4];    // typed C(1..4)
  const char* kf;      // kf(1), kb(1) = "1": K = kf
  const char* p;       // pl(1)
  double expected[4];  // Cinit(1..4)
};

const FamilyCase kFamilies[] = {
    // A/B: d = (1e-3 - 2e-4)/2 = 4e-4.
    {1, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 6e-4, 4e-4, 5e-4}},
    {9, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 6e-4, 4e-4, 5e-4}},
    {16, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 6e-4, 4e-4, 5e-4}},
    // Chain: d1 = 4e-4; a2 = 2e-4 + 4e-4, d2 = (6e-4 - 4e-4)/2 = 1e-4; a3 = 5e-4, d3 = 0.
    {2, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 5e-4, 5e-4, 5e-4}},
    {14, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 5e-4, 5e-4, 5e-4}},
    {3, {"1e-3", "2e-4", "4e-4", "1e-4"}, "3", "1", {6e-4, 5e-4, 3e-4, 3e-4}},
    // Independent couples: A/B as above, C/D d = (4e-4 - 5e-4)/2.
    {4, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 6e-4, 4.5e-4, 4.5e-4}},
    {13, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 6e-4, 4.5e-4, 4.5e-4}},
    // C = A with K = 3: a = (3 * 4e-4 - 1e-3)/4 = 5e-5; then A/B with A = 1.05e-3.
    {5, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6.25e-4, 6.25e-4, 3.5e-4, 5e-4}},
    // A/B then B = C with K = 3: b = ((2e-4 + 4e-4) * 3 - 4e-4)/4 = 3.5e-4.
    {7, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 2.5e-4, 7.5e-4, 5e-4}},
    {8, {"1e-3", "2e-4", "4e-4", "5e-4"}, "3", "1", {6e-4, 2.5e-4, 7.5e-4, 5e-4}},
    // C = A + pD with K = 1, p = 2, at the engine's equilibrium
    // A (D / Cmax)^p = K C: D = 0.5 is the largest, (D / Cmax)^2 = 1, so
    // A = C = (1e-3 + 4e-4) / 2; B and D keep their typed values.
    {17, {"1e-3", "2e-4", "4e-4", "0.5"}, "1", "2", {7e-4, 2e-4, 7e-4, 0.5}},
};

TEST_F(Dialogs, InitialConcentrationsByMechanism) {
  for (const FamilyCase& fc : kFamilies) {
    SCOPED_TRACE("mechanism " + std::to_string(fc.mechanism));
    RecordingPlatform p;
    State s{p};
    InitState(s);
    FormsModel& f = s.forms;
    SelectOption(f, f.At("FormMech", Indexed("mech", fc.mechanism)));
    SetText(f, f.At("FormExpr", "Estart"), "0");
    for (int r = 1; r <= 3; ++r) SetText(f, f.At("FormExpr", Indexed("Eze", r)), "0");
    for (int k = 1; k <= 4; ++k) SetText(f, f.At("FormExpr", Indexed("C", k)), fc.c[k - 1]);
    SetText(f, f.At("FormExpr", "kf(1)"), fc.kf);
    SetText(f, f.At("FormExpr", "kb(1)"), "1");
    SetListIndex(f, f.At("FormExpr", "pl(1)"), std::stoi(fc.p) - 1);
    ShowForm(s, "FormExpr");
    for (int k = 1; k <= 4; ++k)
      EXPECT_CLOSE(ReadNumber(f.At("FormExpr", Indexed("Cinit", k)).text), fc.expected[k - 1], kCaptionTol)
          << "Cinit(" << k << ")";
  }
}

// Each electrode reaction at its own Nernst ratio, so a ratio taken from the
// wrong row shows: at E = 0 and 25 °C, E°(1) = ln 3/(F/RT) with n = 1 gives
// x(1) = 3, E°(2) = -ln 3/(2 F/RT) with n = 2 gives x(2) = 1/3, E°(3) = 0
// with n = 3 gives x(3) = 1. Bulk 1e-3, 2e-4, 4e-4, 1e-4; K = 3.
TEST_F(Dialogs, InitialConcentrationsWithDistinctNernstRatios) {
  struct Case {
    int mechanism;
    double expected[4];
  };
  const Case kCases[] = {
      // Chain: d1 = (3e-3 - 2e-4)/4 = 7e-4; a2 = 9e-4, d2 = (3e-4 - 4e-4)/(4/3) = -7.5e-5;
      // a3 = 3.25e-4, d3 = (3.25e-4 - 1e-4)/2 = 1.125e-4.
      {3, {3e-4, 9.75e-4, 2.125e-4, 2.125e-4}},
      // Couples: A/B d = 7e-4; C/D d = (4e-4/3 - 1e-4)/(4/3) = 2.5e-5.
      {4, {3e-4, 9e-4, 3.75e-4, 1.25e-4}},
      // C = A: a = (1.2e-3 - 1e-3)/4 = 5e-5; A/B with A = 1.05e-3: d = 7.375e-4.
      {6, {3.125e-4, 9.375e-4, 3.5e-4, 1e-4}},
      // A/B d = 7e-4, then 2B = C: b = (9e-4 * 3 - 4e-4)/4 = 5.75e-4.
      {8, {3e-4, 3.25e-4, 9.75e-4, 1e-4}},
      {10, {3e-4, 9e-4, 4e-4, 1e-4}},
  };
  const char* const kEze[] = {"0.028225271986714137", "-0.014112635993357069", "0"};
  const char* const kBulk[] = {"1e-3", "2e-4", "4e-4", "1e-4"};
  for (const Case& c : kCases) {
    SCOPED_TRACE("mechanism " + std::to_string(c.mechanism));
    RecordingPlatform p;
    State s{p};
    InitState(s);
    FormsModel& f = s.forms;
    SelectOption(f, f.At("FormMech", Indexed("mech", c.mechanism)));
    SetText(f, f.At("FormExpr", "Estart"), "0");
    for (int r = 1; r <= 3; ++r) {
      SetText(f, f.At("FormExpr", Indexed("Eze", r)), kEze[r - 1]);
      SetListIndex(f, f.At("FormExpr", Indexed("NEL", r)), r - 1);
    }
    for (int k = 1; k <= 4; ++k) SetText(f, f.At("FormExpr", Indexed("C", k)), kBulk[k - 1]);
    SetText(f, f.At("FormExpr", "kf(1)"), "3");
    SetText(f, f.At("FormExpr", "kb(1)"), "1");
    ShowForm(s, "FormExpr");
    for (int k = 1; k <= 4; ++k)
      EXPECT_CLOSE(ReadNumber(f.At("FormExpr", Indexed("Cinit", k)).text), c.expected[k - 1], kCaptionTol)
          << "Cinit(" << k << ")";
  }
}

TEST_F(Dialogs, PreconcentrationFactorAndCaption) {
  // Defaults, planar: Area/ElectrodeVolume = 1/(1 * 0.01); by hand
  // 10 * (1e-5)^(2/3) * 100 * sqrt(100 * 2pi/60) * 0.01^(-1/6) * 600
  //   / (1 + exp(-0.4 F/(R * 298.14))) = 1941.63.
  ShowForm(st, "FormExpr");
  EXPECT_FALSE(Expr("FramePre").visible);
  Click("FormExpr", "CheckPreCon");
  EXPECT_TRUE(Expr("FramePre").visible);
  EXPECT_CLOSE(PreconcentrationFactor(st.experiment, PreconcentrationStep{10, 100, 600, -0.3}), 1941.63,
               1e-5);
  EXPECT_EQ(Expr("Cinit", 2).text, "1.942e0");
  // Pre-equilibration still sets A.
  EXPECT_EQ(Expr("Cinit", 1).text, "9.996e-4");
  Type("txtTPre", "300");
  EXPECT_EQ(Expr("Cinit", 2).text, "9.708e-1");
  // The run takes what the caption shows (its four digits, the classic rule).
  ApplyExperimentalDialog(st);
  EXPECT_EQ(st.ps.CInit(2), 0.9708);
  // The electrode's volume as the run has it: a film half as thick holds
  // twice the concentration.
  Click("FormExpr", "optElectrode(7)");
  const double film = Caption("Cinit", 2);
  Type("leng", "0.005");
  EXPECT_CLOSE(Caption("Cinit", 2), 2 * film, kCaptionTol);
}

TEST_F(Dialogs, PreconcentrationWithoutElectrodeVolumeFails) {
  // Nothing loaded: no electrode volume, a division by zero.
  EXPECT_THROW(PreconcentrationFactor(Experiment{}, PreconcentrationStep{10, 100, 600, -0.3}), RuntimeError);
}

// ---- Derived fields --------------------------------------------------------

TEST_F(Dialogs, DropTimeAndSquareWavePulseTime) {
  Type("Estep", "0.01");
  Type("V", "0.1");
  EXPECT_EQ(Expr("td").text, "0.1");
  // A step or rate as the run reads it; none where the rate reads as 0: td
  // never keeps the 0.1 of the earlier rate.
  const std::vector<std::pair<const char*, const char*>> rates = {
      {"0", ""}, {"abc", ""}, {"0,05", ""}, {"1e999", ""}, {"0.05abc", "0.2"}, {" 0.02", "0.5"}};
  for (const auto& [v, td] : rates) {
    Type("V", "0.1");
    Type("V", v);
    EXPECT_EQ(Expr("td").text, td) << v;
  }
  Type("V", "0.1");
  Type("Estep", "abc");  // a step that reads as 0
  EXPECT_EQ(Expr("td").text, "0");
  Type("V", "-0.1");  // a negative rate or step gives the same drop time
  Type("Estep", "-0.01");
  EXPECT_EQ(Expr("td").text, "0.1");
  Type("V", "0.1");
  EXPECT_EQ(Expr("td").text, "0.1");

  // A pulse time typed for a pulse technique does not stay when the square
  // wave takes over: there tp follows the frequency shown.
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(3)"));
  ShowForm(st, "FormExpr");
  Type("tp", "0.01");
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(5)"));
  ShowForm(st, "FormExpr");
  EXPECT_EQ(Expr("tp").text, "0.05");
  EXPECT_FALSE(Expr("V").visible);
  EXPECT_TRUE(Expr("TextF").visible);
  EXPECT_TRUE(Expr("tp").visible);
  EXPECT_TRUE(Expr("tp").locked);
  EXPECT_TRUE(Expr("LabelV").visible);  // labels stay
  Type("TextF", "20");
  EXPECT_EQ(Expr("tp").text, "0.025");
  // Without a quotient tp is emptied, never left from the earlier frequency.
  for (const char* f : {"0", "abc", "1e-320"}) {
    Type("TextF", "20");
    Type("TextF", f);
    EXPECT_EQ(Expr("tp").text, "") << f;
  }
}

TEST_F(Dialogs, TechniqueFields) {
  struct Case {
    int technique;
    bool v, textF, tp, tpLocked, epulse;
  };
  const Case kCases[] = {{1, true, false, false, false, false},
                         {2, true, false, false, false, false},
                         {4, true, false, true, false, true},
                         {5, false, true, true, true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("technique " + std::to_string(c.technique));
    SelectOption(st.forms, st.forms.At("FormTech", Indexed("optTech", c.technique)));
    ShowForm(st, "FormExpr");
    EXPECT_EQ(Expr("V").visible, c.v);
    EXPECT_EQ(Expr("TextF").visible, c.textF);
    EXPECT_EQ(Expr("tp").visible, c.tp);
    if (c.tp) {
      EXPECT_EQ(Expr("tp").locked, c.tpLocked);
    }
    EXPECT_EQ(Expr("Epulse").visible, c.epulse);
  }
}

TEST_F(Dialogs, ElectrodeFields) {
  struct Case {
    int e;
    bool length, radius, areaEditable, rotating;
    const char* lengthCaption;
  };
  // Electrode 1 after 7 leaves the "Thick (cm)" caption as it was.
  const Case kCases[] = {
      {5, true, true, false, false, "Length (cm)"}, {7, true, false, true, false, "Thick (cm)"},
      {1, false, false, true, false, "Thick (cm)"}, {2, false, true, false, false, "Thick (cm)"},
      {6, true, true, false, false, "Length (cm)"}, {8, false, true, false, true, "Length (cm)"},
      {4, false, true, false, false, "Length (cm)"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("electrode " + std::to_string(c.e));
    SelectOption(st.forms, Expr("optElectrode", c.e));
    EXPECT_EQ(st.ps.Electrode, c.e);
    EXPECT_EQ(Expr("leng").visible, c.length);
    EXPECT_EQ(Expr("LabelLength").visible, c.length);
    EXPECT_EQ(Expr("radius").visible, c.radius);
    EXPECT_EQ(Expr("LabelRadius").visible, c.radius);
    EXPECT_EQ(Expr("ARE").locked, !c.areaEditable);
    EXPECT_EQ(Expr("TextVis").visible, c.rotating);
    EXPECT_EQ(Expr("LabelRrate").visible, c.rotating);
    EXPECT_EQ(Expr("TextRrate").visible, c.rotating);
    EXPECT_EQ(Expr("LabelLength").text, c.lengthCaption);
  }
  // The radius handler recomputes the area: a disc of radius 0.2 cm.
  SelectOption(st.forms, Expr("optElectrode", 4));
  Type("radius", "0.2");
  EXPECT_EQ(Expr("ARE").text, "1.26e-1");
}

TEST_F(Dialogs, EquilibriumConstantCaption) {
  SelectOption(st.forms, st.forms.At("FormMech", "mech(5)"));
  ShowForm(st, "FormExpr");
  EXPECT_EQ(Expr("LabelKeq", 1).text, "1e3");
  EXPECT_FALSE(Expr("LabelKeq", 2).visible);
  Type("kb(1)", "0");  // kb = 0: the caption keeps its text
  EXPECT_EQ(Expr("LabelKeq", 1).text, "1e3");
  Type("kf(1)", "5");
  EXPECT_EQ(Expr("LabelKeq", 1).text, "1e3");
  Type("kb(1)", "0.02");
  EXPECT_EQ(Expr("LabelKeq", 1).text, "2.5e2");
  Type("kb(1)", "x");
  EXPECT_EQ(Expr("LabelKeq", 1).text, "2.5e2");
}

// ---- Arrangement -----------------------------------------------------------

TEST_F(Dialogs, SquareSchemeShowsItsRows) {
  SelectOption(st.forms, st.forms.At("FormMech", "mech(13)"));
  ShowForm(st, "FormExpr");
  for (int k = 1; k <= 4; ++k) {
    EXPECT_TRUE(Expr("C", k).visible);
    EXPECT_TRUE(Expr("Cond", k - 1).visible);
  }
  EXPECT_TRUE(Expr("ks", 2).visible);
  EXPECT_TRUE(Expr("CheckFitted", 12).visible);
  EXPECT_FALSE(Expr("ks", 3).visible);
  EXPECT_FALSE(Expr("CheckFitted", 13).visible);
  EXPECT_TRUE(Expr("kf", 2).visible);
  EXPECT_FALSE(Expr("kf", 3).visible);
  EXPECT_EQ(Expr("LabelKeq", 2).text, "1e3");
  EXPECT_EQ(Expr("heter", 2).text, "C+ne=D");
  EXPECT_EQ(Expr("homo", 2).text, "C=A");

  // Back to mechanism 1: two species, one electrode row, no homogeneous row.
  SelectOption(st.forms, st.forms.At("FormMech", "mech(1)"));
  ShowForm(st, "FormExpr");
  EXPECT_TRUE(Expr("specie", 2).visible);
  EXPECT_FALSE(Expr("specie", 3).visible);
  EXPECT_FALSE(Expr("Cond", 2).visible);
  EXPECT_FALSE(Expr("NEL", 2).visible);
  EXPECT_FALSE(Expr("pl", 1).visible);
  EXPECT_FALSE(Expr("LabelKeq", 1).visible);
}

TEST_F(Dialogs, FittedBoxShowsItsBounds) {
  Click("FormExpr", "CheckFitted(12)");
  EXPECT_TRUE(Expr("TextCmin", 12).visible);
  EXPECT_EQ(Expr("TextCmin", 12).text, "-0.2");
  EXPECT_EQ(Expr("TextCmax", 12).text, "0.2");
  // A mechanism that hides the row leaves the bounds as the box put them.
  ShowForm(st, "FormExpr");
  EXPECT_FALSE(Expr("CheckFitted", 12).visible);
  EXPECT_TRUE(Expr("TextCmin", 12).visible);
  EXPECT_TRUE(Expr("TextCmax", 12).visible);
  Click("FormExpr", "CheckFitted(1)");
  EXPECT_FALSE(Expr("TextCmin", 1).visible);
  EXPECT_FALSE(Expr("TextCmax", 1).visible);
}

TEST_F(Dialogs, ExperimentalOkAppliesAndHides) {
  SelectOption(st.forms, st.forms.At("FormMech", "mech(4)"));
  ShowForm(st, "FormExpr");
  Type("Estart", "0.25");
  Click("FormExpr", "cmdOK");
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
  EXPECT_TRUE(Hidden("FormExpr"));
  EXPECT_EQ(st.ps.EStart, 0.25);
  EXPECT_EQ(st.ps.Mechanism, 4);
  EXPECT_EQ(st.ps.NHet, 2);
  // The loaded initial concentration is the caption's.
  EXPECT_EQ(st.ps.CInit(1), ReadNumber(Expr("Cinit", 1).text));
}

TEST_F(Dialogs, FailedApplyIsReportedAndKeepsTheDialogOpen) {
  // A number beyond the double range cannot be loaded: each OK button tells
  // the user as a menu command does, and its dialog stays open to correct it.
  ShowForm(st, "FormExpr");
  Type("Eend", "1e999");
  Click("FormExpr", "cmdOK");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Error: Overflow");
  EXPECT_TRUE(st.forms.FindForm("FormExpr")->visible);
  EXPECT_EQ(st.ps.EStart, 0.3);  // loaded before the failing field
  Type("Eend", "-0.3");
  Click("FormExpr", "cmdOK");
  EXPECT_EQ(platform.messages.size(), 1u);
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
  EXPECT_EQ(st.ps.EEnd, -0.3);

  ShowForm(st, "formOption");
  UserClick(st.forms, st.forms.At("formOption", "Xauto"));
  SetText(st.forms, st.forms.At("formOption", "XmaxText"), "-1e400");
  UserClick(st.forms, st.forms.At("formOption", "OK"));
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1], "Error: Overflow");
  EXPECT_TRUE(st.forms.FindForm("formOption")->visible);
}

TEST(DialogsFromAScript, WorkedExampleAndAFailedOk) {
  // The same edits and clicks from zorvan-batch: the worked example comes out
  // of get, and a failed OK is a message box on standard error (status 1)
  // while the script goes on.
  std::ostringstream out, err;
  BatchPlatform bp{out, err};
  State st{bp};
  InitState(st);
  std::istringstream script(
      "mnuExperimental\n"
      "get Cinit(1)\n"
      "get Cinit(2)\n"
      "set Estep 0.01\n"
      "get td\n"
      "set Eend -1e999\n"
      "click cmdOK\n"
      "set Eend -0.3\n"
      "click cmdOK\n");
  EXPECT_EQ(RunBatchScript(st, bp, script), 1);
  EXPECT_EQ(out.str(),
            "Cinit(1) Caption = 9.996e-4\n"
            "Cinit(2) Caption = 4.159e-7\n"
            "td Text = 1\n");
  EXPECT_EQ(err.str(), "Error: Overflow\n");
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
  EXPECT_EQ(st.ps.EStep, 0.01);
}

// ---- Technique and mechanism dialogs ---------------------------------------

TEST_F(Dialogs, AnalyticalAndDigitalModes) {
  auto mechVisible = [this](int m) { return st.forms.At("FormMech", Indexed("mech", m)).visible; };
  Click("FormTech", "CheckDigital");
  EXPECT_EQ(st.ps.DigitalSim, 0);
  for (int m = 1; m <= 17; ++m) EXPECT_EQ(mechVisible(m), m == 1 || m == 4 || m == 9) << "mech " << m;
  EXPECT_FALSE(Expr("Ru").enabled);
  EXPECT_TRUE(Expr("optElectrode", 7).visible);
  EXPECT_TRUE(Expr("optElectrode", 8).visible);
  Click("FormTech", "CheckDigital");
  EXPECT_EQ(st.ps.DigitalSim, 1);
  for (int m = 1; m <= 17; ++m) EXPECT_TRUE(mechVisible(m)) << "mech " << m;
  EXPECT_TRUE(Expr("Ru").enabled);
  // The digital engine simulates every electrode.
  EXPECT_TRUE(Expr("optElectrode", 7).visible);
  EXPECT_TRUE(Expr("optElectrode", 8).visible);
}

TEST_F(Dialogs, HiddenMechanismStaysSelected) {
  SelectOption(st.forms, st.forms.At("FormMech", "mech(12)"));
  Click("FormTech", "CheckDigital");  // analytical
  const Control& m12 = st.forms.At("FormMech", "mech(12)");
  EXPECT_FALSE(m12.visible);
  EXPECT_EQ(m12.value, 1);
  Click("FormMech", "Command1");
  EXPECT_EQ(st.ps.Mechanism, 12);
  EXPECT_TRUE(Hidden("FormMech"));
}

TEST_F(Dialogs, MechanismOkAppliesTheTechnique) {
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(5)"));
  EXPECT_TRUE(st.ps.Technique.Empty());  // a click alone applies nothing
  Click("FormMech", "Command1");
  EXPECT_EQ(st.ps.Technique, 5);
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(3)"));
  Click("FormTech", "CmdOK");
  EXPECT_EQ(st.ps.Technique, 3);
  EXPECT_TRUE(Hidden("FormTech"));
}

// ---- Plot options ----------------------------------------------------------

TEST_F(Dialogs, PlotOptions) {
  Control& xauto = st.forms.At("formOption", "Xauto");
  UserClick(st.forms, xauto);
  for (const char* name : {"Label2", "XminText", "Label3", "XmaxText"})
    EXPECT_TRUE(st.forms.At("formOption", name).visible) << name;
  EXPECT_FALSE(st.forms.At("formOption", "YminText").visible);
  SetText(st.forms, st.forms.At("formOption", "XminText"), "-0.5");
  SetText(st.forms, st.forms.At("formOption", "YminText"), "-7");  // Y auto: not taken
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 1);
  SetValue(st.forms, st.forms.At("formOption", "CheckGrid"), 1);
  SelectOption(st.forms, st.forms.At("formOption", "linestyle3(3)"));
  ApplyPlotOptions(st);
  EXPECT_EQ(st.plot.XMin, -0.5);
  EXPECT_EQ(st.plot.XMax, 0.3);
  EXPECT_TRUE(st.plot.YMin.Empty());
  EXPECT_EQ(st.plot.Overlap, 1);
  EXPECT_EQ(st.plot.GridOn, 1);
  const double kStyles[] = {2, 3, 1, 3, 1};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(st.plot.LineStyle(c), kStyles[c - 1]) << "curve " << c;
  UserClick(st.forms, xauto);
  EXPECT_FALSE(st.forms.At("formOption", "XminText").visible);

  UserClick(st.forms, st.forms.At("formOption", "OK"));
  EXPECT_TRUE(Hidden("formOption"));
}

}  // namespace
}  // namespace zorvan
