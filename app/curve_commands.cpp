// The curve store's slot rules, Next Curve, and the CSV import and export.
#include "app/curve_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/curve_list.h"
#include "app/file_report.h"
#include "app/forms_model.h"
#include "app/import_dialog.h"
#include "app/state.h"
#include "params/csv.h"
#include "params/curve_import.h"
#include "params/curve_slots.h"
#include "params/number_text.h"
#include "sim/driver.h"

namespace zorvan {

namespace {

constexpr const char* kCsvFilter = "csv|*.csv|all|*.*";
// The import offers every layout it reads first (instruments write .txt,
// .DTA and .mpt as well as .csv).
constexpr const char* kImportFilter = "Measured curves|*.csv;*.txt;*.dta;*.DTA;*.mpt;*.dat|csv|*.csv|all|*.*";
constexpr const char* kImportPrefix = "ReadData Error: ";
// The description of a cancelled file dialog.
constexpr const char* kCancelSelected = "Cancel was selected.";
constexpr const char* kNoData = "Error: No data!";

// The file's name without its folder, for the plot's legend.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void AdvanceCurveSlot(State& st) {
  AdvanceCurveSlot(st.cs, st.ps.FitActive != 0.0, st.forms.At("formOption", "overlap").value != 0);
}

void KeepCurrentCurveOnly(State& st) { KeepCurrentCurveOnly(st.ps, st.cs, st.plot.Overlap != 0.0); }

void SelectNextCurve(State& st) {
  if (st.cs.CurrentCurve < st.cs.CurveCount)
    st.cs.CurrentCurve = st.cs.CurrentCurve + 1.0;
  else
    st.cs.CurrentCurve = 1;
  ShowForm(st, "FormResult");
  st.platform.ResultLine((PrintLine() << "Curve Number is " << ';' << st.cs.CurrentCurve).str());
}

// What the file's header and layout said, for the curve's record.
std::vector<std::pair<std::string, std::string>> HeaderFacts(const ImportResult& r) {
  std::vector<std::pair<std::string, std::string>> facts;
  facts.emplace_back("format", ImportFormatName(r.format));
  if (!r.layout.empty()) facts.emplace_back("layout", r.layout);
  if (r.eColumn >= 0 && r.eColumn < static_cast<int>(r.columns.size()))
    facts.emplace_back("E column", r.columns[static_cast<size_t>(r.eColumn)]);
  if (r.iColumn >= 0 && r.iColumn < static_cast<int>(r.columns.size()))
    facts.emplace_back("I column", r.columns[static_cast<size_t>(r.iColumn)]);
  if (r.cycleCount > 1) facts.emplace_back("cycle", r.cycle == 0 ? "all" : std::to_string(r.cycle));
  if (r.negated) facts.emplace_back("currents", "negated on reading");
  if (r.facts.scanRate) facts.emplace_back("scan rate /V/s", PlainNumber(*r.facts.scanRate));
  if (r.facts.eStep) facts.emplace_back("E step /V", PlainNumber(*r.facts.eStep));
  if (r.facts.eHigh) facts.emplace_back("E high /V", PlainNumber(*r.facts.eHigh));
  if (r.facts.eLow) facts.emplace_back("E low /V", PlainNumber(*r.facts.eLow));
  return facts;
}

// Reads the file into the target slot. Every failure after the slot step,
// the cancelled file dialog included, shows "ReadData Error: " and its
// description, and changes nothing: the store, the counters and the dialogs'
// fields are as before the command (a cancelled preview says nothing). A file
// without any value fails too, since a curve of no points cannot be shown or
// analysed. A plain "E,I" file prints the two classic lines only; any other
// layout first says what was read and how.
bool ImportCurve(State& st) {
  const auto ps0 = std::make_unique<ParameterSet>(st.ps);
  const auto cs0 = std::make_unique<CurveStore>(st.cs);
  const std::vector<Control> controls0 = st.forms.controls;
  const bool storeFromWork0 = st.work.storeFromWork;
  auto restore = [&] {
    st.ps = *ps0;
    st.cs = *cs0;
    st.forms.controls = controls0;
    st.work.storeFromWork = storeFromWork0;
  };
  AdvanceCurveSlot(st);
  st.work.storeFromWork = false;
  ParameterSet& ps = st.ps;
  CurveStore& cs = st.cs;
  try {
    const auto name = st.platform.OpenFileName(kImportFilter);
    if (!name) throw RuntimeError(kCancelSelected);

    std::string bytes;
    if (const char* failure = ReadImportFile(*name, bytes)) throw RuntimeError(failure);
    ImportOptions options = ImportOptionsFromForms(st.forms);
    if (!st.platform.ReviewImport(bytes, options)) {
      restore();
      return false;
    }
    StoreImportChoice(st.forms, options);
    const ImportResult r = ReadCurveImport(bytes, options);
    if (!r.error.empty()) throw RuntimeError(r.error);

    const int target = AsInt(st.cs.TargetCurve);
    int i = 0;
    for (const CsvPoint& p : r.points) {
      ++i;
      cs.EData(i) = p.e;
      cs.IData(i, target) = p.i;
    }
    ps.NData = i;
    cs.SetTag(target, CurveTag{BaseName(*name), true, 1.0, ""});
    cs.EScale = 1.0;
    StampCurveAxis(st, target);
    // Measured steps are noisy: the step of the curve is the median one.
    const double step = Finite(MedianStep(cs.EData, AsInt(ps.NData)));
    for (const std::string& line : ImportReportLines(r)) st.platform.ResultLine(line);
    st.platform.ResultLine((PrintLine() << "Number of data point = " << ',' << ps.NData).str());
    st.platform.ResultLine((PrintLine() << "E step = " << ',' << step).str());
    ps.FirstIndex = 1;
    ps.LastIndex = ps.NData;
    SetText(st.forms, st.forms.At("FormExpr", "Estart"), PlainNumber(cs.EData(1)));
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), PlainNumber(step));
    NoteImport(st, target, *name, HeaderFacts(r));
    // The file's times, where it has a time column for every point.
    std::vector<double> times;
    for (const CsvPoint& p : r.points)
      if (p.t >= 0.0) times.push_back(p.t);
    if (times.size() == r.points.size() && !times.empty())
      if (CurveRecord* record = st.curves.BoundTo(target)) record->t = std::move(times);
    return true;
  } catch (const RuntimeError& e) {
    restore();
    st.platform.Message(std::string(kImportPrefix) + e.Description());
    return false;
  }
}

