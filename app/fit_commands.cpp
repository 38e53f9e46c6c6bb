// Manual Fit, Auto Fit and the Auto Fit driver FitParameters with its report.
#include "app/fit_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/peaks.h"
#include "app/app_state.h"
#include "app/curve_commands.h"
#include "app/curve_list.h"
#include "app/fit_lanes.h"
#include "app/fit_series.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/simulate.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "fit/fit_names.h"
#include "fit/fit_report.h"
#include "fit/fit_statistics.h"
#include "fit/separation.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "sim/run_inputs.h"

namespace zorvan {

namespace {

constexpr const char* kFitPrefix = "Fit Error: ";
constexpr const char* kNoData = "Error: No data!";

void Print(State& st, const PrintLine& line) { st.platform.ResultLine(line.str()); }

// A bound outside the range the fitted parameter has in nature: concentrations
// and rate constants are not negative, a transfer coefficient lies from 0 to
// 1 (E0' may be any number). Refused before the fit runs, naming the
// parameter; nothing else about the bounds is judged here.
void RefuseUnphysicalBound(int slot, double lower, double upper) {
  const FitParam param = FitSlotEntryOf(slot).param;
  if (param == FitParam::EFormal) return;
  const bool alpha = param == FitParam::Alpha;
  const char* rule = alpha                      ? "a transfer coefficient lies between 0 and 1"
                     : param == FitParam::CInit ? "a concentration must not be negative"
                                                : "a rate constant must not be negative";
  auto refuse = [&](const char* which, double bound) {
    throw RuntimeError("the " + std::string(which) + " bound of " + FitParameterSymbol(slot) + ", " +
                       PlainNumber(bound) + ", lies outside its range: " + rule);
  };
  if (!(lower >= 0.0)) refuse("lower", lower);
  if (!(upper >= 0.0)) refuse("upper", upper);
  if (alpha && lower > 1.0) refuse("lower", lower);
  if (alpha && upper > 1.0) refuse("upper", upper);
}

Control& Expr(State& st, const char* base, int index) {
  return st.forms.At("FormExpr", Indexed(base, index));
}

// The shortest text that reads back as x.
std::string RoundTripNumber(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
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
    st_.fitProgram = nullptr;
    st_.ps.FitActive = 0.0;
    st_.platform.QuietRepeats(false);
    st_.platform.WaitCursor(false);
  }
  FitCommandScope(const FitCommandScope&) = delete;
  FitCommandScope& operator=(const FitCommandScope&) = delete;

 private:
  State& st_;
};

// 1 for the fit slots whose parameter the mechanism has, else 0.
FitVector UsedSlots(const ParameterSet& ps) {
  FitVector used{};
  for (int s = 1; s <= AsInt(ps.MechSpecies); ++s) used(FitSlot(FitParam::CInit, s)) = 1;
  for (int r = 1; r <= AsInt(ps.NHet); ++r)
    for (FitParam param : {FitParam::StdRate, FitParam::Alpha, FitParam::EFormal})
      used(FitSlot(param, r)) = 1;
  for (int h = 1; h <= AsInt(ps.NHom); ++h)
    for (FitParam param : {FitParam::ForwardRate, FitParam::BackwardRate}) used(FitSlot(param, h)) = 1;
  return used;
}

// Each simulation of a fit writes its own potential program over the
// measured potentials: a program of another length than the measured curve
// would be compared with the wrong points (and leave stale ones in the
// store). A program the simulation refuses is left for its own message.
bool RefuseOtherProgramLength(State& st, int measured) {
  int simulated = measured;
  try {
    simulated = ProgramPointCount(st.ps);
  } catch (const RuntimeError&) {
  }
  if (simulated == measured) return false;
  st.platform.Message(std::string(kFitPrefix) + "the simulated curve has " + std::to_string(simulated) +
                      " points, the measured curve " + std::to_string(measured) +
                      " (set E end, E step and the scan as in the measurement)" + kSimulationErrorTail);
  return true;
}

// A measured curve in slot 1 is simulated on its own potentials, unless the
// dialog's program is asked for: then, as for a simulated curve, the dialog's
// scan settings make the program and the curves are compared point by point.
// The E step of the run is the curve's median step; the dialog shows it.
std::unique_ptr<OwnProgram> MeasuredProgram(State& st) {
  const CurveTag* tag = st.cs.TagOf(1);
  const int m = AsInt(st.ps.NData);
  if (tag == nullptr || !tag->measured || m < 2) return nullptr;
  if (st.forms.At("FormExpr", "CheckDialogProgram").value != 0) return nullptr;
  auto own = std::make_unique<OwnProgram>(ProgramOfPotentials(st.cs.EData, m));
  const double step = MedianStep(st.cs.EData, m);
  if (step > 0.0 && std::fabs(step - st.ps.EStep) > 1e-9 * step) {
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), PlainNumber(step));
    ReadParameters(st);
  }
  // The scan rate the curve's own record knows (its times, else its file's
  // header) is the run's; without one the dialog's stands.
  SyncCurveList(st);
  if (const CurveRecord* record = st.curves.BoundTo(1)) {
    const double rate = SeriesScanRate(*record, 0.0);
    if (rate > 0.0 && std::fabs(rate - st.ps.ScanRate) > 1e-9 * rate) {
      SetText(st.forms, st.forms.At("FormExpr", "V"), PlainNumber(rate));
      ReadParameters(st);
      st.platform.ResultLine("Scan rate of the measured curve: " + PlainNumber(rate) + " V/s.");
    }
  }
  return own;
}

