// The curve store's slot rules, Next Curve, and the CSV import and export.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/curve_commands.h"
#include "fixture.h"
#include "params/core.h"
#include "params/number_text.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::CrLfLines;
using testing::ReadBytes;
using testing::WriteBytes;

class CurveOpsTest : public testing::StartedState {
 protected:
  void Overlap(bool on) { SetValue(st.forms, st.forms.At("formOption", "overlap"), on ? 1 : 0); }
  std::vector<int> Slots() {
    return {AsInt(st.cs.CurveCount), AsInt(st.cs.CurrentCurve), AsInt(st.cs.TargetCurve)};
  }
  // Imports a file holding bytes.
  bool ImportText(const std::string& bytes, const std::string& name = "in.csv") {
    const std::string path = folder.Path(name);
    WriteBytes(path, bytes);
    platform.fileAnswers.push_back(path);
    return ImportCurve(st);
  }
  void FillStore(const std::vector<double>& e, const std::vector<double>& i, int slot) {
    for (size_t k = 0; k < e.size(); ++k) {
      st.cs.EData(static_cast<int>(k) + 1) = e[k];
      st.cs.IData(static_cast<int>(k) + 1, slot) = i[k];
    }
    st.ps.NData = static_cast<double>(e.size());
    st.ps.FirstIndex = 1;
    st.ps.LastIndex = static_cast<double>(e.size());
    st.cs.CurveCount = slot;
    st.cs.CurrentCurve = slot;
    st.cs.TargetCurve = slot;
  }
};

// ---- Slot rules ---------------------------------------------------------

TEST_F(CurveOpsTest, OverlapFillsFiveSlotsThenStartsAgain) {
  Overlap(true);
  // The sixth curve goes back to slot 1, and the count drops to 1 with it, so the older curves no
  // longer count as present.
  for (int expected : {1, 2, 3, 4, 5, 1, 2}) {
    AdvanceCurveSlot(st);
    EXPECT_EQ(Slots(), (std::vector<int>{expected, expected, expected}));
  }
}

TEST_F(CurveOpsTest, WithoutOverlapEveryCurveGoesToSlotOne) {
  st.cs.CurveCount = 3;
  for (int n = 0; n < 3; ++n) {
    AdvanceCurveSlot(st);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 1, 1}));
  }
}

TEST_F(CurveOpsTest, OverlapBoxIsReadWhenTheSlotIsChosen) {
  Overlap(true);
  AdvanceCurveSlot(st);
  AdvanceCurveSlot(st);
  EXPECT_EQ(Slots(), (std::vector<int>{2, 2, 2}));
  Overlap(false);  // unticked without applying the plot options
  AdvanceCurveSlot(st);
  EXPECT_EQ(Slots(), (std::vector<int>{1, 1, 1}));
}

TEST_F(CurveOpsTest, ADuringFitCurveAlwaysGoesToSlotTwo) {
  Overlap(true);
  st.ps.FitActive = 1;
  for (double before : {0.0, 1.0, 4.0, 5.0}) {
    st.cs.CurveCount = before;
    AdvanceCurveSlot(st);
    EXPECT_EQ(Slots(), (std::vector<int>{2, 2, 2}));
  }
}

