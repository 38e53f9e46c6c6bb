// The data file's value reader on its own: what a field is, when reading
// stops, and that the text may arrive in pieces split anywhere.
#include "params/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvan {
namespace {

struct Case {
  std::string text;
  std::vector<double> values;  // e1, i1, e2, i2, ... of the complete points
  const char* error;           // nullptr: read to the end
};

std::vector<double> Values(const CsvReader& r) {
  std::vector<double> v;
  for (const CsvPoint& p : r.points) {
    v.push_back(p.e);
    v.push_back(p.i);
  }
  return v;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {" .3 ,          1E-05 \r\n-.2 ,         -1.25E+20 \r\n", {0.3, 1e-5, -0.2, -1.25e20}, nullptr},
      {"1,2", {1, 2}, nullptr},
      {"1\r2\n3\r\n4\n\r", {1, 2, 3, 4}, nullptr},
      {"1,\t2 \t\r\n\r\n\t \r\n", {1, 2}, nullptr},
      {"1e-400,5", {0, 5}, nullptr},  // below the double range: 0
      {"\xEF\xBB\xBF"
       "1,2",
       {1, 2},
       nullptr},
      {"\xEF\xBB"
       "1,2",
       {},
       "Type mismatch"},                         // half a byte-order mark is text
      {"1,2\xEF\xBB\xBF", {}, "Type mismatch"},  // a mark anywhere else is text
      {"1,2\n3", {1, 2}, "Input past end of file"},
      {"1,2\n3,", {1, 2}, "Type mismatch"},  // a comma promises a field
      {"1,,2,3", {}, "Type mismatch"},
      {"1,2\n3;4", {1, 2}, "Type mismatch"},
      {std::string("1,2\n3,4\0", 8), {1, 2}, "Type mismatch"},  // a NUL byte
      {"0x10,1", {}, "Type mismatch"},
      {"1,NaN", {}, "Type mismatch"},
      {"1,+inf", {}, "Type mismatch"},
      {"-1e309,1", {}, "Type mismatch"},
      {"1 2,3", {}, "Type mismatch"},
      {"1,2\n" + std::string(2000, '0') + "1,3", {1, 2}, "Type mismatch"},  // longer than a field may be
      {"1,2\n" + std::string(1000, ' ') + "7" + std::string(1000, '\t') + ",8", {1, 2, 7, 8}, nullptr},
      {"", {}, "Input past end of file"},
      {"\r\n\r\n", {}, "Input past end of file"},
  };
  return cases;
}

TEST(CsvReaderTest, FieldsAndFailures) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    const CsvReader r = ReadCsv(c.text);
    EXPECT_EQ(Values(r), c.values);
    if (c.error) {
      EXPECT_STREQ(r.error, c.error);
    } else {
      EXPECT_EQ(r.error, nullptr) << r.error;
    }
  }
}

TEST(CsvReaderTest, PiecesGiveTheSameResultAsTheWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    CsvReader r;
    for (char ch : c.text) CsvFeed(r, std::string_view(&ch, 1));
    CsvFinish(r);
    EXPECT_EQ(Values(r), c.values);
    if (c.error) {
      EXPECT_STREQ(r.error, c.error);
    } else {
      EXPECT_EQ(r.error, nullptr);
    }
  }
}

TEST(CsvReaderTest, CapacityIsFourThousandPoints) {
  std::string text;
  for (int k = 0; k < kMaxPoints; ++k) text += "1,2\n";
  const CsvReader full = ReadCsv(text);
  EXPECT_EQ(full.error, nullptr);
  EXPECT_EQ(full.points.size(), 4000u);

  const CsvReader over = ReadCsv(text + "3");  // the first value of point 4001 already fails
  EXPECT_STREQ(over.error, "Subscript out of range");
  EXPECT_EQ(over.points.size(), 4000u);
}

// A text that never ends a field (a device such as /dev/zero) fails as soon
// as the field cannot be a number any more, before the text ends.
TEST(CsvReaderTest, AFieldThatCannotBeANumberFailsBeforeItEnds) {
  for (const std::string& piece : {std::string(4096, '\0'), std::string("1 2") + std::string(4096, '3')}) {
    CsvReader r;
    CsvFeed(r, "1,2\n");
    CsvFeed(r, piece);
    EXPECT_STREQ(r.error, "Type mismatch");
    EXPECT_EQ(r.points.size(), 1u);
  }
}

TEST(CsvReaderTest, NothingIsReadAfterTheFirstFailure) {
  CsvReader r;
  CsvFeed(r, "1,x\n");
  CsvFeed(r, "3,4\n");
  CsvFinish(r);
  EXPECT_STREQ(r.error, "Type mismatch");
  EXPECT_TRUE(r.points.empty());
}

}  // namespace
}  // namespace zorvan
