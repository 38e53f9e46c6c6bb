/*
 * Saves the forms, parameters, curves and work tables as JSON text and reads them back; it also
 * loads the older parameter file into the dialogs. RestoreSession reads a session into copies of
 * the state, checks them together and only then assigns them, so a refused file leaves the program
 * as it was. Saving and loading share one key table, ForEachMember, for the parameters. The
 * helpers throw with a text that names the place in the file, and OpenSessionCommand shows it as
 * one message. A parameter file goes through the dialog controls instead, and those are put back
 * when it fails.
 */
#include "app/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "app/file_report.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/state.h"
#include "params/core.h"
#include "params/number_text.h"
#include "sim/mechanisms.h"

namespace zorvan {

namespace {

using Json = nlohmann::ordered_json;

// Compared whole on reading: a change here would make every session saved before "not a session
// file".
constexpr const char* kFormat = "Zorvan session";
constexpr const char* kSessionFilter = "session (*.json)|*.json|all|*.*";
constexpr const char* kOpenFilter = "session (*.json)|*.json|parameter (*.par)|*.par|all|*.*";
// Far beyond any session (every curve full is about 2 MB).
constexpr std::streamoff kMaxFileBytes = 64 << 20;

// OpenSessionCommand puts "Cannot open session" and the file's name in front, so `why` needs to
// name only the place in the file and the cause.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// ---- Values ------------------------------------------------------------------

Json ToJson(const Num& x) { return x.Empty() ? Json(nullptr) : Json(x.v); }
Json ToJson(double x) { return Json(x); }

// Whole numbers are accepted as well as decimals, so 5 and 5.0 read alike.
double FiniteNumber(const Json& j, const std::string& where) {
  if (!j.is_number()) Fail(where + " is not a number");
  const double x = j.get<double>();
  if (!std::isfinite(x)) Fail(where + " is out of range");
  return x;
}

// null is how an empty Num is saved, and it makes the member empty again. The overload for a plain
// double has no empty state and refuses null.
void FromJson(const Json& j, Num& x, const std::string& where) {
  if (j.is_null())
    x.Clear();
  else
    x = FiniteNumber(j, where);
}
void FromJson(const Json& j, double& x, const std::string& where) { x = FiniteNumber(j, where); }

// Writes the table's storage from its first element, whatever index Lo is, so a table that starts
// at 1 has its element 1 at position 0 of the list.
template <class T, int Lo, int Hi>
Json ToJson(const Table<T, Lo, Hi>& t) {
  Json a = Json::array();
  for (const T& x : t.d) a.push_back(ToJson(x));
  return a;
}
// The length must match exactly; a shorter list is refused, not padded. A bad element is found
// only after those before it have been stored, so t should be a copy that can be thrown away.
template <class T, int Lo, int Hi>
void FromJson(const Json& j, Table<T, Lo, Hi>& t, const std::string& where) {
  if (!j.is_array() || j.size() != t.d.size())
    Fail(where + " is not a list of " + std::to_string(t.d.size()) + " numbers");
  for (size_t i = 0; i < t.d.size(); ++i) FromJson(j[i], t.d[i], where);
}

// Rows after lastRow are left out to keep the file short. With R0 = 0 and lastRow = 200 the list
// has 201 rows.
template <class T, int R0, int R1, int C0, int C1>
Json ToJson(const Table2<T, R0, R1, C0, C1>& t, int lastRow = R1) {
  Json rows = Json::array();
  for (int r = R0; r <= lastRow; ++r) {
    Json row = Json::array();
    for (int c = C0; c <= C1; ++c) row.push_back(ToJson(t.at(r, c)));
    rows.push_back(std::move(row));
  }
  return rows;
}
// Rows past those in the file are zero.
template <class T, int R0, int R1, int C0, int C1>
void FromJson(const Json& j, Table2<T, R0, R1, C0, C1>& t, const std::string& where) {
  using Tab = Table2<T, R0, R1, C0, C1>;
  if (!j.is_array() || j.size() > static_cast<size_t>(Tab::kRows)) Fail(where + " has too many rows");
  // Without this, rows the file leaves out would keep the values of the table passed in.
  t.Fill(T{});
  for (size_t r = 0; r < j.size(); ++r) {
    const Json& row = j[r];
    if (!row.is_array() || row.size() != static_cast<size_t>(Tab::kCols))
      Fail(where + " row " + std::to_string(r) + " is not a list of " + std::to_string(Tab::kCols) +
           " numbers");
    // Positions in the file count from 0, so R0 and C0 are added to reach the table's own indexes.
    for (int c = 0; c < Tab::kCols; ++c)
      FromJson(row[static_cast<size_t>(c)], t.at(R0 + static_cast<int>(r), C0 + c), where);
  }
}

// ---- The parameter set, member by member ----------------------------------

// The key table of the session's "parameters" object: calls f(key, field)
// for every member of the parameter set and for the fields of the
// application's records that files have always stored among them, under the
// same keys (the plot state, the peak table, the fit's work record, the
// curve store's slot counters).
template <class PS, class PL, class PK, class FW, class CS, class F>
void ForEachMember(PS& ps, PL& plot, PK& peaks, FW& fitWork, CS& cs, F&& f) {
// The key is the member's name, so renaming a member also renames its key, and sessions saved
// before are then refused as holding an unknown parameter. A renamed or moved member needs
// ZORVAN_KEY with the old key. The macros work for both directions because the records are
// template parameters: const when saving, changeable when loading.
#define ZORVAN_MEMBER(m) f(#m, ps.m)
#define ZORVAN_KEY(key, field) f(key, field)
  ZORVAN_MEMBER(EStart);
  ZORVAN_MEMBER(EEnd);
  ZORVAN_MEMBER(EStep);
  ZORVAN_MEMBER(ScanRate);
  ZORVAN_MEMBER(TPulse);
  ZORVAN_MEMBER(TDrop);
  ZORVAN_MEMBER(EPulse);
  ZORVAN_MEMBER(NoisePct);
  ZORVAN_MEMBER(Cdl);
  ZORVAN_MEMBER(TempK);
  ZORVAN_MEMBER(NCycles);
  ZORVAN_MEMBER(Area);
  ZORVAN_MEMBER(Radius);
  ZORVAN_MEMBER(Length);
  ZORVAN_MEMBER(Viscosity);
  ZORVAN_MEMBER(Omega);
  ZORVAN_MEMBER(SupportConc);
  ZORVAN_MEMBER(SupportCond);
  ZORVAN_MEMBER(FRT);
  ZORVAN_MEMBER(RTF);
  ZORVAN_MEMBER(CaseCode);
  ZORVAN_MEMBER(ElectrodeVolume);
  ZORVAN_MEMBER(StdRate);
  ZORVAN_MEMBER(Alpha);
  ZORVAN_MEMBER(NElec);
  ZORVAN_MEMBER(EFormal);
  ZORVAN_MEMBER(ForwardRate);
  ZORVAN_MEMBER(BackwardRate);
  ZORVAN_MEMBER(EquilConst);
  ZORVAN_MEMBER(PCoef);
  ZORVAN_MEMBER(DCoef);
  ZORVAN_MEMBER(CInit);
  ZORVAN_MEMBER(SpeciesCond);
  ZORVAN_MEMBER(Technique);
  ZORVAN_MEMBER(Mechanism);
  ZORVAN_MEMBER(Electrode);
  ZORVAN_MEMBER(MechSpecies);
  ZORVAN_MEMBER(NHet);
  ZORVAN_MEMBER(NHom);
  ZORVAN_MEMBER(NSpecies);
  ZORVAN_MEMBER(DigitalSim);
  ZORVAN_MEMBER(Accuracy);
  ZORVAN_MEMBER(NData);
  ZORVAN_MEMBER(FirstIndex);
  ZORVAN_MEMBER(LastIndex);
  ZORVAN_KEY("CurveCount", cs.CurveCount);
  ZORVAN_KEY("CurrentCurve", cs.CurrentCurve);
  ZORVAN_KEY("TargetCurve", cs.TargetCurve);
  ZORVAN_MEMBER(SweepPoints);
  ZORVAN_MEMBER(ScanSign);
  ZORVAN_MEMBER(TotalColumn);
  ZORVAN_KEY("XMin", plot.XMin);
  ZORVAN_KEY("XMax", plot.XMax);
  ZORVAN_KEY("YMin", plot.YMin);
  ZORVAN_KEY("YMax", plot.YMax);
  ZORVAN_KEY("GridOn", plot.GridOn);
  ZORVAN_KEY("Overlap", plot.Overlap);
  ZORVAN_KEY("LineStyle", plot.LineStyle);
  ZORVAN_KEY("PeakCount", peaks.PeakCount);
  ZORVAN_KEY("PeakE", peaks.PeakE);
  ZORVAN_KEY("PeakI", peaks.PeakI);
  ZORVAN_MEMBER(FitActive);
  ZORVAN_MEMBER(FitSlots);
  ZORVAN_MEMBER(FitCount);
  ZORVAN_KEY("DataStdDev", fitWork.DataStdDev);
  ZORVAN_KEY("ObjectiveCount", fitWork.ObjectiveCount);
  // The dot is part of the key; there is no nested "FitWork" object in the file.
  ZORVAN_KEY("FitWork.TrialParams", fitWork.TrialParams);
  ZORVAN_KEY("FitWork.StepVector", fitWork.StepVector);
  ZORVAN_KEY("FitWork.Lambda", fitWork.Lambda);
#undef ZORVAN_KEY
#undef ZORVAN_MEMBER
}

// The last point index that holds anything: the curves and work tables are
// written up to it.
int LastUsedPoint(const State& st) {
  int last = 0;
  // Goes down from the highest point and stops at the first one with a non-zero value in any of
  // the four tables.
  for (int i = kMaxPoints; i >= 1 && last == 0; --i) {
    bool used = st.cs.EData[i] != 0.0;
    for (int s = 0; s <= kMaxCurves && !used; ++s) used = st.cs.IData.at(i, s) != 0.0;
    for (int c = 0; c <= 7 && !used; ++c) used = st.work.CurveWork.at(i, c) != 0.0;
    for (int k = 0; k <= 4 && !used; ++k) used = st.work.SurfConc.at(i, k) != 0.0;
    if (used) last = i;
  }
  // A curve may end in true zeros, so the counts of the parameter set can raise the result: with
  // the last non-zero value at point 180 and NData 201, rows up to 201 are written. The clamp
  // keeps the result a valid row.
  return std::clamp(std::max({last, AsInt(st.ps.NData), AsInt(st.ps.LastIndex)}), 0, kMaxPoints);
}

// ---- What the restored parameter set indexes --------------------------------

// A count or an index: empty, or a whole number from lo to hi.
void CheckWhole(const Num& x, const std::string& name, int lo, int hi) {
  if (x.Empty()) return;
  // The range is tested in the negated form so that a NaN, for which every comparison is false, is
  // refused too.
  if (!(x.v >= lo && x.v <= hi) || x.v != std::floor(x.v))
    Fail("parameters " + name + " = " + PlainNumber(x.v) + " is not a whole number from " +
         std::to_string(lo) + " to " + std::to_string(hi));
}

// The members that count or index the program's tables, and the mechanism's
// counts, which the engines take as the catalogue's.
void CheckBookkeeping(const ParameterSet& ps, const PeakTable& peaks, const CurveStore& cs) {
  CheckWhole(ps.Technique, "Technique", 1, 5);
  CheckWhole(ps.Mechanism, "Mechanism", 1, kMechanismCount);
  CheckWhole(ps.Electrode, "Electrode", 1, 8);
  CheckWhole(ps.DigitalSim, "DigitalSim", 0, 1);
  CheckWhole(ps.Accuracy, "Accuracy", 0, 2);
  CheckWhole(ps.MechSpecies, "MechSpecies", 0, 4);
  CheckWhole(ps.NSpecies, "NSpecies", 0, 4);
  CheckWhole(ps.NHet, "NHet", 0, 3);
  CheckWhole(ps.NHom, "NHom", 0, 3);
  const std::pair<const char*, const Num*> points[] = {{"NData", &ps.NData},
                                                       {"FirstIndex", &ps.FirstIndex},
                                                       {"LastIndex", &ps.LastIndex},
                                                       {"SweepPoints", &ps.SweepPoints}};
  for (const auto& [name, x] : points) CheckWhole(*x, name, 0, kMaxPoints);
  CheckWhole(cs.CurveCount, "CurveCount", 0, kMaxCurves);
  CheckWhole(cs.CurrentCurve, "CurrentCurve", 0, kMaxCurves);
  CheckWhole(cs.TargetCurve, "TargetCurve", 0, kMaxCurves);
  CheckWhole(ps.TotalColumn, "TotalColumn", 0, 7);
  CheckWhole(peaks.PeakCount, "PeakCount", 0, kMaxPeaks);
  CheckWhole(ps.FitCount, "FitCount", 0, 20);
  // All 20 slots must be 0 to 20, and the next loop asks more of the first FitCount of them: they
  // must name a parameter. FitCount 2 with slots 3 and 0 passes here and is refused there at slot
  // 2.
  for (int k = 1; k <= 20; ++k) CheckWhole(ps.FitSlots(k), "FitSlots " + std::to_string(k), 0, 20);
  for (int k = 1; k <= AsInt(ps.FitCount); ++k)
    if (AsInt(ps.FitSlots(k)) < 1)
      Fail("parameters FitSlots " + std::to_string(k) + " is not a fit parameter (FitCount is " +
           std::to_string(AsInt(ps.FitCount)) + ")");
  if (!ps.ScanSign.Empty() && ps.ScanSign.v != 1.0 && ps.ScanSign.v != -1.0)
    Fail("parameters ScanSign = " + PlainNumber(ps.ScanSign.v) + " is not 1 or -1");
  // Mechanism was checked against 1 to kMechanismCount above, so the catalogue lookup stays in
  // range. Keep that order.
  if (!ps.Mechanism.Empty()) {
    const MechanismInfo& m = Mechanism(AsInt(ps.Mechanism));
    const std::tuple<const char*, const Num*, int> counts[] = {
        {"MechSpecies", &ps.MechSpecies, m.species}, {"NHet", &ps.NHet, m.nHet}, {"NHom", &ps.NHom, m.nHom}};
    // An empty count passes; only a count that contradicts the catalogue is refused.
    for (const auto& [name, x, want] : counts)
      if (!x->Empty() && AsInt(*x) != want)
        Fail(std::string("parameters ") + name + " = " + PlainNumber(x->v) + " is not " +
             std::to_string(want) + ", the count of mechanism " + std::to_string(AsInt(ps.Mechanism)));
  }
}

// ---- Controls ----------------------------------------------------------------

// The program's own captions (menu items, buttons) come from the program, not
// from the file, so a file written by another version cannot change them.
bool RestoresText(ControlKind kind) { return kind != ControlKind::MenuItem && kind != ControlKind::Button; }

// The kind decides which keys are written, and ControlFromJson tests the same kinds. The text of
// menu items and buttons is written as well, although it is not taken back on loading.
Json ControlJson(const Control& c) {
  Json j;
  j["text"] = c.text;
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option) j["value"] = c.value;
  if (c.kind == ControlKind::ComboBox) j["listIndex"] = c.listIndex;
  j["visible"] = c.visible;
  j["enabled"] = c.enabled;
  if (c.kind == ControlKind::TextBox) j["locked"] = c.locked;
  return j;
}

// A missing key keeps `current`. Only JSON true and false are accepted, so 0 or 1 is refused.
bool Flag(const Json& j, const char* key, bool current, const std::string& where) {
  if (!j.contains(key)) return current;
  if (!j[key].is_boolean()) Fail(where + " " + key + " is not true or false");
  return j[key].get<bool>();
}

// The menus the program itself enables once there is a curve; every other
// menu item is always shown and enabled, whatever a file says, so that a
// session cannot take Open Session or the File menu away for the rest of the run.
// Undo and Redo are enabled by this run's own history (after the file is
// read), whatever the file says.
bool MenuMayBeDisabled(const Control& c) {
  return c.name == "mnuDisplay" || c.name == "mnuData" || c.name == "mnuUndo" || c.name == "mnuRedo";
}

// Undo and Redo belong to this run's history, not to the session.
bool RunOnly(const Control& c) {
  return c.kind == ControlKind::MenuItem && (c.name == "mnuUndo" || c.name == "mnuRedo");
}

// A key the file does not have leaves that property as it is. The kind is the program's own, never
// the file's, and a key that does not belong to the kind is ignored. Properties are stored one
// after another, so a failure can leave c half changed; the caller passes a copy.
void ControlFromJson(const Json& j, Control& c, const std::string& where) {
  if (!j.is_object()) Fail(where + " is not an object");
  if (RestoresText(c.kind) && j.contains("text")) {
    if (!j["text"].is_string()) Fail(where + " text is not a text");
    c.text = j["text"].get<std::string>();
  }
  if ((c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option) && j.contains("value")) {
    const Json& v = j["value"];
    if (!v.is_number_integer() || (v.get<int>() != 0 && v.get<int>() != 1))
      Fail(where + " value is not 0 or 1");
    c.value = v.get<int>();
  }
  if (c.kind == ControlKind::ComboBox && j.contains("listIndex")) {
    const Json& v = j["listIndex"];
    // -1 stands for no selected entry, so a list of three entries accepts -1 to 2. The entries
    // themselves are not in the file; the index is held against the list the program has now.
    if (!v.is_number_integer() || v.get<long long>() < -1 ||
        v.get<long long>() >= static_cast<long long>(c.items.size()))
      Fail(where + " listIndex is not an entry of the list");
    c.listIndex = v.get<int>();
  }
  const bool visible = Flag(j, "visible", c.visible, where);
  const bool enabled = Flag(j, "enabled", c.enabled, where);
  if (c.kind == ControlKind::MenuItem) {
    if (!visible) Fail(where + " visible: a menu item is always shown");
    if (!enabled && !MenuMayBeDisabled(c)) Fail(where + " enabled: this menu item is always enabled");
  }
  c.visible = visible;
  c.enabled = enabled;
  if (c.kind == ControlKind::TextBox) c.locked = Flag(j, "locked", c.locked, where);
}

// ---- Files -----------------------------------------------------------------

// Only a regular file is read, opened without blocking: a named pipe would
// wait for a writer for ever, a device or a folder has no session in it.
std::string ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(errno ? std::strerror(errno) : "cannot be read");
  // Fail throws, so the descriptor is closed by a destructor, which runs on every way out of the
  // function.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file examined is the one that is read
  // even if the name is given to another file in between.
  if (::fstat(fd, &info) != 0) Fail("cannot be read");
  if (S_ISDIR(info.st_mode)) Fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) Fail("not a regular file");
  if (info.st_size > kMaxFileBytes) Fail("the file is too large for a session");
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came; this is no fault of the file, so it is
      // tried again.
      if (errno == EINTR) continue;
      Fail(std::strerror(errno));
    }
    if (n == 0) break;
    // The size is checked again while reading, since the file may grow after fstat reported it.
    if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes))
      Fail("the file is too large for a session");
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// A line break at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines. Empty lines
// in between are kept, because the parameter file's entries are found by counting lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : text) {
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// This is the first label RestoreParameterEntries expects. Searching with rfind from position 0
// tests only the start of the text.
bool IsParameterFile(const std::string& text) { return text.rfind("Technique :", 0) == 0; }