// Starts and bounds from the data, for a measured curve: where a ticked
// parameter's bounds are still the dialog's first ones, a formal potential
// is bounded 0.2 V either side of the midpoint of the curve's largest
// cathodic and anodic peaks (the peak of a single-peaked curve) and starts
// there when its start lies outside; α is bounded 0.2 to 0.8; a rate
// constant still at the dialog's first start (1e4, beyond its first bounds
// 1e-4 .. 100) starts at their geometric middle.
// Each change is typed into the dialog and said in the results.
void DefaultsFromData(State& st) {
  ParameterSet& ps = st.ps;
  auto ticked = [&st](int slot) {
    const Control& box = Expr(st, "CheckFitted", slot);
    return box.value != 0 && box.visible;
  };
  auto bounds = [&st](int slot, const char* lo, const char* hi) {
    return Expr(st, "TextCmin", slot).text == lo && Expr(st, "TextCmax", slot).text == hi;
  };
  auto say = [&st](const std::string& line) { st.platform.ResultLine(line); };
  bool changed = false;
  const int m = AsInt(ps.NData);
  double yMax = 0.0, yMin = 0.0;
  for (int i = 1; i <= m; ++i) {
    yMax = std::max(yMax, double(st.cs.IData(i, 1)));
    yMin = std::min(yMin, double(st.cs.IData(i, 1)));
  }
  const std::vector<CurvePeak> peaks = MeasuredCurvePeaks(st.cs, 1, 1, m, 0.02 * (yMax - yMin));
  const CurvePeak* cathodic = nullptr;
  const CurvePeak* anodic = nullptr;
  for (const CurvePeak& p : peaks) {
    if (p.i > 0 && (!cathodic || p.i > cathodic->i)) cathodic = &p;
    if (p.i < 0 && (!anodic || p.i < anodic->i)) anodic = &p;
  }
  std::optional<double> middle;
  if (cathodic && anodic)
    middle = 0.5 * (cathodic->e + anodic->e);
  else if (peaks.size() == 1)
    middle = peaks[0].e;
  static const char* const kEmax[] = {"0.2", "0.2", "0.3"};
  for (int r = 1; r <= std::min(AsInt(ps.NHet), 3); ++r) {
    const int e0 = FitSlot(FitParam::EFormal, r), a = FitSlot(FitParam::Alpha, r),
              k = FitSlot(FitParam::StdRate, r);
    if (r == 1 && AsInt(ps.NHet) == 1 && middle && ticked(e0) && bounds(e0, "-0.2", kEmax[r - 1])) {
      const double lo = *middle - 0.2, hi = *middle + 0.2;
      SetText(st.forms, Expr(st, "TextCmin", e0), PlainNumber(lo));
      SetText(st.forms, Expr(st, "TextCmax", e0), PlainNumber(hi));
      std::string line = "From the data: E\xC2\xB0\xE2\x80\xB2(1) bounds " + PlainNumber(lo) + " to " +
                         PlainNumber(hi) + " V around the peaks' midpoint " + PlainNumber(*middle) + " V";
      const double start = ps.EFormal(1);
      if (start < lo || start > hi) {
        SetText(st.forms, Expr(st, "Eze", 1), PlainNumber(*middle));
        line += ", which is its start";
      }
      say(line + ".");
      changed = true;
    }
    if (ticked(a) && bounds(a, "0.4", "0.6")) {
      SetText(st.forms, Expr(st, "TextCmin", a), "0.2");
      SetText(st.forms, Expr(st, "TextCmax", a), "0.8");
      say("From the data: \xCE\xB1(" + std::to_string(r) + ") bounds 0.2 to 0.8.");
      changed = true;
    }
    if (ticked(k) && bounds(k, "1e-4", "100") && Expr(st, "ks", r).text == "1e4") {
      const double lo = 1e-4, hi = 100.0;
      {
        const double mid = std::sqrt(lo * hi);
        SetText(st.forms, Expr(st, "ks", r), PlainNumber(mid));
        say("From the data: ks(" + std::to_string(r) + ") starts at " + PlainNumber(mid) +
            " cm/s, the middle of its bounds " + PlainNumber(lo) + " to " + PlainNumber(hi) + ".");
        changed = true;
      }
    }
  }
  if (changed) ReadParameters(st);
}

