// Theoretical peak and limiting currents: the worked example through the
// dialogs, closed-form textbook values for the cases that have one, which
// results each case defines, and a sweep of odd inputs that must never put a
// NaN or an infinity on screen.
#include "analysis/theoretical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "app/analysis_commands.h"
#include "app/app_state.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/state.h"
#include "params/number_text.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::NumberAfter;

struct TheoryFixture : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  // The textbook forms take the bulk concentration: no pre-equilibration.
  void SetUp() override {
    InitState(st);
    SetValue(st.forms, st.forms.At("FormExpr", "CheckPreEqu"), 0);
  }

  void Field(const std::string& name, const std::string& text) {
    SetText(st.forms, st.forms.At("FormExpr", name), text);
  }
  void Technique(int t) { SelectOption(st.forms, st.forms.At("FormTech", Indexed("optTech", t))); }
  void Electrode(int e) { SelectOption(st.forms, st.forms.At("FormExpr", Indexed("optElectrode", e))); }
  void Mechanism(int m) { SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", m))); }
};

// The dialogs' initial values: A + e = B, linear sweep, planar, 1 cm2, 1 mM,
// D = D' = 1e-5 cm2/s, 0.01 V/s, 25 degrees C, E0' = 0.1 V, ks = 1e4 cm/s,
// alpha = 0.5. Q = 0.0964846, f = 38.923 /V. Randles-Sevcik gives
// Irev = Q 0.4463 sqrt(f v D) = 8.49548e-5 A (8.495e-5 to the example's four
// digits) at E0' - 1.109 RT/F; the irreversible peak Q 0.4958 sqrt(alpha f v D)
// at E0' - RT/(alpha F) (0.78 + ln(sqrt(D alpha v F/RT) / ks)). The values
// were worked by hand with the program's constants; the lines carry 15 digits,
// so 1e-6 leaves room only for the last digit of the working.
TEST_F(TheoryFixture, WorkedExampleOfTheLinearSweep) {
  TheoreticalPeak(st);
  EXPECT_EQ(platform.shown, std::vector<std::string>{"FormResult"});
  ASSERT_EQ(platform.results.size(), 3u);
  EXPECT_EQ(platform.results[0], "Theoretical limiting current:");
  const std::string& rev = platform.results[1];
  const std::string& irr = platform.results[2];
  EXPECT_EQ(rev.rfind("Rev Peak  1 :", 0), 0u) << rev;
  EXPECT_EQ(irr.rfind("Irrev Peak  1 :", 0), 0u) << irr;
  EXPECT_CLOSE(NumberAfter(rev, "Ip = "), 8.495e-5, 1e-4);
  EXPECT_CLOSE(NumberAfter(rev, "Ip = "), 8.49548243e-5, 1e-6);
  EXPECT_CLOSE(NumberAfter(rev, "Ep = "), 0.0715078495, 1e-6);
  EXPECT_CLOSE(NumberAfter(irr, "Ip = "), 6.67348493e-5, 1e-6);
  EXPECT_CLOSE(NumberAfter(irr, "Ep = "), 0.871018099, 1e-6);
  // Zones: the label, then "Ep = " at column 15.
  EXPECT_EQ(rev.substr(13, 6), " Ep = ");
}

