// The importer of measured curves: each instrument's layout from a fixture
// written after the layout's published description, the column, unit, sign
// and cycle choices, the thinning of long curves, and every failure naming
// its line.
#include "params/curve_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// Returns the fixture's bytes exactly as stored, so byte-order marks, line endings and single-byte
// characters reach the importer unaltered.
std::string Fixture(const std::string& name) {
  return ReadBytes(std::string(ZORVAN_TEST_DATA) + "/import/" + name);
}

// The fixtures' currents as the instrument writes them (A, oxidation
// positive) at potential e, point k of the file.
double FileCurrent(double e, int k) { return 1e-6 * (10 * e) + 1e-8 * k; }

// Works on bytes in memory; opening files is tested separately through ReadImportFile. With
// default options the importer picks columns, sign and cycle itself.
ImportResult Read(const std::string& bytes, ImportOptions o = {}) { return ReadCurveImport(bytes, o); }

// The cases below fill this struct by position, so a new field has to go into each row at the same
// place. Column names are compared in full. A cycle of 0 goes with a cycleCount of 1: there was
// nothing to choose.
struct FormatCase {
  const char* file;
  ImportFormat format;
  int points;
  const char *eColumn, *iColumn, *iUnit;
  bool negated;
  int cycleCount, cycle, skipped;
  double scanRate, eStep, eHigh, eLow;  // 0: not in the file
};