// ---- Curve list ------------------------------------------------------------

Json NumbersJson(const std::vector<double>& v) {
  Json a = Json::array();
  for (double x : v) a.push_back(x);
  return a;
}

Json CurveListJson(const CurveList& list) {
  Json curves = Json::array();
  for (const CurveRecord& r : list.curves) {
    Json facts = Json::array();
    // Facts are written as a list of pairs, not as an object, so their order and any repeated key
    // survive. CurveListFromJson demands exactly two texts in each.
    for (const auto& [key, value] : r.origin.facts) facts.push_back(Json::array({key, value}));
    curves.push_back({{"id", r.id},
                      {"name", r.name},
                      {"origin",
                       {{"kind", CurveOriginName(r.origin.kind)},
                        {"source", r.origin.source},
                        {"experiment", r.origin.experiment},
                        {"facts", std::move(facts)}}},
                      {"quantity", r.quantity},
                      {"measured", r.measured},
                      {"scale", r.scale},
                      {"eScale", r.eScale},
                      {"transform", r.transform},
                      {"visible", r.visible},
                      {"slot", r.slot},
                      {"E", NumbersJson(r.e)},
                      {"I", NumbersJson(r.i)},
                      {"t", NumbersJson(r.t)}});
  }
  return {{"target", list.target},
          {"current", list.current},
          {"nextId", list.nextId},
          {"dismissed", list.dismissed},
          {"curves", std::move(curves)}};
}

