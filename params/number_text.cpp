// Numbers in text: lenient and strict reading, the general number text form,
// the plain form, the display patterns and print-line zones. Everything goes
// through std::from_chars / std::to_chars, so the process locale never
// changes a decimal point.
#include "params/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace zorvan {

namespace {

constexpr int kSignificantDigits = 15;
constexpr size_t kZoneWidth = 14;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The extent of a numeric prefix starting at text[pos]: an optional sign,
// digits with an optional ".", and an exponent only when at least one digit
// follows the "e"/"E" (and its optional sign).
struct NumericPrefix {
  size_t begin = 0, end = 0;  // [begin, end) of the whole prefix
  size_t mantBegin = 0;       // after the sign
  size_t mantEnd = 0;         // end of the mantissa
  bool negative = false;
  bool hasDigits = false;  // at least one mantissa digit
  bool allZero = true;     // every mantissa digit is 0
  int leadExp10 = 0;       // decimal exponent of the first non-zero mantissa digit
  long long exponent = 0;  // the written exponent, saturated
};

NumericPrefix ScanNumber(std::string_view t, size_t pos) {
  NumericPrefix p;
  p.begin = pos;
  size_t i = pos;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    p.negative = t[i] == '-';
    ++i;
  }
  p.mantBegin = i;
  int intDigits = 0;      // digits before the point, counted from the first non-zero one
  int fracLeadZeros = 0;  // zeros after the point before the first non-zero digit
  bool seenNonZero = false;
  while (i < t.size() && IsDigit(t[i])) {
    p.hasDigits = true;
    if (t[i] != '0') seenNonZero = true;
    if (seenNonZero) ++intDigits;
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      p.hasDigits = true;
      if (t[i] != '0') {
        seenNonZero = true;
      } else if (!seenNonZero) {
        ++fracLeadZeros;
      }
      ++i;
    }
  }
  p.mantEnd = i;
  p.allZero = !seenNonZero;
  p.leadExp10 = intDigits > 0 ? intDigits - 1 : -(fracLeadZeros + 1);
  p.end = i;
  if (!p.hasDigits) {
    p.end = pos;
    return p;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
      expNegative = t[j] == '-';
      ++j;
    }
    if (j < t.size() && IsDigit(t[j])) {
      long long e = 0;
      while (j < t.size() && IsDigit(t[j])) {
        if (e < 1000000000LL) e = e * 10 + (t[j] - '0');
        ++j;
      }
      p.exponent = expNegative ? -e : e;
      p.end = j;
    }
  }
  return p;
}

// Converts a scanned prefix. Returns false on overflow; underflow gives 0.
bool ConvertPrefix(std::string_view t, const NumericPrefix& p, double& out) {
  if (!p.hasDigits || p.allZero) {
    out = 0.0;
    return true;
  }
  // from_chars takes no leading "+": convert the unsigned part, apply the sign.
  const char* first = t.data() + p.mantBegin;
  const char* last = t.data() + p.end;
  double v = 0.0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (p.leadExp10 + p.exponent > 0) return false;  // too large
    out = 0.0;                                       // too small: underflow to zero
    return true;
  }
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  out = p.negative ? -v : v;
  return true;
}

// x rounded to `digits` significant digits: the digits without trailing zeros
// and the decimal exponent of the first one. x must be finite and non-zero.
struct Decimal {
  char digits[24];
  int count = 0;
  int exp10 = 0;
};

Decimal ToDecimal(double x, int digits) {
  Decimal d;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, digits - 1);
  // buf holds "d.ddd...e+XX" (or "de+XX" when digits == 1).
  const char* p = buf;
  const char* end = r.ptr;
  while (p < end && *p != 'e') {
    if (*p != '.') d.digits[d.count++] = *p;
    ++p;
  }
  int e = 0;
  if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, e);
  d.exp10 = e;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

// The fifteen-digit rounding of the largest doubles lies above the largest
// double and could not be read back; those are written rounded toward zero.
void KeepReadable(Decimal& d) {
  if (d.exp10 == 308 && std::string_view(d.digits, static_cast<size_t>(d.count)) == "179769313486232")
    d.digits[d.count - 1] = '1';
}

