// Where each layout keeps its table: the instruments' own headers (Gamry
// EXPLAIN, BioLogic EC-Lab, CH Instruments) and any delimited text, with
// the header facts each of them states.
#include <algorithm>
#include <cctype>
#include <string>

#include "params/curve_import_table.h"
#include "params/number_text.h"

namespace zorvan::import_detail {

namespace {

bool IsBlankLine(const Line& l) { return Trim(l.text).empty(); }

// A header value: a number with a point or a decimal comma.
bool HeaderNumber(std::string_view text, double& x) {
  return CellNumber(text, false, x) || CellNumber(text, true, x);
}

// "Key = value" or "Key: value" header lines.
void NoteKeyValueLine(std::string_view text, FactCollector& facts) {
  size_t at = text.find('=');
  if (at == std::string_view::npos) at = text.find(':');
  if (at == std::string_view::npos) return;
  double v = 0.0;
  std::string_view value = Trim(text.substr(at + 1));
  // A unit after the number ("0.1 V/s") stays out of the number.
  const size_t blank = value.find(' ');
  std::string_view unit;
  if (blank != std::string_view::npos) {
    unit = Trim(value.substr(blank + 1));
    value = value.substr(0, blank);
  }
  if (!HeaderNumber(value, v)) return;
  const std::string_view key = Trim(text.substr(0, at));
  if (unit.empty())
    facts.Note(key, v);
  else
    facts.Note(key, v, unit);
}

// Whether a data cell of these rows holds a decimal comma.
bool AnyDecimalComma(const std::vector<Line>& lines, const std::vector<ImportTable::Row>& rows, char sep) {
  if (sep == ',') return false;
  std::vector<std::string_view> cells;
  const size_t n = std::min<size_t>(rows.size(), 50);
  for (size_t k = 0; k < n; ++k) {
    SplitCells(lines[static_cast<size_t>(rows[k].line)].text, sep, cells);
    for (std::string_view c : cells)
      if (c.find(',') != std::string_view::npos && NumberLike(c)) return true;
  }
  return false;
}

void SetNames(ImportTable& t, std::string_view text, int lineNumber, size_t dataCells = 0) {
  std::vector<std::string_view> cells;
  SplitCells(text, t.sep, cells);
  if (t.sep == ' ' && cells.size() != dataCells) {
    // Names with blanks in them ("Potential (V)  Current (A)"): split at
    // runs of two or more blanks.
    std::vector<std::string_view> wide;
    size_t i = 0;
    const std::string_view s = Trim(text);
    while (i < s.size()) {
      size_t j = s.find("  ", i);
      if (j == std::string_view::npos) j = s.size();
      wide.push_back(Trim(s.substr(i, j - i)));
      i = j;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    if (wide.size() == dataCells) cells = wide;
  }
  t.names.clear();
  for (std::string_view c : cells) t.names.push_back(ToUtf8(c));
  t.namesLine = lineNumber;
}

void Fail(ImportTable& t, int line, std::string why) {
  if (!t.error.empty()) return;
  t.error = std::move(why);
  t.errorLine = line;
}

}  // namespace

// Gamry EXPLAIN: tab-separated keyword lines ("SCANRATE<TAB>QUANT<TAB>100
// <TAB>Scan Rate (mV/s)"), then for each cycle "CURVEn<TAB>TABLE<TAB>count",
// a names row, a units row and the data rows, each starting with a tab.
bool LocateGamry(const std::vector<Line>& lines, ImportTable& t) {
  size_t first = 0;
  while (first < lines.size() && IsBlankLine(lines[first])) ++first;
  bool explain = first < lines.size() && Trim(lines[first].text) == "EXPLAIN";
  auto isCurve = [](std::string_view text) {
    if (text.substr(0, 5) != "CURVE") return false;
    size_t i = 5;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i, 6) == "\tTABLE";
  };
  if (!explain) {
    for (const Line& l : lines)
      if (isCurve(l.text)) {
        explain = true;
        break;
      }
  }
  if (!explain) return false;
  t.format = ImportFormat::Gamry;
  t.layout = "tab separated";
  t.sep = '\t';
  t.header = true;
  t.oxidationPositive = true;
  t.blocks = true;
  std::vector<std::string_view> cells;
  int block = 0;
  std::vector<std::string> firstNames;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    if (isCurve(text)) {
      ++block;
      // The names and units rows are text: a row of numbers straight after
      // the CURVE line is data, and without names the columns are unknown.
      std::vector<std::string_view> probe;
      auto numbersRow = [&](size_t k) {
        SplitCells(lines[k].text, '\t', probe);
        int numbers = 0;
        for (std::string_view c : probe) numbers += NumberLike(c) ? 1 : 0;
        return numbers >= 2;
      };
      if (i + 2 >= lines.size() || numbersRow(i + 1) || numbersRow(i + 2)) {
        Fail(t, lines[i].number, "the CURVE block has no names and units rows");
        return true;
      }
      // "CURVEn<TAB>TABLE<TAB>count": the rows the block must hold.
      SplitCells(text, '\t', probe);
      double declared = -1.0;
      if (probe.size() >= 3 && !CellNumber(probe[2], false, declared)) declared = -1.0;
      SplitCells(lines[i + 1].text, '\t', cells);
      std::vector<std::string> names;
      for (std::string_view c : cells) names.push_back(ToUtf8(c));
      if (block == 1) {
        t.names = names;
        t.namesLine = lines[i + 1].number;
        SplitCells(lines[i + 2].text, '\t', cells);
        for (std::string_view c : cells) t.units.push_back(ToUtf8(c));
      } else if (names != t.names) {
        Fail(t, lines[i + 1].number, "the columns differ from those of the first CURVE block");
        return true;
      }
      size_t j = i + 3;
      size_t held = 0;
      for (; j < lines.size(); ++j) {
        const std::string_view row = lines[j].text;
        if (!row.empty() && row[0] != '\t' && !IsBlankLine(lines[j])) break;
        if (!IsBlankLine(lines[j])) {
          t.rows.push_back({static_cast<int>(j), block});
          ++held;
        }
      }
      if (declared >= 0.0 && static_cast<double>(held) != declared) {
        const int at = j < lines.size() ? lines[j].number : lines[i].number;
        const std::string count = PlainNumber(declared);
        Fail(t, at,
             j < lines.size() && static_cast<double>(held) < declared
                 ? "a line that is no row of the table interrupts CURVE block " + std::to_string(block) +
                       " after " + std::to_string(held) + " of its " + count + " rows"
                 : "CURVE block " + std::to_string(block) + " declares " + count + " rows but holds " +
                       std::to_string(held));
        return true;
      }
      i = j - 1;
      continue;
    }
    // A keyword line: KEY, TYPE, VALUE, ..., label.
    SplitCells(text, '\t', cells);
    if (cells.size() < 4) continue;
    const std::string_view type = cells[1];
    if (type != "QUANT" && type != "POTEN" && type != "IQUANT") continue;
    double v = 0.0;
    if (!HeaderNumber(cells[2], v)) continue;
    const std::string label = ToUtf8(cells.back());
    const std::string_view key = cells[0];
    if (key == "SCANRATE" || key == "STEPSIZE" || key == "VLIMIT1" || key == "VLIMIT2")
      t.facts.Note(label, v);
  }
  if (block == 0) Fail(t, lines.empty() ? 1 : lines.back().number, "no CURVE table in the file");
  t.decimalComma = AnyDecimalComma(lines, t.rows, '\t');
  if (t.decimalComma) t.layout += ", decimal comma";
  return true;
}