// A missing key reads as an empty text; only a value of another type is refused.
std::string TextOf(const Json& j, const char* key, const std::string& where) {
  if (!j.contains(key)) return "";
  if (!j[key].is_string()) Fail(where + " " + key + " is not a text");
  return j[key].get<std::string>();
}

// A missing key is a failure here, unlike in TextOf and Flag, so callers test for optional keys
// first. The range is checked as long long before the value is narrowed, which means lo and hi
// must fit an int.
int WholeOf(const Json& j, const char* key, long long lo, long long hi, const std::string& where) {
  if (!j.contains(key)) Fail(where + " has no " + key);
  const Json& v = j[key];
  if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
    Fail(where + " " + key + " is not a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi));
  return static_cast<int>(v.get<long long>());
}

// A missing key gives an empty list; the caller decides whether the lengths of several lists
// agree.
std::vector<double> NumbersOf(const Json& j, const char* key, const std::string& where) {
  std::vector<double> v;
  if (!j.contains(key)) return v;
  const Json& a = j[key];
  if (!a.is_array() || a.size() > static_cast<size_t>(kMaxPoints))
    Fail(where + " " + key + " is not a list of at most " + std::to_string(kMaxPoints) + " numbers");
  v.reserve(a.size());
  for (const Json& x : a) v.push_back(FiniteNumber(x, where + " " + key));
  return v;
}

CurveList CurveListFromJson(const Json& j) {
  const std::string where = "curveList";
  if (!j.is_object()) Fail(where + " is not an object");
  CurveList list;
  // 2^30 is 1073741824, about half the int range, so nextId can still be counted up after loading.
  constexpr long long kMaxId = 1LL << 30;
  // Read before the curves because it bounds their ids: with nextId 4 the ids may be 1 to 3, and
  // the next new curve cannot receive an id already in use.
  list.nextId = WholeOf(j, "nextId", 1, kMaxId, where);
  // A bit mask: the largest value allowed has bits 0 to kMaxCurves all set, which with 5 slots is
  // 63.
  if (j.contains("dismissed"))
    list.dismissed = static_cast<unsigned>(WholeOf(j, "dismissed", 0, (1 << (kMaxCurves + 1)) - 1, where));
  if (!j.contains("curves") || !j["curves"].is_array() || j["curves"].size() > kMaxCurveRecords)
    Fail(where + " curves is not a list of at most " + std::to_string(kMaxCurveRecords) + " curves");
  const Json& curves = j["curves"];
  for (size_t k = 0; k < curves.size(); ++k) {
    const Json& c = curves[k];
    const std::string at = where + " curves " + std::to_string(k + 1);
    if (!c.is_object()) Fail(at + " is not an object");
    CurveRecord r;
    r.id = WholeOf(c, "id", 1, list.nextId - 1, at);
    // The list holds the curves read so far, so the second of two equal ids is the one refused.
    if (list.Find(r.id)) Fail(at + " id " + std::to_string(r.id) + " is the id of another curve");
    r.name = TextOf(c, "name", at);
    if (c.contains("origin")) {
      const Json& o = c["origin"];
      if (!o.is_object()) Fail(at + " origin is not an object");
      r.origin.kind = CurveOriginFromName(TextOf(o, "kind", at + " origin"));
      r.origin.source = TextOf(o, "source", at + " origin");
      r.origin.experiment = TextOf(o, "experiment", at + " origin");
      if (o.contains("facts")) {
        const Json& facts = o["facts"];
        if (!facts.is_array()) Fail(at + " origin facts is not a list");
        for (const Json& f : facts) {
          if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_string())
            Fail(at + " origin facts holds an entry that is not a pair of texts");
          r.origin.facts.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
        }
      }
    }
    r.quantity = TextOf(c, "quantity", at);
    r.measured = Flag(c, "measured", false, at);
    if (c.contains("scale")) FromJson(c["scale"], r.scale, at + " scale");
    if (c.contains("eScale")) FromJson(c["eScale"], r.eScale, at + " eScale");
    r.transform = TextOf(c, "transform", at);
    r.visible = Flag(c, "visible", true, at);
    // 0 means the curve is bound to no slot, so several curves may have it; any other slot may
    // belong to one curve only, which is checked below.
    r.slot = c.contains("slot") ? WholeOf(c, "slot", 0, kMaxCurves, at) : 0;
    r.e = NumbersOf(c, "E", at);
    r.i = NumbersOf(c, "I", at);
    r.t = NumbersOf(c, "t", at);
    if (r.e.size() != r.i.size())
      Fail(at + " has " + std::to_string(r.e.size()) + " potentials and " + std::to_string(r.i.size()) +
           " values");
    // Times are optional: either none at all or one for each point.
    if (!r.t.empty() && r.t.size() != r.e.size())
      Fail(at + " has " + std::to_string(r.t.size()) + " times for " + std::to_string(r.e.size()) +
           " points");
    if (r.slot != 0 && list.BoundTo(r.slot))
      Fail(at + " slot " + std::to_string(r.slot) + " is another curve's");
    list.curves.push_back(std::move(r));
  }
  // These refer to curves by id, so they can be checked only once all curves are in the list. 0
  // means no curve, and a missing key leaves the new list's default.
  for (const char* key : {"target", "current"}) {
    if (!j.contains(key)) continue;
    const int id = WholeOf(j, key, 0, kMaxId, where);
    if (id != 0 && !list.Find(id))
      Fail(where + " " + key + " " + std::to_string(id) + " is not a curve of the list");
    (std::string(key) == "target" ? list.target : list.current) = id;
  }
  return list;
}

}  // namespace