TEST(CurveImportTest, EachInstrumentsFileImportsInVoltsAndAmperesWithTheProgramsSign) {
  // The point counts follow from the sweep. The CH file has 20 steps up, 40 down and 20 back to 0
  // V plus the starting point, which makes 81. The 32-point files have 8 + 16 + 8 points in 25 mV
  // steps, and the return to 0 V already belongs to the next marked cycle.
  const std::vector<FormatCase> cases = {
      // 0 V -> 0.2 -> -0.2 -> 0.2 -> -0.2 in 10 mV steps; the first cycle
      // ends where the third segment passes 0 V again.
      {"chi_cv.txt", ImportFormat::CHInstruments, 81, "Potential/V", "Current/A", "A", true, 2, 1, 0, 0.1,
       0.01, 0.2, -0.2},
      {"gamry_cv.DTA", ImportFormat::Gamry, 32, "Vf", "Im", "A", true, 2, 1, 0, 0.1, 0.025, 0.2, -0.2},
      {"ec_lab_cv.mpt", ImportFormat::BioLogic, 32, "Ewe/V", "<I>/mA", "mA", true, 2, 1, 0, 0.1, 0, 0.2,
       -0.2},
      {"nova_cv.txt", ImportFormat::Nova, 32, "WE(1).Potential (V)", "WE(1).Current (A)", "A", true, 2, 1, 2,
       0.1, 0.025, 0.2, -0.2},
      {"semicolon_decimal_comma.csv", ImportFormat::Delimited, 11, "Potential/V", "Current/mA", "mA", false,
       1, 0, 0, 0, 0, 0, 0},
      {"three_columns.csv", ImportFormat::Delimited, 10, "column 2", "column 3", "A", false, 1, 0, 0, 0, 0, 0,
       0},
      {"tab_mv_ua.txt", ImportFormat::Delimited, 6, "E (mV)",
       "I (\xC2\xB5"
       "A)",
       "\xC2\xB5"
       "A",
       false, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportResult r = Read(Fixture(c.file));
    // The column indices used below mean something only after a successful read, so a failure here
    // ends the test instead of indexing with them.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.format, c.format);
    EXPECT_EQ(static_cast<int>(r.points.size()), c.points);
    // eColumn and iColumn count from 0, while a column number typed by the user counts from 1.
    EXPECT_EQ(r.columns[static_cast<size_t>(r.eColumn)], c.eColumn);
    EXPECT_EQ(r.columns[static_cast<size_t>(r.iColumn)], c.iColumn);
    EXPECT_EQ(r.iUnit, c.iUnit);
    EXPECT_EQ(r.negated, c.negated);
    EXPECT_EQ(r.cycleCount, c.cycleCount);
    EXPECT_EQ(r.cycle, c.cycle);
    EXPECT_EQ(r.skippedRows, c.skipped);
    // Turns a fact missing from the file into 0, to match the zeros in the table. A header that
    // really said 0 would look the same here.
    auto fact = [](const std::optional<double>& v) { return v ? *v : 0.0; };
    EXPECT_CLOSE(fact(r.facts.scanRate), c.scanRate, 1e-12);
    EXPECT_CLOSE(fact(r.facts.eStep), c.eStep, 1e-12);
    EXPECT_CLOSE(fact(r.facts.eHigh), c.eHigh, 1e-12);
    EXPECT_CLOSE(fact(r.facts.eLow), c.eLow, 1e-12);
  }
}

// The values themselves, point by point, against the formula the fixtures
// were written with.
TEST(CurveImportTest, ValuesAreConvertedPointByPoint) {
  {
    const ImportResult r = Read(Fixture("chi_cv.txt"));
    ASSERT_EQ(r.points.size(), 81u);
    for (int k = 0; k < 81; ++k) {
      // Three straight legs: up to 0.2 V at k = 20, down to -0.2 V at k = 60, and back to 0 V at k
      // = 80.
      const double e = k <= 20 ? 0.01 * k : k <= 60 ? 0.2 - 0.01 * (k - 20) : -0.2 + 0.01 * (k - 60);
      ASSERT_NEAR(r.points[static_cast<size_t>(k)].e, e, 1e-9) << k;
      // Written with four significant digits.
      ASSERT_NEAR(r.points[static_cast<size_t>(k)].i, -FileCurrent(e, k), 5e-4 * std::fabs(FileCurrent(e, k)))
          << k;
    }
  }
  {
    // The measured potential (Ewe), not the applied one (control/V); mA to A.
    const ImportResult r = Read(Fixture("ec_lab_cv.mpt"));
    ASSERT_EQ(r.points.size(), 32u);
    for (int k = 0; k < 32; ++k) {
      // The applied potential turns at k = 8 and k = 24. One more step after k = 31 would be back
      // at 0 V, where cycle 2 begins.
      const double applied = k <= 8 ? 0.025 * k : k <= 24 ? 0.2 - 0.025 * (k - 8) : -0.2 + 0.025 * (k - 24);
      // The measured potential strays from the applied one by up to 0.2 mV. At k = 1 the gap is
      // about 1.7e-4 V, far above the 2e-7 V allowed below, so reading the wrong column fails.
      const double ewe = applied + 0.0002 * std::sin(k);
      ASSERT_NEAR(r.points[static_cast<size_t>(k)].e, ewe, 1e-6 * 0.2) << k;
      EXPECT_CLOSE(r.points[static_cast<size_t>(k)].i, -FileCurrent(ewe, k), 1e-5) << k;
    }
  }
  {
    // Both units are scaled here: -100 in a mV column becomes -0.1 V, and -1 in a µA column
    // becomes -1e-6 A. The sign stays as written, because this format says nothing about its
    // convention.
    const ImportResult r = Read(Fixture("tab_mv_ua.txt"));
    ASSERT_EQ(r.points.size(), 6u);
    EXPECT_CLOSE(r.points[0].e, -0.1, 1e-15);
    EXPECT_CLOSE(r.points[0].i, -1e-6, 1e-15);
    EXPECT_CLOSE(r.points[5].e, 0.0, 1e-15);
  }
  {
    const ImportResult r = Read(Fixture("three_columns.csv"));
    ASSERT_EQ(r.points.size(), 10u);
    EXPECT_CLOSE(r.points[0].e, 0.29, 1e-15);
    EXPECT_CLOSE(r.points[9].e, 0.2, 1e-15);
    // The formula's k is one ahead of the index here: points[9] is k = 10, so the current is 1e-6
    // * 2 + 1e-8 * 10 = 2.1e-6 A. It stays positive because a plain table is not negated.
    EXPECT_CLOSE(r.points[9].i, FileCurrent(0.2, 10), 1e-4);
  }
}

TEST(CurveImportTest, TheFilesSignIsKeptOnRequest) {
  ImportOptions o;
  o.keepFileSign = true;
  // These are the four formats whose current is reversed by default; the delimited files are never
  // negated, so the option would show nothing there.
  for (const char* file : {"chi_cv.txt", "gamry_cv.DTA", "ec_lab_cv.mpt", "nova_cv.txt"}) {
    SCOPED_TRACE(file);
    const ImportResult r = Read(Fixture(file), o);
    ASSERT_EQ(r.error, "");
    // The two flags are independent: negated tells what the importer did, fileOxidationPositive
    // what the file's convention was. The second must stay true even when nothing is reversed.
    EXPECT_FALSE(r.negated);
    EXPECT_TRUE(r.fileOxidationPositive);
    // At 0.2 V the oxidation current of the fixtures is positive.
    const auto top = std::max_element(r.points.begin(), r.points.end(),
                                      [](const CsvPoint& a, const CsvPoint& b) { return a.e < b.e; });
    EXPECT_GT(top->i, 0);
  }
}

TEST(CurveImportTest, TheUserPicksACycle) {
  const std::string gamry = Fixture("gamry_cv.DTA");
  ImportOptions o;
  o.cycle = 2;
  ImportResult r = Read(gamry, o);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.points.size(), 32u);
  EXPECT_EQ(r.cycle, 2);
  // The formula's k runs on through both blocks. At 0 V the first point of cycle 1 carries 0 A and
  // that of cycle 2 carries -3.2e-7 A, so the current shows which block was read.
  EXPECT_CLOSE(r.points[0].i, -FileCurrent(0, 32), 1e-5);  // the first point of CURVE2

  o.cycle = kImportAllCycles;
  r = Read(gamry, o);
  EXPECT_EQ(r.points.size(), 64u);
  // A reported cycle of 0 means that no single cycle was picked; the 64 points are both blocks of
  // 32 in file order.
  EXPECT_EQ(r.cycle, 0);

  o.cycle = 3;
  r = Read(gamry, o);
  EXPECT_EQ(r.error, "cycle 3 is not in the file (it holds 2 cycles)");
  // A cycle that does not exist leaves no points at all, unlike a bad row, which keeps the points
  // before it.
  EXPECT_TRUE(r.points.empty());

  // Without marks the cycles come from the sweep: the CH file's second
  // cycle is the 60 points after the first.
  o.cycle = 2;
  r = Read(Fixture("chi_cv.txt"), o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.points.size(), 60u);
  // The second cycle rises 20 steps to 0.2 V and falls 40 to -0.2 V, where the file ends before 0
  // V is reached again. It counts as incomplete, yet an explicit request still returns it.
  EXPECT_EQ(r.cycleComplete, (std::vector<bool>{true, false}));
}