// Closed-form values of the cases that have a textbook form, each set up from
// the dialogs' initial values. Q = 0.001 F A C; f = F/RT.
TEST_F(TheoryFixture, TextbookValuesOfTheCases) {
  ReadParameters(st);
  const double f = st.ps.FRT, rtf = st.ps.RTF, q = 0.0964846, d = 1e-5, e0 = 0.1, r0 = 0.2821;
  auto results = [&](int mech, int tech, int electrode) {
    ParameterSet ps = st.ps;
    ps.Mechanism = mech;
    ps.Technique = tech;
    ps.Electrode = electrode;
    return ps;
  };

  {
    SCOPED_TRACE("DC, planar: Cottrell at the drop time, Koutecky's irreversible wave");
    const auto r = TheoreticalResults(results(1, 2, 1), 1);
    const double cottrell = q * std::sqrt(d / (kPi * 0.5));
    EXPECT_CLOSE(r.Irev, cottrell, 1e-12);
    EXPECT_CLOSE(r.Iirr, cottrell, 1e-12);
    EXPECT_CLOSE(r.Erev, e0, 1e-12);
    EXPECT_CLOSE(r.Eirr, e0 + rtf / 0.5 * std::log(1.35 * 1e4 * std::sqrt(0.5 / d)), 1e-12);
  }
  {
    SCOPED_TRACE("linear sweep, sphere: steady state n F A D C / r0");
    ParameterSet ps = results(1, 1, 2);
    ps.Radius = r0;
    const auto r = TheoreticalResults(ps, 1);
    EXPECT_CLOSE(r.Irev, q * d / r0, 1e-12);
    EXPECT_TRUE(r.Erev.Empty() && r.Eirr.Empty() && r.Iirr.Empty());
  }
  {
    SCOPED_TRACE("linear sweep, microdisc: steady state 4 n F D C r0, in amperes");
    ParameterSet ps = results(1, 1, 4);
    ps.Radius = r0;
    ps.Area = kPi * r0 * r0;
    EXPECT_CLOSE(TheoreticalResults(ps, 1).Irev, 4.0 * kFaraday * d * 1e-6 * r0, 1e-9);
  }
  {
    SCOPED_TRACE("linear sweep, thin film: the thin-layer peak n2 F2 v V C / 4RT");
    ParameterSet ps = results(1, 1, 7);
    ps.Length = 0.01;
    const auto r = TheoreticalResults(ps, 1);
    EXPECT_CLOSE(r.Irev, q * f * 0.01 * 0.01 / 4.0, 1e-12);
    EXPECT_CLOSE(r.Erev, e0, 1e-12);  // a confined couple peaks at E0' whatever the step
  }
  {
    SCOPED_TRACE("DC, rotating disk: Levich, 0.62 n F A C D^2/3 w^1/2 nu^-1/6");
    ParameterSet ps = results(1, 2, 8);
    ps.Omega = 100 * kPi / 30;
    ps.Viscosity = 0.01;
    EXPECT_CLOSE(TheoreticalResults(ps, 1).Irev,
                 0.62 * q * std::pow(d, 2.0 / 3.0) * std::sqrt(100 * kPi / 30) * std::pow(0.01, -1.0 / 6.0),
                 1e-12);
  }
  {
    SCOPED_TRACE("normal pulse: Cottrell at the pulse time, E1/2 - dE; unequal D moves E1/2");
    ParameterSet ps = results(1, 3, 1);
    ps.DCoef(2) = 2e-5;
    const auto r = TheoreticalResults(ps, 1);
    EXPECT_CLOSE(r.Irev, q * std::sqrt(d / (kPi * 0.05)), 1e-12);
    EXPECT_CLOSE(r.Erev, e0 + rtf / 2.0 * std::log(2.0) + 0.05, 1e-12);
  }
  for (double dE : {-0.05, 0.0, 0.05}) {
    SCOPED_TRACE("differential pulse, dE = " + std::to_string(dE));
    ParameterSet ps = results(1, 4, 1);
    ps.EPulse = dE;
    const double cottrell = q * std::sqrt(d / (kPi * 0.05));
    double s = std::exp(f * dE / 2.0);
    auto r = TheoreticalResults(ps, 1);
    EXPECT_CLOSE_ABS(r.Irev, cottrell * (1.0 - s) / (1.0 + s), 1e-12, 1e-20);
    EXPECT_CLOSE(r.Erev, e0 - dE / 2.0, 1e-12);
  }
  // Square wave: the reversible net peak in units of n F A C sqrt(D/(pi tp)),
  // for n Esw = 50 mV with the first half of each point at E - EPulse: 0.8838
  // at dEs = 10 mV and 0.8954 at 5 mV (0.9281 and 0.9186 with the halves in
  // the other order, the tabulated values), at 25 C.
  for (auto [dEs, pulse, netPeak] : {std::tuple{0.010, -0.05, 0.8838}, std::tuple{0.005, -0.05, 0.8954},
                                     std::tuple{-0.010, 0.05, -0.9281}, std::tuple{-0.005, 0.05, -0.9186}}) {
    SCOPED_TRACE("square wave, dEs = " + std::to_string(dEs) + ", EPulse = " + std::to_string(pulse));
    ParameterSet ps = results(1, 5, 1);
    ps.TempK = 298.15;
    ps.FRT = kFaraday / (kGasConst * 298.15);
    ps.RTF = 1.0 / ps.FRT;
    ps.EPulse = pulse;
    ps.EStep = dEs;
    const auto r = TheoreticalResults(ps, 1);
    EXPECT_NEAR(r.Irev / (q * std::sqrt(d / (kPi * 0.05))), netPeak, 6e-5);
    EXPECT_CLOSE(r.Erev, e0, 1e-12);
  }
  {
    SCOPED_TRACE("catalytic regeneration: n F A C sqrt(D k), k = kf (9) or kf C(C) (16)");
    ParameterSet ps = results(9, 4, 5);
    ps.ForwardRate(1) = 10;
    ps.CInit(3) = 2e-3;
    EXPECT_CLOSE(TheoreticalResults(ps, 1).Irev, q * std::sqrt(d * 10), 1e-12);
    EXPECT_CLOSE(TheoreticalResults(ps, 1).Erev, e0, 1e-12);
    ps.Mechanism = 16;
    EXPECT_CLOSE(TheoreticalResults(ps, 1).Irev, q * std::sqrt(d * 10 * 2e-3), 1e-12);
  }
}

