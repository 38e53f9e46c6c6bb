// The importer's text pieces: lines, cells, numbers, encodings, units and
// header facts.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "params/curve_import_table.h"
#include "params/number_text.h"

namespace zorvan::import_detail {

std::vector<Line> SplitLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back({bytes.substr(start, i - start), number++});
    // CR LF is one break: stepping onto the LF here makes the next line start after it. Without
    // this, each such break would add an empty line and upset the numbering.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back({bytes.substr(start), number});
  return lines;
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// tolower is undefined for negative values, which bytes of 0x80 and above become where char is
// signed, hence the unsigned cast.
char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerChar(s[i]) != LowerChar(prefix[i])) return false;
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

// The cells are views into the line. With sep other than ' ', empty cells count: "a,,b" gives
// three cells and an empty line gives one empty cell. Split at blanks, an empty line gives none.
bool SplitCells(std::string_view line, char sep, std::vector<std::string_view>& cells) {
  cells.clear();
  if (sep == ' ') {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      if (cells.size() == kMaxImportCells) return true;
      size_t j = i;
      while (j < line.size() && !IsBlank(line[j])) ++j;
      cells.push_back(line.substr(i, j - i));
      i = j;
    }
    return false;
  }
  // A cell in double quotes (as spreadsheets write text) is its content,
  // separators included.
  size_t i = 0;
  for (;;) {
    if (cells.size() == kMaxImportCells) return true;
    size_t j = i;
    while (j < line.size() && IsBlank(line[j])) ++j;
    if (j < line.size() && line[j] == '"') {
      const size_t close = line.find('"', j + 1);
      if (close != std::string_view::npos) {
        size_t k = close + 1;
        while (k < line.size() && IsBlank(line[k])) ++k;
        // The quotes count only when a separator or the line's end follows the closing one.
        // Otherwise, as in "ab"c, the cell falls through to the plain split below and keeps its
        // quotes.
        if (k == line.size() || line[k] == sep) {
          cells.push_back(line.substr(j + 1, close - j - 1));
          if (k == line.size()) return false;
          i = k + 1;
          continue;
        }
      }
    }
    const size_t end = line.find(sep, i);
    cells.push_back(Trim(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
    if (end == std::string_view::npos) return false;
    i = end + 1;
  }
}

// Writes x only on success. With decimalComma, "1,5" reads as 1.5, while "1.234,5" (both marks)
// and "1,2,3" (two commas) are refused rather than guessed at.
bool CellNumber(std::string_view cell, bool decimalComma, double& x) {
  cell = Trim(cell);
  if (cell.empty() || cell.size() > kCsvMaxFieldChars) return false;
  double v = 0.0;
  if (decimalComma && cell.find(',') != std::string_view::npos) {
    if (cell.find('.') != std::string_view::npos) return false;
    std::string copy(cell);
    const size_t comma = copy.find(',');
    if (copy.find(',', comma + 1) != std::string::npos) return false;
    copy[comma] = '.';
    if (!ReadNumberStrict(copy, v)) return false;
  } else if (!ReadNumberStrict(cell, v)) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  x = v;
  return true;
}

// Checks the shape only and computes no value, so 1e999 passes here though CellNumber refuses it.
// One point or comma is allowed: "1,5" passes, "1,234.5" does not, and "3 V" fails because the
// scan stops before the cell's end.
bool NumberLike(std::string_view cell) {
  cell = Trim(cell);
  if (cell.empty()) return false;
  size_t i = 0;
  if (cell[i] == '+' || cell[i] == '-') ++i;
  const std::string rest = Lower(cell.substr(i));
  if (rest == "nan" || rest == "inf" || rest == "infinity") return true;
  size_t digits = 0, marks = 0;
  for (; i < cell.size(); ++i) {
    const char c = cell[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (c == '.' || c == ',') {
      if (++marks > 1) return false;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
    ++i;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == cell.size();
}

namespace {

// Checks lead bytes and the continuation bytes they call for. A lone 0xB5, the micro sign in
// Windows-1252, is no lead byte, so a header with it is sent to the conversion.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    // i + n is the index of the sequence's last byte; a sequence cut off by the end must be
    // refused before the loop below reads past it.
    if (i + n >= s.size() && n > 0) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string ToUtf8(std::string_view s) {
  if (ValidUtf8(s)) return std::string(s);
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
  // Without a converter the ASCII part still gets through, and each other byte becomes "?".
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char c : s) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  // One byte at a time, so that the five bytes the code page leaves
  // undefined become "?" instead of ending the conversion.
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      continue;
    }
    char in[1] = {c};
    char buf[8];
    char* inp = in;
    size_t inLeft = 1;
    char* outp = buf;
    size_t outLeft = sizeof buf;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
      out += '?';
      // Puts the converter back in its initial state, so that a refused byte does not affect the
      // next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buf, static_cast<size_t>(outp - buf));
    }
  }
  iconv_close(cd);
  return out;
}

// The result is a view into name, which BaseName relies on. Brackets are tried before the slash,
// so "Scan Rate (V/s)" gives "V/s" and not "s)".
std::string_view UnitPart(std::string_view name) {
  name = Trim(name);
  if (name.empty()) return {};
  const char close = name.back();
  if (close == ')' || close == ']') {
    const char open = close == ')' ? '(' : '[';
    const size_t at = name.rfind(open);
    if (at == std::string_view::npos) return {};
    return Trim(name.substr(at + 1, name.size() - at - 2));
  }
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return Trim(name.substr(slash + 1));
}

std::string BaseName(std::string_view name) {
  name = Trim(name);
  const std::string_view unit = UnitPart(name);
  if (!unit.empty()) {
    // The unit and what encloses it: "/V", " (V)", " [V]".
    const size_t at = static_cast<size_t>(unit.data() - name.data());
    size_t cut = at > 0 ? at - 1 : 0;
    name = Trim(name.substr(0, cut));
  }
  std::string out;
  for (char c : name) {
    if (IsBlank(c) || c == '_') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += LowerChar(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Unit UnitOf(std::string_view text) {
  text = Trim(text);
  // The first word: "V vs. Ref." is V.
  const size_t blank = text.find_first_of(" \t");
  if (blank != std::string_view::npos) text = text.substr(0, blank);
  struct Known {
    std::string_view text;
    Unit::Kind kind;
    double scale;
  };
  // Matching is exact in case, since mA and MA differ by a factor of 1e9. The micro prefixes are
  // UTF-8 bytes, so the text must be converted first. Their literals are split before the A
  // because the hex escape would otherwise take it as one more digit.
  static const Known kKnown[] = {
      {"kV", Unit::Potential, 1e3},
      {"V", Unit::Potential, 1.0},
      {"mV", Unit::Potential, 1e-3},
      {"\xC2\xB5"
       "V",
       Unit::Potential, 1e-6},
      {"uV", Unit::Potential, 1e-6},
      {"MA", Unit::Current, 1e6},
      {"kA", Unit::Current, 1e3},
      {"A", Unit::Current, 1.0},
      {"mA", Unit::Current, 1e-3},
      {"uA", Unit::Current, 1e-6},
      {"\xC2\xB5"
       "A",
       Unit::Current, 1e-6},  // micro sign
      {"\xCE\xBC"
       "A",
       Unit::Current, 1e-6},  // Greek mu
      {"nA", Unit::Current, 1e-9},
      {"pA", Unit::Current, 1e-12},
  };
  for (const Known& k : kKnown)
    if (text == k.text) return Unit{k.kind, k.scale, std::string(k.text)};
  return Unit{};
}

namespace {

bool Has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The scale of a rate unit to V/s; 0 when the text is no rate unit.
double RateScale(std::string_view unit) {
  unit = Trim(unit);
  if (unit == "V/s") return 1.0;
  if (unit == "mV/s") return 1e-3;
  return 0.0;
}

}  // namespace

// Values are stored in V or V/s: 50 under "Scan Rate (mV/s)" becomes 0.05. The first value for a
// fact wins; a repeated key still returns true but changes nothing.
bool FactCollector::Note(std::string_view key, double value, std::string_view unitOverride) {
  std::string k = Lower(Trim(key));
  k.erase(std::remove(k.begin(), k.end(), '&'), k.end());  // menu accelerators in labels
  // Taken from the key as written, not from the lower-case copy, because units are matched by
  // case.
  std::string_view unit = unitOverride.empty() ? UnitPart(key) : unitOverride;
  std::string cleanUnit(unit);
  cleanUnit.erase(std::remove(cleanUnit.begin(), cleanUnit.end(), '&'), cleanUnit.end());
  if (Has(k, "scan rate") || Has(k, "scanrate") || Has(k, "sweep rate") || k.rfind("de/dt", 0) == 0) {
    // Rates are handled before the potential check below, which would refuse "V/s". A rate without
    // a unit is taken as V/s, and one in any other unit is not noted.
    const double scale = cleanUnit.empty() ? 1.0 : RateScale(cleanUnit);
    if (scale == 0.0) return false;
    if (!facts.scanRate) facts.scanRate = value * scale;
    return true;
  }
  // A key without a unit is taken as volts. One with another unit is refused, so a sample interval
  // in seconds does not end up as a potential step.
  const Unit u = UnitOf(cleanUnit.empty() ? "V" : cleanUnit);
  if (u.kind != Unit::Potential) return false;
  const double v = value * u.scale;
  auto set = [&](std::optional<double>& slot) {
    if (!slot) slot = v;
    return true;
  };
  if (Has(k, "sample interval") || Has(k, "step size") || Has(k, "stepsize") || Has(k, "e step") ||
      Has(k, "step potential"))
    return set(facts.eStep);
  if (Has(k, "high e") || Has(k, "upper vertex") || Has(k, "e high")) return set(facts.eHigh);
  if (Has(k, "low e") || Has(k, "lower vertex") || Has(k, "e low")) return set(facts.eLow);
  // Comes after the upper and lower vertex tests, as "vertex" would match those keys too and lose
  // which limit they name.
  if (Has(k, "scan limit") || Has(k, "vertex") || k.rfind("e1 ", 0) == 0 || k.rfind("e2 ", 0) == 0) {
    vertices.push_back(v);
    return true;
  }
  return false;
}

ImportFacts FactCollector::Done() const {
  ImportFacts f = facts;
  // A single limit does not tell whether it is the high or the low one, so two are needed. Limits
  // 0.8 and -0.2 give eHigh 0.8 and eLow -0.2, unless the header named either outright.
  if (vertices.size() >= 2) {
    const auto [lo, hi] = std::minmax_element(vertices.begin(), vertices.end());
    if (!f.eHigh) f.eHigh = *hi;
    if (!f.eLow) f.eLow = *lo;
  }
  return f;
}

}  // namespace zorvan::import_detail