// The keys keep the order in which they are inserted, so format and version stand at the head of
// the text.
std::string SessionText(const State& st) {
  Json j;
  j["format"] = kFormat;
  j["version"] = kSessionVersion;

  Json forms = Json::object();
  for (const Form& f : st.forms.forms) {
    Json controls = Json::object();
    for (const Control& c : st.forms.controls)
      if (c.form == f.name && !RunOnly(c)) controls[c.name] = ControlJson(c);
    // A form without any control to save gets no entry at all.
    if (!controls.empty()) forms[f.name] = std::move(controls);
  }
  j["forms"] = std::move(forms);

  Json ps = Json::object();
  // Members of several records end up side by side in one flat object, so a key must be unique
  // across all of them.
  ForEachMember(st.ps, st.plot, st.peaks, st.fitWork, st.cs,
                [&ps](const char* name, const auto& m) { ps[name] = ToJson(m); });
  j["parameters"] = std::move(ps);

  // One limit serves the potentials, the currents and both work tables, so that their rows still
  // match after loading. It is a last index, not a count: 200 writes the 201 rows 0 to 200.
  const int last = LastUsedPoint(st);
  Json curves = Json::object();
  Json e = Json::array();
  for (int i = 0; i <= last; ++i) e.push_back(st.cs.EData[i]);
  curves["E"] = std::move(e);
  curves["I"] = ToJson(st.cs.IData, last);
  // What each slot holds, for the plot's legend and labels.
  Json tags = Json::array();
  // Every slot is written, used or not, because the reader takes a tag's position for its slot:
  // the first entry belongs to slot 1.
  for (int slot = 1; slot <= kMaxCurves; ++slot) {
    const CurveTag& t = *st.cs.TagOf(slot);
    tags.push_back({{"name", t.name},
                    {"measured", t.measured},
                    {"scale", t.scale},
                    {"transform", t.transform},
                    {"points", t.points},
                    {"eFirst", t.eFirst},
                    {"eLast", t.eLast}});
  }
  curves["tags"] = std::move(tags);
  curves["EScale"] = st.cs.EScale;
  j["curves"] = std::move(curves);

  Json work = Json::object();
  work["storeFromWork"] = st.work.storeFromWork;
  work["CurveWork"] = ToJson(st.work.CurveWork, last);
  work["SurfConc"] = ToJson(st.work.SurfConc, last);
  j["work"] = std::move(work);
  j["curveList"] = CurveListJson(st.curves);
  return j.dump(1) + "\n";
}