// BioLogic EC-Lab ASCII: "EC-Lab ASCII FILE", "Nb header lines : N"; line N
// is the names row and the data follow, tab separated.
bool LocateBioLogic(const std::vector<Line>& lines, ImportTable& t) {
  if (lines.empty() || Trim(lines[0].text) != "EC-Lab ASCII FILE") return false;
  t.format = ImportFormat::BioLogic;
  t.layout = "tab separated";
  t.sep = '\t';
  t.header = true;
  t.oxidationPositive = true;
  int headerLines = 0;
  for (size_t i = 1; i < lines.size() && i < 5; ++i) {
    const std::string_view text = Trim(lines[i].text);
    if (!StartsWithNoCase(text, "Nb header lines")) continue;
    const size_t colon = text.find(':');
    double v = 0.0;
    if (colon == std::string_view::npos || !CellNumber(text.substr(colon + 1), false, v) || v < 3 ||
        v != static_cast<double>(static_cast<long long>(v)) || v > static_cast<double>(lines.size())) {
      Fail(t, lines[i].number, "the header line count is not a line number of the file");
      return true;
    }
    headerLines = static_cast<int>(v);
    break;
  }
  if (headerLines == 0) {
    Fail(t, lines.size() > 1 ? lines[1].number : 1, "no \"Nb header lines\" line");
    return true;
  }
  // Header lines: "key<two or more blanks>value"; "dE/dt" takes its unit
  // from the "dE/dt unit" line.
  std::optional<double> rate;
  std::string rateUnit = "mV/s";
  for (int i = 1; i < headerLines - 1; ++i) {
    const std::string_view text = lines[static_cast<size_t>(i)].text;
    size_t at = text.find("  ");
    const size_t tab = text.find('\t');
    if (tab != std::string_view::npos && (at == std::string_view::npos || tab < at)) at = tab;
    if (at == std::string_view::npos) continue;
    const std::string_view key = Trim(text.substr(0, at));
    std::string_view value = Trim(text.substr(at));
    const size_t more = value.find_first_of(" \t");
    if (more != std::string_view::npos) value = value.substr(0, more);  // one value per sequence
    if (key == "dE/dt unit") {
      rateUnit = std::string(value);
      continue;
    }
    double v = 0.0;
    if (!HeaderNumber(value, v)) continue;
    if (key == "dE/dt") {
      rate = v;
      continue;
    }
    t.facts.Note(key, v);
  }
  if (rate) t.facts.Note("dE/dt", *rate, rateUnit);
  SetNames(t, lines[static_cast<size_t>(headerLines - 1)].text,
           lines[static_cast<size_t>(headerLines - 1)].number);
  while (!t.names.empty() && t.names.back().empty()) t.names.pop_back();  // a trailing tab
  // A count too large by a line or more would take the first data row for
  // the names and drop it.
  size_t numbers = 0;
  for (const std::string& n : t.names) numbers += NumberLike(n) ? 1 : 0;
  if (numbers * 2 > t.names.size()) {
    Fail(t, t.namesLine,
         "the header line count " + std::to_string(headerLines) + " ends the header on a row of numbers");
    return true;
  }
  for (size_t j = static_cast<size_t>(headerLines); j < lines.size(); ++j)
    if (!IsBlankLine(lines[j])) t.rows.push_back({static_cast<int>(j), 0});
  t.decimalComma = AnyDecimalComma(lines, t.rows, '\t');
  if (t.decimalComma) t.layout += ", decimal comma";
  return true;
}

