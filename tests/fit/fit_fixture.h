// A started state set up for fitting: a short cyclic linear sweep (E step
// 0.01 V, 0.1 V/s, 0.3 to -0.3 V and back, 122 points) of A + e = B at a
// planar electrode, without pre-equilibration so that the typed bulk
// concentrations are the initial ones, simulated with the analytical current
// functions or, when asked, the digital engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "test_util.h"

namespace zorvan::testing {

struct FitFixture : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  void SetUp() override {
    InitState(st);
    SetDigital(false);
    SetValue(st.forms, Expr("CheckPreEqu"), 0);
    Type("Estep", "0.01");
    Type("V", "0.1");
    SetListIndex(st.forms, Expr("ComboScan"), 1);
  }

  Control& Expr(const std::string& name) { return st.forms.At("FormExpr", name); }
  Control& Expr(const char* base, int i) { return Expr(Indexed(base, i)); }
  void Type(const std::string& name, const std::string& text) { SetText(st.forms, Expr(name), text); }
  void Type(const char* base, int i, const std::string& text) { Type(Indexed(base, i), text); }
  void SetDigital(bool on) { SetValue(st.forms, st.forms.At("FormTech", "CheckDigital"), on ? 1 : 0); }
  // Ticks or unticks a fit box as the user does (its bound fields follow).
  void Tick(int slot, bool on) { SetValue(st.forms, Expr("CheckFitted", slot), on ? 1 : 0); }

  // The kinetics of electrode reaction 1 as typed.
  void Kinetics(const std::string& e0, const std::string& ks, const std::string& alpha) {
    Type("Eze", 1, e0);
    Type("ks", 1, ks);
    Type("alph", 1, alpha);
  }

  // The Simulate command's core: the curve goes to slot 1 (overlap is off).
  void SimulateMeasured() {
    ReadParameters(st);
    Simulate(st);
  }

  std::vector<double> Slot(int c) const { return testing::SlotValues(st.ps, st.cs, c); }

  // The number that a report line holds in the zone starting at column col
  // (1, 15, 29, ...).
  static double ZoneNumber(const std::string& line, size_t col) {
    if (line.size() < col) return 0.0;
    return ReadNumber(line.substr(col - 1));
  }
  // The report line that begins with label, or "" when there is none.
  std::string ReportLine(const std::string& label) const {
    for (auto it = platform.results.rbegin(); it != platform.results.rend(); ++it)
      if (it->rfind(label, 0) == 0) return *it;
    return "";
  }
  double ReportValue(const std::string& label) const { return ZoneNumber(ReportLine(label), 29); }
  // The results up to the end of the classic report, its "Computation time"
  // line; the stop reason, the named table and the correlations follow.
  std::vector<std::string> ClassicResults() const { return ClassicPart(platform.results); }
  static std::vector<std::string> ClassicPart(const std::vector<std::string>& results) {
    auto end = results.end();
    while (end != results.begin() && (end - 1)->rfind("Computation time (s) =", 0) != 0) --end;
    return {results.begin(), end};
  }
  // The lines after the classic report.
  std::vector<std::string> AddedResults() const {
    return {platform.results.begin() + static_cast<long>(ClassicResults().size()), platform.results.end()};
  }
};

}  // namespace zorvan::testing