void PrintOwnProgram(State& st, const OwnProgram& own) {
  const auto n = static_cast<int>(own.potentials.size());
  std::string line = "Measured curve simulated on its own potentials: " + std::to_string(n) + " points";
  if (own.turn < n)
    line += ", " + std::to_string(own.turn) + " to its vertex and " + std::to_string(n - own.turn) + " back";
  st.platform.ResultLine(line + ", E step " + PlainNumber(st.ps.EStep) + " V (median).");
}

// The points of the fit window: those within the potential range and the
// point range of the dialog's window fields (an empty field sets no limit).
// Refuses an unreadable field or a window without points with a message.
struct FitWindow {
  std::vector<char> in;  // in[i], i = 1 .. m
  int count = 0;
  bool limited = false;
};

std::optional<FitWindow> ReadFitWindow(State& st, int m) {
  auto limit = [&st](const char* name, double none) -> std::optional<double> {
    const std::string& text = st.forms.At("FormExpr", name).text;
    if (text.find_first_not_of(" \t") == std::string::npos) return none;
    double x = 0.0;
    if (ReadNumberStrict(text, x)) return x;
    st.platform.Message(std::string(kFitPrefix) + "the fit window's " + name + " \"" + text +
                        "\" is not a number.");
    return std::nullopt;
  };
  const auto eMin = limit("txtFitEmin", -HUGE_VAL), eMax = limit("txtFitEmax", HUGE_VAL);
  const auto first = limit("txtFitFirst", 1), last = limit("txtFitLast", m);
  if (!eMin || !eMax || !first || !last) return std::nullopt;
  FitWindow w;
  w.in.assign(static_cast<size_t>(m) + 1, 0);
  for (int i = 1; i <= m; ++i) {
    const double e = st.cs.EData(i);
    const bool in = i >= *first && i <= *last && e >= *eMin && e <= *eMax;
    w.in[static_cast<size_t>(i)] = in ? 1 : 0;
    w.count += in ? 1 : 0;
  }
  w.limited = w.count < m;
  if (w.count == 0) {
    st.platform.Message(std::string(kFitPrefix) + "no point of the measured curve lies in the fit window.");
    return std::nullopt;
  }
  return w;
}

// The model seen through the window: outside it the model curve is the
// measured one, so those points add nothing to the least square nor to the
// Jacobian. unmasked keeps the last model curve as computed.
ModelCurve WindowedModel(const ModelCurve& model, const FitWindow& window, const FitCurve& y,
                         std::shared_ptr<FitCurve> unmasked) {
  ModelCurve w;
  w.points = model.points;
  w.prepare = model.prepare;
  w.evaluate = [model, in = window.in, &y, unmasked](const FitVector& q, FitCurve& yc) {
    model.evaluate(q, yc);
    const int m = model.points();
    for (int k = 1; k <= m; ++k) {
      (*unmasked)(k) = yc(k);
      if (static_cast<size_t>(k) >= in.size() || in[static_cast<size_t>(k)] == 0) yc(k) = y(k);
    }
  };
  return w;
}