// CH Instruments text export: a date line, the technique, "Key = value"
// lines, perhaps per-segment results, then "Potential/V, Current/A" and the
// data.
bool LocateCHInstruments(const std::vector<Line>& lines, ImportTable& t) {
  size_t names = lines.size();
  bool chHeader = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = Trim(lines[i].text);
    if (StartsWithNoCase(text, "Init E (V) =") || StartsWithNoCase(text, "Scan Rate (V/s) =") ||
        StartsWithNoCase(text, "Instrument Model:"))
      chHeader = true;
    // The names row, comma or tab separated as the export was asked.
    if (StartsWithNoCase(text, "Potential/V,") || StartsWithNoCase(text, "Potential/V\t")) {
      names = i;
      break;
    }
  }
  if (!chHeader || names == lines.size()) return false;
  const bool tabs = StartsWithNoCase(Trim(lines[names].text), "Potential/V\t");
  t.format = ImportFormat::CHInstruments;
  t.layout = tabs ? "tab separated" : "comma separated";
  t.sep = tabs ? '\t' : ',';
  t.header = true;
  t.oxidationPositive = true;
  for (size_t i = 0; i < names; ++i) NoteKeyValueLine(lines[i].text, t.facts);
  SetNames(t, lines[names].text, lines[names].number);
  for (size_t j = names + 1; j < lines.size(); ++j)
    if (!IsBlankLine(lines[j])) t.rows.push_back({static_cast<int>(j), 0});
  return true;
}