// The default is the first complete cycle: a cycle column whose first
// cycle is only the tail of a sweep starts with the second.
TEST(CurveImportTest, TheDefaultIsTheFirstCompleteCycle) {
  std::string text = "E/V\tI/A\tcycle number\n";
  // std::to_string writes six decimals, so the potentials are exact but the currents shrink to a
  // few millionths at most. Only potentials, cycle numbers and point counts are checked in this
  // test.
  auto row = [&](double e, int cycle) {
    text += std::to_string(e) + "\t" + std::to_string(e * 1e-5) + "\t" + std::to_string(cycle) + "\n";
  };
  for (int k = 0; k <= 4; ++k) row(-0.1 + 0.05 * k, 1);  // a rising part only
  for (int cycle = 2; cycle <= 3; ++cycle) {
    // Each full cycle falls from 0.1 to -0.25 V in 8 points and rises from -0.3 to 0.05 V in 8
    // more. That gives the 16 points expected below, with a reversal inside the cycle.
    for (int k = 0; k < 8; ++k) row(0.1 - 0.05 * k, cycle);
    for (int k = 0; k < 8; ++k) row(-0.3 + 0.05 * k, cycle);
  }
  const ImportResult r = Read(text);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.cycleCount, 3);
  // Completeness is judged per cycle from its sweep and not from the cycle column, which gives
  // cycle 1 a number like the others.
  EXPECT_EQ(r.cycleComplete, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(r.cycle, 2);
  EXPECT_EQ(r.points.size(), 16u);
  EXPECT_EQ(r.cycleSource, "cycle number column");
}