// The residual curve of a fit, kept for the Residuals command with the
// potentials it belongs to.
template <class Residual>
void KeepResidual(State& st, int m, Residual residual) {
  State::LastFit& fit = st.lastFit;
  fit.points = 0;
  if (m < 1 || m > kMaxPoints) return;
  for (int i = 1; i <= m; ++i) {
    fit.e(i) = st.cs.EData(i);
    fit.residual(i) = residual(i);
  }
  fit.points = m;
}

// The report lines after the classic report: the stop reason, the named
// table with standard errors and bound marks, and the correlations. The
// Jacobian behind the errors is taken afresh at the fitted values; the
// model is evaluated at them once more afterwards, so the parameter set and
// the store end as the fit left them. A failure there costs the errors,
// not the fit.
void PrintDetails(State& st, const ModelCurve& model, FitRun& run, const FitVector& start,
                  const MarquardtSummary& summary, int points) {
  const ParameterSet& ps = st.ps;
  FitReport report;
  report.summary = summary;
  Table<int, 0, 20> held{};
  for (int k = 1; k <= run.n; ++k) {
    FitReportRow row;
    row.slot = AsInt(ps.FitSlots(k));
    row.name = FitParameterName(row.slot, AsInt(ps.Mechanism));
    row.start = start(k);
    row.fitted = run.p(k);
    row.mark = MarkOf(run.p(k), run.lower(k), run.upper(k), run.boundRefused(k));
    row.lower = run.lower(k);
    row.upper = run.upper(k);
    held(k) = row.mark == BoundMark::None ? 0 : 1;
    report.rows.push_back(row);
  }
  std::string failure;
  if (run.n > 0) {
    try {
      MarquardtWork work = LendFitWork(st.fitWork);
      FinalJacobian(model, work, run, kStatisticsStepFraction, held);
      KeepFitWork(st.fitWork, work);
      report.stats = FitUncertainties(run, points, run.S, held);
    } catch (const RuntimeError& e) {
      failure = e.Description();
    }
  }
  report.errorsComputed = run.n > 0 && failure.empty();
  report.errorsFailure = failure;
  report.leastSquare = run.S;
  const int m = std::clamp(points, 0, kMaxPoints);
  for (int i = 1; i <= m; ++i) {
    report.measured.push_back(run.y(i));
    report.bestFit.push_back(run.yc(i));
    report.residuals.push_back(run.y(i) - run.yc(i));
  }
  std::vector<std::string> lines = FitReportLines(report);
  if (!failure.empty()) {
    // Keep the stop reason and the table without errors.
    for (int k = 1; k <= run.n; ++k) report.stats.status(k) = ParameterStatus::NoFreedom;
    lines = FitReportLines(report);
    lines.push_back("Standard errors: not computed (" + failure + ").");
  }
  for (const std::string& line : lines) st.platform.ResultLine(line);
  st.lastFit.report = std::move(report);
}

}  // namespace

void FitModel(State& st, const FitVector& q, FitCurve& yc) {
  // A cancelled fit ends at its next simulation, as a run-time error would.
  st.simulationControl.CheckCancel();
  // The trial is the experiment of the dialogs with the fitted values
  // varied; the parameter set keeps the last trial's values.
  const Experiment trial = WithFitTrial(st.experiment, st.ps.FitSlots, AsInt(st.ps.FitCount), q);
  WriteFitTrial(st.ps, q);
  // Every trial meets the checks a Simulate of the dialog's values meets.
  if (const auto refused = CheckRunInputs(trial))
    throw RuntimeError("the trial value " + RefusalText(*refused, PlainNumber(refused->value)));
  // The engine run of this evaluation may have been taken beforehand.
  struct Expecting {
    FitEngineRuns* runs;
    Expecting(FitEngineRuns* r, const FitVector& q) : runs(r) {
      if (runs) runs->Expect(&q);
    }
    ~Expecting() {
      if (runs) runs->Expect(nullptr);
    }
  } expecting(st.fitRuns, q);
  SimulateExperiment(st, trial);
  st.simulationControl.CheckCancel();
  // The fit's curve slot; a simulation that failed leaves what the slot held.
  const int m = AsInt(st.ps.NData);
  for (int i = 1; i <= m; ++i) yc(i) = st.cs.IData(i, 2);
}

