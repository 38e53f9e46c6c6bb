// Manual Fit, Auto Fit and the Auto Fit driver FitParameters with its report.
#include "app/fit_commands.h"

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/curve_commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/simulate.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "fit/separation.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

constexpr const char* kFitPrefix = "Fit Error: ";

void Print(State& st, const PrintLine& line) { st.platform.ResultLine(line.str()); }

Control& Expr(State& st, const char* base, int index) {
  return st.forms.At("FormExpr", Indexed(base, index));
}

// A fit command shows the hourglass and keeps FitActive set while it runs;
// a message its simulations repeat is shown once. All three are cleared
// however the command ends.
class FitCommandScope {
 public:
  explicit FitCommandScope(State& st) : st_(st) {
    st_.platform.WaitCursor(true);
    st_.platform.QuietRepeats(true);
  }
  ~FitCommandScope() {
    st_.ps.FitActive = 0.0;
    st_.platform.QuietRepeats(false);
    st_.platform.WaitCursor(false);
  }
  FitCommandScope(const FitCommandScope&) = delete;
  FitCommandScope& operator=(const FitCommandScope&) = delete;

 private:
  State& st_;
};

}  // namespace

void FitModel(State& st, const FitVector& q, FitCurve& yc) {
  WriteFitTrial(st.ps, q);
  Simulate(st);
  WriteFitTrial(st.ps, q);
  // The fit's curve slot; a simulation that failed leaves what the slot held.
  const int m = AsInt(st.ps.NData);
  for (int i = 1; i <= m; ++i) yc(i) = st.cs.IData(i, 2);
}

ModelCurve SimulationModel(State& st) {
  ModelCurve model;
  model.evaluate = [&st](const FitVector& q, FitCurve& yc) { FitModel(st, q, yc); };
  model.points = [&st] { return AsInt(st.ps.NData); };
  return model;
}

void FitParameters(State& st, const FitCurve& y) { FitParameters(st, y, SimulationModel(st)); }

void FitParameters(State& st, const FitCurve& y, const ModelCurve& model) {
  ParameterSet& ps = st.ps;
  auto run = std::make_unique<FitRun>();
  try {
    // The computation time is measured on a clock that only moves forward,
    // so a fit across midnight reports its true duration.
    const double t0 = st.platform.MonotonicSeconds();
    int iter = 0;
    run->marq = 0;
    run->first = 0;
    ps.ObjectiveCount = 0;
    ps.FitCount = 0;

    // Selection: the ticked boxes that are visible.
    for (int i = 1; i <= kFitSlots; ++i) {
      const Control& box = Expr(st, "CheckFitted", i);
      if (box.value != 0 && box.visible) {
        ps.FitCount = ps.FitCount + 1.0;
        ps.FitSlots(AsInt(ps.FitCount)) = i;
      }
    }
    const int n = AsInt(ps.FitCount);
    run->n = n;
    run->flag = n;

    // Start values and bounds; a start value outside its bounds is moved
    // onto the nearer bound (the report shows the value as read).
    const FitVector v = FitSlotValues(ps);
    FitVector start{};
    for (int k = 1; k <= n; ++k) {
      const int s = AsInt(ps.FitSlots(k));
      run->p(k) = v(s);
      run->lower(k) = ReadNumber(Expr(st, "TextCmin", s).text);
      run->upper(k) = ReadNumber(Expr(st, "TextCmax", s).text);
    }
    for (int k = 1; k <= n; ++k) {
      run->fitted(k) = 1;
      start(k) = run->p(k);
      run->p(k) = MaxOf(run->lower(k), MinOf(run->upper(k), run->p(k)));
    }

    // Statistics of the measured curve.
    const int m = AsInt(ps.NData);
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) sum += y(i);
    const double mean = Div(Finite(sum), m);
    double squares = 0.0;
    for (int i = 1; i <= m; ++i) squares += (y(i) - mean) * (y(i) - mean);
    run->var = Div(Finite(squares), m);
    ps.DataStdDev = Sqrt(run->var);
    run->y = y;

    for (;;) {
      MarquardtIteration(model, ps, *run);
      ++iter;
      Print(st, PrintLine() << "Least square = " << ',' << run->S);
      if (iter > kMaxFitIterations) break;
      if (run->flag > 0) continue;
      break;
    }
    const double elapsed = Finite(st.platform.MonotonicSeconds() - t0);

    Print(st, PrintLine() << "No." << ',' << "Initial value" << ',' << ',' << "Fitted value");
    for (int k = 1; k <= n; ++k) Print(st, PrintLine() << k << ',' << start(k) << ',' << run->p(k));
    Print(st, PrintLine());
    Print(st, PrintLine() << "Least square = " << ',' << run->S);
    Print(st, PrintLine() << "Standard deviation^2 = " << ',' << run->var);
    Print(st, PrintLine() << "Convergence flag = " << ',' << run->flag);
    Print(st, PrintLine() << "No. of iteration = " << ',' << iter);
    Print(st, PrintLine() << "No. of obj. fun. = " << ',' << ps.ObjectiveCount);
    Print(st, PrintLine() << "No. of MARQUARDS = " << ',' << run->marq);
    Print(st, PrintLine() << "Computation time (s) =" << ',' << elapsed);
    ShowForm(st, "FormResult");

    for (int k = 1; k <= n; ++k)
      SetText(st.forms, Expr(st, "CheckFitted", AsInt(ps.FitSlots(k))), FormatPattern(run->p(k), "0.###e-#"));
  } catch (const RuntimeError& e) {
    st.platform.Message(std::string(kFitPrefix) + e.Description() + kSimulationErrorTail);
  }
}

void ManualFitCommand(State& st) {
  FitCommandScope scope(st);
  st.ps.FitActive = 1.0;
  ReadParameters(st);
  st.platform.ClearResults();
  Simulate(st);
  DrawPlot(st);
}

void AutoFitCommand(State& st) {
  FitCommandScope scope(st);
  ParameterSet& ps = st.ps;
  ps.CurrentCurve = 1;
  ps.FitActive = 1.0;
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 0);
  KeepCurrentCurveOnly(st);
  ReadParameters(st);
  st.platform.ClearResults();
  auto y = std::make_unique<FitCurve>();
  const int m = AsInt(ps.NData);
  for (int i = 1; i <= m; ++i) (*y)(i) = st.cs.IData(i, 1);
  FitParameters(st, *y);
  DrawPlot(st);
}

void FitSeparate(State& st) {
  SeparateComponents(st.ps, st.cs, st.work);
  for (int slot = 3; slot <= AsInt(st.ps.CurveCount); ++slot)
    st.cs.SetTag(slot, CurveTag{"component " + std::to_string(slot - 2), false, 1.0, ""});
  DrawPlot(st);
}

void ManualSeparateCommand(State& st) {
  ManualFitCommand(st);
  FitSeparate(st);
}

void AutoSeparateCommand(State& st) {
  AutoFitCommand(st);
  FitSeparate(st);
}

}  // namespace zorvan