TEST(CurveImportTest, ColumnsCanBeChosenByNumberOrName) {
  const std::string nova = Fixture("nova_cv.txt");
  ImportOptions o;
  o.eColumn = "potential applied (v)";
  ImportResult r = Read(nova, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.eColumn, 0);
  // Exact equality is intended: 0.025 is the text of the applied column, while a measured
  // potential would differ slightly.
  EXPECT_EQ(r.points[1].e, 0.025);  // the applied value, exact
  // Column numbers count from 1, so "1" and "3" must come back as the indices 0 and 2.
  o.eColumn = "1";
  o.iColumn = "3";
  r = Read(nova, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.eColumn, 0);
  EXPECT_EQ(r.iColumn, 2);
  // A name has to match the whole column name. "Current" is only a part of "WE(1).Current (A)" and
  // is refused rather than guessed at.
  o.iColumn = "Current";
  r = Read(nova, o);
  EXPECT_EQ(r.error, "line 1: no column \"Current\" for the current");
  // A number past the last column gives the same message as an unknown name, quoting what the user
  // typed.
  o.iColumn = "13";
  r = Read(nova, o);
  EXPECT_EQ(r.error, "line 1: no column \"13\" for the current");
}

TEST(CurveImportTest, SeparatorsAndDecimalCommas) {
  // Each text holds the same two points. What a comma means depends on the separator: it splits
  // cells in the first text but is the decimal mark once semicolons or tabs split them. The entry
  // at index 5 is used again after the loop, so new texts belong after it.
  const std::vector<std::string> texts = {
      "E/V,I/A\n0.1,2e-6\n0.2,3e-6\n",
      "E/V;I/A\n0,1;2e-6\n0,2;3e-6\n",
      "E/V\tI/A\r\n0,1\t2E-6\r\n0,2\t3E-6\r\n",
      "Potential (V)  Current (A)\n  0.1   2e-6\n  0.2   3e-6\n",
      "\xEF\xBB\xBF"
      "E (V),I (A)\r\n0.1,2e-6\r\n0.2,3e-6\r\n",
      "run 7\nScan rate = 50 mV/s\n\nE,I\nV,A\n0.1,2e-6\n0.2,3e-6\n",  // a units row
      // Cells in double quotes, as spreadsheets write them, a separator inside one.
      "\"Potential, V\",\"I/A\"\n\"0.1\",\"2e-6\"\n\"0.2\", \"3e-6\"\n",
      "\"E/V\";\"I/A\"\r\n\"0,1\";2e-6\r\n0,2;\"3e-6\"\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const ImportResult r = Read(text);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].e, 0.1);
    EXPECT_EQ(r.points[1].i, 3e-6);
  }
  const ImportFacts facts = Read(texts[5]).facts;  // the file with header lines
  ASSERT_TRUE(facts.scanRate.has_value());
  // The header says 50 mV/s; facts are converted to V/s just as columns are converted to V and A.
  EXPECT_CLOSE(*facts.scanRate, 0.05, 1e-15);
}

TEST(CurveImportTest, UnitsComeFromTheColumnNames) {
  struct Case {
    const char* names;
    double e, i;  // the row "2,4" in V and A
  };
  // The micro sign is split from the A because a hex escape takes in every hex digit after it, and
  // A is one. In the last case the slash in Ag/AgCl must not be taken for the start of a unit.
  const std::vector<Case> cases = {
      {"E/mV,I/A", 2e-3, 4},
      {"E (V),I (mA)", 2, 4e-3},
      {"E [V],I [uA]", 2, 4e-6},
      {"E/V,I/nA", 2, 4e-9},
      {"E/V,I/\xB5"
       "A",
       2, 4e-6},  // a micro sign in Windows-1252
      {"E (V vs. Ag/AgCl),I/A", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    // The second row is there only because a curve needs two points; the checks look at the first.
    const ImportResult r = Read(std::string(c.names) + "\n2,4\n1,3\n");
    ASSERT_EQ(r.error, "");
    EXPECT_CLOSE(r.points[0].e, c.e, 1e-15);
    EXPECT_CLOSE(r.points[0].i, c.i, 1e-15);
  }
}

// More than the store holds: every k-th point with the smallest k.
TEST(CurveImportTest, LongCurvesAreThinnedOutNeverCut) {
  struct Case {
    int rows, k, kept;
  };
  // k is the row count divided by 4000, rounded up, and the points kept are the rows divided by k,
  // rounded up. For 10001 rows k = 3 and 3334 points stay; for 12000 rows k = 3 fills the store
  // exactly.
  for (const Case& c :
       std::vector<Case>{{4000, 1, 4000}, {4001, 2, 2001}, {10001, 3, 3334}, {12000, 3, 4000}}) {
    SCOPED_TRACE(c.rows);
    std::string text = "E/V,I/A\n";
    // The potential is the row's own number from 0, so a kept point tells which row it came from.
    // With 10001 rows the last one kept is 3333 * 3 = 9999.
    for (int j = 0; j < c.rows; ++j) text += std::to_string(j) + ",1\n";
    const ImportResult r = Read(text);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.readPoints, c.rows);
    EXPECT_EQ(r.keepEvery, c.k);
    ASSERT_EQ(static_cast<int>(r.points.size()), c.kept);
    EXPECT_EQ(r.points[1].e, c.k);
    EXPECT_EQ(r.points.back().e, (c.kept - 1) * c.k);
  }
}