ModelCurve SimulationModel(State& st) {
  ModelCurve model;
  model.evaluate = [&st](const FitVector& q, FitCurve& yc) { FitModel(st, q, yc); };
  model.points = [&st] { return AsInt(st.ps.NData); };
  model.prepare = [&st](const std::vector<FitVector>& q) {
    return st.fitRuns != nullptr && st.fitOptions.engineLanes && st.fitRuns->Prepare(q);
  };
  return model;
}

void FitParameters(State& st, const FitCurve& y) { FitParameters(st, y, LanedSimulationModel(st)); }

void FitParameters(State& st, const FitCurve& y, const ModelCurve& model) {
  ParameterSet& ps = st.ps;
  auto run = std::make_unique<FitRun>();
  // The digital engine's runs of the fit, side by side where they can be.
  FitEngineRunsScope engineRuns(st);
  st.lastFit.points = 0;
  st.lastFit.report = FitReport{};
  try {
    // The computation time is measured on a clock that only moves forward,
    // so a fit across midnight reports its true duration.
    const double t0 = st.platform.MonotonicSeconds();
    run->marq = 0;
    run->first = 0;
    st.fitWork.ObjectiveCount = 0;
    ps.FitCount = 0;
    const int mechanism = AsInt(ps.Mechanism);

    // Selection: the ticked boxes that are visible, of parameters the
    // mechanism uses. A box keeps its tick when the mechanism changes (and
    // stays visible until the dialog is arranged again): such a parameter
    // would be fitted without any effect on the curve, so it is left out,
    // and the report says so.
    const FitVector used = UsedSlots(ps);
    for (int i = 1; i <= kFitSlots; ++i) {
      const Control& box = Expr(st, "CheckFitted", i);
      if (box.value == 0) continue;
      if (box.visible && used(i) != 0) {
        ps.FitCount = ps.FitCount + 1.0;
        ps.FitSlots(AsInt(ps.FitCount)) = i;
      } else {
        st.platform.ResultLine(used(i) != 0
                                   ? HiddenParameterWarning(FitParameterName(i, mechanism))
                                   : UnusedParameterWarning(FitParameterName(i, mechanism), mechanism));
      }
    }
    const int n = AsInt(ps.FitCount);
    run->n = n;
    run->flag = n;

    // Start values and bounds; a start value outside its bounds is moved
    // onto the nearer bound (the report shows the value as read, and a
    // warning names the bound).
    const FitVector v = FitSlotValues(ps);
    FitVector start{};
    for (int k = 1; k <= n; ++k) {
      const int s = AsInt(ps.FitSlots(k));
      run->p(k) = v(s);
      run->lower(k) = ReadNumber(Expr(st, "TextCmin", s).text);
      run->upper(k) = ReadNumber(Expr(st, "TextCmax", s).text);
      RefuseUnphysicalBound(s, run->lower(k), run->upper(k));
    }
    for (int k = 1; k <= n; ++k) {
      run->fitted(k) = 1;
      start(k) = run->p(k);
      run->p(k) = MaxOf(run->lower(k), MinOf(run->upper(k), run->p(k)));
      const std::string warning = StartOutsideBoundsWarning(
          FitParameterName(AsInt(ps.FitSlots(k)), mechanism), start(k), run->lower(k), run->upper(k));
      if (!warning.empty()) st.platform.ResultLine(warning);
    }

    // The points that enter the least square.
    const int m = AsInt(ps.NData);
    const std::optional<FitWindow> window = ReadFitWindow(st, m);
    if (!window) return;
    run->y = y;
    auto unmasked = std::make_shared<FitCurve>();
    const ModelCurve fitModel = window->limited ? WindowedModel(model, *window, run->y, unmasked) : model;
    auto inWindow = [&window](int i) { return !window->limited || window->in[static_cast<size_t>(i)] != 0; };
    if (window->limited)
      st.platform.ResultLine("Fit window: " + std::to_string(window->count) + " of " + std::to_string(m) +
                             " points enter the least square.");

    // Statistics of the measured curve (of its points in the window).
    const int counted = window->count;
    double sum = 0.0;
    for (int i = 1; i <= m; ++i)
      if (inWindow(i)) sum += y(i);
    const double mean = Div(Finite(sum), counted);
    double squares = 0.0;
    for (int i = 1; i <= m; ++i)
      if (inWindow(i)) squares += (y(i) - mean) * (y(i) - mean);
    run->var = Div(Finite(squares), counted);
    st.fitWork.DataStdDev = Sqrt(run->var);

    MarquardtOptions options = st.fitOptions;
    options.maxIterations = kMaxFitIterations;
    options.progress = [&st](const FitProgress& progress) {
      Print(st, PrintLine() << "Least square = " << ',' << progress.leastSquare);
      if (st.fitOptions.progress) st.fitOptions.progress(progress);
    };
    MarquardtWork work = LendFitWork(st.fitWork);
    MarquardtSummary summary;
    try {
      summary = RunMarquardt(fitModel, work, *run, options);
    } catch (const RuntimeError&) {
      KeepFitWork(st.fitWork, work);
      throw;
    }
    KeepFitWork(st.fitWork, work);
    const double elapsed = Finite(st.platform.MonotonicSeconds() - t0);

    Print(st, PrintLine() << "No." << ',' << "Initial value" << ',' << ',' << "Fitted value");
    for (int k = 1; k <= n; ++k) Print(st, PrintLine() << k << ',' << start(k) << ',' << run->p(k));
    Print(st, PrintLine());
    Print(st, PrintLine() << "Least square = " << ',' << run->S);
    Print(st, PrintLine() << "Standard deviation^2 = " << ',' << run->var);
    Print(st, PrintLine() << "Convergence flag = " << ',' << run->flag);
    Print(st, PrintLine() << "No. of iteration = " << ',' << summary.iterations);
    Print(st, PrintLine() << "No. of obj. fun. = " << ',' << st.fitWork.ObjectiveCount);
    Print(st, PrintLine() << "No. of MARQUARDS = " << ',' << run->marq);
    Print(st, PrintLine() << "Computation time (s) =" << ',' << elapsed);
    PrintDetails(st, fitModel, *run, start, summary, counted);
    ShowForm(st, "FormResult");

    for (int k = 1; k <= n; ++k)
      SetText(st.forms, Expr(st, "CheckFitted", AsInt(ps.FitSlots(k))), FormatPattern(run->p(k), "0.###e-#"));
    const bool limited = window->limited;
    KeepResidual(st, m, [&](int i) { return run->y(i) - (limited ? (*unmasked)(i) : run->yc(i)); });
  } catch (const RuntimeError& e) {
    st.platform.Message(std::string(kFitPrefix) + e.Description() + kSimulationErrorTail);
  }
}