// Which of Erev, Irev, Eirr, Iirr each case defines: every mechanism,
// technique and electrode.
TEST_F(TheoryFixture, ResultsEachCaseDefines) {
  ReadParameters(st);
  // "EIei": the results set, in the order Erev, Irev, Eirr, Iirr.
  auto expected = [](int mech, int tech, int electrode) -> std::string {
    if (mech == 9 || mech == 16) return "EI..";
    if (mech != 1) return "....";
    switch (tech) {
      case 1:
        if (electrode == 1) return "EIei";
        if (electrode == 7) return "EI..";
        return ".I..";
      case 2:
        if (electrode == 1) return "EIei";
        if (electrode == 7) return "....";
        return ".I..";
      default:
        return "EI..";
    }
  };
  for (int mech = 1; mech <= 17; ++mech)
    for (int tech = 1; tech <= 5; ++tech)
      for (int electrode = 1; electrode <= 8; ++electrode) {
        ParameterSet ps = st.ps;
        ps.Mechanism = mech;
        ps.Technique = tech;
        ps.Electrode = electrode;
        const auto r = TheoreticalResults(ps, 1);
        std::string got = std::string(r.Erev.Empty() ? "." : "E") + (r.Irev.Empty() ? "." : "I") +
                          (r.Eirr.Empty() ? "." : "e") + (r.Iirr.Empty() ? "." : "i");
        EXPECT_EQ(got, expected(mech, tech, electrode))
            << "mechanism " << mech << ", technique " << tech << ", electrode " << electrode;
      }
}

// Undefined results print nothing after their labels; the labels follow the
// technique. Thin film under DC defines nothing; mechanism 4 has two electrode
// reactions and defines nothing for either.
TEST_F(TheoryFixture, EmptyResultsPrintOnlyTheirLabels) {
  Technique(2);
  Electrode(7);
  TheoreticalPeak(st);
  EXPECT_EQ(platform.results, (std::vector<std::string>{
                                  "Theoretical limiting current:",
                                  "Rev Peak  1 : E1/2 =        Id = ",
                                  "Irrev Peak  1 :             E1/2 =        Id = ",
                              }));

  platform.results.clear();
  Technique(1);
  Electrode(1);
  Mechanism(4);
  TheoreticalPeak(st);
  EXPECT_EQ(platform.results, (std::vector<std::string>{
                                  "Theoretical limiting current:",
                                  "Rev Peak  1 : Ep =          Ip = ",
                                  "Irrev Peak  1 :             Ep =          Ip = ",
                                  "Rev Peak  2 : Ep =          Ip = ",
                                  "Irrev Peak  2 :             Ep =          Ip = ",
                              }));
}