TEST_F(CurveOpsTest, KeepCurrentCurveOnlyMovesItToSlotOneUnlessOverlapIsSaved) {
  FillStore({0.1, 0.2, 0.3}, {7, 8, 9}, 3);
  st.cs.IData(4, 1) = 42;  // beyond NData: untouched
  st.plot.Overlap = 1;
  KeepCurrentCurveOnly(st);
  EXPECT_EQ(Slots(), (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(st.cs.IData(1, 1), 0);

  st.plot.Overlap = 0;
  KeepCurrentCurveOnly(st);
  EXPECT_EQ(Slots(), (std::vector<int>{1, 1, 1}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(st.cs.IData(i, 1), 6 + i);
  }
  EXPECT_EQ(st.cs.IData(4, 1), 42);
}

TEST_F(CurveOpsTest, NextCurveCyclesAndPrintsItsNumber) {
  st.cs.CurveCount = 3;
  st.cs.CurrentCurve = 1;
  for (int n = 0; n < 4; ++n) SelectNextCurve(st);
  EXPECT_EQ(platform.results, (std::vector<std::string>{"Curve Number is  2 ", "Curve Number is  3 ",
                                                        "Curve Number is  1 ", "Curve Number is  2 "}));
  ASSERT_FALSE(platform.shown.empty());
  EXPECT_EQ(platform.shown.back(), "FormResult");
  EXPECT_EQ(st.cs.CurveCount, 3);
}

// ---- Export and import --------------------------------------------------

TEST_F(CurveOpsTest, ExportWritesOnePrintLinePerPoint) {
  // The values cover the number forms: no zero before the decimal point, a blank in place of a
  // plus sign, and exponents for very small and very large numbers.
  FillStore({0.3, 0.295, -0.2}, {1e-5, 9.5e-6, -1.25e20}, 1);
  st.ps.FirstIndex = 2;  // only the range is written
  const std::string path = folder.Path("out.csv");
  platform.fileAnswers.push_back(path);
  ExportCurve(st);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(platform.fileFilters.back(), "csv|*.csv|all|*.*");
  // potential, the comma right after it, blanks up to column 15, the value
  EXPECT_EQ(ReadBytes(path),
            " .295 ,        9.5E-06 \r\n"
            "-.2 ,         -1.25E+20 \r\n");
}

// Only points that exist are written: the range is cut to 1..NData, and a
// range without any point (an empty store above all) says "Error: No data!"
// without asking for a file or writing one.
TEST_F(CurveOpsTest, ExportWritesOnlyPointsThatExist) {
  struct Case {
    double first, last, nData, current;  // -1: empty
    int lines;                           // 0: "Error: No data!"
  };
  const std::vector<Case> cases = {
      {-1, -1, -1, -1, 0},                         // right after start-up
      {-1, -1, 3, 1, 0},                           // an empty range
      {0, 3, 3, 1, 3},                             // point 0 is never written
      {2, 9, 3, 1, 2},                             // nothing past NData
      {1, 4001, 4001, 1, 4000},                    // never past the capacity
      {3, 2, 3, 1, 0},          {1, 3, 3, -1, 0},  // no curve selected
      {1, 3, 3, 6, 0},
  };
  auto set = [](Num& member, double x) {
    if (x < 0) {
      member.Clear();
    } else {
      member = x;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.first << ".." << c.last << " of " << c.nData << ", slot " << c.current);
    FillStore({0.1, 0.2, 0.3}, {1, 2, 3}, 1);
    set(st.ps.FirstIndex, c.first);
    set(st.ps.LastIndex, c.last);
    set(st.ps.NData, c.nData);
    set(st.cs.CurrentCurve, c.current);
    platform.messages.clear();
    platform.fileFilters.clear();
    platform.fileAnswers = {folder.Path("out.csv")};
    std::filesystem::remove(folder.Path("out.csv"));
    ExportCurve(st);
    if (c.lines == 0) {
      EXPECT_EQ(platform.messages, std::vector<std::string>{"Error: No data!"});
      EXPECT_TRUE(platform.fileFilters.empty());  // no dialog
      EXPECT_TRUE(folder.Entries().empty());
      continue;
    }
    EXPECT_TRUE(platform.messages.empty());
    const std::vector<std::string> lines = CrLfLines(ReadBytes(folder.Path("out.csv")));
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines));
    const int first = std::max(1, static_cast<int>(c.first));
    EXPECT_EQ(lines.front().substr(0, 4), NumberText(0.1 * first));
  }
}

TEST_F(CurveOpsTest, ExportedCurveImportsIntoTheNextSlotWithTheSameValues) {
  std::vector<double> e, i;
  for (int k = 0; k < 200; ++k) {
    e.push_back(0.3 - 0.005 * k);
    i.push_back(1e-5 * std::sin(0.1 * k) - 3.7e-9);
  }
  e[7] = 1e-300;  // exponent forms both ways
  i[8] = -2.5e-17;
  // Fifteen digits is the most the export writes, so this value sits right at the limit of what
  // survives.
  i[9] = 123456789012345.0;
  i[10] = 0;
  FillStore(e, i, 1);
  const std::string path = folder.Path("curve.csv");
  platform.fileAnswers.push_back(path);
  ExportCurve(st);

  // With overlap on, the import goes to slot 2 and leaves the original currents in slot 1 to
  // compare with.
  Overlap(true);
  // A wrong count before the import proves that the 200 comes from the file.
  st.ps.NData = 9;
  platform.fileAnswers.push_back(path);
  ASSERT_TRUE(ImportCurve(st)) << platform.messages.front();
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(Slots(), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(st.ps.NData, 200);
  EXPECT_EQ(st.ps.FirstIndex, 1);
  EXPECT_EQ(st.ps.LastIndex, 200);
  // Fifteen significant digits are written: relative 5e-15 at most.
  for (int k = 1; k <= 200; ++k) {
    // The potentials are shared, so the import has overwritten the originals; the comparison has
    // to use the vector and not the store.
    EXPECT_CLOSE(st.cs.EData(k), e[k - 1], 1e-14) << "point " << k;
    EXPECT_CLOSE(st.cs.IData(k, 2), i[k - 1], 1e-14) << "point " << k;
    EXPECT_EQ(st.cs.IData(k, 1), i[k - 1]) << "point " << k;  // slot 1 untouched
  }
}

TEST_F(CurveOpsTest, ImportPrintsItsSummaryAndSetsTheStartAndStepFields) {
  // The sweep falls, yet the step is shown as positive: it is the distance between the first two
  // potentials, 0.4 - 0.398 = 0.002.
  ASSERT_TRUE(ImportText("0.4,1e-6\n0.398,2e-6\n0.396,3e-6\n"));
  EXPECT_EQ(platform.results,
            (std::vector<std::string>{"Number of data point =       3 ", "E step =       .002 "}));
  EXPECT_EQ(Expr("Estart").text, "0.4");
  EXPECT_EQ(Expr("Estep").text, "0.002");
  // The fields' own handlers ran: t drop = E step / v = 0.002 / 0.01.
  EXPECT_EQ(Expr("td").text, "0.2");
  // Nothing else is loaded.
  EXPECT_EQ(Expr("Eend").text, "-0.3");
  // The import fills the fields on the form, but the parameter behind the start potential stays
  // empty.
  EXPECT_TRUE(st.ps.EStart.Empty());
}

TEST_F(CurveOpsTest, FieldsEndAtCommasAndLineBreaks) {
  // Every layout must give the points (1, 2) and (3, 4). Values are paired in reading order, so a
  // line break ends a value just as a comma does, and blank lines do not count.
  const std::vector<std::string> layouts = {
      "1,2\n3,4\n",
      "1,2\r\n3,4\r\n",
      "1,2\r3,4\r",
      "1,2\n3,4",                // no final line break
      " 1 , 2 \n\t3,\t4\t\n",    // blanks around fields
      "1\n2\n3\n4\n",            // a point over two lines
      "1\n2,3\r\n4",             // mixed
      "1,2\n3,4\n\n\r\n  \n\n",  // trailing blank lines
      "\n1,2\n\n3,4\n",          // blank lines between points
      "\xEF\xBB\xBF"
      "1,2\r\n3,4\r\n",  // byte-order mark
      "+1e0,2.\n.3e1,4E+0\n",
  };
  for (const std::string& text : layouts) {
    SCOPED_TRACE(text);
    platform.messages.clear();
    ASSERT_TRUE(ImportText(text)) << platform.messages.front();
    EXPECT_EQ(st.ps.NData, 2);
    EXPECT_EQ(st.cs.EData(1), 1);
    EXPECT_EQ(st.cs.IData(1, 1), 2);
    EXPECT_EQ(st.cs.EData(2), 3);
    EXPECT_EQ(st.cs.IData(2, 1), 4);
  }
}

// Row k holds the potential k * 1e-4 and the current 2 * k, so a stored current tells which row it
// came from. Four decimals fit in the six that std::to_string writes.
std::string Lines(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += std::to_string(k * 1e-4) + "," + std::to_string(2 * k) + "\r\n";
  return s;
}

TEST_F(CurveOpsTest, FourThousandPointsFitTheStore) {
  ASSERT_TRUE(ImportText(Lines(4000))) << platform.messages.front();
  EXPECT_EQ(st.ps.NData, 4000);
  EXPECT_EQ(st.ps.LastIndex, 4000);
  // A file of exactly the store's size is taken whole: the last point is row 4000 with current
  // 8000.
  EXPECT_EQ(st.cs.IData(4000, 1), 8000);
}

struct FailureCase {
  std::string text;
  const char* message;
};

// A failure names its line; the store, the curve counters and the fields
// stay exactly as they were, the rows read before the failure included.
TEST_F(CurveOpsTest, AFailedImportReportsItAndChangesNothing) {
  const std::vector<FailureCase> cases = {
      {"1,2\n3,4\n5\n", "ReadData Error: line 3: the current column is empty"},  // odd number of values
      {"1,2\n3,abc\n", "ReadData Error: line 2: no number in the current column"},
      {"1,2\n3,4 5\n", "ReadData Error: line 2: no number in the current column"},
      {"1,2\n,4\n", "ReadData Error: line 2: the potential column is empty"},
      {"1,nan\n", "ReadData Error: line 1: no number in the current column"},
      {"inf,1\n", "ReadData Error: line 1: no number in the potential column"},
      {"1,-Infinity\n", "ReadData Error: line 1: no number in the current column"},
      {"1,1e999\n", "ReadData Error: line 1: no number in the current column"},  // outside the double range
      {"", "ReadData Error: line 1: no table of numbers in the file"},           // empty file
      {"\r\n \r\n\n", "ReadData Error: line 3: no table of numbers in the file"},
      {"E/V,I/A\n1,2\n2,4\n3,x\n", "ReadData Error: line 4: no number in the current column"},
      {"0.5,7\nabc\n", "ReadData Error: line 2: the current column is empty"},
  };
  Overlap(true);  // the slot step is taken back too
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
    platform.messages.clear();
    platform.results.clear();
    // A simulated curve of nine points is shown before the import.
    st.cs = CurveStore{};
    FillStore({0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 1);
    st.cs.SetTag(1, CurveTag{"simulated", false, 1.0, ""});
    Expr("Estart").text = "0.3";
    const CurveStore before = st.cs;
    EXPECT_FALSE(ImportText(c.text));
    EXPECT_EQ(platform.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(st.ps.NData, 9);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(platform.results.empty());
    EXPECT_EQ(Expr("Estart").text, "0.3");
    EXPECT_TRUE(SameCurves(st.cs, before));  // not one point of the file, nor its name
  }
}

// A single point has no E step: it is refused rather than given the step to
// whatever the store's second potential held, and the fields keep theirs.
TEST_F(CurveOpsTest, ASinglePointIsRefusedWithoutTouchingTheFields) {
  st.cs.EData(2) = 0.3;
  const Num nData = st.ps.NData;
  const std::string estep = Expr("Estep").text, estart = Expr("Estart").text;
  EXPECT_FALSE(ImportText("0.1,2e-6\n"));
  EXPECT_EQ(platform.messages.back(),
            "ReadData Error: line 1: the curve has only one point; a curve needs two or more");
  EXPECT_EQ(st.ps.NData.v, nData.v);
  EXPECT_EQ(Expr("Estep").text, estep);
  EXPECT_EQ(Expr("Estart").text, estart);
}

TEST_F(CurveOpsTest, FileFailuresAreReportedAndTheSlotStepTakenBack) {
  Overlap(true);
  struct Case {
    std::optional<std::string> answer;
    const char* message;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "ReadData Error: Cancel was selected."},
      {folder.Path("missing.csv"), "ReadData Error: File not found"},
      {folder.dir.string(), "ReadData Error: Path/File access error"},  // a folder
      {"/dev/zero", "ReadData Error: Path/File access error"},          // a device: never read
  };
  const int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform.messages.clear();
    platform.fileAnswers.push_back(c.answer);
    EXPECT_FALSE(ImportCurve(st));
    EXPECT_EQ(platform.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(Slots(), (std::vector<int>{slot, slot, slot}));  // the slot step is taken back
    EXPECT_EQ(platform.fileFilters.back(),
              "Measured curves|*.csv;*.txt;*.dta;*.DTA;*.mpt;*.dat|csv|*.csv|all|*.*");
  }
}

// A curve longer than the store is thinned out and says so.
TEST_F(CurveOpsTest, ALongPlainFileIsThinnedOutAndSaysSo) {
  // One row too many makes k = 2 and keeps rows 1, 3, up to 4001, which is 2001 points, the last
  // with current 8002. The E step is that of the kept points, .0002 and not the file's .0001.
  // Thinning also brings out the format and column lines, which a short plain file does not print.
  ASSERT_TRUE(ImportText(Lines(4001))) << platform.messages.front();
  EXPECT_EQ(platform.results,
            (std::vector<std::string>{"File format: delimited text (comma separated)",
                                      "E column: column 1, unit V", "I column: column 2, unit A",
                                      "Points read =                4001 ", "Every k-th point kept, k =   2 ",
                                      "Number of data point =       2001 ", "E step =       .0002 "}));
  EXPECT_EQ(st.ps.NData, 2001);
  EXPECT_EQ(st.cs.IData(2001, 1), 8002);
}

std::string Fixture(const std::string& name) {
  return ReadBytes(std::string(ZORVAN_TEST_DATA) + "/import/" + name);
}

// An instrument's file: what was read is said before the classic lines, the
// header's facts are printed and change no field, and the store holds V and
// A with reduction current positive.
TEST_F(CurveOpsTest, AnInstrumentsFileSaysWhatWasRead) {
  ASSERT_TRUE(ImportText(Fixture("chi_cv.txt"), "cv.txt")) << platform.messages.front();
  // The preview is shown exactly once for an import.
  EXPECT_EQ(platform.reviews, 1);
  EXPECT_EQ(platform.results, (std::vector<std::string>{
                                  "File format: CH Instruments text export (comma separated)",
                                  "E column: Potential/V, unit V",
                                  "I column: Current/A, unit A",
                                  "Current sign reversed: the file has oxidation current positive",
                                  "Cycle 1 of 2 imported (sweep reversals)",
                                  "Scan rate in file =          .1 V/s",
                                  "E step in file =             .01 V",
                                  "E high in file =             .2 V",
                                  "E low in file =             -.2 V",
                                  "Number of data point =       81 ",
                                  "E step =       .01 ",
                              }));
  EXPECT_EQ(st.ps.NData, 81);
  // Store point 21 is k = 20 of the fixture, the upper turn at 0.2 V. Its current in the file is
  // 2e-6 + 2e-7 = 2.2e-6 A and is stored negated; the tolerance allows for the four digits
  // written.
  EXPECT_EQ(st.cs.EData(21), 0.2);
  EXPECT_CLOSE(st.cs.IData(21, 1), -(1e-6 * 2 + 1e-8 * 20), 1e-3);
  // Start and step come from the points themselves, 0 V and then 0.01 V, and not from the header's
  // facts.
  EXPECT_EQ(Expr("Estart").text, "0");
  EXPECT_EQ(Expr("Estep").text, "0.01");
  EXPECT_EQ(Expr("Eend").text, "-0.3");  // the header's limits change no field
  EXPECT_EQ(Expr("V").text, "0.01");
}

TEST_F(CurveOpsTest, TheImportDialogsDataChoosesSignAndCycle) {
  Control& sign = st.forms.At("FormImport", "CheckImportSign");
  Control& cycle = st.forms.At("FormImport", "ComboImportCycle");
  EXPECT_EQ(sign.value, 1);
  EXPECT_EQ(cycle.SelectedItem(), "first complete cycle");
  SetValue(st.forms, sign, 0);
  // Two entries come before the numbered cycles, so cycle n is at index n + 1.
  SetListIndex(st.forms, cycle, 3);  // "2"
  ASSERT_EQ(cycle.SelectedItem(), "2");
  ASSERT_TRUE(ImportText(Fixture("gamry_cv.DTA"), "cv.DTA")) << platform.messages.front();
  EXPECT_EQ(st.ps.NData, 32);
  // The first point of cycle 2 is at 0 V with k = 32, so its current is 3.2e-7 A, positive because
  // the sign box is off.
  EXPECT_CLOSE(st.cs.IData(1, 1), 1e-8 * 32, 1e-5);  // the file's own sign
  EXPECT_EQ(platform.results[3], "Current sign of the file kept: oxidation current positive");
  EXPECT_EQ(platform.results[4], "Cycle 2 of 2 imported (CURVE blocks)");

  platform.messages.clear();
  // The list offers a number without knowing the file; whether that cycle exists is found out only
  // on reading, and the error then goes the way of any failed import.
  SetListIndex(st.forms, cycle, 4);  // "3"
  st.ps.NData = 9;
  EXPECT_FALSE(ImportText(Fixture("gamry_cv.DTA"), "cv.DTA"));
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"ReadData Error: cycle 3 is not in the file (it holds 2 cycles)"});
  EXPECT_EQ(st.ps.NData, 9);
}