namespace {

// A line that holds data rather than header text: at least two cells that
// look like numbers, and no more text cells than number cells.
bool DataLike(std::string_view text, char sep, std::vector<std::string_view>& cells) {
  SplitCells(text, sep, cells);
  int numbers = 0, texts = 0;
  for (std::string_view c : cells) {
    if (c.empty()) continue;
    if (NumberLike(c))
      ++numbers;
    else
      ++texts;
  }
  return numbers >= 2 && numbers >= texts;
}

bool AllUnits(const std::vector<std::string_view>& cells) {
  if (cells.empty()) return false;
  for (std::string_view c : cells) {
    if (c.empty() || c == "s" || c == "#" || c == "C" || c == "Hz") continue;
    if (UnitOf(c).kind == Unit::None) return false;
  }
  return true;
}

}  // namespace

void LocateDelimited(const std::vector<Line>& lines, ImportTable& t) {
  t.format = ImportFormat::Delimited;
  // The separator from the last lines, which hold data: the first of tab,
  // semicolon and comma that nearly all of them hold, else blanks.
  std::vector<size_t> tail;
  for (size_t i = lines.size(); i-- > 0 && tail.size() < 20;)
    if (!IsBlankLine(lines[i])) tail.push_back(i);
  t.sep = ' ';
  for (char sep : {'\t', ';', ','}) {
    size_t with = 0;
    for (size_t i : tail)
      if (lines[i].text.find(sep) != std::string_view::npos) ++with;
    if (with > 0 && with * 2 >= tail.size()) {
      t.sep = sep;
      break;
    }
  }
  std::vector<std::string_view> cells;
  size_t data = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (DataLike(lines[i].text, t.sep, cells)) {
      data = i;
      break;
    }
  }
  if (data == lines.size()) {
    Fail(t, lines.empty() ? 1 : lines.back().number, "no table of numbers in the file");
    return;
  }
  // The names row: the nearest line above the data that splits into cells
  // (with a units row between them, perhaps).
  size_t above = data;
  while (above > 0 && IsBlankLine(lines[above - 1])) --above;
  size_t headerEnd = above;  // lines before this are header lines
  if (above > 0) {
    SplitCells(lines[above - 1].text, t.sep, cells);
    if (cells.size() >= 2) {
      size_t namesAt = above - 1;
      if (AllUnits(cells) && namesAt > 0) {
        std::vector<std::string_view> prev;
        SplitCells(lines[namesAt - 1].text, t.sep, prev);
        if (prev.size() == cells.size()) {
          for (std::string_view c : cells) t.units.push_back(ToUtf8(c));
          --namesAt;
        }
      }
      std::vector<std::string_view> first;
      SplitCells(lines[data].text, t.sep, first);
      SetNames(t, lines[namesAt].text, lines[namesAt].number, first.size());
      headerEnd = namesAt;
    }
  }
  for (size_t i = 0; i < headerEnd; ++i) NoteKeyValueLine(lines[i].text, t.facts);
  t.header = data > 0 && above > 0;
  for (size_t j = data; j < lines.size(); ++j)
    if (!IsBlankLine(lines[j])) t.rows.push_back({static_cast<int>(j), 0});
  t.decimalComma = AnyDecimalComma(lines, t.rows, t.sep);
  switch (t.sep) {
    case '\t':
      t.layout = "tab separated";
      break;
    case ';':
      t.layout = "semicolon separated";
      break;
    case ',':
      t.layout = "comma separated";
      break;
    default:
      t.layout = "blank separated";
      break;
  }
  if (t.decimalComma) t.layout += ", decimal comma";
  for (const std::string& n : t.names)
    if (n.rfind("WE(", 0) == 0) {
      t.format = ImportFormat::Nova;
      t.oxidationPositive = true;
      break;
    }
}

}  // namespace zorvan::import_detail