// Arguments outside the domain of ln or sqrt, divisions by zero and results
// past the double range give empty results.
TEST_F(TheoryFixture, OutOfDomainArgumentsGiveEmptyResults) {
  ReadParameters(st);
  struct Case {
    const char* name;
    int tech, electrode;
    void (*change)(ParameterSet&);
    const char* set;  // as in ResultsEachCaseDefines
  };
  const Case cases[] = {
      {"D = 0: E1/2 has ln(D'/0)", 1, 1, [](ParameterSet& p) { p.DCoef(1) = 0; }, ".I.i"},
      {"D' = 0: ln 0", 3, 1, [](ParameterSet& p) { p.DCoef(2) = 0; }, ".I.."},
      {"D < 0: square roots", 1, 1, [](ParameterSet& p) { p.DCoef(1) = -1e-5; }, "...."},
      {"ks = 0", 1, 1, [](ParameterSet& p) { p.StdRate(1) = 0; }, "EI.i"},
      {"alpha = 0", 2, 1, [](ParameterSet& p) { p.Alpha(1) = 0; }, "EI.i"},
      {"td = 0", 2, 1, [](ParameterSet& p) { p.TDrop = 0; }, "E..."},
      {"tp = 0", 3, 1, [](ParameterSet& p) { p.TPulse = 0; }, "E..."},
      {"r0 = 0", 1, 2, [](ParameterSet& p) { p.Radius = 0; }, "...."},
      {"4 D td = r0^2", 2, 5, [](ParameterSet& p) { p.Radius = std::sqrt(4 * 1e-5 * 0.5); }, "...."},
      {"no rotation", 1, 8, [](ParameterSet& p) { p.Omega = 0; }, "...."},
      {"Q past the double range: only the currents", 1, 1, [](ParameterSet& p) { p.CInit(1) = 1e307; },
       "E.e."},
      {"Q past the double range, DC", 2, 1, [](ParameterSet& p) { p.Area = 1e307; }, "E.e."},
      {"Q past the double range, thin film", 1, 7, [](ParameterSet& p) { p.CInit(1) = -1e307; }, "E..."},
      {"n = 0", 1, 1, [](ParameterSet& p) { p.NElec(1) = 0; }, ".I.i"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterSet ps = st.ps;
    ps.Technique = c.tech;
    ps.Electrode = c.electrode;
    c.change(ps);
    const auto r = TheoreticalResults(ps, 1);
    std::string got = std::string(r.Erev.Empty() ? "." : "E") + (r.Irev.Empty() ? "." : "I") +
                      (r.Eirr.Empty() ? "." : "e") + (r.Iirr.Empty() ? "." : "i");
    EXPECT_EQ(got, c.set);
  }
}

bool HasNonFiniteText(const std::string& line) {
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return std::tolower(ch); });
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// Odd dialog inputs, one at a time, for every technique and electrode of the
// full table and for the two catalytic mechanisms: the command prints its
// lines without a NaN or an infinity, and every result is empty or finite,
// or refuses the input by name.
TEST(TheoreticalPeakOddInputs, NeverANonFiniteNumber) {
  const std::pair<const char*, const char*> odd[] = {
      {"D(1)", "0"},       {"D(1)", "-1e-5"},     {"D(1)", "1e300"},  {"D(2)", "0"},
      {"D(2)", "-1e-5"},   {"C(1)", "0"},         {"C(1)", "-1e-3"},  {"C(1)", "1e300"},
      {"ks(1)", "0"},      {"ks(1)", "-1"},       {"alph(1)", "0"},   {"alph(1)", "-0.5"},
      {"V", "0"},          {"td", "0"},           {"td", "-1"},       {"tp", "0"},
      {"tp", "-0.05"},     {"radius", "0"},       {"radius", "-0.1"}, {"radius", "0.004472135955"},
      {"leng", "0"},       {"leng", "-1"},        {"TextVis", "0"},   {"TextVis", "-0.01"},
      {"TextRrate", "0"},  {"TextRrate", "-100"}, {"Epulse", "1000"}, {"Epulse", "-1000"},
      {"Eze(1)", "1e308"}, {"kf(1)", "-10"},      {"ARE", "0"},       {"ARE", "-1"},
      {"txttemp", "-273"}, {"Estep", "0"},        {"C(3)", "1e300"},  {"kf(1)", "1e300"},
  };
  struct Selection {
    int mech, tech, electrode;
  };
  std::vector<Selection> selections;
  for (int tech = 1; tech <= 5; ++tech)
    for (int electrode = 1; electrode <= 8; ++electrode) selections.push_back({1, tech, electrode});
  selections.push_back({9, 1, 1});
  selections.push_back({16, 2, 3});

  for (const auto& [field, text] : odd) {
    for (const auto& sel : selections) {
      SCOPED_TRACE(std::string(field) + " = " + text + "; mechanism " + std::to_string(sel.mech) +
                   ", technique " + std::to_string(sel.tech) + ", electrode " +
                   std::to_string(sel.electrode));
      RecordingPlatform platform;
      State st{platform};
      InitState(st);
      SelectOption(st.forms, st.forms.At("FormTech", Indexed("optTech", sel.tech)));
      SelectOption(st.forms, st.forms.At("FormMech", Indexed("mech", sel.mech)));
      SelectOption(st.forms, st.forms.At("FormExpr", Indexed("optElectrode", sel.electrode)));
      SetText(st.forms, st.forms.At("FormExpr", field), text);
      ASSERT_NO_THROW(TheoreticalPeak(st));
      // Inputs a simulation refuses are refused here too, by name; others print.
      if (platform.results.empty()) {
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].rfind("Theoretical Peak: ", 0), 0u) << platform.messages[0];
        EXPECT_NE(platform.messages[0].find(" = "), std::string::npos) << platform.messages[0];
        continue;
      }
      ASSERT_EQ(platform.results.size(), 3u);
      for (const auto& line : platform.results) EXPECT_FALSE(HasNonFiniteText(line)) << line;
      const auto r = TheoreticalResults(st.ps, 1);
      for (const Num& x : {r.Erev, r.Irev, r.Eirr, r.Iirr}) EXPECT_TRUE(x.Empty() || std::isfinite(x.v));
    }
  }
}

}  // namespace
}  // namespace zorvan