TEST_F(CurveOpsTest, ACancelledPreviewEndsTheImportQuietly) {
  platform.cancelReview = true;
  st.ps.NData = 9;
  EXPECT_FALSE(ImportText("1,2\n3,4\n"));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(st.ps.NData, 9);
  EXPECT_EQ(st.cs.EData(1), 0);
}

TEST_F(CurveOpsTest, ExportCancelledSaysNothing) {
  FillStore({0.1}, {1}, 1);
  // No answer is queued, which counts as a cancelled dialog. Export stays silent then, whereas a
  // cancelled import reports it.
  ExportCurve(st);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(CurveOpsTest, ExportIntoAPathThatCannotExistNamesTheFile) {
  FillStore({0.1}, {1}, 1);
  // /dev/null exists but is not a folder, so no file can be created below it, not even by root.
  platform.fileAnswers.push_back("/dev/null/x.csv");
  ExportCurve(st);
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"Cannot write file /dev/null/x.csv: Not a directory"});
}

// Run as an ordinary user, for whom a read-only file is read-only.
TEST_F(CurveOpsTest, ExportOverAReadOnlyFileKeepsIt) {
  FillStore({0.1}, {1}, 1);
  const std::string path = folder.Path("old.csv");
  WriteBytes(path, "old");
  chmod(path.c_str(), 0444);
  testing::GiveToOtherUser(path);
  // The folder changes owner too, so the old file could be replaced through it: renaming over a
  // file needs write access to the folder, not to the file. The refusal must therefore come from
  // the file's own mode.
  testing::GiveToOtherUser(folder.dir.string());
  platform.fileAnswers.push_back(path);
  // The export runs in a child process, whose changes to platform are not seen here, so the
  // messages come back as one string.
  const auto messages = testing::InChild(
      [&] {
        ExportCurve(st);
        std::string all;
        for (const std::string& m : platform.messages) all += m + "\n";
        return all;
      },
      10, true);
  EXPECT_EQ(messages, "Cannot write file " + path + ": Permission denied\n");
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.csv"});
}