void AppendExponent(std::string& s, int e, bool alwaysSign, int minDigits) {
  if (e < 0) {
    s += '-';
    e = -e;
  } else if (alwaysSign) {
    s += '+';
  }
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, e);
  for (int n = static_cast<int>(r.ptr - buf); n < minDigits; ++n) s += '0';
  s.append(buf, r.ptr);
}

// The digits of a number in the fixed or the exponent form, without sign or
// blanks; leadingZero selects "0.5" instead of ".5".
std::string Body(double x, bool leadingZero) {
  if (x == 0.0) return "0";
  Decimal d = ToDecimal(x, kSignificantDigits);
  KeepReadable(d);
  std::string s;
  if (d.exp10 < -4 || d.exp10 >= kSignificantDigits) {
    s += d.digits[0];
    if (d.count > 1) {
      s += '.';
      s.append(d.digits + 1, static_cast<size_t>(d.count - 1));
    }
    s += 'E';
    AppendExponent(s, d.exp10, true, 2);
    return s;
  }
  if (d.exp10 >= 0) {
    int intDigits = d.exp10 + 1;
    for (int i = 0; i < intDigits; ++i) s += i < d.count ? d.digits[i] : '0';
    if (d.count > intDigits) {
      s += '.';
      s.append(d.digits + intDigits, static_cast<size_t>(d.count - intDigits));
    }
    return s;
  }
  if (leadingZero) s += '0';
  s += '.';
  s.append(static_cast<size_t>(-d.exp10 - 1), '0');
  s.append(d.digits, static_cast<size_t>(d.count));
  return s;
}

}  // namespace

double ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  NumericPrefix p = ScanNumber(text, i);
  double v = 0.0;
  if (!ConvertPrefix(text, p, v)) throw RuntimeError(err::kOverflow);
  return v;
}

bool ReadNumberStrict(std::string_view text, double& out) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  NumericPrefix p = ScanNumber(text, i);
  if (!p.hasDigits) return false;
  size_t j = p.end;
  while (j < text.size() && IsBlank(text[j])) ++j;
  if (j != text.size()) return false;
  double v = 0.0;
  if (!ConvertPrefix(text, p, v)) return false;
  out = v;
  return true;
}

std::string NumberText(double x) {
  if (!std::isfinite(x)) throw RuntimeError(err::kOverflow);
  std::string s(1, x < 0.0 ? '-' : ' ');
  s += Body(x, false);
  s += ' ';
  return s;
}

std::string NumberText(const Num& x) { return x.Empty() ? std::string() : NumberText(x.v); }

std::string PlainNumber(double x) {
  if (!std::isfinite(x)) throw RuntimeError(err::kOverflow);
  std::string s = x < 0.0 ? "-" : "";
  s += Body(x, true);
  return s;
}

std::string FormatPattern(double x, std::string_view pattern) {
  int decimals = 0;
  char letter = 'e';
  if (pattern == "0.###e-#" || pattern == "#.###e-#") {
    decimals = 3;
  } else if (pattern == "0.##e-0") {
    decimals = 2;
  } else if (pattern == "0.#E-0") {
    decimals = 1;
    letter = 'E';
  } else {
    throw std::logic_error("FormatPattern: unknown pattern " + std::string(pattern));
  }
  if (!std::isfinite(x)) throw RuntimeError(err::kOverflow);
  std::string s;
  if (x == 0.0) {
    s = "0";
    s += letter;
    s += '0';
    return s;
  }
  if (x < 0.0) s += '-';
  Decimal d = ToDecimal(x, decimals + 1);
  s += d.digits[0];
  if (d.count > 1) {
    s += '.';
    s.append(d.digits + 1, static_cast<size_t>(d.count - 1));
  }
  s += letter;
  AppendExponent(s, d.exp10, false, 1);
  return s;
}

PrintLine& PrintLine::operator<<(std::string_view text) {
  line_.append(text);
  return *this;
}

PrintLine& PrintLine::operator<<(double x) {
  line_ += NumberText(x);
  return *this;
}

PrintLine& PrintLine::operator<<(const Num& x) {
  line_ += NumberText(x);
  return *this;
}

PrintLine& PrintLine::operator<<(char separator) {
  if (separator == ';') return *this;
  if (separator != ',') throw std::logic_error("PrintLine: separator must be ';' or ','");
  size_t next = (line_.size() / kZoneWidth + 1) * kZoneWidth;
  line_.append(next - line_.size(), ' ');
  return *this;
}

}  // namespace zorvan