void ManualFitCommand(State& st) {
  FitCommandScope scope(st);
  st.ps.FitActive = 1.0;
  ReadParameters(st);
  st.platform.ClearResults();
  st.lastFit.points = 0;
  if (RefuseUnusableInputs(st)) return;
  const std::unique_ptr<OwnProgram> own = MeasuredProgram(st);
  st.fitProgram = own.get();
  if (own) PrintOwnProgram(st, *own);
  if (!own && st.ps.NData >= 1.0 && RefuseOtherProgramLength(st, AsInt(st.ps.NData))) return;
  if (Simulate(st))
    KeepResidual(st, AsInt(st.ps.NData), [&st](int i) { return st.cs.IData(i, 1) - st.cs.IData(i, 2); });
  NoteFit(st);
  DrawPlot(st);
}

namespace {

// Auto Fit; false when there was no measured curve to fit, which it says
// before anything else and alone.
bool RunAutoFit(State& st) {
  FitCommandScope scope(st);
  ParameterSet& ps = st.ps;
  st.cs.CurrentCurve = 1;
  ps.FitActive = 1.0;
  SetValue(st.forms, st.forms.At("formOption", "overlap"), 0);
  KeepCurrentCurveOnly(st);
  ReadParameters(st);
  st.platform.ClearResults();
  const int m = AsInt(ps.NData);
  // A fit refused or failed keeps the results window as it was before it
  // (the import's facts, the peaks found).
  if (m < 1) {
    st.platform.Message(kNoData);
    st.platform.RestoreResults();
    return false;
  }
  // The start values must make a run the fit can begin from.
  if (RefuseUnusableInputs(st)) {
    st.platform.RestoreResults();
    return true;
  }
  const std::unique_ptr<OwnProgram> own = MeasuredProgram(st);
  st.fitProgram = own.get();
  if (own) {
    PrintOwnProgram(st, *own);
    DefaultsFromData(st);
  }
  if (!own && RefuseOtherProgramLength(st, m)) {
    st.platform.RestoreResults();
    return true;
  }
  auto y = std::make_unique<FitCurve>();
  for (int i = 1; i <= m; ++i) (*y)(i) = st.cs.IData(i, 1);
  FitParameters(st, *y);
  if (st.lastFit.points == 0) st.platform.RestoreResults();
  NoteFit(st);
  DrawPlot(st);
  return true;
}

}  // namespace