TEST(CurveImportTest, APlainFileReadsAsBefore) {
  const ImportResult r = Read("0.4,1e-6\n0.398\n2e-6\n");  // a point over two lines
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.format, ImportFormat::Plain);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.points[1].i, 2e-6);
  // A plain file that is read whole has nothing to report, so its import prints no additional
  // lines.
  EXPECT_TRUE(ImportReportLines(r).empty());
}

struct FailureCase {
  std::string text;
  std::string error;
  size_t kept;  // points left for the store
};

TEST(CurveImportTest, EveryFailureNamesItsLine) {
  // A row wider than any table: refused without splitting the rest of it.
  std::string wide = "E,I\n";
  for (int k = 0; k < 100000; ++k) wide += "1,";
  // Lines count from 1 and include headers and blank lines. A refused column or unit names the
  // line of the column names and keeps nothing, whereas a bad row keeps the points before it. A
  // curve of one point is an error too, but that point is still returned.
  const std::vector<FailureCase> cases = {
      {wide + "1\n", "line 2: more than 1000 columns", 0},
      {"E/V;I/A\n0,1;1\n0,2;abc\n", "line 3: no number in the current column", 1},
      {"E/V;I/A\n0,1;1\nx;1\n", "line 3: no number in the potential column", 1},
      {"E/V;I/A\n0,1;1\n;1\n", "line 3: the potential column is empty", 1},
      {"E/V;I/A\n0,1;1\n0,2\n", "line 3: the current column is empty", 1},
      {"1,2\n3,4\n5\n", "line 3: the current column is empty", 2},
      {"0.1,2e-6\n0.2\n", "line 2: the current column is empty", 1},
      {"1,2\n3,4 5\n", "line 2: no number in the current column", 1},
      {"1,nan\n", "line 1: no number in the current column", 0},
      {"1,1e999\n", "line 1: no number in the current column", 0},
      {"", "line 1: no table of numbers in the file", 0},
      {"0.1,1e-6\n", "line 1: the curve has only one point; a curve needs two or more", 1},
      {"E/V;I/A\n0,1;1\n\n", "line 2: the curve has only one point; a curve needs two or more", 1},
      {"E/V,I/A\n\n", "line 2: no table of numbers in the file", 0},
      {"Potential/V,Current/A\n", "line 1: no table of numbers in the file", 0},
      {"E/mA,I/A\n1,2\n3,4\n", "line 1: the potential column E/mA holds a current", 0},
      // A current per area would be read as a current of 1 cm2 (or 1 m2).
      {"E (V),j (mA/cm2)\n1,2\n3,4\n",
       "line 1: the current column j (mA/cm2) holds a current density "
       "(mA/cm2), not a current",
       0},
      {"E/V;i/mA cm-2\n1;2\n3;4\n",
       "line 1: the current column i/mA cm-2 holds a current density "
       "(mA cm-2), not a current",
       0},
      {"# cell 2\nPotential/V\tCurrent density/mA/cm\xB2\n1\t2\n",
       "line 2: the current column Current density/mA/cm\xC2\xB2 holds a current density "
       "(cm\xC2\xB2), not a current",
       0},
      {"EC-Lab ASCII FILE\nNb header lines : 99\n",
       "line 2: the header line count is not a line number of the file", 0},
      {"EC-Lab ASCII FILE\nmode\tEwe/V\n", "line 2: no \"Nb header lines\" line", 0},
      {"EC-Lab ASCII FILE\nNb header lines : 4\nEwe/V\t<I>/mA\n0,1\t1\n0,2\t2\n",
       "line 4: the header line count 4 ends the header on a row of numbers", 0},
      {"EXPLAIN\nTAG\tCV\nCURVE1\tTABLE\t2\n", "line 3: the CURVE block has no names and units rows", 0},
      {"EXPLAIN\nTAG\tCV\n", "line 2: no CURVE table in the file", 0},
      {"EXPLAIN\nCURVE1\tTABLE\n\tPt\tVf\tIm\n\t#\tV\tA\n\t0\t0.1\t1\n\t1\t0.2\t.........\n",
       "line 6: no number in the current column", 1},
      {"Init E (V) = 0\nPotential/V, Current/A\n\n0.1, 1\n0.2\n", "line 5: the current column is empty", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ImportResult r = Read(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.points.size(), c.kept);
  }
}

// The points kept from a failing file stay within the store.
TEST(CurveImportTest, AFailureLateInALongFileKeepsAtMostTheStore) {
  std::string text = "E/V,I/A\n";
  for (int j = 0; j < 5000; ++j) text += "1,2\n";
  text += "1,x\n";
  const ImportResult r = Read(text);
  EXPECT_EQ(r.error, "line 5002: no number in the current column");
  // The good rows of a failing file are cut at the store's size, not thinned: every second of 5000
  // points would leave 2500.
  EXPECT_EQ(r.points.size(), static_cast<size_t>(kMaxPoints));
}

class ImportFileTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
};

