// The data file's values: a sequence of numeric fields, two per point
// (potential, value). A pure reader over bytes, fed in pieces of any size, so
// Import Data can stream a file of any length and the fuzz target can drive
// it directly.
//
// Fields end at a comma or at a line break (CR, LF or CR LF); blanks (spaces
// and tabs) around a field are skipped. A line holding nothing but blanks
// ends no field, so blank lines (trailing ones included) are ignored. Values
// are taken strictly in order, two per point, so a point may span lines. A
// leading UTF-8 byte-order mark is skipped.
//
// Reading stops at the first failure, with one of these descriptions:
//   "Type mismatch"           a field that is not a finite number: text,
//                             an empty field next to a comma, "nan", "inf",
//                             a value outside the double range, or a field
//                             longer than kCsvMaxFieldChars characters
//   "Subscript out of range"  a value for point kMaxPoints + 1
//   "Input past end of file"  the end of the text in the middle of a point,
//                             or a text without any value at all
// The complete points read before the failure are kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "params/core.h"

namespace zorvan {

inline constexpr size_t kCsvMaxFieldChars = 1024;

struct CsvPoint {
  double e = 0.0;   // potential
  double i = 0.0;   // value
  double t = -1.0;  // time (s) where the file has a time column, else -1
};

struct CsvReader {
  std::vector<CsvPoint> points;  // complete points, at most kMaxPoints
  const char* error = nullptr;   // first failure; nullptr while none
  bool finished = false;         // CsvFinish has run

  // Field scanner state.
  std::string field;         // the field's text without blanks around it
  bool fieldGap = false;     // blanks seen after the field's text began
  bool fieldBad = false;     // the field cannot be a number
  bool afterComma = false;   // the current field follows a comma
  bool havePending = false;  // a potential read, its value still to come
  double pending = 0.0;
  int bomMatched = 0;    // bytes of a leading byte-order mark held back so far
  bool bomDone = false;  // the start of the text has been decided
};

// Feeds the next piece of the text. Does nothing once a failure is recorded
// or after CsvFinish.
void CsvFeed(CsvReader& r, std::string_view bytes);
// Marks the end of the text: ends the last field and checks that the text
// ended between points and held at least one.
void CsvFinish(CsvReader& r);
// The whole text at once.
CsvReader ReadCsv(std::string_view bytes);

}  // namespace zorvan