// Works in three stages: the format and version, then each section into copies, then the
// assignment to st. A section missing from the file leaves its part of the state as it is.
void RestoreSession(State& st, const std::string& text) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::exception& e) {
    // The library's text without its "[json.exception...] " tag.
    std::string why = e.what();
    if (const size_t tag = why.find("] "); why.rfind("[json.", 0) == 0 && tag != std::string::npos)
      why.erase(0, tag + 2);
    Fail("not a readable session file (" + why + ")");
  }
  if (!j.is_object() || !j.contains("format") || j["format"] != kFormat) Fail("not a session file");
  if (!j.contains("version") || !j["version"].is_number_integer()) Fail("the session file has no version");
  // Read whole: a version past the int range must not wrap round to a small one.
  const Json& v = j["version"];
  // Numbers stored as unsigned are compared as such, since one above the long long range would
  // turn negative when converted.
  const bool small = v.is_number_unsigned() ? v.get<unsigned long long>() <= 1000
                                            : v.get<long long>() >= -1000 && v.get<long long>() <= 1000;
  // A version such as 4294967298 would become 2 if cut to an int. It is not small, so it becomes
  // -1 and is refused below, and the message quotes the number as the file has it.
  const int version = small ? static_cast<int>(v.get<long long>()) : -1;
  if (version > kSessionVersion || version < 1)
    Fail("the session file is of version " + v.dump() + "; this program reads version " +
         std::to_string(kSessionVersion));

  // Everything is read into copies first; the state changes only once the
  // whole file has been read.
  auto ps = std::make_unique<ParameterSet>(st.ps);
  // Each copy starts from the running state, not from defaults, so a member the file does not
  // mention keeps its present value.
  auto fitWork = std::make_unique<FitWorkKept>(st.fitWork);
  auto plot = std::make_unique<PlotState>(st.plot);
  auto peaks = std::make_unique<PeakTable>(st.peaks);
  auto cs = std::make_unique<CurveStore>(st.cs);
  auto work = std::make_unique<WorkTables>(st.work);
  std::vector<Control> controls = st.forms.controls;

  if (j.contains("forms")) {
    const Json& forms = j["forms"];
    if (!forms.is_object()) Fail("forms is not an object");
    for (const auto& [formName, formControls] : forms.items()) {
      if (!formControls.is_object()) Fail(formName + " is not an object");
      for (const auto& [name, value] : formControls.items()) {
        // byQualified gives a position in the program's list of controls. The copy has the same
        // order, so the position is valid there too.
        const auto it = st.forms.byQualified.find(formName + "." + name);
        if (it == st.forms.byQualified.end())
          Fail("forms " + formName + "." + name + " is not a control of this program");
        ControlFromJson(value, controls[it->second], formName + "." + name);
      }
    }
  }

  if (j.contains("parameters")) {
    const Json& p = j["parameters"];
    if (!p.is_object()) Fail("parameters is not an object");
    // Collects the keys the program knows while they are read, so that the loop afterwards can
    // refuse any other key in the file. A known key missing from the file is no error.
    std::set<std::string> known;
    ForEachMember(*ps, *plot, *peaks, *fitWork, *cs, [&p, &known](const char* name, auto& m) {
      known.insert(name);
      if (p.contains(name)) FromJson(p[name], m, "parameters " + std::string(name));
    });
    for (const auto& [name, value] : p.items())
      if (known.count(name) == 0) Fail("parameters " + name + " is not a parameter of this program");
  }

  if (j.contains("curves")) {
    const Json& c = j["curves"];
    if (!c.is_object()) Fail("curves is not an object");
    // The file holds potentials only up to the last used point; clearing first makes the rest 0
    // instead of leaving those of the curves shown before.
    cs->EData.Fill(0.0);
    if (c.contains("E")) {
      const Json& e = c["E"];
      if (!e.is_array() || e.size() > cs->EData.d.size())
        Fail("curves E is not a list of at most 4001 numbers");
      for (size_t i = 0; i < e.size(); ++i) FromJson(e[i], cs->EData.d[i], "curves E");
    }
    if (c.contains("I")) FromJson(c["I"], cs->IData, "curves I");
    // Files without tags (older sessions) show the curves untagged.
    for (int slot = 1; slot <= kMaxCurves; ++slot) cs->SetTag(slot, CurveTag{});
    // Set before the key is looked for, so a file without EScale gets 1 and not the scale of the
    // curves shown before.
    cs->EScale = 1.0;
    if (c.contains("tags")) {
      const Json& tags = c["tags"];
      if (!tags.is_array() || tags.size() > static_cast<size_t>(kMaxCurves))
        Fail("curves tags is not a list of at most 5 curve tags");
      for (size_t k = 0; k < tags.size(); ++k) {
        const Json& t = tags[k];
        const std::string where = "curves tags " + std::to_string(k + 1);
        if (!t.is_object()) Fail(where + " is not an object");
        CurveTag tag;
        if (t.contains("name")) {
          if (!t["name"].is_string()) Fail(where + " name is not a text");
          tag.name = t["name"].get<std::string>();
        }
        tag.measured = Flag(t, "measured", false, where);
        if (t.contains("scale")) FromJson(t["scale"], tag.scale, where + " scale");
        if (t.contains("transform")) {
          if (!t["transform"].is_string()) Fail(where + " transform is not a text");
          tag.transform = t["transform"].get<std::string>();
        }
        // The axis the curve was written on (older sessions: not known).
        if (t.contains("points")) {
          // Read as a double first, so that a fraction or a number far out of range is refused
          // before the conversion to int.
          double points = 0;
          FromJson(t["points"], points, where + " points");
          if (!(points >= 0 && points <= kMaxPoints) || points != std::floor(points))
            Fail(where + " points is not a whole number from 0 to " + std::to_string(kMaxPoints));
          tag.points = static_cast<int>(points);
        }
        if (t.contains("eFirst")) FromJson(t["eFirst"], tag.eFirst, where + " eFirst");
        if (t.contains("eLast")) FromJson(t["eLast"], tag.eLast, where + " eLast");
        // The position gives the slot, counted from 1. Slots past the end of the list keep the
        // empty tag set above.
        cs->SetTag(static_cast<int>(k) + 1, std::move(tag));
      }
    }
    if (c.contains("EScale")) FromJson(c["EScale"], cs->EScale, "curves EScale");
  }

  if (j.contains("work")) {
    const Json& w = j["work"];
    if (!w.is_object()) Fail("work is not an object");
    // Without the key this becomes false; it does not keep the running program's value as a
    // missing parameter does.
    work->storeFromWork = Flag(w, "storeFromWork", false, "work");
    if (w.contains("CurveWork")) FromJson(w["CurveWork"], work->CurveWork, "work CurveWork");
    if (w.contains("SurfConc")) FromJson(w["SurfConc"], work->SurfConc, "work SurfConc");
  }
  // Whatever was saved, no fit is running now.
  if (ps->FitActive != 0.0) ps->FitActive = 0;
  // Has to wait until the parameters and curves are read, since it compares members with each
  // other. It sees the merged copies, so a count kept from the running program must fit the file's
  // mechanism as well.
  CheckBookkeeping(*ps, *peaks, *cs);
  // The curve list (version 2); older files build it from their slots.
  std::optional<CurveList> list;
  // Only a version 2 file is asked for its list. With version 1, or without the key, `list` stays
  // empty and the list is rebuilt at the end.
  if (version >= 2 && j.contains("curveList")) list = CurveListFromJson(j["curveList"]);

  // The state changes from here on. A new check that can refuse the file belongs above this line,
  // or a refused file would leave the state half replaced.
  st.ps = *ps;
  st.fitWork = *fitWork;
  st.plot = *plot;
  st.peaks = *peaks;
  st.cs = *cs;
  st.work = *work;
  st.forms.controls = std::move(controls);
  // The residuals belong to a fit run in this program, not to the file's curves.
  st.lastFit.points = 0;
  // A refusal from before the load does not apply to the restored parameters.
  st.simulationRefused = false;
  if (list)
    st.curves = std::move(*list);
  else
    RebuildCurveList(st);
  // Must come after the controls are assigned, because it sets the two menu items in the new list.
  UpdateUndoMenus(st);
}