// Only a regular file is read; anything else fails at once rather than
// waiting for a writer or reading for ever.
TEST_F(ImportFileTest, OnlyARegularFileIsRead) {
  const std::string fifo = folder.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* error;
  };
  // Pipe, folder and devices exist but are not regular files, so they give the access error. A
  // missing parent folder gives the same error as a missing file.
  const std::vector<Case> cases = {
      {fifo, err::kPathAccess},
      {folder.dir.string(), err::kPathAccess},
      {"/dev/zero", err::kPathAccess},
      {"/dev/null", err::kPathAccess},
      {folder.Path("missing.csv"), err::kFileNotFound},
      {folder.Path("missing/x.csv"), err::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    // Old content in the buffer shows that a failed read empties it instead of leaving the bytes
    // of an earlier file.
    std::string bytes = "old";
    const char* failure = ReadImportFile(c.path, bytes);
    ASSERT_NE(failure, nullptr);
    EXPECT_STREQ(failure, c.error);
    EXPECT_TRUE(bytes.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  // A file beyond the limit is refused rather than read into memory.
  const std::string big = folder.Path("big.csv");
  WriteBytes(big, "");
  // Extending the empty file by truncate gives it a size one byte over the limit without writing
  // 64 MB of data.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kImportMaxBytes) + 1), 0);
  std::string bytes;
  EXPECT_STREQ(ReadImportFile(big, bytes), "the file is larger than 64 MB");
  EXPECT_TRUE(bytes.empty());

  const std::string file = folder.Path("in.csv");
  WriteBytes(file, "1,2\r\n");
  // A null result means success. The bytes keep their CR LF, since line breaks are left to the
  // parser.
  EXPECT_EQ(ReadImportFile(file, bytes), nullptr);
  EXPECT_EQ(bytes, "1,2\r\n");
}

TEST(CurveImportTest, ReportLinesSayWhatWasRead) {
  // This fixture gives every optional line something to say. The line for skipped rows appears
  // because two were skipped; a file with none, such as the CH one, has no such line.
  const ImportResult r = Read(Fixture("nova_cv.txt"));
  EXPECT_EQ(ImportReportLines(r), (std::vector<std::string>{
                                      "File format: Metrohm Autolab NOVA ASCII export (tab separated)",
                                      "E column: WE(1).Potential (V), unit V",
                                      "I column: WE(1).Current (A), unit A",
                                      "Current sign reversed: the file has oxidation current positive",
                                      "Cycle 1 of 2 imported (Scan column)",
                                      "Rows without E and I skipped =             2 ",
                                      "Scan rate in file =          .1 V/s",
                                      "E step in file =             .025 V",
                                      "E high in file =             .2 V",
                                      "E low in file =             -.2 V",
                                  }));
}

// ---- Files as the instruments write them, untidy -----------------------

// Point k of the untidy files: E = 0.2 - 0.01 k V, I = 1e-6 (1 + k) A in
// the file's own sign.
double UntidyE(int k) { return 0.2 - 0.01 * k; }
double UntidyI(int k) { return 1e-6 * (1 + k); }

std::string Num(double x) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6E", x);
  return b;
}

// A CH Instruments export saved tab separated, CR LF, blanks after values.
std::string ChTab(int n) {
  std::string s =
      "Jan. 1, 2027   10:00:00\r\nCyclic Voltammetry\r\nFile:  C:\\d\\a.bin\r\n"
      "Instrument Model:  CHI620E\r\n\r\nInit E (V) = 0.2\r\nScan Rate (V/s) = 0.05\r\n"
      "Sample Interval (V) = 0.01\r\n\r\nPotential/V\tCurrent/A \r\n\r\n";
  for (int k = 0; k < n; ++k) s += Num(UntidyE(k)) + "\t" + Num(UntidyI(k)) + " \r\n";
  return s;
}

// A Gamry table: `names` and `units` rows (empty: left out), `declared`
// rows stated, and `stray` inserted before row `strayAt`.
std::string GamryTable(const std::string& names, const std::string& units, int n, int declared,
                       const std::string& stray = "", int strayAt = -1) {
  std::string s = "EXPLAIN\r\nTAG\tCV\r\nSCANRATE\tQUANT\t5.0E+01\tScan Ra&te (mV/s)\r\n";
  s += "CURVE1\tTABLE\t" + std::to_string(declared) + "\r\n";
  if (!names.empty()) s += names + "\r\n" + units + "\r\n";
  for (int k = 0; k < n; ++k) {
    if (k == strayAt) s += stray + "\r\n";
    s += "\t" + std::to_string(k) + "\t" + Num(0.1 * k) + "\t" + Num(UntidyE(k)) + "\t" + Num(UntidyI(k)) +
         "\t0\r\n";
  }
  return s;
}

// UTF-8 text of plain ASCII re-encoded as UTF-16 or UTF-32, little or big
// endian, with a byte-order mark or without.
std::string Wide(const std::string& ascii, int width, bool big, bool mark) {
  std::string out;
  auto put = [&](unsigned cp) {
    for (int b = 0; b < width; ++b) {
      const int shift = 8 * (big ? width - 1 - b : b);
      out += static_cast<char>((cp >> shift) & 0xFF);
    }
  };
  if (mark) put(0xFEFF);
  for (unsigned char c : ascii) put(c);
  return out;
}

TEST(CurveImportTest, UntidyInstrumentFilesImportTheirTruthOrSayWhy) {
  const std::string gNames = "\tPt\tT\tVf\tIm\tOver", gUnits = "\t#\ts\tV vs. Ref.\tA\tbits";
  const std::string csv = "E/V,I/A\r\n0.2,1e-6\r\n0.19,2e-6\r\n0.18,3e-6\r\n";
  struct Case {
    std::string name, bytes;
    std::string error;  // empty: imports
    int points = 0;
    double sign = 1.0;        // of the current: -1 where the file has oxidation positive
    std::string layout = "";  // a part of the layout text
  };
  const std::vector<Case> cases = {
      {"CH Instruments, tab separated", ChTab(12), "", 12, -1.0, "tab separated"},
      {"Gamry", GamryTable(gNames, gUnits, 10, 10), "", 10, -1.0},
      {"Gamry without names and units rows", GamryTable("", "", 10, 10),
       "line 4: the CURVE block has no names and units rows"},
      {"Gamry with a stray line", GamryTable(gNames, gUnits, 10, 10, "# note", 4),
       "line 11: a line that is no row of the table interrupts CURVE block 1 after 4 of its 10 rows"},
      {"Gamry holding fewer rows than declared", GamryTable(gNames, gUnits, 8, 10),
       "CURVE block 1 declares 10 rows but holds 8"},
      {"EC-Lab current density",
       "EC-Lab ASCII FILE\r\nNb header lines : 4\r\n\r\nmode\tox/red\terror\tEwe/V\t"
       "j/mA.cm-2\tcycle number\r\n2\t1\t0\t0.2\t0.5\t1\r\n2\t1\t0\t0.19\t0.6\t1\r\n",
       "line 4: the current column j/mA.cm-2 holds a current density (mA.cm-2), not a current"},
      {"EC-Lab flag columns",
       "EC-Lab ASCII FILE\r\nNb header lines : 4\r\n\r\nox/red\terror\tEwe/V\tfoo\r\n"
       "1\t0\t0.2\t1e-6\r\n1\t0\t0.19\t2e-6\r\n1\t0\t0.18\t3e-6\r\n",
       "", 3, -1.0},  // not the flags: the one other column
      {"kV and kA", "E/kV,I/kA\r\n2e-4,1e-9\r\n1.9e-4,2e-9\r\n1.8e-4,3e-9\r\n", "", 3},
      {"MA", "E (V);I (MA)\r\n0,2;1e-12\r\n0,19;2e-12\r\n0,18;3e-12\r\n", "", 3},
      {"UTF-16 little endian, marked", Wide(csv, 2, false, true), "", 3, 1.0, "UTF-16 (little endian)"},
      {"UTF-16 big endian, unmarked", Wide(csv, 2, true, false), "", 3, 1.0, "UTF-16 (big endian)"},
      {"UTF-32 little endian, marked", Wide(csv, 4, false, true), "", 3, 1.0, "UTF-32 (little endian)"},
      {"UTF-16 cut in a character", Wide(csv, 2, false, true) + "x",
       "the file is UTF-16 (little endian) text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult r = Read(c.bytes);
    if (!c.error.empty()) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(static_cast<int>(r.points.size()), c.points);
    EXPECT_NE(r.layout.find(c.layout), std::string::npos) << r.layout;
    for (int k = 0; k < c.points; ++k) {
      EXPECT_CLOSE(r.points[static_cast<size_t>(k)].e, UntidyE(k), 1e-12) << k;
      EXPECT_CLOSE(r.points[static_cast<size_t>(k)].i, c.sign * UntidyI(k), 1e-12) << k;
    }
  }
}

// A square-wave Gamry file: the net current against the step potential.
TEST(CurveImportTest, AGamrySquareWaveImportsTheNetCurrentAgainstTheStepPotential) {
  std::string s =
      "EXPLAIN\r\nTAG\tSQUARE WAVE\r\nCURVE\tTABLE\t5\r\n"
      "\tPt\tT\tVfwd\tVrev\tVstep\tIfwd\tIrev\tIdif\tOver\r\n"
      "\t#\ts\tV vs. Ref.\tV vs. Ref.\tV vs. Ref.\tA\tA\tA\tbits\r\n";
  for (int k = 0; k < 5; ++k) {
    const double step = UntidyE(k);
    s += "\t" + std::to_string(k) + "\t" + Num(0.1 * k) + "\t" + Num(step + 0.025) + "\t" +
         Num(step - 0.025) + "\t" + Num(step) + "\t" + Num(3e-6) + "\t" + Num(3e-6 - UntidyI(k)) + "\t" +
         Num(UntidyI(k)) + "\t...\r\n";
  }
  const ImportResult r = Read(s);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.columns[static_cast<size_t>(r.eColumn)], "Vstep");
  EXPECT_EQ(r.columns[static_cast<size_t>(r.iColumn)], "Idif");
  ASSERT_EQ(r.points.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_CLOSE(r.points[static_cast<size_t>(k)].e, UntidyE(k), 1e-12);
    EXPECT_CLOSE(r.points[static_cast<size_t>(k)].i, -UntidyI(k), 1e-12);  // oxidation positive in the file
  }
}

// Any file's currents can be reversed: an instrument's by its rule, any
// other by the preview's choice.
TEST(CurveImportTest, TheSignCanBeReversedForEveryFile) {
  ImportOptions o;
  o.reverseSign = true;
  for (const std::string& bytes :
       {std::string("0.2,1e-6\n0.19,2e-6\n"), std::string("E/V;I/A\n0,2;1e-6\n0,19;2e-6\n")}) {
    const ImportResult r = Read(bytes, o);
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.negated);
    EXPECT_CLOSE(r.points[1].i, -2e-6, 1e-15);
    EXPECT_FALSE(ImportReportLines(r).empty());
  }
}

}  // namespace
}  // namespace zorvan
