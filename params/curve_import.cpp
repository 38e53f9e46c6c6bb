// The importer: picks the layout, chooses the potential and current columns,
// reads the rows into V and A with the program's sign, splits the cycles and
// thins out a curve longer than the store.
#include "params/curve_import.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "params/curve_import_table.h"
#include "params/number_text.h"

namespace zorvan {

using namespace import_detail;

const char* ImportFormatName(ImportFormat f) {
  switch (f) {
    case ImportFormat::Plain:
      return "E,I pairs";
    case ImportFormat::Delimited:
      return "delimited text";
    case ImportFormat::CHInstruments:
      return "CH Instruments text export";
    case ImportFormat::Gamry:
      return "Gamry EXPLAIN data file";
    case ImportFormat::BioLogic:
      return "BioLogic EC-Lab ASCII export";
    case ImportFormat::Nova:
      return "Metrohm Autolab NOVA ASCII export";
  }
  return "";
}

namespace {

constexpr int kPreviewRows = 8;

// ---- Column choice ---------------------------------------------------------

// How strongly a column's name says potential (or current): 3 a measured
// potential, 2 another potential name, 1 an applied potential, 0 none.
int PotentialRank(const std::string& base) {
  // A square wave's step potential ranks above its forward potential.
  static const char* const kMeasured[] = {"we(1).potential", "ewe", "vf", "e we", "ewe vs. ref", "vstep"};
  static const char* const kNames[] = {"potential", "e", "voltage", "u", "e/v", "potential measured"};
  static const char* const kApplied[] = {"potential applied", "applied potential", "control", "e applied"};
  for (const char* n : kMeasured)
    if (base == n) return 3;
  for (const char* n : kNames)
    if (base == n) return 2;
  for (const char* n : kApplied)
    if (base == n) return 1;
  return 0;
}

int CurrentRank(const std::string& base) {
  // A square wave's net (difference) current ranks above its forward one; a
  // current density is a current column too, refused as such when chosen.
  static const char* const kMeasured[] = {"we(1).current", "<i>", "im", "i we", "<i> we", "idif"};
  static const char* const kNames[] = {"i", "current", "i/a", "j", "current density"};
  for (const char* n : kMeasured)
    if (base == n) return 3;
  for (const char* n : kNames)
    if (base == n) return 2;
  return 0;
}

bool IndexName(const std::string& base) {
  static const char* const kNames[] = {"pt", "#", "index", "no", "no.", "n", "point", "nr", "number", "mode"};
  for (const char* n : kNames)
    if (base == n) return true;
  return false;
}

// Flag and counter columns of the instruments' exports (by the whole name,
// lower case): numbers, but never a potential or a current.
bool FlagName(const std::string& name) {
  static const char* const kNames[] = {
      "ox/red", "error", "control changes", "ns changes", "counter inc.", "ns", "mode",
      "ach",    "over",  "ierange",         "sig"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

bool TimeName(const std::string& base) {
  return base == "t" || base == "time" || base == "elapsed time" || base == "time/s";
}

bool CycleName(const std::string& base) {
  return base == "cycle number" || base == "cycle" || base == "scan" || base == "cycle no" ||
         base == "cycle no.";
}

struct Columns {
  std::vector<std::string> names;  // display names
  std::vector<Unit> units;
};

// The unit of column c: from its name, else from the units row.
Unit ColumnUnit(const ImportTable& t, size_t c) {
  if (c < t.names.size()) {
    const Unit u = UnitOf(UnitPart(t.names[c]));
    if (u.kind != Unit::None) return u;
  }
  if (c < t.units.size()) return UnitOf(t.units[c]);
  return Unit{};
}

// The unit text of column c as the file states it: from its name, else from
// the units row; empty when there is none.
std::string ColumnUnitText(const ImportTable& t, size_t c) {
  if (c < t.names.size()) {
    const std::string_view u = UnitPart(t.names[c]);
    if (!u.empty()) return std::string(u);
  }
  if (c < t.units.size()) return std::string(Trim(t.units[c]));
  return {};
}

// A unit per area ("mA/cm2", "mA cm-2", "A/m²"): a current density, which no
// scale turns into the current of the electrode.
bool PerArea(const std::string& unit) {
  const std::string u = Lower(unit);
  for (const char* area : {"cm", "m2", "m-2", "m^2", "m\xC2\xB2"})
    if (u.find(area) != std::string::npos) return true;
  return false;
}

// A column override: a number from 1 or a name; -1 when it matches nothing.
int OverrideColumn(const std::string& text, const std::vector<std::string>& names, size_t count) {
  std::string_view s = Trim(text);
  double v = 0.0;
  if (CellNumber(s, false, v)) {
    if (v >= 1 && v <= static_cast<double>(count) && v == std::floor(v)) return static_cast<int>(v) - 1;
    return -1;
  }
  const std::string want = Lower(s);
  for (size_t c = 0; c < names.size(); ++c)
    if (Lower(Trim(names[c])) == want) return static_cast<int>(c);
  return -1;
}

// ---- Cycles ----------------------------------------------------------------

double MedianStep(const std::vector<CsvPoint>& p, size_t a, size_t b) {
  std::vector<double> steps;
  for (size_t j = a + 1; j < b; ++j) steps.push_back(std::fabs(p[j].e - p[j - 1].e));
  if (steps.empty()) return 0.0;
  auto mid = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), mid, steps.end());
  return *mid;
}

// The direction of the sweep at each point of p[a..b): +1 rising, -1
// falling, 0 before the first move. A reversal counts once the potential
// has come back from its extreme by the hysteresis h, and the extreme
// itself starts the new segment.
std::vector<int> SweepDirections(const std::vector<CsvPoint>& p, size_t a, size_t b) {
  std::vector<int> dir(b - a, 0);
  if (b - a < 2) return dir;
  double lo = p[a].e, hi = p[a].e;
  for (size_t j = a; j < b; ++j) lo = std::min(lo, p[j].e), hi = std::max(hi, p[j].e);
  const double h = std::max(0.05 * (hi - lo), 2.0 * MedianStep(p, a, b));
  if (!(h > 0.0)) return dir;
  int d = 0;
  size_t ext = a;
  for (size_t j = a + 1; j < b; ++j) {
    if (d == 0) {
      if (std::fabs(p[j].e - p[a].e) >= h) {
        d = p[j].e > p[a].e ? 1 : -1;
        ext = j;
        for (size_t k = a; k <= j; ++k) dir[k - a] = d;
      }
      continue;
    }
    if ((p[j].e - p[ext].e) * d > 0) {
      ext = j;
    } else if ((p[ext].e - p[j].e) * d >= h) {
      d = -d;
      for (size_t k = ext; k < j; ++k) dir[k - a] = d;
      ext = j;
    }
    dir[j - a] = d;
  }
  return dir;
}

struct Cycle {
  size_t begin = 0, end = 0;  // points [begin, end)
  bool complete = false;
};

// Cycles of a curve without marks: a cycle ends where the sweep, having
// turned back at least once, passes its starting potential again in its
// first direction.
std::vector<Cycle> CyclesByReversal(const std::vector<CsvPoint>& p) {
  std::vector<Cycle> cycles;
  const std::vector<int> dir = SweepDirections(p, 0, p.size());
  int d0 = 0;
  for (int d : dir)
    if (d != 0) {
      d0 = d;
      break;
    }
  size_t start = 0;
  if (d0 != 0) {
    double e0 = p[0].e;
    bool turned = false;
    for (size_t j = 1; j < p.size(); ++j) {
      if (dir[j] == -d0) turned = true;
      if (turned && dir[j] == d0 && (p[j].e - e0) * d0 >= 0) {
        cycles.push_back({start, j + 1, true});
        start = j + 1;
        turned = false;
        if (start < p.size()) e0 = p[start].e;
      }
    }
  }
  if (start < p.size()) cycles.push_back({start, p.size(), false});
  return cycles;
}

// A marked cycle is complete when it turned back and ends near where it
// began.
bool ClosedCycle(const std::vector<CsvPoint>& p, size_t a, size_t b) {
  if (b - a < 3) return false;
  const std::vector<int> dir = SweepDirections(p, a, b);
  bool rising = false, falling = false;
  for (int d : dir) rising |= d > 0, falling |= d < 0;
  if (!rising || !falling) return false;
  double lo = p[a].e, hi = p[a].e;
  for (size_t j = a; j < b; ++j) lo = std::min(lo, p[j].e), hi = std::max(hi, p[j].e);
  const double tol = std::max(2.0 * MedianStep(p, a, b), 0.02 * (hi - lo));
  return std::fabs(p[b - 1].e - p[a].e) <= tol;
}

std::string ColumnLabel(const std::vector<std::string>& names, int c) {
  if (c >= 0 && static_cast<size_t>(c) < names.size() && !names[static_cast<size_t>(c)].empty())
    return names[static_cast<size_t>(c)];
  return "column " + std::to_string(c + 1);
}

ImportResult Failure(ImportResult& r, int line, const std::string& why) {
  r.errorLine = line;
  r.error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
  return std::move(r);
}

// Thins the points out to the store's capacity: every k-th point with the
// smallest k that fits, the first point always kept.
void Decimate(ImportResult& r) {
  const size_t n = r.points.size();
  r.readPoints = static_cast<int>(n);
  if (n <= static_cast<size_t>(kMaxPoints)) return;
  const size_t k = (n + kMaxPoints - 1) / kMaxPoints;
  std::vector<CsvPoint> kept;
  kept.reserve(kMaxPoints);
  for (size_t j = 0; j < n; j += k) kept.push_back(r.points[j]);
  r.points = std::move(kept);
  r.keepEvery = static_cast<int>(k);
}

// Picks the cycle; cycles come from marks (blocks or a cycle column) or
// from the sweep's reversals.
ImportResult ChooseCycle(ImportResult r, const std::vector<double>& marks, bool marked,
                         const ImportOptions& o, bool defaultAll) {
  std::vector<Cycle> cycles;
  if (marked) {
    size_t start = 0;
    for (size_t j = 1; j <= r.points.size(); ++j) {
      if (j == r.points.size() || marks[j] != marks[j - 1]) {
        cycles.push_back({start, j, ClosedCycle(r.points, start, j)});
        start = j;
      }
    }
  } else {
    cycles = CyclesByReversal(r.points);
  }
  r.cycleCount = static_cast<int>(cycles.size());
  r.cycleComplete.clear();
  for (const Cycle& c : cycles) r.cycleComplete.push_back(c.complete);
  int chosen = o.cycle;
  if (chosen == kImportFirstCompleteCycle) {
    if (defaultAll || cycles.size() <= 1) {
      chosen = kImportAllCycles;
    } else {
      chosen = 1;
      for (size_t c = 0; c < cycles.size(); ++c)
        if (cycles[c].complete) {
          chosen = static_cast<int>(c) + 1;
          break;
        }
    }
  }
  if (chosen == kImportAllCycles) {
    r.cycle = 0;
    return r;
  }
  if (chosen < 1 || chosen > r.cycleCount) {
    r.points.clear();
    return Failure(r, 0,
                   "cycle " + std::to_string(chosen) + " is not in the file (it holds " +
                       std::to_string(r.cycleCount) + (r.cycleCount == 1 ? " cycle)" : " cycles)"));
  }
  const Cycle& c = cycles[static_cast<size_t>(chosen - 1)];
  r.points = std::vector<CsvPoint>(r.points.begin() + static_cast<std::ptrdiff_t>(c.begin),
                                   r.points.begin() + static_cast<std::ptrdiff_t>(c.end));
  r.cycle = chosen;
  return r;
}

// The classic reading, for a plain file: values two per point, no line
// with more than two fields.
bool ReadPlain(std::string_view bytes, ImportResult& r) {
  CsvReader reader = ReadCsv(bytes);
  if (reader.error) return false;
  size_t commas = 0;
  for (char c : bytes) {
    if (c == ',') {
      if (++commas > 1) return false;
    } else if (c == '\n' || c == '\r') {
      commas = 0;
    }
  }
  r.format = ImportFormat::Plain;
  r.layout = "comma separated";
  r.columns = {"column 1", "column 2"};
  r.eColumn = 0;
  r.iColumn = 1;
  r.points = std::move(reader.points);
  return true;
}

ImportResult ReadTable(const std::vector<Line>& lines, ImportTable& t, const ImportOptions& o) {
  ImportResult r;
  r.format = t.format;
  r.layout = t.layout;
  r.fileOxidationPositive = t.oxidationPositive;
  r.facts = t.facts.Done();
  if (!t.error.empty()) return Failure(r, t.errorLine, t.error);

  std::vector<std::string_view> cells;
  // The number of columns: the names row's, or the widest of the first rows.
  size_t count = t.names.size();
  for (size_t k = 0; k < t.rows.size() && k < 50; ++k) {
    const Line& line = lines[static_cast<size_t>(t.rows[k].line)];
    if (SplitCells(line.text, t.sep, cells))
      return Failure(r, line.number, "more than " + std::to_string(kMaxImportCells) + " columns");
    if (t.names.empty()) count = std::max(count, cells.size());
  }
  for (size_t c = 0; c < count; ++c) r.columns.push_back(ColumnLabel(t.names, static_cast<int>(c)));
  for (size_t k = 0; k < t.rows.size() && k < static_cast<size_t>(kPreviewRows); ++k) {
    SplitCells(lines[static_cast<size_t>(t.rows[k].line)].text, t.sep, cells);
    std::vector<std::string> row;
    for (std::string_view c : cells) row.push_back(ToUtf8(c));
    r.firstRows.push_back(std::move(row));
  }
  if (t.rows.empty())
    return Failure(r, t.namesLine > 0 ? t.namesLine : (lines.empty() ? 1 : lines.back().number),
                   "no data rows below the column names");

  // Which columns hold numbers: judged on the first row.
  std::vector<bool> numeric(count, false);
  SplitCells(lines[static_cast<size_t>(t.rows[0].line)].text, t.sep, cells);
  for (size_t c = 0; c < count && c < cells.size(); ++c) numeric[c] = NumberLike(cells[c]);
  // Settings written into extra columns of the first row only (NOVA).
  for (size_t c = 0; c < count && c < cells.size() && c < t.names.size(); ++c) {
    double v = 0.0;
    if (CellNumber(cells[c], t.decimalComma, v)) t.facts.Note(t.names[c], v);
  }
  r.facts = t.facts.Done();
  std::vector<std::string> bases;
  for (size_t c = 0; c < count; ++c) bases.push_back(c < t.names.size() ? BaseName(t.names[c]) : "");
  std::vector<Unit> units;
  for (size_t c = 0; c < count; ++c) units.push_back(ColumnUnit(t, c));

  // A leading column of whole numbers counting by one is an index.
  auto countsByOne = [&](size_t c) {
    double prev = 0.0;
    size_t seen = 0;
    for (size_t k = 0; k < t.rows.size() && k < 20; ++k) {
      SplitCells(lines[static_cast<size_t>(t.rows[k].line)].text, t.sep, cells);
      double v = 0.0;
      if (c >= cells.size() || !CellNumber(cells[c], t.decimalComma, v) || v != std::floor(v)) return false;
      if (seen > 0 && v != prev + 1) return false;
      prev = v;
      ++seen;
    }
    return seen >= 2;
  };

  int e = -1, i = -1;
  int eRank = 0, iRank = 0;
  for (size_t c = 0; c < count; ++c) {
    const int pr = PotentialRank(bases[c]);
    if (pr > eRank) eRank = pr, e = static_cast<int>(c);
    const int cr = CurrentRank(bases[c]);
    if (cr > iRank) iRank = cr, i = static_cast<int>(c);
  }
  for (size_t c = 0; c < count && e < 0; ++c)
    if (units[c].kind == Unit::Potential && static_cast<int>(c) != i) e = static_cast<int>(c);
  for (size_t c = 0; c < count && i < 0; ++c)
    if (units[c].kind == Unit::Current && static_cast<int>(c) != e) i = static_cast<int>(c);
  // Otherwise the first numeric columns that are no index, time or cycle.
  for (size_t c = 0; c < count && (e < 0 || i < 0); ++c) {
    const int ci = static_cast<int>(c);
    if (!numeric[c] || ci == e || ci == i || IndexName(bases[c]) || TimeName(bases[c]) ||
        CycleName(bases[c]) || (c < t.names.size() && FlagName(Lower(Trim(t.names[c])))))
      continue;
    if (t.names.empty() && c + 2 < count && countsByOne(c)) continue;
    if (e < 0)
      e = ci;
    else
      i = ci;
  }
  const int namesLine = t.namesLine > 0 ? t.namesLine : lines[static_cast<size_t>(t.rows[0].line)].number;
  if (!o.eColumn.empty()) {
    e = OverrideColumn(o.eColumn, t.names, count);
    if (e < 0) return Failure(r, namesLine, "no column \"" + o.eColumn + "\" for the potential");
  }
  if (!o.iColumn.empty()) {
    i = OverrideColumn(o.iColumn, t.names, count);
    if (i < 0) return Failure(r, namesLine, "no column \"" + o.iColumn + "\" for the current");
  }
  if (e < 0 || i < 0) return Failure(r, namesLine, "no two columns of numbers for E and I");
  if (e == i) return Failure(r, namesLine, "the potential and the current are the same column");
  r.eColumn = e;
  r.iColumn = i;
  const Unit eu = units[static_cast<size_t>(e)], iu = units[static_cast<size_t>(i)];
  if (eu.kind == Unit::Current)
    return Failure(r, namesLine,
                   "the potential column " + r.columns[static_cast<size_t>(e)] + " holds a current");
  if (iu.kind == Unit::Potential)
    return Failure(r, namesLine,
                   "the current column " + r.columns[static_cast<size_t>(i)] + " holds a potential");
  if (const std::string unit = ColumnUnitText(t, static_cast<size_t>(i)); PerArea(unit))
    return Failure(r, namesLine,
                   "the current column " + r.columns[static_cast<size_t>(i)] + " holds a current density (" +
                       unit + "), not a current");
  r.eUnit = eu.kind == Unit::None ? "V" : eu.text;
  r.iUnit = iu.kind == Unit::None ? "A" : iu.text;
  const double eScale = eu.scale, iScale = iu.scale;
  // A file whose names only those instruments write keeps their sign rule.
  const std::string& eb = bases[static_cast<size_t>(e)];
  const std::string& ib = bases[static_cast<size_t>(i)];
  if (PotentialRank(eb) == 3 || CurrentRank(ib) == 3) r.fileOxidationPositive = true;
  r.negated = r.fileOxidationPositive ? !o.keepFileSign : o.reverseSign;
  const double sign = r.negated ? -1.0 : 1.0;

  // A time column, in seconds (or milliseconds by its unit).
  int timeColumn = -1;
  double timeScale = 1.0;
  for (size_t c = 0; c < count && timeColumn < 0; ++c)
    if (numeric[c] && TimeName(bases[c]) && static_cast<int>(c) != e && static_cast<int>(c) != i) {
      timeColumn = static_cast<int>(c);
      const std::string unit = Lower(ColumnUnitText(t, c));
      timeScale = unit == "ms" ? 1e-3 : 1.0;
    }

  int marker = -1;
  if (!t.blocks)
    for (size_t c = 0; c < count; ++c)
      if (CycleName(bases[c])) {
        marker = static_cast<int>(c);
        break;
      }

  std::vector<double> marks;
  double lastMark = 0.0;
  for (const ImportTable::Row& row : t.rows) {
    const Line& line = lines[static_cast<size_t>(row.line)];
    SplitCells(line.text, t.sep, cells);
    auto cell = [&](int c) {
      return static_cast<size_t>(c) < cells.size() ? cells[static_cast<size_t>(c)] : std::string_view();
    };
    const std::string_view ec = cell(e), ic = cell(i);
    if (ec.empty() && ic.empty()) {
      ++r.skippedRows;
      continue;
    }
    if (ec.empty()) return Failure(r, line.number, "the potential column is empty");
    if (ic.empty()) return Failure(r, line.number, "the current column is empty");
    double ev = 0.0, iv = 0.0;
    if (!CellNumber(ec, t.decimalComma, ev))
      return Failure(r, line.number, "no number in the potential column");
    if (!CellNumber(ic, t.decimalComma, iv))
      return Failure(r, line.number, "no number in the current column");
    if (t.blocks) {
      lastMark = row.block;
    } else if (marker >= 0) {
      double m = 0.0;
      if (CellNumber(cell(marker), t.decimalComma, m)) lastMark = m;
    }
    // Keep what a failure further on leaves in the store within bounds.
    double tv = -1.0;
    if (timeColumn >= 0 && CellNumber(cell(timeColumn), t.decimalComma, tv))
      tv *= timeScale;
    else
      tv = -1.0;
    r.points.push_back({ev * eScale, sign * iv * iScale, tv});
    marks.push_back(lastMark);
  }
  if (r.points.empty()) return Failure(r, lines.back().number, "no row holds a potential and a current");
  if (t.blocks)
    r.cycleSource = "CURVE blocks";
  else if (marker >= 0)
    r.cycleSource = r.columns[static_cast<size_t>(marker)] + " column";
  else
    r.cycleSource = "sweep reversals";
  r = ChooseCycle(std::move(r), marks, t.blocks || marker >= 0, o, !t.header);
  if (!r.error.empty()) return r;
  Decimate(r);
  return r;
}

ImportResult ReadPoints(std::string_view bytes, const ImportOptions& o) {
  ImportResult r;
  if (ReadPlain(bytes, r)) {
    // A plain file reads whole unless a cycle is asked for by number.
    r.cycleSource = "sweep reversals";
    if (o.reverseSign) {
      for (CsvPoint& p : r.points) p.i = -p.i;
      r.negated = true;
    }
    if (o.cycle > 0) {
      r = ChooseCycle(std::move(r), {}, false, o, true);
      if (!r.error.empty()) return r;
    }
    Decimate(r);
    return r;
  }
  const std::vector<Line> lines = SplitLines(bytes);
  ImportTable t;
  if (!LocateGamry(lines, t) && !LocateBioLogic(lines, t) && !LocateCHInstruments(lines, t))
    LocateDelimited(lines, t);
  ImportResult out = ReadTable(lines, t, o);
  if (!out.error.empty() && out.points.size() > static_cast<size_t>(kMaxPoints))
    out.points.resize(static_cast<size_t>(kMaxPoints));
  return out;
}

}  // namespace

// A curve of one point has no E step: the store would take it from whatever
// point 2 held before.
namespace {

// Text in UTF-16 or UTF-32, by its byte-order mark or, without one, by the
// zero bytes of ASCII characters: the name iconv knows it by and the name
// shown; none for any other text.
struct WideEncoding {
  const char* iconvName = nullptr;
  const char* shown = nullptr;
};

WideEncoding WideEncodingOf(std::string_view b) {
  auto at = [&b](size_t k) { return k < b.size() ? static_cast<unsigned char>(b[k]) : 0x100u; };
  if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
    return {"UTF-32BE", "UTF-32 (big endian)"};
  if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)
    return {"UTF-32LE", "UTF-32 (little endian)"};
  if (at(0) == 0xFE && at(1) == 0xFF) return {"UTF-16BE", "UTF-16 (big endian)"};
  if (at(0) == 0xFF && at(1) == 0xFE) return {"UTF-16LE", "UTF-16 (little endian)"};
  // Without a mark: most of the first bytes zero, in the pattern of ASCII text.
  const size_t n = std::min<size_t>(b.size() & ~size_t{3}, 256);
  if (n < 4) return {};
  size_t zeros[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < n; ++k) zeros[k % 4] += b[k] == '\0' ? 1 : 0;
  const size_t quarter = n / 4;
  auto mostly = [quarter](size_t z) { return z * 10 >= quarter * 9; };
  auto rarely = [quarter](size_t z) { return z * 10 <= quarter; };
  if (rarely(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && mostly(zeros[3]))
    return {"UTF-32LE", "UTF-32 (little endian)"};
  if (mostly(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && rarely(zeros[3]))
    return {"UTF-32BE", "UTF-32 (big endian)"};
  if (rarely(zeros[0]) && mostly(zeros[1]) && rarely(zeros[2]) && mostly(zeros[3]))
    return {"UTF-16LE", "UTF-16 (little endian)"};
  if (mostly(zeros[0]) && rarely(zeros[1]) && mostly(zeros[2]) && rarely(zeros[3]))
    return {"UTF-16BE", "UTF-16 (big endian)"};
  return {};
}

// The text decoded to UTF-8 by the C library's converter; false when it does
// not decode.
bool DecodeToUtf8(std::string_view bytes, const char* from, std::string& out) {
  iconv_t cd = ::iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(bytes);
  out.assign(in.size() * 2 + 16, '\0');
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t done = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  if (done == static_cast<size_t>(-1) || srcLeft != 0) return false;
  out.resize(out.size() - dstLeft);
  return true;
}

}  // namespace

namespace {
ImportResult ReadDecoded(std::string_view bytes, const ImportOptions& o);
}  // namespace

ImportResult ReadCurveImport(std::string_view bytes, const ImportOptions& o) {
  if (const WideEncoding wide = WideEncodingOf(bytes); wide.iconvName) {
    std::string text;
    if (!DecodeToUtf8(bytes, wide.iconvName, text)) {
      ImportResult r;
      return Failure(r, 0, std::string("the file is ") + wide.shown + " text that does not decode");
    }
    // A byte-order mark, now in UTF-8, is dropped with the lines.
    ImportResult r = ReadDecoded(text, o);
    r.layout += std::string(r.layout.empty() ? "" : ", ") + wide.shown;
    return r;
  }
  return ReadDecoded(bytes, o);
}

namespace {

ImportResult ReadDecoded(std::string_view bytes, const ImportOptions& o) {
  ImportResult r = ReadPoints(bytes, o);
  if (r.error.empty() && r.points.size() == 1) {
    // The last line that holds anything is the one to blame.
    int last = 1;
    for (const Line& line : SplitLines(bytes))
      if (!Trim(line.text).empty()) last = line.number;
    return Failure(r, last, "the curve has only one point; a curve needs two or more");
  }
  return r;
}

}  // namespace

const char* ReadImportFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    switch (errno) {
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
  struct stat info {};
  const char* failure = nullptr;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure = err::kPathAccess;  // a folder, a FIFO, a device
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = err::kPathAccess;
        break;
      }
      if (n == 0) break;
      if (bytes.size() + static_cast<size_t>(n) > kImportMaxBytes) {
        failure = "the file is larger than 64 MB";
        break;
      }
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (failure) bytes.clear();
  return failure;
}

std::vector<std::string> ImportReportLines(const ImportResult& r) {
  std::vector<std::string> out;
  if (r.format == ImportFormat::Plain && r.cycle == 0 && r.keepEvery == 1 && !r.negated) return out;
  auto add = [&](const PrintLine& l) { out.push_back(l.str()); };
  if (r.format != ImportFormat::Plain) {
    add(PrintLine() << "File format: " << ';' << ImportFormatName(r.format) << ';' << " (" << ';' << r.layout
                    << ';' << ")");
    auto column = [&](const char* what, int c, const std::string& unit) {
      add(PrintLine() << what << ';' << r.columns[static_cast<size_t>(c)] << ';' << ", unit " << ';' << unit);
    };
    column("E column: ", r.eColumn, r.eUnit);
    column("I column: ", r.iColumn, r.iUnit);
    if (r.negated && r.fileOxidationPositive)
      add(PrintLine() << "Current sign reversed: the file has oxidation current positive");
    else if (r.negated)
      add(PrintLine() << "Current sign reversed, as chosen in the preview");
    else if (r.fileOxidationPositive)
      add(PrintLine() << "Current sign of the file kept: oxidation current positive");
  }
  if (r.format == ImportFormat::Plain && r.negated)
    add(PrintLine() << "Current sign reversed, as chosen in the preview");
  if (r.cycle > 0)
    add(PrintLine() << "Cycle" << ';' << r.cycle << ';' << "of" << ';' << r.cycleCount << ';' << "imported ("
                    << ';' << r.cycleSource << ';' << ")");
  else if (r.cycleCount > 1)
    add(PrintLine() << "All" << ';' << r.cycleCount << ';' << "cycles imported (" << ';' << r.cycleSource
                    << ';' << ")");
  if (r.skippedRows > 0) add(PrintLine() << "Rows without E and I skipped = " << ',' << r.skippedRows);
  if (r.keepEvery > 1) {
    add(PrintLine() << "Points read = " << ',' << r.readPoints);
    add(PrintLine() << "Every k-th point kept, k = " << ',' << r.keepEvery);
  }
  auto fact = [&](const char* what, const std::optional<double>& v, const char* unit) {
    if (v) add(PrintLine() << what << ',' << *v << ';' << unit);
  };
  fact("Scan rate in file = ", r.facts.scanRate, "V/s");
  fact("E step in file = ", r.facts.eStep, "V");
  fact("E high in file = ", r.facts.eHigh, "V");
  fact("E low in file = ", r.facts.eLow, "V");
  return out;
}

}  // namespace zorvan