// Writes points FirstIndex..LastIndex of the current curve, limited to the
// points that exist (1..NData): point 0 is never a point. When that leaves
// no point at all (nothing imported or simulated yet) the command says
// "Error: No data!" and neither asks for a file nor writes one, since a file
// without points could not be imported again.
// Cancelling the dialog ends the command quietly. The file is written
// through a temporary file beside it, so a failed write leaves the previous
// file as it was; any failure is shown with the file's name and its cause.
void ExportCurve(State& st) {
  const ParameterSet& ps = st.ps;
  const CurveStore& cs = st.cs;
  const int current = AsInt(st.cs.CurrentCurve);
  const int first = std::max(AsInt(ps.FirstIndex), 1);
  const int last = std::min({AsInt(ps.LastIndex), AsInt(ps.NData), kMaxPoints});
  if (first > last || current < 1 || current > kMaxCurves) {
    st.platform.Message(kNoData);
    return;
  }
  const auto name = st.platform.SaveFileName(kCsvFilter);
  if (!name) return;
  WriteFileOrReport(st.platform, *name, [&] {
    std::string text;
    for (int i = first; i <= last; ++i)
      text += (PrintLine() << cs.EData(i) << ';' << "," << ',' << cs.IData(i, current)).FileLine();
    return text;
  });
}

}  // namespace zorvan