namespace {

// The file is read strictly from top to bottom as pairs of lines, a label and its value, so the
// calls below must keep the order of the file. Labels are compared letter by letter, and spellings
// such as "Mechisim :" and "Electorde" are part of the format: correcting them would make existing
// files unreadable.
void RestoreParameterEntries(State& st, const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  FormsModel& f = st.forms;
  size_t at = 0;
  // The next label line, which must be `label`, and the value after it.
  auto entry = [&](std::string_view label) -> std::string {
    // Both lines of the pair must be there. `at` counts from 0 and the message from 1.
    if (at + 1 >= lines.size() || lines[at] != label)
      Fail("line " + std::to_string(at + 1) + " is not \"" + std::string(label) + "\"");
    const std::string value = lines[at + 1];
    at += 2;
    return value;
  };
  auto number = [&](std::string_view label, double& x) -> bool {
    const std::string value = entry(label);
    if (value.find_first_not_of(' ') == std::string::npos) return false;  // empty: nothing to restore
    if (!ReadNumberStrict(value, x)) Fail("line " + std::to_string(at) + " is not a number");
    return true;
  };
  // A blank value leaves the control with the text it has.
  auto field = [&](std::string_view label, const std::string& control) {
    double x = 0.0;
    if (number(label, x)) SetText(f, f.At("FormExpr", control), PlainNumber(x));
  };
  auto select = [&](std::string_view label, const char* form, const char* option, int count) {
    double x = 0.0;
    if (!number(label, x)) return;
    const int i = static_cast<int>(std::lround(x));
    // A number that is not whole or not an option is passed over and the present selection stays:
    // 2.5 rounds to 3, which is not equal to it.
    if (i >= 1 && i <= count && x == i) SelectOption(f, f.At(form, Indexed(option, i)));
  };

  select("Technique :", "FormTech", "optTech", 5);
  select("Mechisim :", "FormMech", "mech", 17);
  // As OK in the mechanism dialog applies both selections.
  ApplyMechanismSelection(st);
  select("Electorde", "FormExpr", "optElectrode", 8);
  field("E start :", "Estart");
  field("E end :", "Eend");
  field("E Step :", "Estep");
  field("t pulse :", "tp");
  // The file states the drop time, not the scan rate, and a run takes its
  // drop time from E step / v: v follows from the file's two.
  {
    double td = 0.0;
    if (number("t drop :", td)) {
      SetText(f, f.At("FormExpr", "td"), PlainNumber(td));
      // Uses the field "E Step :" has just filled, so that entry must be read first. If the file
      // left it blank, the text already in the dialog counts.
      const double step = std::fabs(ReadNumber(f.At("FormExpr", "Estep").text));
      // A step of 0.005 and a drop time of 0.1 give a V of 0.05. With either at 0 there is no rate
      // to derive, and V keeps its text.
      if (td > 0.0 && step > 0.0) SetText(f, f.At("FormExpr", "V"), PlainNumber(step / td));
    }
  }
  field("Area Of Electrode :", "ARE");
  field("E pulse :", "Epulse");
  field("Noise (%) :", "Noise");
  // Read only to move past the pair, but a value that is not a number still refuses the file.
  double ignored = 0.0;
  number("No. OF DATA :", ignored);
  double species = 0.0;
  number("NUMBER OF SPECIES :", species);
  // A blank count leaves 0, so no species are read. With more than 4, the first four are read and
  // the lines after them are not looked at.
  const int n = std::clamp(static_cast<int>(std::lround(species)), 0, 4);
  for (int k = 1; k <= n; ++k) {
    // The index in the file is not used; the species are taken in the order they stand.
    double index = 0.0;
    number("Species ", index);
    field("D :", Indexed("D", k));
    field("C :", Indexed("C", k));
    // The reaction rows of the file follow the species; the dialog has three.
    if (k <= 3) {
      field("ks :", Indexed("ks", k));
      field("Alpha :", Indexed("alph", k));
      double electrons = 0.0;
      if (number("n :", electrons)) {
        const int e = static_cast<int>(std::lround(electrons));
        // The list's entries count from 0, so 2 electrons select entry 1. Anything but 1, 2 or 3
        // leaves the selection as it is.
        if (e >= 1 && e <= 3 && electrons == e) SetListIndex(f, f.At("FormExpr", Indexed("NEL", k)), e - 1);
      }
      field("E' :", Indexed("Eze", k));
    } else {
      // The fourth species has these rows in the file too. Their labels must match, but the values
      // are dropped and need not be numbers.
      for (const char* label : {"ks :", "Alpha :", "n :", "E' :"}) entry(label);
    }
    // The Cond fields count from 0 while D and C count from 1, so species 1 goes to Cond 0.
    field("Conductivity :", Indexed("Cond", k - 1));
  }
}

}  // namespace

