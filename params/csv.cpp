// The data file's value reader: a byte-at-a-time field scanner, so the text
// may arrive in pieces split anywhere.
#include "params/csv.h"

#include <cmath>

#include "params/number_text.h"

namespace zorvan {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

void Fail(CsvReader& r, const char* description) {
  if (!r.error) r.error = description;
}

void TakeValue(CsvReader& r, double x) {
  if (!r.havePending) {
    if (r.points.size() >= static_cast<size_t>(kMaxPoints)) return Fail(r, err::kSubscript);
    r.pending = x;
    r.havePending = true;
    return;
  }
  r.points.push_back({r.pending, x});
  r.havePending = false;
}

void ResetField(CsvReader& r) {
  r.field.clear();
  r.fieldGap = false;
  r.fieldBad = false;
}

// Ends the current field at a comma (byComma) or at a line break or the end
// of the text. An empty field that no comma touches is a blank line and is
// no field at all.
void EndField(CsvReader& r, bool byComma) {
  const bool empty = r.field.empty() && !r.fieldBad;
  if (empty && !byComma && !r.afterComma) return;
  double x = 0.0;
  if (empty || r.fieldBad || !ReadNumberStrict(r.field, x) || !std::isfinite(x))
    return Fail(r, err::kTypeMismatch);
  TakeValue(r, x);
  r.afterComma = byComma;
  ResetField(r);
}

void TakeByte(CsvReader& r, char c) {
  switch (c) {
    case ',':
      EndField(r, true);
      return;
    case '\r':
    case '\n':
      EndField(r, false);
      return;
    case ' ':
    case '\t':
      if (!r.field.empty() || r.fieldBad) r.fieldGap = true;
      return;
    default:
      // A field that can no longer be a number fails at once rather than
      // at its end, which a text without commas or line breaks (a device
      // such as /dev/zero) might never reach. The result is the same: such
      // a field always ends the reading with "Type mismatch".
      if (r.fieldGap || r.field.size() >= kCsvMaxFieldChars) {
        r.fieldBad = true;
        return Fail(r, err::kTypeMismatch);
      }
      if (!r.fieldBad) r.field.push_back(c);
      return;
  }
}

// Replays the bytes of a byte-order mark that turned out not to be one.
void ReleaseHeldBom(CsvReader& r) {
  for (int j = 0; j < r.bomMatched && !r.error; ++j) TakeByte(r, static_cast<char>(kBom[j]));
  r.bomMatched = 0;
  r.bomDone = true;
}

}  // namespace

void CsvFeed(CsvReader& r, std::string_view bytes) {
  if (r.finished) return;
  for (char c : bytes) {
    if (r.error) return;
    if (!r.bomDone) {
      if (static_cast<unsigned char>(c) == kBom[r.bomMatched]) {
        if (++r.bomMatched == 3) {
          r.bomMatched = 0;
          r.bomDone = true;
        }
        continue;
      }
      ReleaseHeldBom(r);
      if (r.error) return;
    }
    TakeByte(r, c);
  }
}

void CsvFinish(CsvReader& r) {
  if (r.finished) return;
  if (!r.bomDone && !r.error) ReleaseHeldBom(r);
  r.finished = true;
  if (r.error) return;
  if (!r.field.empty() || r.fieldBad || r.afterComma) EndField(r, false);
  if (r.error) return;
  if (r.havePending || r.points.empty()) Fail(r, err::kPastEnd);
}

CsvReader ReadCsv(std::string_view bytes) {
  CsvReader r;
  CsvFeed(r, bytes);
  CsvFinish(r);
  return r;
}

}  // namespace zorvan