void AutoFitCommand(State& st) { RunAutoFit(st); }

void UseFittedValuesCommand(State& st) {
  const std::vector<FitReportRow>& rows = st.lastFit.report.rows;
  if (rows.empty()) {
    st.platform.Message("Error: No fit! Use Fitted Values follows an Auto Fit.");
    return;
  }
  static const char* const kField[] = {"C", "ks", "alph", "Eze", "kf", "kb"};
  for (const FitReportRow& row : rows) {
    if (row.slot < 1 || row.slot > kFitSlots || !row.symbol.empty()) continue;  // not a dialog field
    const FitSlotEntry entry = FitSlotEntryOf(row.slot);
    SetText(st.forms, Expr(st, kField[static_cast<int>(entry.param)], entry.index),
            RoundTripNumber(row.fitted));
  }
}

void ResidualsCommand(State& st) {
  ParameterSet& ps = st.ps;
  const State::LastFit& fit = st.lastFit;
  if (fit.points < 1) {
    st.platform.Message("Error: No fit! The residuals follow a Manual Fit or an Auto Fit.");
    return;
  }
  bool samePotentials = AsInt(ps.NData) == fit.points;
  for (int i = 1; samePotentials && i <= fit.points; ++i) samePotentials = st.cs.EData(i) == fit.e(i);
  if (!samePotentials) {
    st.platform.Message("Error: The curves of the last fit are no longer in the store!");
    return;
  }
  const int slot = AsInt(st.cs.CurveCount) + 1;
  if (slot > kMaxCurves) {
    st.platform.Message("Error: All curve slots are in use!");
    return;
  }
  for (int i = 1; i <= fit.points; ++i) st.cs.IData(i, slot) = fit.residual(i);
  // The slot's legend names the residuals, not the curve it held before.
  st.cs.SetTag(slot, CurveTag{"residuals", false, 1.0, ""});
  StampCurveAxis(st, slot);
  st.cs.CurveCount = slot;
  st.cs.CurrentCurve = slot;
  st.work.storeFromWork = false;
  NoteNewCurve(st, slot, CurveOrigin{CurveOriginKind::Residuals, "", "", {}});
  DrawPlot(st);
}

void FitSeparate(State& st) {
  SeparateComponents(st.ps, st.cs, st.work);
  for (int slot = 3; slot <= AsInt(st.cs.CurveCount); ++slot) {
    st.cs.SetTag(slot, CurveTag{"component " + std::to_string(slot - 2), false, 1.0, ""});
    StampCurveAxis(st, slot);
  }
  NoteComponents(st);
  DrawPlot(st);
}

void ManualSeparateCommand(State& st) {
  ManualFitCommand(st);
  FitSeparate(st);
}

void AutoSeparateCommand(State& st) {
  if (RunAutoFit(st)) FitSeparate(st);
}

}  // namespace zorvan