void RestoreParameterFile(State& st, const std::string& text) {
  // The handlers write only the controls and the parameter set: a file that
  // fails part-way puts both back.
  const std::vector<Control> controls = st.forms.controls;
  const auto ps = std::make_unique<ParameterSet>(st.ps);
  try {
    RestoreParameterEntries(st, text);
  } catch (...) {
    st.forms.controls = controls;
    st.ps = *ps;
    // Passed on after the controls and parameters are back, so that the caller can report the
    // cause.
    throw;
  }
}

void SaveSessionCommand(State& st) {
  const auto name = st.platform.SaveFileName(kSessionFilter);
  if (!name) return;
  // The name is handed to SessionUsed only when the file was really written.
  if (WriteFileOrReport(st.platform, *name, SessionText(st))) st.platform.SessionUsed(*name);
}

void OpenSessionCommand(State& st) {
  const auto name = st.platform.OpenFileName(kOpenFilter);
  if (!name) return;
  try {
    const std::string text = ReadWholeFile(*name);
    // The content decides which reader is used, not the file's extension or the filter chosen in
    // the dialog.
    if (IsParameterFile(text)) {
      // A parameter file changes only the dialogs and the parameter set, so the curves, profiles
      // and results on show stay.
      RestoreParameterFile(st, text);
    } else {
      RestoreSession(st, text);
      // Neither the report nor the concentration profiles of the program
      // before belong to the session's curves (a session keeps no run).
      st.profiles.Forget();
      st.platform.ClearResults();
      // The restored curves are shown as they were.
      if (st.forms.At("MDIForm1", "mnuDisplay").enabled && st.cs.CurveCount >= 1) DrawPlot(st);
    }
  } catch (const std::runtime_error& e) {
    st.platform.Message("Cannot open session " + *name + ": " + e.what());
    // Leaves before SessionUsed, so a file that could not be opened is not passed to it.
    return;
  }
  st.platform.SessionUsed(*name);
}

}  // namespace zorvan
