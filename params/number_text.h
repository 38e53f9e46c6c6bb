// Numbers in text: every number the program reads from a field or a file and
// every number it writes to the results window, a file or a caption goes
// through this module. Nothing here depends on the process locale.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/core.h"

namespace zorvan {

// Lenient reading: leading blanks (spaces, tabs, line breaks) are skipped, then the longest
// numeric prefix is taken: an optional sign, digits with an optional decimal
// point ".", and an optional exponent "e"/"E" with optional sign and digits.
// Text without a numeric prefix gives 0. A prefix whose value lies outside the
// double range raises RuntimeError("Overflow"); one below it gives 0.
double ReadNumber(std::string_view text);

// Strict reading of a whole field (a CSV field): blanks around the number are
// allowed (spaces, tabs, line breaks), anything else is not; an "e" must be
// followed by exponent digits. Returns false (and leaves out alone) when the
// text is not a number or lies above the double range; a value below the
// double range reads as 0, as in ReadNumber.
bool ReadNumberStrict(std::string_view text, double& out);

// The general number text form used by files and the results window: one
// blank before a number that is not negative ("-" before a negative one), one
// blank after it, no leading zero before the decimal point (" .5 ", "-.2 "),
// up to 15 significant digits without trailing zeros, whole numbers without a
// decimal point, and the exponent form with "E", a sign and at least two
// digits outside 1e-4 <= |x| < 1e15 (" 1E-05 ", " 1.25E+20 "). Negative zero
// is written as zero. A NaN or an infinity is never written: it raises
// RuntimeError("Overflow").
std::string NumberText(double x);
// The same for a parameter-set value; the empty state gives "".
std::string NumberText(const Num& x);

// The plain text form of a number, as written into a field or caption: no
// blanks, a leading zero ("0.005", "-0.2"), up to 15 significant digits, the
// exponent form of NumberText outside its fixed range ("1E-05").
std::string PlainNumber(double x);

// Display patterns: "0.###e-#", "#.###e-#" (Cinit and Keq captions),
// "0.##e-0" (the area field), "0.#E-0" (plot limit labels). The mantissa has
// one digit before the point and at most the pattern's number of decimals
// (no trailing zeros; a point without decimals is dropped), the exponent has
// a sign only when negative ("9.996e-4", "1e3", "1.3E-5"). Zero gives "0e0"
// ("0E0"). Any other pattern is a programming error (std::logic_error).
std::string FormatPattern(double x, std::string_view pattern);

// One print line: items separated by ";" (the next item follows directly) or
// "," (blanks up to the start of the next 14-column zone; zones start at
// columns 1, 15, 29, ...; a "," always moves on to the next zone, a whole
// zone of blanks when the line stands exactly at a zone start). Numbers are
// written in the general number text form, texts as they are.
//
//   PrintLine() << "Peak " << ';' << k << ';' << ":" << ',' << "Ep = " << ';' << e
class PrintLine {
 public:
  PrintLine& operator<<(std::string_view text);
  PrintLine& operator<<(const char* text) { return *this << std::string_view(text); }
  PrintLine& operator<<(const std::string& text) { return *this << std::string_view(text); }
  PrintLine& operator<<(double x);
  PrintLine& operator<<(int x) { return *this << static_cast<double>(x); }
  PrintLine& operator<<(const Num& x);
  PrintLine& operator<<(char separator);  // ';' or ','
  // The line as the results window shows it (no line ending).
  const std::string& str() const { return line_; }
  // The line as a file holds it: with carriage return and line feed.
  std::string FileLine() const { return line_ + "\r\n"; }

 private:
  std::string line_;
};

// Where a computation writes its result lines (the results window in the
// application, a vector in a test or a script).
using LineSink = std::function<void(const std::string& line)>;

}  // namespace zorvan