// A write that fails part-way (here: the file-size limit, which holds for
// root too) leaves the previous file as it was and no temporary file.
TEST_F(CurveOpsTest, ExportFailingPartWayKeepsThePreviousFile) {
  // A thousand lines come to far more than the 100 bytes allowed below, so the write is sure to
  // fail.
  std::vector<double> e(1000, 0.125), i(1000, -1.5e-7);
  FillStore(e, i, 1);
  const std::string path = folder.Path("old.csv");
  WriteBytes(path, "old");
  platform.fileAnswers.push_back(path);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 100;
  // By default this signal ends the process when the limit is exceeded. Once ignored, the write
  // fails with an error instead, which is the case being tested.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExportCurve(st);
  // The limit holds for the whole process, so it is lifted before the checks, whose own output
  // might otherwise fail.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(platform.messages, std::vector<std::string>{"Cannot write file " + path + ": File too large"});
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.csv"});
}

TEST_F(CurveOpsTest, ExportReplacesAnExistingFile) {
  FillStore({0.5}, {-0.25}, 1);
  const std::string path = folder.Path("old.csv");
  // The old content is longer than the new, so any leftover bytes would show after the first line.
  WriteBytes(path, "an older and longer content\r\n");
  // The mode has to survive the replacement; it differs from the usual one for new files so that a
  // lost mode is noticed.
  chmod(path.c_str(), 0640);
  platform.fileAnswers.push_back(path);
  ExportCurve(st);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadBytes(path), " .5 ,         -.25 \r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.csv"});
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace zorvan
