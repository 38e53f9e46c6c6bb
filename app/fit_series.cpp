// Fit Series: the global fit of several measured curves, each on its own
// program and scan rate, with shared and per-curve parameters.
#include "app/fit_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/curve_list.h"
#include "app/fit_commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/scheme_controls.h"
#include "app/simulate.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "fit/fit_names.h"
#include "fit/fit_report.h"
#include "fit/fit_statistics.h"
#include "params/number_text.h"
#include "sim/driver.h"
#include "sim/pre_equilibrium.h"
#include "sim/simulation.h"

namespace zorvan {

namespace {

// Joins the ticked measured curves end to end into one curve and fits a single parameter vector to
// it. FitSeriesCommand reads the dialogs, builds the curves, parameters and report rows, and hands
// RunMarquardt a model whose evaluations go through SeriesModel. SeriesModel simulates the curves
// in turn and writes each into its own stretch of the joined curve. Parameters, report rows and
// the fit vector share one order, and a curve's offset is its place in both measured and simulated
// data. The window table has to be filled from the same candidate list the command reads, because
// a row number is the only link between a box and its curve.
constexpr const char* kForm = "FormFitSet";
constexpr const char* kPrefix = "Fit Series: ";

// The terms a series fit adds to the dialog's fit table.
enum class Extra { None, Cdl, Ru, Offset, Slope };
// The key has two uses: it completes control names such as CheckFitExtra(Cdl), and it is the word
// looked for in txtPerCurve. Changing one therefore means changing the form's control names too.
struct ExtraTerm {
  Extra kind;
  const char* key;     // the name in txtPerCurve and the controls' index
  const char* symbol;  // as the report prints it
  const char* unit;
};
// The order here is the order in which the ticked extra terms follow the dialog's slots in the
// parameter vector and in the report.
constexpr ExtraTerm kExtras[] = {
    {Extra::Cdl, "Cdl", "C dl", " /F cm\xE2\x81\xBB\xC2\xB2"},
    {Extra::Ru, "Ru", "Ru", " /\xCE\xA9"},
    {Extra::Offset, "offset", "offset", " /A"},
    {Extra::Slope, "slope", "slope", " /A V\xE2\x81\xBB\xC2\xB9"},
};

Control& At(State& st, const std::string& name) { return st.forms.At(kForm, name); }
Control& Expr(State& st, const char* base, int index) {
  return st.forms.At("FormExpr", Indexed(base, index));
}

// Takes the vector by value because nth_element reorders it. With an even count the upper of the
// two middle values is returned: 1, 2, 3, 4 gives index 2, which is 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// Fewer than two values give no steps and so 0, which SeriesScanRate treats as no rate available.
double MedianAbsStep(const std::vector<double>& x) {
  std::vector<double> d;
  for (size_t k = 1; k < x.size(); ++k) d.push_back(std::fabs(x[k] - x[k - 1]));
  return Median(d);
}

// One curve of the series as the fit sees it.
struct SeriesCurve {
  struct Data {
    std::string name, quantity;
    std::vector<double> e, i;
  };
  // A copy of the curve record's data, so the fit does not depend on pointers into the curve list,
  // to which the command itself adds curves at the end.
  std::unique_ptr<Data> record = std::make_unique<Data>();
  OwnProgram program;
  double step = 0.0, rate = 0.0;
  // Point i, counted from 1, of this curve is point offset + i of the joined curve. With curves of
  // 100 and 80 points the offsets are 0 and 100, and the second curve fills points 101 to 180.
  int offset = 0;  // its first point in the joined curve, less one
  int points = 0;
  std::vector<char> in;  // in the window, per point from 0
};

// One fitted parameter: a slot of the dialog's table or an extra term,
// shared (curve -1) or of one curve.
struct SeriesParam {
  // Either slot names a table entry and extra is None, or slot is 0 and extra says which term it
  // is.
  int slot = 0;
  Extra extra = Extra::None;
  int curve = -1;
};

// The match is exact and case-sensitive: "cdl" in txtPerCurve does not select Cdl.
bool PerCurve(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Only white space separates words, so a comma would stay attached to the name before it.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The series model: every curve simulated on its own program at its rate
// with the shared values and its own, plus its baseline.
class SeriesModel {
 public:
  // The base parameter set is copied, but curves and params are held by reference: both must
  // outlive the model and keep their contents while it is in use. The working tables are allocated
  // once and reused by every evaluation, so two evaluations on one object must not overlap.
  SeriesModel(const ParameterSet& base, std::vector<SeriesCurve>& curves,
              const std::vector<SeriesParam>& params, double ru, const RunControl& control,
              std::optional<SchemeDialog> scheme = std::nullopt,
              std::optional<BulkSolution> bulk = std::nullopt)
      : scheme_(std::move(scheme)),
        bulk_(std::move(bulk)),
        base_(std::make_unique<ParameterSet>(base)),
        ps_(std::make_unique<ParameterSet>()),
        e_(std::make_unique<Table<double, 0, kMaxPoints>>()),
        work_(std::make_unique<WorkTables>()),
        curves_(curves),
        params_(params),
        ru_(ru),
        control_(control) {}

  // Relies on the curves lying one after another without gaps, so that the last one's end is the
  // total.
  int Points() const { return curves_.empty() ? 0 : curves_.back().offset + curves_.back().points; }

  // The model at q; raw receives it without the window applied.
  void Evaluate(const FitVector& q, FitCurve& yc) {
    // Each curve starts again from the base set; otherwise a value belonging to one curve alone
    // would carry over into the next.
    for (size_t j = 0; j < curves_.size(); ++j) {
      SeriesCurve& c = curves_[j];
      *ps_ = *base_;
      ps_->FitActive = 1.0;
      ps_->EStep = c.step;
      ps_->ScanRate = c.rate;
      // The time spent on one potential step, derived again for each curve: 0.005 V at 0.1 V/s
      // gives 0.05 s.
      ps_->TDrop = Div(c.step, c.rate);
      double ru = ru_, offset = 0.0, slope = 0.0;
      std::array<bool, 4> given{};
      for (size_t k = 0; k < params_.size(); ++k) {
        const SeriesParam& p = params_[k];
        // Parameters of other curves are skipped, while shared ones, with curve -1, pass for every
        // j. The vector q counts from 1 and params from 0, hence k + 1 below.
        if (p.curve >= 0 && p.curve != static_cast<int>(j)) continue;
        const double v = q(static_cast<int>(k) + 1);
        switch (p.extra) {
          case Extra::None:
            FitSlotMember(*ps_, p.slot) = v;
            // A concentration set by the fit is flagged so that the derivation after this loop is
            // told it was given.
            if (FitSlotEntryOf(p.slot).param == FitParam::CInit)
              given.at(static_cast<size_t>(FitSlotEntryOf(p.slot).index - 1)) = true;
            break;
          case Extra::Cdl:
            ps_->Cdl = v;
            break;
          case Extra::Ru:
            ru = v;
            break;
          case Extra::Offset:
            offset = v;
            break;
          case Extra::Slope:
            slope = v;
            break;
        }
      }
      // Has to wait until all parameters are in place, since it derives from the values in ps_,
      // and has to precede the simulation that uses the result.
      RederiveInitialState(given);
      SimulationOptions options;
      options.program = &c.program;
      options.ru = ru;
      options.control = control_;
      // A custom scheme takes the trial's values (its empty fields).
      std::optional<CustomScheme> custom;
      // The scheme is rebuilt for every curve because its empty fields take values that may differ
      // between curves. The optional is declared outside this block since options keeps a pointer
      // to it until SimulateCurve returns.
      if (scheme_) {
        try {
          custom = SchemeWith(*scheme_, *ps_);
        } catch (const SchemeInputError& e) {
          // Turned into a RuntimeError because that is the type FitSeriesCommand catches around
          // the fit.
          throw RuntimeError(e.what());
        }
        options.scheme = &*custom;
      }
      SimulateCurve(*ps_, *e_, *work_, options);
      // The baseline is added to the simulated total current: offset 1e-6 A and slope 2e-6 A/V add
      // 2e-6 A at 0.5 V.
      const int tc = AsInt(ps_->TotalColumn);
      for (int i = 1; i <= c.points; ++i)
        yc(c.offset + i) = Finite(work_->CurveWork(i, tc) + offset +
                                  slope * c.program.potentials[static_cast<size_t>(i - 1)]);
    }
  }

 private:
  // What follows from the trial's values (the equilibrium constants, the
  // pre-equilibrated initial concentrations of the species not varied), as
  // a single fit's trial derives it (WithFitTrial).
  void RederiveInitialState(const std::array<bool, 4>& given) {
    // Without a bulk solution the concentrations and equilibrium constants stay as the base set
    // and the fitted slots left them.
    if (!bulk_) return;
    Experiment x = ExperimentOf(*ps_, ru_);
    x.bulk = bulk_;
    DeriveInitialState(x, given);
    // The parameter tables count from 1 and the experiment's species from 0. Only the
    // concentrations and equilibrium constants are copied back; the rest of the experiment is
    // discarded.
    for (int k = 1; k <= 4; ++k) ps_->CInit(k) = x.species[static_cast<size_t>(k - 1)].concentration;
    for (int h = 1; h <= 3; ++h) ps_->EquilConst(h) = x.homogeneous[static_cast<size_t>(h - 1)].keq;
  }

  std::optional<SchemeDialog> scheme_;
  std::optional<BulkSolution> bulk_;
  std::unique_ptr<ParameterSet> base_, ps_;
  std::unique_ptr<Table<double, 0, kMaxPoints>> e_;
  std::unique_ptr<WorkTables> work_;
  std::vector<SeriesCurve>& curves_;
  const std::vector<SeriesParam>& params_;
  double ru_;
  RunControl control_;
};

// 1 for the fit slots whose parameter the mechanism has.
bool SlotUsed(const ParameterSet& ps, int slot) {
  // The entry's index is compared with the mechanism's own count for that kind of parameter: with
  // NHet = 1, an Alpha entry of index 2 is not used.
  const FitSlotEntry e = FitSlotEntryOf(slot);
  switch (e.param) {
    case FitParam::CInit:
      return e.index <= AsInt(ps.MechSpecies);
    case FitParam::StdRate:
    case FitParam::Alpha:
    case FitParam::EFormal:
      return e.index <= AsInt(ps.NHet);
    case FitParam::ForwardRate:
    case FitParam::BackwardRate:
      return e.index <= AsInt(ps.NHom);
  }
  return false;
}

// A number of the window's fields, or the message naming it.
bool ReadField(State& st, const std::string& form, const std::string& name, double& out) {
  const std::string& text = st.forms.At(form, name).text;
  // On failure the user has already been told, so callers just return.
  if (ReadNumberStrict(text, out)) return true;
  st.platform.Message(std::string(kPrefix) + name + " \"" + text + "\" is not a number.");
  return false;
}

}  // namespace

// Tries three sources in order: the curve's own times, its recorded scan rate, then the fallback.
// Medians keep a few irregular intervals from shifting the result; steps of 0.005 V every 0.05 s
// give 0.1 V/s.
double SeriesScanRate(const CurveRecord& r, double fallback) {
  if (r.t.size() == r.e.size() && r.t.size() >= 2) {
    const double dt = MedianAbsStep(r.t), de = MedianAbsStep(r.e);
    // A median step of zero, as when most neighbouring potentials are equal, gives no usable rate,
    // and the next source is tried.
    if (dt > 0.0 && de > 0.0) return de / dt;
  }
  for (const auto& [key, value] : r.origin.facts) {
    double v = 0.0;
    // An entry that is not a positive number is passed over and the search goes on.
    if (key == "scan rate /V/s" && ReadNumberStrict(value, v) && v > 0.0) return v;
  }
  return fallback;
}

// The position in this list is the row number in the window. The pointers lead into
// st.curves.curves, so they are good only until that list changes. Once kMaxSeriesCurves are
// found, later curves are left out.
std::vector<const CurveRecord*> SeriesCandidates(const State& st) {
  std::vector<const CurveRecord*> out;
  for (const CurveRecord& r : st.curves.curves)
    if (r.measured && r.e.size() >= 2 && r.e.size() == r.i.size() &&
        static_cast<int>(out.size()) < kMaxSeriesCurves)
      out.push_back(&r);
  return out;
}

// Fills the rows from the current curve list. A rate typed earlier is overwritten with the derived
// one, while the ticks are left as they are.
void RefreshFitSetTable(State& st) {
  // Comes before the candidates are collected, because they are pointers into the list this call
  // updates.
  SyncCurveList(st);
  const std::vector<const CurveRecord*> rows = SeriesCandidates(st);
  const double fallback = std::fabs(ReadNumber(st.forms.At("FormExpr", "V").text));
  for (int k = 1; k <= kMaxSeriesCurves; ++k) {
    Control& box = At(st, Indexed("CheckFitSetIn", k));
    Control& rate = At(st, Indexed("txtFitSetRate", k));
    Control& rateLabel = At(st, Indexed("LabeltxtFitSetRate", k));
    const bool shown = k <= static_cast<int>(rows.size());
    box.visible = rate.visible = rateLabel.visible = shown;
    // A row without a curve is only hidden; its old text and tick remain.
    if (!shown) continue;
    const CurveRecord& r = *rows[static_cast<size_t>(k - 1)];
    SetText(st.forms, box, r.name + "   " + std::to_string(r.e.size()) + " points");
    SetText(st.forms, rate, PlainNumber(SeriesScanRate(r, fallback)));
  }
}

void FitSeriesWindowCommand(State& st) {
  RefreshFitSetTable(st);
  ShowForm(st, kForm);
}

// All input is checked before the fit starts, and each refusal is a message and a return. The
// results window is cleared before those checks, so a refused command also removes the previous
// output.
void FitSeriesCommand(State& st) {
  ParameterSet& ps = st.ps;
  // Comes first because the start values and the mechanism's counts used below are taken from ps.
  ReadParameters(st);
  st.platform.ClearResults();
  SyncCurveList(st);
  if (RefuseUnusableInputs(st)) return;
  const std::vector<const CurveRecord*> candidates = SeriesCandidates(st);

  // The curves, their programs, rates and windows.
  double eMin = -HUGE_VAL, eMax = HUGE_VAL, first = 1, last = kMaxPoints;
  // A blank field keeps the default, which sets no limit on that side; only text that is not a
  // number ends the command.
  auto limit = [&st](const char* name, double& v) {
    return st.forms.At("FormExpr", name).text.find_first_not_of(" \t") == std::string::npos ||
           ReadField(st, "FormExpr", name, v);
  };
  if (!limit("txtFitEmin", eMin) || !limit("txtFitEmax", eMax) || !limit("txtFitFirst", first) ||
      !limit("txtFitLast", last))
    return;
  std::vector<SeriesCurve> curves;
  int total = 0, counted = 0;
  for (size_t k = 0; k < candidates.size(); ++k) {
    // Candidate k belongs to box k + 1, as in RefreshFitSetTable, which numbers the same list.
    if (At(st, Indexed("CheckFitSetIn", static_cast<int>(k) + 1)).value == 0) continue;
    const CurveRecord& r = *candidates[k];
    SeriesCurve c;
    *c.record = SeriesCurve::Data{r.name, r.quantity, r.e, r.i};
    c.points = static_cast<int>(r.e.size());
    // Points outside the window count here too, because the whole of each curve is simulated and
    // stored in the joined curve.
    if (total + c.points > kMaxPoints) {
      st.platform.Message(std::string(kPrefix) + "the curves have more than " + std::to_string(kMaxPoints) +
                          " points together: fit fewer at once.");
      return;
    }
    auto e = std::make_unique<Table<double, 0, kMaxPoints>>();
    for (int i = 1; i <= c.points; ++i) (*e)(i) = r.e[static_cast<size_t>(i - 1)];
    c.program = ProgramOfPotentials(*e, c.points);
    c.step = MedianStep(*e, c.points);
    // The table's scan rate, as the window shows it or as typed there.
    double typed = 0.0;
    const std::string& rateText = At(st, Indexed("txtFitSetRate", static_cast<int>(k) + 1)).text;
    // A positive number in the field wins. Empty text, "0" or words fall back to the rate derived
    // from the curve, and then to the dialog's ScanRate.
    c.rate = ReadNumberStrict(rateText, typed) && typed > 0.0 ? typed : SeriesScanRate(r, ps.ScanRate);
    // Taken before total grows by this curve's points, which makes it the number of points ahead
    // of the curve.
    c.offset = total;
    c.in.assign(static_cast<size_t>(c.points), 0);
    for (int i = 1; i <= c.points; ++i) {
      const double ei = r.e[static_cast<size_t>(i - 1)];
      // All four limits are inclusive, and the point numbers count within each curve: txtFitFirst
      // = 3 leaves out the first two points of every curve, not just of the first.
      const bool in = i >= first && i <= last && ei >= eMin && ei <= eMax;
      c.in[static_cast<size_t>(i - 1)] = in ? 1 : 0;
      counted += in ? 1 : 0;
    }
    total += c.points;
    curves.push_back(std::move(c));
  }
  if (curves.empty()) {
    st.platform.Message(std::string(kPrefix) + "no measured curve is ticked in the fit set.");
    return;
  }
  // Also keeps the divisions by counted for the mean and the variance away from zero.
  if (counted == 0) {
    st.platform.Message(std::string(kPrefix) + "no point lies in the fit window.");
    return;
  }

  // The parameters: the dialog's ticked slots and this window's terms.
  const std::vector<std::string> perCurve = Words(At(st, "txtPerCurve").text);
  const int mechanism = AsInt(ps.Mechanism);
  std::vector<SeriesParam> params;
  std::vector<FitReportRow> rows;
  auto run = std::make_unique<FitRun>();
  FitVector start{};
  // Appends to params and rows together, so that entry k of both is element k + 1 of the fit
  // vector. Per-curve copies all begin with the same start value and bounds.
  auto add = [&](SeriesParam p, const std::string& key, const std::string& name, const std::string& symbol,
                 double value, double lo, double hi) {
    const bool each = PerCurve(perCurve, key);
    // A shared parameter makes one pass with j = -1; a per-curve one runs j from 0. With three
    // curves, Cdl in txtPerCurve becomes three parameters marked [1], [2] and [3].
    for (int j = each ? 0 : -1; j < (each ? static_cast<int>(curves.size()) : 0); ++j) {
      p.curve = j;
      params.push_back(p);
      FitReportRow row;
      row.slot = p.extra == Extra::None ? p.slot : 0;
      const std::string mark = j >= 0 ? "[" + std::to_string(j + 1) + "]" : "";
      row.name = name + mark;
      // A shared slot keeps an empty symbol here; only extra terms and per-curve copies need one
      // of their own.
      if (j >= 0 || p.extra != Extra::None) row.symbol = symbol + mark;
      row.start = value;
      row.lower = lo;
      row.upper = hi;
      rows.push_back(row);
    }
  };
  const FitVector v = FitSlotValues(ps);
  for (int s = 1; s <= kFitSlots; ++s) {
    const Control& box = Expr(st, "CheckFitted", s);
    // A tick is not enough: the box must be visible and the mechanism must have the parameter, so
    // ticks left from another mechanism do not count.
    if (box.value == 0 || !box.visible || !SlotUsed(ps, s)) continue;
    double lo = 0, hi = 0;
    if (!ReadField(st, "FormExpr", Indexed("TextCmin", s), lo) ||
        !ReadField(st, "FormExpr", Indexed("TextCmax", s), hi))
      return;
    add(SeriesParam{s, Extra::None, -1}, FitParameterSymbol(s), FitParameterName(s, mechanism),
        FitParameterSymbol(s), v(s), lo, hi);
  }
  // Read whether or not Ru is fitted, because every simulation uses this value unless a fitted one
  // replaces it.
  double ru = 0.0;
  if (!ReadField(st, "FormExpr", "Ru", ru)) return;
  for (const ExtraTerm& t : kExtras) {
    if (At(st, std::string("CheckFitExtra(") + t.key + ")").value == 0) continue;
    double lo = 0, hi = 0;
    if (!ReadField(st, kForm, std::string("txtExtraMin(") + t.key + ")", lo) ||
        !ReadField(st, kForm, std::string("txtExtraMax(") + t.key + ")", hi))
      return;
    // Cdl and Ru start from the dialog's values, the two baseline terms from zero.
    const double value = t.kind == Extra::Cdl ? double(ps.Cdl) : t.kind == Extra::Ru ? ru : 0.0;
    add(SeriesParam{0, t.kind, -1}, t.key, std::string(t.symbol) + t.unit, t.symbol, value, lo, hi);
  }
  const int n = static_cast<int>(params.size());
  // The limit is on the expanded count: four curves with four per-curve parameters and five shared
  // ones make 21 and are refused. A count of zero is allowed and handled after RunMarquardt.
  if (n > 20) {
    st.platform.Message(std::string(kPrefix) + std::to_string(n) +
                        " parameters: at most 20 fit at once (fewer curves, or fewer per-curve parameters).");
    return;
  }

  // The joined measured curve, and the points of the window.
  run->n = n;
  for (int k = 1; k <= n; ++k) {
    const FitReportRow& row = rows[static_cast<size_t>(k - 1)];
    run->fitted(k) = 1;
    start(k) = row.start;
    run->lower(k) = row.lower;
    run->upper(k) = row.upper;
    // The fit starts inside the bounds: start 5 with bounds 1 to 3 becomes 3. The row keeps the
    // unclamped 5, which the warning below refers to.
    run->p(k) = MaxOf(row.lower, MinOf(row.upper, row.start));
    const std::string warning = StartOutsideBoundsWarning(row.name, row.start, row.lower, row.upper);
    if (!warning.empty()) st.platform.ResultLine(warning);
  }
  // One element longer than total so that it can be indexed from 1 like the joined curve.
  std::vector<char> in(static_cast<size_t>(total) + 1, 0);
  double sum = 0.0;
  for (const SeriesCurve& c : curves)
    for (int i = 1; i <= c.points; ++i) {
      run->y(c.offset + i) = c.record->i[static_cast<size_t>(i - 1)];
      in[static_cast<size_t>(c.offset + i)] = c.in[static_cast<size_t>(i - 1)];
      if (c.in[static_cast<size_t>(i - 1)]) sum += run->y(c.offset + i);
    }
  // Mean and variance cover the window's points only, and the variance divides by their number:
  // currents 1, 2 and 3 have mean 2 and variance 2/3.
  const double mean = sum / counted;
  double squares = 0.0;
  for (int k = 1; k <= total; ++k)
    if (in[static_cast<size_t>(k)]) squares += (run->y(k) - mean) * (run->y(k) - mean);
  run->var = squares / counted;
  st.fitWork.DataStdDev = Sqrt(run->var);
  st.fitWork.ObjectiveCount = 0;

  for (size_t j = 0; j < curves.size(); ++j) {
    const SeriesCurve& c = curves[j];
    st.platform.ResultLine("Curve " + std::to_string(j + 1) + ": " + c.record->name + ", " +
                           std::to_string(c.points) + " points on its own potentials, E step " +
                           PlainNumber(c.step) + " V, scan rate " + ShortNumber(c.rate, 6) + " V/s");
  }

  // A scheme that cannot be read ends the command here; one that fails only with a trial's values
  // surfaces later, as a fit error.
  std::optional<SchemeDialog> scheme;
  try {
    scheme = ReadSchemeDialog(st);
  } catch (const SchemeInputError& e) {
    st.platform.Message(std::string(kPrefix) + e.what());
    return;
  }
  SeriesModel series(ps, curves, params, ru, st.simulationControl, std::move(scheme), st.experiment.bulk);
  // Holds the last evaluation before the window is applied. Each evaluation overwrites it, and the
  // curve list and rms lines below use what the last one left.
  auto raw = std::make_shared<FitCurve>();
  ModelCurve model;
  model.points = [&series] { return series.Points(); };
  model.evaluate = [&](const FitVector& q, FitCurve& yc) {
    series.Evaluate(q, yc);
    for (int k = 1; k <= total; ++k) {
      (*raw)(k) = yc(k);
      // Outside the window the model is given the measured value, so the residual there is zero
      // whatever the parameters are. With 3 measured and 5 simulated, yc becomes 3 while raw keeps
      // 5.
      if (!in[static_cast<size_t>(k)]) yc(k) = run->y(k);
    }
  };

  // The fit's work record, lent for the command and kept also when it fails.
  MarquardtWork work = LendFitWork(st.fitWork);
  // Declared ahead of the try block so that its destructor runs after either outcome, and after
  // work so that work still exists at that moment.
  struct Keep {
    FitWorkKept& kept;
    MarquardtWork& work;
    ~Keep() { KeepFitWork(kept, work); }
  } keep{st.fitWork, work};
  try {
    MarquardtOptions options = st.fitOptions;
    options.maxIterations = kMaxFitIterations;
    // Set on a copy of the options. The caller's own callback is reached through st.fitOptions,
    // since options.progress is now this very function.
    options.progress = [&st](const FitProgress& progress) {
      st.platform.ResultLine((PrintLine() << "Least square = " << ',' << progress.leastSquare).str());
      if (st.fitOptions.progress) st.fitOptions.progress(progress);
    };
    // Every way out has to reset this flag; the end of the try block and the handler each do so.
    st.ps.FitActive = 1.0;
    const MarquardtSummary summary = RunMarquardt(model, work, *run, options);

    FitReport report;
    report.summary = summary;
    Table<int, 0, 20> held{};
    for (int k = 1; k <= n; ++k) {
      FitReportRow& row = rows[static_cast<size_t>(k - 1)];
      row.fitted = run->p(k);
      row.mark = MarkOf(run->p(k), run->lower(k), run->upper(k), run->boundRefused(k));
      // A parameter with any bound mark is flagged as held, and the final Jacobian and the
      // uncertainties both receive the flags.
      held(k) = row.mark == BoundMark::None ? 0 : 1;
    }
    report.rows = rows;
    if (n > 0) {
      FinalJacobian(model, work, *run, kStatisticsStepFraction, held);
      // Takes counted rather than total, because the points outside the window carry no
      // information about the parameters.
      report.stats = FitUncertainties(*run, counted, run->S, held);
    } else {
      // With nothing to fit, one evaluation is still made to fill raw for the curves below; the
      // target buffer is incidental.
      model.evaluate(run->p, run->uMinus);
    }
    for (const std::string& line : FitReportLines(report)) st.platform.ResultLine(line);

    // Each curve's rms residual over its points in the window, and its fit
    // and residuals in the curve list.
    st.platform.ResultLine("");
    for (size_t j = 0; j < curves.size(); ++j) {
      const SeriesCurve& c = curves[j];
      double ss = 0.0, peak = 0.0;
      int m = 0;
      CurveRecord fit, res;
      for (int i = 1; i <= c.points; ++i) {
        const double y = run->y(c.offset + i), model_i = (*raw)(c.offset + i);
        fit.e.push_back(c.record->e[static_cast<size_t>(i - 1)]);
        fit.i.push_back(model_i);
        res.i.push_back(y - model_i);
        // Points outside the window are already in the fit and residual curves but stay out of the
        // rms and the peak.
        if (!c.in[static_cast<size_t>(i - 1)]) continue;
        ss += (y - model_i) * (y - model_i);
        peak = std::max(peak, std::fabs(y));
        ++m;
      }
      // A curve may have no point in the window even though the series has some, hence the test.
      // An rms of 2e-7 A with a peak of 1e-5 A is reported as 2 %.
      const double rms = m > 0 ? std::sqrt(ss / m) : 0.0;
      st.platform.ResultLine("Curve " + std::to_string(j + 1) + " (" + c.record->name + "): rms residual " +
                             ShortNumber(rms, 3) +
                             " A = " + ShortNumber(peak > 0 ? 100.0 * rms / peak : 0.0, 3) +
                             " % of its largest |I|, " + std::to_string(m) + " points in the window");
      // Copied now because fit is moved into the curve list below.
      res.e = fit.e;
      fit.name = "fit " + c.record->name;
      fit.quantity = c.record->quantity;
      fit.origin = CurveOrigin{CurveOriginKind::Fit, c.record->name, "", {}};
      res.name = "residuals " + c.record->name;
      res.quantity = c.record->quantity;
      res.origin = CurveOrigin{CurveOriginKind::Residuals, c.record->name, "", {}};
      st.curves.Add(std::move(fit));
      st.curves.Add(std::move(res));
    }
    LimitCurveList(st.curves, kMaxCurveRecords);
    // Moved only after its lines are printed. A fit that fails before this point leaves the
    // previous report in place.
    st.lastFit.report = std::move(report);
    st.ps.FitActive = 0.0;
    ShowForm(st, "FormResult");
    DrawPlot(st);
  } catch (const RuntimeError& e) {
    st.ps.FitActive = 0.0;
    st.platform.Message(std::string("Fit Error: ") + e.Description() + kSimulationErrorTail);
  }
}

// Returns true once the button is recognised, even when the command refused to run; false means
// the event was not for this handler.
bool HandleFitSetEvent(State& st, Control& c, ControlEvent e) {
  if (e != ControlEvent::Click || c.name != "cmdFitSeries") return false;
  FitSeriesCommand(st);
  return true;
}

}  // namespace zorvan
