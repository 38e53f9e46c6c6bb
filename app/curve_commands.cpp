// The curve store's slot rules, Next Curve, and the CSV import and export.
#include "app/curve_commands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/file_report.h"
#include "app/forms_model.h"
#include "app/state.h"
#include "params/csv.h"
#include "params/curve_slots.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

constexpr const char* kCsvFilter = "csv|*.csv|all|*.*";
constexpr const char* kImportPrefix = "ReadData Error: ";
// The description of a cancelled file dialog.
constexpr const char* kCancelSelected = "Cancel was selected.";
constexpr const char* kNoData = "Error: No data!";

// The system's description of a failure to open a file for reading.
const char* OpenFailure(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return err::kFileNotFound;
    case EACCES:
    case EPERM:
      return err::kPermission;
    default:
      return err::kPathAccess;
  }
}

// Streams the file through the value reader. Returns nullptr when the file
// was read to its end, otherwise the description of the file failure.
const char* ReadFileValues(const std::string& name, CsvReader& r) {
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return OpenFailure(errno);
  char buffer[65536];
  const char* failure = nullptr;
  while (!r.error) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    CsvFeed(r, std::string_view(buffer, n));
    if (n < sizeof buffer) {
      if (std::ferror(f)) failure = err::kPathAccess;  // a folder, a device error
      break;
    }
  }
  std::fclose(f);
  return failure;
}

// The file's name without its folder, for the plot's legend.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void AdvanceCurveSlot(State& st) { AdvanceCurveSlot(st.ps, st.forms.At("formOption", "overlap").value != 0); }

void KeepCurrentCurveOnly(State& st) { KeepCurrentCurveOnly(st.ps, st.cs); }

void SelectNextCurve(State& st) {
  ParameterSet& ps = st.ps;
  if (ps.CurrentCurve < ps.CurveCount)
    ps.CurrentCurve = ps.CurrentCurve + 1.0;
  else
    ps.CurrentCurve = 1;
  ShowForm(st, "FormResult");
  st.platform.ResultLine((PrintLine() << "Curve Number is " << ';' << ps.CurrentCurve).str());
}

// Reads the file into the target slot. Every failure after the slot step,
// the cancelled dialog included, shows "ReadData Error: " and its
// description; the points read before it stay in the store and NData keeps
// its value. A file without any value fails too ("Input past end of file"),
// since a curve of no points cannot be shown or analysed.
bool ImportCurve(State& st) {
  AdvanceCurveSlot(st);
  st.work.storeFromWork = false;
  ParameterSet& ps = st.ps;
  CurveStore& cs = st.cs;
  try {
    const auto name = st.platform.OpenFileName(kCsvFilter);
    if (!name) throw RuntimeError(kCancelSelected);

    CsvReader reader;
    if (const char* failure = ReadFileValues(*name, reader)) throw RuntimeError(failure);
    CsvFinish(reader);

    const int target = AsInt(ps.TargetCurve);
    int i = 0;
    for (const CsvPoint& p : reader.points) {
      ++i;
      cs.EData(i) = p.e;
      cs.IData(i, target) = p.i;
    }
    if (reader.error) throw RuntimeError(reader.error);

    ps.NData = i;
    cs.SetTag(target, CurveTag{BaseName(*name), true, 1.0, ""});
    cs.EScale = 1.0;
    const double step = std::fabs(Finite(cs.EData(2) - cs.EData(1)));
    st.platform.ResultLine((PrintLine() << "Number of data point = " << ',' << ps.NData).str());
    st.platform.ResultLine((PrintLine() << "E step = " << ',' << step).str());
    ps.FirstIndex = 1;
    ps.LastIndex = ps.NData;
    SetText(st.forms, st.forms.At("FormExpr", "Estart"), PlainNumber(cs.EData(1)));
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), PlainNumber(step));
    return true;
  } catch (const RuntimeError& e) {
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
  const int current = AsInt(ps.CurrentCurve);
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
