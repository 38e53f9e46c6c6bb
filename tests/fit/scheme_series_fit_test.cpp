// A custom scheme in a global fit: an ECE measured at three scan rates is
// fitted together for the rate constant of its chemical step, which the
// scheme takes from the fit table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/curve_list.h"
#include "app/fit_series.h"
#include "app/scheme_controls.h"
#include "fit/fit_model.h"
#include "fit_fixture.h"
#include "sim/driver.h"

namespace zorvan {
namespace {

using testing::FitFixture;

// Generates three noise-free voltammograms from a custom scheme with a known rate constant, then
// fits them together from a wrong start and checks that the constant is recovered. The scheme is
// read from the form once as the truth, and each curve is simulated on its own copies of the
// parameters and tables before joining the curve list. Only after that is the form changed to the
// start value.
struct SchemeSeriesFit : FitFixture {};

TEST_F(SchemeSeriesFit, SeriesOfAnEceRecoversItsRateConstant) {
  SetDigital(true);
  SelectOption(st.forms, st.forms.At("FormMech", "mech(7)"));  // shows the box of kf(1)
  UserClick(st.forms, st.forms.At("FormMech", "Command1"));
  Type("Estart", "0.5");
  Type("Eend", "-0.2");
  Type("Estep", "0.005");
  Type("V", "0.1");
  SetText(st.forms, st.forms.At("FormMech", "TextScheme"), "A + e = B; B = C; C + e = D");
  SetText(st.forms, st.forms.At("FormMech", "TextSchemeE0"), "0.1, 0.3");
  SetText(st.forms, st.forms.At("FormMech", "TextSchemeKb"), "0");
  Type("kf", 1, "2");
  ReadParameters(st);
  const auto truth = ReadCustomScheme(st);
  ASSERT_TRUE(truth.has_value());
  // Box 1 on the form is element 0 in the scheme; this confirms that the curves will be made with
  // the typed value.
  ASSERT_EQ(truth->values.kf[0], 2.0);
  for (double v : {0.05, 0.1, 0.2}) {
    OwnProgram own;
    for (int i = 0; i <= 140; ++i) own.potentials.push_back(0.5 - 0.005 * i);
    // Starting at 1 keeps the vertex at -0.2 V from appearing twice: 141 points out and 140 back
    // make 281.
    for (int i = 1; i <= 140; ++i) own.potentials.push_back(-0.2 + 0.005 * i);
    own.turn = 141;
    auto ps = std::make_unique<ParameterSet>(st.ps);
    auto e = std::make_unique<Table<double, 0, kMaxPoints>>();
    auto work = std::make_unique<WorkTables>();
    ps->ScanRate = v;
    // Time per potential step: 0.005 V at 0.05 V/s takes 0.1 s, at 0.2 V/s 0.025 s. It must change
    // along with the scan rate.
    ps->TDrop = 0.005 / v;
    ps->FitActive = 1.0;
    SimulationOptions options;
    options.program = &own;
    options.scheme = &*truth;
    SimulateCurve(*ps, *e, *work, options);
    CurveRecord r;
    r.name = "ece" + PlainNumber(v) + ".csv";
    r.measured = true;
    r.quantity = "current I";
    r.origin = CurveOrigin{CurveOriginKind::File, r.name, "", {{"scan rate /V/s", PlainNumber(v)}}};
    for (int p = 1; p <= static_cast<int>(own.potentials.size()); ++p) {
      r.e.push_back(own.potentials[static_cast<size_t>(p - 1)]);
      r.i.push_back(work->CurveWork(p, AsInt(ps->TotalColumn)));
    }
    st.curves.Add(std::move(r));
  }
  // The truth was read earlier, so this moves only the start of the fit.
  Type("kf", 1, "0.5");
  // Clears whatever was ticked before, so that the rate constant is the one fitted parameter and
  // the report has a single row.
  for (int slot = 1; slot <= kFitSlots; ++slot)
    if (Expr("CheckFitted", slot).value != 0) Tick(slot, false);
  Tick(FitSlot(FitParam::ForwardRate, 1), true);
  FitSeriesWindowCommand(st);
  UserClick(st.forms, st.forms.At("FormFitSet", "cmdFitSeries"));
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  const FitReport& report = st.lastFit.report;
  ASSERT_EQ(report.rows.size(), 1u);
  // The tolerance is 0.1 % of the true value. The start is checked too, to show that the fit
  // really began at 0.5.
  EXPECT_NEAR(report.rows[0].fitted, 2.0, 2e-3);
  EXPECT_EQ(report.rows[0].start, 0.5);
}

}  // namespace
}  // namespace zorvan
