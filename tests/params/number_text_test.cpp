// Number text: the general form, the plain form, the display patterns,
// lenient and strict reading, and print-line zones.
#include "params/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "test_util.h"

namespace zorvan {
namespace {

// An input and the exact text it must give, blanks included; the general and the plain form share
// it.
struct TextCase {
  double x;
  const char* text;
};

// The general form keeps one column for the sign, a blank or "-", writes no zero before the point
// and ends with a blank. Negative zero shows no sign. The switch between fixed and exponent form
// depends on the rounded value: 999999999999999.9 has 16 digits, rounds to 1E+15 and so leaves the
// fixed form.
TEST(NumberText, GeneralForm) {
  const TextCase cases[] = {
      {0.5, " .5 "},
      {-0.2, "-.2 "},
      {5, " 5 "},
      {-17, "-17 "},
      {0, " 0 "},
      {-0.0, " 0 "},
      {123.456, " 123.456 "},
      {1234.5, " 1234.5 "},
      {0.00123, " .00123 "},
      {1.0 / 3.0, " .333333333333333 "},
      {2.0 / 3.0, " .666666666666667 "},
      {-200.0 / 3.0, "-66.6666666666667 "},
      {0.1 + 0.2, " .3 "},  // 0.30000000000000004 has 17 digits; 15 are shown
      {1e-5, " 1E-05 "},
      {1.25e20, " 1.25E+20 "},
      {-1.5e-300, "-1.5E-300 "},
      {1e100, " 1E+100 "},
      // The switch limits: fixed form for 1e-4 <= |x| < 1e15, judged after
      // rounding to 15 digits.
      {1e-4, " .0001 "},
      {-1e-4, "-.0001 "},
      {9.99999999999999e-5, " 9.99999999999999E-05 "},
      {9.999999999999999e-5, " .0001 "},
      {999999999999999.0, " 999999999999999 "},
      {-999999999999999.0, "-999999999999999 "},
      {1e15, " 1E+15 "},
      {999999999999999.9, " 1E+15 "},
      {123456789012345.6, " 123456789012346 "},
      // The extremes of the double range stay readable.
      {std::numeric_limits<double>::max(), " 1.79769313486231E+308 "},
      {-std::numeric_limits<double>::max(), "-1.79769313486231E+308 "},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324 "},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.x), c.text) << c.x;
}

// An empty Num gives no text at all, not even the two blanks around a number. Infinities and NaN
// have no number text and raise RuntimeError.
TEST(NumberText, EmptyValueAndNonFinite) {
  EXPECT_EQ(NumberText(Num()), "");
  EXPECT_EQ(NumberText(Num(0.5)), " .5 ");
  EXPECT_THROW(NumberText(std::numeric_limits<double>::infinity()), RuntimeError);
  EXPECT_THROW(NumberText(-std::numeric_limits<double>::infinity()), RuntimeError);
  EXPECT_THROW(NumberText(std::numeric_limits<double>::quiet_NaN()), RuntimeError);
  EXPECT_THROW(PlainNumber(std::numeric_limits<double>::quiet_NaN()), RuntimeError);
  EXPECT_THROW(FormatPattern(std::numeric_limits<double>::infinity(), "0.###e-#"), RuntimeError);
}

// The plain form has the same 15 digits and the same lower switch limit as the general form (1e-4
// fixed, 1e-5 with exponent), but no blanks around it and a zero before the point.
TEST(NumberText, PlainForm) {
  const TextCase cases[] = {
      {0.005, "0.005"},
      {0.5, "0.5"},
      {-0.2, "-0.2"},
      {1e-5, "1E-05"},
      {25, "25"},
      {0, "0"},
      {-0.0, "0"},
      {0.025, "0.025"},
      {0.1 + 0.2, "0.3"},
      {1.25e20, "1.25E+20"},
      {-1.0 / 3.0, "-0.333333333333333"},
      {1e-4, "0.0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainNumber(c.x), c.text) << c.x;
}

struct PatternCase {
  double x;
  const char* pattern;
  const char* text;
};

// The mantissa is scaled to one digit before the point and rounded to as many decimals as the
// pattern has "#" after it; trailing zeros go, and the point with them when no decimal is left.
// For example 9.96e-5 with one decimal rounds to 10.0e-5 and is written 1E-4. The exponent has no
// padding and takes the pattern's "e" or "E".
TEST(NumberText, DisplayPatterns) {
  const PatternCase cases[] = {
      {9.996e-4, "0.###e-#", "9.996e-4"},
      {4.159e-7, "0.###e-#", "4.159e-7"},
      {0.00123, "0.###e-#", "1.23e-3"},
      {-0.00123, "0.###e-#", "-1.23e-3"},
      {1000, "0.###e-#", "1e3"},
      {9.9996, "0.###e-#", "1e1"},  // the rounding carries into the exponent
      {0.99996, "0.###e-#", "1e0"},
      {1.23456e10, "0.###e-#", "1.235e10"},
      {0, "0.###e-#", "0e0"},
      {-0.0, "0.###e-#", "0e0"},
      {1000, "#.###e-#", "1e3"},  // kf / kb = 10 / 0.01
      {0.5, "#.###e-#", "5e-1"},
      {-2.71828, "#.###e-#", "-2.718e0"},
      {0, "#.###e-#", "0e0"},
      {4 * kPi * 0.2821 * 0.2821, "0.##e-0", "1e0"},  // 1.00004...
      {1.00004, "0.##e-0", "1e0"},
      {0.126, "0.##e-0", "1.26e-1"},
      {0.2500196, "0.##e-0", "2.5e-1"},
      {-31.4159, "0.##e-0", "-3.14e1"},
      {0, "0.##e-0", "0e0"},
      {1.3e-5, "0.#E-0", "1.3E-5"},
      {-2e-6, "0.#E-0", "-2E-6"},
      {0.96, "0.#E-0", "9.6E-1"},
      {9.96e-5, "0.#E-0", "1E-4"},
      {0, "0.#E-0", "0E0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPattern(c.x, c.pattern), c.text) << c.x << " " << c.pattern;
  // An unsupported pattern is a std::logic_error, unlike an infinite value with a supported
  // pattern, which raises RuntimeError.
  EXPECT_THROW(FormatPattern(1.0, "0.00"), std::logic_error);
}

struct ReadCase {
  const char* text;
  double value;
};

// Reading skips leading blanks and tabs, takes the longest start of the text that forms a number
// and ignores the rest; without such a start the result is 0. An exponent mark without digits is
// not part of the number, so "2E-" is 2.
TEST(NumberText, LenientReading) {
  const ReadCase cases[] = {
      {"0.3", 0.3},
      {"   .5", 0.5},
      {"\t-.2", -0.2},
      {"-.2", -0.2},
      {"+5", 5},
      {"1e-3x", 1e-3},
      {"1.e-3", 1e-3},
      {"1E2", 100},
      {"12abc", 12},
      {"1.5.3", 1.5},
      {"3,5", 3},
      {"1 2", 1},
      {" 1.25E+20 ", 1.25e20},
      {"-.3 ", -0.3},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {".", 0},
      {"--5", 0},
      {"e5", 0},
      {"1e", 1},
      {"1e+", 1},
      {"2E-", 2},
      {"0e99999", 0},
      {"1e-400", 0},  // below the double range: 0
      {"-1e-400", 0},
      {"4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
      {"1.79769313486231E+308", 1.79769313486231e308},
  };
  // The comparison is exact, but 0 equals -0.0, so the sign of the zero read from "-1e-400" is
  // left open.
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, LenientReadingOverflow) {
  // A 1 with 400 zeros is 1e400, which overflows although no exponent is written.
  const std::string thousandDigits = "1" + std::string(400, '0');
  for (const std::string& t :
       {std::string("1e999"), std::string("-1e999"), std::string(" 1.79769313486232E+308"), thousandDigits,
        std::string("1e99999999999999999999")}) {
    try {
      ReadNumber(t);
      // Without this line a read that raised nothing would pass the test.
      ADD_FAILURE() << "no overflow for " << t;
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.Description(), err::kOverflow);
    }
  }
}

// Strict reading accepts a text only when all of it is one number, apart from white space around
// it. Overflow gives false here instead of an error, while a number below the double range still
// succeeds as 0.
TEST(NumberText, StrictReading) {
  struct StrictCase {
    const char* text;
    bool ok;
    double value;
  };
  const StrictCase cases[] = {
      {" 1.5 ", true, 1.5}, {"-.3 ", true, -0.3}, {"+5", true, 5},    {" 1E-05 ", true, 1e-5},
      {"1e-400", true, 0},  {"\t7\r", true, 7},   {"1.5x", false, 0}, {"", false, 0},
      {"  ", false, 0},     {"abc", false, 0},    {"1e", false, 0},   {"1e+", false, 0},
      {".", false, 0},      {"1,2", false, 0},    {"1 2", false, 0},  {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    // No case has the value -99, so even a 0 stored by a failed read would show.
    double v = -99;
    EXPECT_EQ(ReadNumberStrict(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : -99) << '"' << c.text << '"';  // untouched on failure
  }
}

// Fifteen significant digits carry a relative rounding error of at most
// 5e-15, so every written number reads back within 1e-14 relative.
TEST(NumberText, RoundTripOverTheWholeRange) {
  // The fixed seed makes the engine give the same bits in each run, so a failure can be repeated.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
  for (int n = 0; n < 200000; ++n) {
    // Even rounds take 64 random bits as a double, which reaches all exponents; odd rounds take
    // everyday sizes, which rarely need an exponent.
    double x = n % 2 == 0 ? std::bit_cast<double>(rng()) : uniform(rng);
    // Random bits can also form an infinity or NaN, about once in 2048, and those cannot be
    // written.
    if (!std::isfinite(x)) continue;
    double back = ReadNumber(NumberText(x));
    ASSERT_TRUE(::zorvan::testing::IsClose(back, x, 1e-14)) << NumberText(x);
    ASSERT_TRUE(::zorvan::testing::IsClose(ReadNumber(PlainNumber(x)), x, 1e-14)) << PlainNumber(x);
    double strict = 0;
    ASSERT_TRUE(ReadNumberStrict(NumberText(x), strict)) << NumberText(x);
    // Both readers must give the very same double, not just a close one.
    ASSERT_EQ(strict, back);
  }
  // The largest double, 1.7976931348623157E+308, would round to 1.79769313486232E+308, which
  // overflows when read; its text must therefore end in 231 to read back.
  for (double x : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()})
    EXPECT_CLOSE(ReadNumber(NumberText(x)), x, 1e-14);
}

// The characters ';' and ',' are separators, while the string "," is printed as text. Numbers
// bring the blanks of the general form, hence the two blanks before 3.
TEST(PrintLine, Zones) {
  // ";" joins directly.
  EXPECT_EQ((PrintLine() << "Curve Number is " << ';' << 3).str(), "Curve Number is  3 ");
  EXPECT_EQ((PrintLine() << "Peak " << ';' << 1 << ';' << ":").str(), "Peak  1 :");
  // "," moves to the next 14-column zone (columns 1, 15, 29, ...).
  EXPECT_EQ((PrintLine() << -0.3 << ';' << "," << ',' << 1.5e-5).str(),
            "-.3 ," + std::string(9, ' ') + " 1.5E-05 ");
  // The label fills 9 columns, so 5 blanks lead to column 15, where the number starts with its
  // sign blank.
  EXPECT_EQ((PrintLine() << "E step = " << ',' << 0.005).str(), "E step = " + std::string(5, ' ') + " .005 ");
  // An item longer than a zone: the next item starts at the zone after it.
  std::string line = (PrintLine() << "Number of data point = " << ',' << 100).str();
  // The label has 23 characters, which puts it in the second zone; 5 blanks bring the line to 28.
  EXPECT_EQ(line, "Number of data point = " + std::string(5, ' ') + " 100 ");
  EXPECT_EQ(line.find(" 100"), 28u);
  // A "," exactly at a zone start writes a whole zone of blanks.
  EXPECT_EQ((PrintLine() << "abcdefghijklmn" << ',' << "x").str(),
            "abcdefghijklmn" + std::string(14, ' ') + "x");
  // An empty line already stands at a zone start, so the first zone is left blank.
  EXPECT_EQ((PrintLine() << ',' << "x").str(), std::string(14, ' ') + "x");
  // Two zones in a row.
  EXPECT_EQ((PrintLine() << "a" << ',' << ',' << "b").str(), "a" + std::string(27, ' ') + "b");
  // An empty value prints nothing; a text is written as it is.
  EXPECT_EQ((PrintLine() << "k = " << ';' << Num() << ';' << "|").str(), "k = |");
  // Any other single character is refused, so a one-letter text must be passed as a string.
  EXPECT_THROW(PrintLine() << 'x', std::logic_error);
}

TEST(PrintLine, FileLineEndsWithCarriageReturnAndLineFeed) {
  PrintLine p;
  p << 0.3 << ';' << "," << ',' << -1.25e-6;
  // " .3 ," takes 5 columns, so 9 blanks fill the zone, and the minus sign stands in column 15.
  EXPECT_EQ(p.FileLine(), " .3 ," + std::string(9, ' ') + "-1.25E-06 \r\n");
  EXPECT_EQ(PrintLine().FileLine(), "\r\n");
}

}  // namespace
}  // namespace zorvan
