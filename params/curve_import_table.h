// The importer's inner pieces, shared by the layout readers
// (curve_import_formats.cpp) and the table reader (curve_import.cpp): the
// text's lines, cells and numbers, column units, and the located table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "params/curve_import.h"

namespace zorvan::import_detail {

struct Line {
  std::string_view text;
  int number = 0;  // from 1
};

// Splits at CR LF, LF or CR; a leading UTF-8 byte-order mark is dropped.
std::vector<Line> SplitLines(std::string_view bytes);

std::string_view Trim(std::string_view s);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
std::string Lower(std::string_view s);

// Cells of a line: at sep, or at runs of blanks when sep is ' '. Cells are
// trimmed of blanks; with sep other than ' ', a cell in double quotes is
// the text between them. At most kMaxImportCells cells: true when the line
// holds more (the rest is not split, so that a hostile line costs no more
// than a wide table).
inline constexpr size_t kMaxImportCells = 1000;
bool SplitCells(std::string_view line, char sep, std::vector<std::string_view>& cells);

// A cell's number: finite, with a decimal comma read as a point where
// decimalComma is set.
bool CellNumber(std::string_view cell, bool decimalComma, double& x);
// Looks like a number (nan, inf and values outside the double range
// included), so that a line of such cells is data rather than a header.
bool NumberLike(std::string_view cell);

// The text as UTF-8: text that is not valid UTF-8 is taken as Windows-1252.
std::string ToUtf8(std::string_view s);

// A column's unit, read from its name ("Potential/V", "E (mV)", "I [uA]")
// or from a units row ("V vs. Ref.").
struct Unit {
  enum Kind { None, Potential, Current } kind = None;
  double scale = 1.0;  // to V or A
  std::string text;    // "V", "mA", "µA", ...
};
Unit UnitOf(std::string_view text);
// The unit part of a column name, or "" when it has none.
std::string_view UnitPart(std::string_view name);
// The name without its unit, lower case, blanks squeezed.
std::string BaseName(std::string_view name);

// Header facts from "key value" pairs; keys as the file writes them (units
// in the key, such as "Scan Rate (V/s)").
struct FactCollector {
  ImportFacts facts;
  std::vector<double> vertices;  // unordered scan limits (E1/E2, VLIMIT1/2)
  // True when the key names a fact.
  bool Note(std::string_view key, double value, std::string_view unitOverride = {});
  ImportFacts Done() const;
};

// A located table: the rows that hold the points and how to split them.
struct ImportTable {
  ImportFormat format = ImportFormat::Delimited;
  std::string layout;
  char sep = ',';
  bool decimalComma = false;
  std::vector<std::string> names;  // UTF-8; empty without a names row
  std::vector<std::string> units;  // a units row below the names, if any
  int namesLine = 0;               // 0 without names
  bool header = false;             // names or header lines before the data
  bool oxidationPositive = false;
  struct Row {
    int line = 0;   // index into the lines
    int block = 0;  // a CURVE block's number, 0 elsewhere
  };
  std::vector<Row> rows;
  bool blocks = false;  // cycles are the blocks
  FactCollector facts;
  std::string error;  // a failure found while locating the table
  int errorLine = 0;
};

// The layout readers: each returns true when the text is its layout and
// fills the table (or its error).
bool LocateGamry(const std::vector<Line>& lines, ImportTable& t);
bool LocateBioLogic(const std::vector<Line>& lines, ImportTable& t);
bool LocateCHInstruments(const std::vector<Line>& lines, ImportTable& t);
// Any delimited text (NOVA's export recognised by its names).
void LocateDelimited(const std::vector<Line>& lines, ImportTable& t);

}  // namespace zorvan::import_detail
