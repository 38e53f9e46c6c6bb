// zorvan-batch end to end: scripts in temporary files, the program run as a
// child process, its output, exit status and the files it writes compared
// with hand-derived expectations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Splits a file's text into lines, each of which must end with CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

struct RunResult {
  int status = -1;
  std::string out, err;
};

class BatchExe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorvan-batch-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs zorvan-batch with args in the temporary directory.
  // prefix goes before the program's name (a time limit, say).
  RunResult Exec(const std::string& args, const std::string& stdinText = "", const std::string& prefix = "") {
    WriteAll(Path("stdin.txt"), stdinText);
    std::string cmd = "cd '" + dir_.string() + "' && " + prefix + "'" + ZORVAN_BATCH_EXE + "' " + args +
                      " <stdin.txt >stdout.txt 2>stderr.txt";
    int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(Path("stdout.txt"));
    r.err = ReadAll(Path("stderr.txt"));
    return r;
  }
  RunResult Script(const std::string& script, const std::string& prefix = "") {
    WriteAll(Path("script.txt"), script);
    return Exec("script.txt", "", prefix);
  }

  fs::path dir_;
};

// The command line: options answered and ended with status 0, anything else
// refused with the usage line and status 2.
TEST_F(BatchExe, CommandLine) {
  RunResult help = Exec("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* s : {"set CONTROL VALUE", "click CONTROL", "show FORM", "get CONTROL [PROP]",
                        "MENUITEM [FILE]", "True or False", "Exit status", "--version"})
    EXPECT_NE(help.out.find(s), std::string::npos) << s;
  RunResult version = Exec("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zorvan-batch ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find_first_not_of("0123456789.", 13), version.out.size() - 1) << version.out;

  fs::create_directories(Path("folder"));
  WriteAll(Path("-x.zs"), "get Estart\n");
  const std::string usage = "usage: zorvan-batch [--help | --version] [--] SCRIPT | -\n";
  const struct {
    const char* args;
    int status;
    std::string err;
  } cases[] = {
      {"", 2, usage},
      {"a b", 2, "zorvan-batch: one script at a time\n" + usage},
      {"--frobnicate", 2, "zorvan-batch: unknown option --frobnicate\n" + usage},
      {"-x.zs", 2, "zorvan-batch: unknown option -x.zs\n" + usage},
      {"-- -x.zs", 0, ""},
      {"no-such-script.txt", 2, "zorvan-batch: cannot open no-such-script.txt: No such file or directory\n"},
      {"folder", 2, "zorvan-batch: cannot read folder: Is a directory\n"},
  };
  for (const auto& c : cases) {
    RunResult r = Exec(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// The program links no Qt library: Qt is loaded only when a figure is drawn.
TEST_F(BatchExe, StartsWithoutQt) {
  const std::string cmd = "LD_TRACE_LOADED_OBJECTS=1 '" + std::string(ZORVAN_BATCH_EXE) + "' >'" +
                          Path("libs.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string libs = ReadAll(Path("libs.txt"));
  EXPECT_NE(libs.find("libc.so"), std::string::npos) << libs;
  EXPECT_EQ(libs.find("libQt"), std::string::npos) << libs;
  // ... and a figure still comes out.
  RunResult r = Script("mnuSimulate\nmnuExportPlot cv.svg\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadAll(Path("cv.svg")).find("<svg"), std::string::npos);
}

// Every line on standard error names the script and the line it comes from,
// the script errors and the message boxes alike.
TEST_F(BatchExe, ErrorsAndMessagesNameFileAndLine) {
  RunResult r = Exec("-", "get Estart\n\nset Estart 0.1\nfrobnicate\nget Estart\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Estart Text = 0.3\n");
  EXPECT_EQ(r.err, "<stdin>:4: unknown command frobnicate\n");

  r = Script("mnuImport\n# a comment\nmnuImport missing.csv\nset\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "script.txt:1: ReadData Error: Cancel was selected.\n"
            "script.txt:3: ReadData Error: File not found\n"
            "script.txt:4: malformed line, expected: set CONTROL VALUE\n");
}

// What the script prints must arrive: a full device or a closed standard
// output ends the run with status 3 and the reason, at the first line whose
// output is lost.
TEST_F(BatchExe, OutputThatCannotBeWrittenIsAFailure) {
  WriteAll(Path("get.zs"), "show FormExpr\nget Estart\nget Eend\n");
  const struct {
    const char* redirect;
    const char* err;
  } cases[] = {
      {">/dev/full", "get.zs:2: cannot write the output: No space left on device\n"},
      {">&-", "get.zs:2: cannot write the output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    const std::string cmd =
        "cd '" + dir_.string() + "' && '" + ZORVAN_BATCH_EXE + "' get.zs " + c.redirect + " 2>stderr.txt";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 3) << c.redirect;
    EXPECT_EQ(ReadAll(Path("stderr.txt")), c.err) << c.redirect;
  }
  // A script that prints nothing needs no standard output; a closed one
  // takes no file's place.
  const std::string cmd = "cd '" + dir_.string() + "' && printf 'mnuSimulate\\nmnuExport cv.csv\\n' | '" +
                          ZORVAN_BATCH_EXE + "' - >&- 2>stderr.txt";
  const int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadAll(Path("stderr.txt"));
  EXPECT_EQ(CrLfLines(ReadAll(Path("cv.csv"))).size(), 121u);
}

// The accuracy setting changes the digital simulation but not the parameter
// file, whose format has no place for it.
TEST_F(BatchExe, AccuracySettingIsSimulatedButNotSaved) {
  RunResult r = Script(
      "set ComboAccuracy very fine\n"
      "mnuSimulate\n"
      "mnuExport fine.csv\n"
      "mnuSave fine.par\n"
      "set ComboAccuracy classic\n"
      "mnuSimulate\n"
      "mnuExport classic.csv\n"
      "mnuSave classic.par\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(Path("fine.par")), ReadAll(Path("classic.par")));
  EXPECT_FALSE(ReadAll(Path("fine.csv")).empty());
  EXPECT_NE(ReadAll(Path("fine.csv")), ReadAll(Path("classic.csv")));
}

// A finer run reports its estimated error; the target setting reads its
// tolerance and refuses one it cannot meet by name; classic reports none.
TEST_F(BatchExe, AccuracyTargetReportsItsEstimate) {
  RunResult r = Script(
      "set ComboAccuracy target\n"
      "set TextAccuracyTarget 0.001\n"
      "mnuSimulate\n"
      "set ComboAccuracy classic\n"
      "mnuSimulate\n"
      "set ComboAccuracy target\n"
      "set TextAccuracyTarget 5\n"
      "mnuSimulate\n");
  ASSERT_EQ(r.out.rfind("Estimated error = ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("Estimated error", 1), std::string::npos) << r.out;
  EXPECT_LT(std::stod(r.out.substr(18)), 0.001);
  EXPECT_NE(r.err.find("TextAccuracyTarget = 5: an accuracy target is a relative tolerance"),
            std::string::npos)
      << r.err;
}

// Technique 2, mechanism 4 (four species, two electrode reactions), the
// typed start potential and concentration, pre-equilibration off so the
// initial concentrations are the typed ones; every other field at its
// initial text.
TEST_F(BatchExe, ParameterFileFromTheDialogs) {
  RunResult r = Script(
      "set optTech(2) 1\n"
      "set mech(4) 1\n"
      "set Estart 0.2\n"
      "set CheckPreEqu 0\n"
      "set C(2) 2e-4\n"
      "mnuExperimental\n"
      "click cmdOK\n"
      "mnuSave params.par\n"
      "mnuSave\n");  // cancelled: nothing written, no message
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> expected = {
      "Technique :", " 2 ", "Mechisim :", " 4 ", "Electorde", " 1 ", "E start :", " .2 ", "E end :", "-.3 ",
      "E Step :", " .005 ", "t pulse :", " .05 ", "t drop :", " .5 ", "Area Of Electrode :", " 1 ",
      "E pulse :", "-.05 ", "Noise (%) :", " 0 ", "No. OF DATA :", "", "NUMBER OF SPECIES :", " 4 ",
      // species blocks: D, C, ks, Alpha, n, E', Conductivity
      "Species ", " 1 ", "D :", " 1E-05 ", "C :", " .001 ", "ks :", " 10000 ", "Alpha :", " .5 ",
      "n :", " 1 ", "E' :", " .1 ", "Conductivity :", " 100 ",  //
      "Species ", " 2 ", "D :", " 1E-05 ", "C :", " .0002 ", "ks :", " 10000 ", "Alpha :", " .5 ",
      "n :", " 1 ", "E' :", "-.1 ", "Conductivity :", " 200 ",  //
      "Species ", " 3 ", "D :", " 1E-05 ", "C :", " 0 ", "ks :", " 10000 ", "Alpha :", " .5 ", "n :", " 1 ",
      "E' :", "-.2 ", "Conductivity :", " 300 ",  //
      "Species ", " 4 ", "D :", " 1E-05 ", "C :", " 0 ", "ks :", "", "Alpha :", "", "n :", "", "E' :", "",
      "Conductivity :", " 400 "};
  ASSERT_TRUE(fs::exists(Path("params.par")));
  std::vector<std::string> lines = CrLfLines(ReadAll(Path("params.par")));
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    std::string got = i < lines.size() ? lines[i] : "<missing>";
    std::string want = i < expected.size() ? expected[i] : "<none>";
    EXPECT_EQ(got, want) << "line " << i + 1;
  }
}

// Export writes what import reads: a hand-written file imported and exported
// gives the print lines of the three points; importing that export and
// exporting again gives the same bytes.
TEST_F(BatchExe, ImportExportRoundTrip) {
  WriteAll(Path("in.csv"), "0.3,1e-6\n0.295, 2e-6\n0.29 ,-3.5e-7\n");
  RunResult r = Script(
      "get mnuDisplay Enabled\n"
      "mnuImport in.csv\n"
      "get mnuDisplay Enabled\n"
      "get mnuData Enabled\n"
      "get Estart\n"
      "get Estep\n"
      "mnuExport out1.csv\n"
      "mnuImport out1.csv\n"
      "mnuExport out2.csv\n"
      "mnuNextCurve\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string importLines =
      "Number of data point =       3 \n"
      "E step =       .005 \n";
  EXPECT_EQ(r.out, "mnuDisplay Enabled = False\n" + importLines +
                       "mnuDisplay Enabled = True\n"
                       "mnuData Enabled = True\n"
                       "Estart Text = 0.3\n"
                       "Estep Text = 0.005\n" +
                       importLines + "Curve Number is  1 \n");
  const std::string exported =
      " .3 ,          1E-06 \r\n"
      " .295 ,        2E-06 \r\n"
      " .29 ,        -3.5E-07 \r\n";
  EXPECT_EQ(ReadAll(Path("out1.csv")), exported);
  EXPECT_EQ(ReadAll(Path("out2.csv")), exported);
}

TEST_F(BatchExe, CancelledImportShowsItsMessageAndKeepsTheMenus) {
  RunResult r = Script("mnuImport\nget mnuDisplay Enabled\nmnuImport missing.csv\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "mnuDisplay Enabled = False\n");
  // One message box a line, each with the import's prefix.
  std::istringstream err(r.err);
  std::string line;
  int n = 0;
  while (std::getline(err, line)) {
    ++n;
    EXPECT_EQ(line.find(": ReadData Error: "), std::string("script.txt:").size() + 1) << line;
  }
  EXPECT_EQ(n, 2);
}

// The default experiment: a single sweep from 0.3 V to -0.3 V in 5 mV steps.
TEST_F(BatchExe, SimulateThenExport) {
  RunResult r = Script("mnuSimulate\nget mnuData Enabled\nmnuExport cv.csv\nmnuPlot\nmnuClear\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "mnuData Enabled = True\n");
  std::vector<std::string> lines = CrLfLines(ReadAll(Path("cv.csv")));
  ASSERT_EQ(lines.size(), 121u);
  EXPECT_EQ(lines.front().rfind(" .3 ,", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back().rfind("-.3 ,", 0), 0u) << lines.back();
}

// Every file a command writes refuses a named pipe at once, instead of
// waiting for a reader that never comes; a time limit of a minute (the
// script takes well under one second, a few under the sanitizers on a busy
// machine) turns such a wait into a failure (status 124 from timeout). The
// pipe is left as it was.
TEST_F(BatchExe, EveryFileCommandRefusesANamedPipeAtOnce) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  RunResult r = Script(
      "mnuSimulate\n"
      "mnuSave pipe\n"
      "mnuExport pipe\n"
      "mnuCopyto pipe\n"
      "mnuPrint pipe\n",
      "timeout 60 ");
  EXPECT_EQ(r.status, 1);
  const std::string message = ": Cannot write file pipe: not a regular file\n";
  EXPECT_EQ(r.err, "script.txt:2" + message + "script.txt:3" + message + "script.txt:4" + message +
                       "script.txt:5" + message);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));

  // The commands that read a file neither wait on a pipe, nor read a folder
  // or a device as one.
  fs::create_directories(Path("folder"));
  r = Script(
      "mnuSaveSession pipe\n"
      "mnuOpenSession pipe\n"
      "mnuOpenSession folder\n"
      "mnuOpenSession /dev/null\n"
      "mnuImport pipe\n",
      "timeout 60 ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "script.txt:1: Cannot write file pipe: not a regular file\n"
            "script.txt:2: Cannot open session pipe: not a regular file\n"
            "script.txt:3: Cannot open session folder: Is a directory\n"
            "script.txt:4: Cannot open session /dev/null: not a regular file\n"
            "script.txt:5: ReadData Error: Path/File access error\n");
}

}  // namespace

// The instruments' files from a script: each imports with its point count,
// and the exported curve holds V and A with reduction current positive; the
// import dialog's data keeps the file's sign and picks a cycle.
TEST(BatchImport, InstrumentFilesFromAScript) {
  const std::string data = std::string(ZORVAN_TEST_DATA) + "/import/";
  const fs::path dir = fs::temp_directory_path() / ("zorvan-batch-import-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "s.zs";
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
  WriteAll(script, "mnuImport " + data + "chi_cv.txt\n" + "mnuExport " + (dir / "chi.csv").string() + "\n" +
                       "mnuImport " + data + "gamry_cv.DTA\n" + "mnuImport " + data + "ec_lab_cv.mpt\n" +
                       "mnuImport " + data + "nova_cv.txt\n" + "mnuImport " + data +
                       "semicolon_decimal_comma.csv\n" + "set CheckImportSign 0\nset ComboImportCycle 2\n" +
                       "mnuImport " + data + "gamry_cv.DTA\n" + "mnuExport " + (dir / "gamry2.csv").string() +
                       "\n");
  const std::string cmd =
      std::string(ZORVAN_BATCH_EXE) + " " + script.string() + " >" + out.string() + " 2>" + err.string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);
  std::vector<std::string> counts;
  std::istringstream lines(ReadAll(out));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Number of data point", 0) == 0) counts.push_back(line);
  EXPECT_EQ(counts, (std::vector<std::string>{
                        "Number of data point =       81 ", "Number of data point =       32 ",
                        "Number of data point =       32 ", "Number of data point =       32 ",
                        "Number of data point =       11 ", "Number of data point =       32 "}));
  // CH: point 21 is 0.2 V, written 2.200e-6 A oxidation current.
  const std::vector<std::string> chi = CrLfLines(ReadAll(dir / "chi.csv"));
  ASSERT_EQ(chi.size(), 81u);
  EXPECT_EQ(chi[20], " .2 ,         -2.2E-06 ");
  // Gamry's second curve with the file's sign: its first point is k = 32.
  const std::vector<std::string> gamry = CrLfLines(ReadAll(dir / "gamry2.csv"));
  ASSERT_EQ(gamry.size(), 32u);
  EXPECT_EQ(gamry[0], " 0 ,           3.2E-07 ");
  fs::remove_all(dir);
}

namespace {

// A session saved from a script and opened again after every field was
// changed: the fields and the curve come back (the peak is found on the
// restored curve without a new simulation).
TEST_F(BatchExe, SessionSavedAndOpenedAgain) {
  RunResult r = Script(
      "set Estart 0.25\n"
      "set ComboScan cycle\n"
      "set CheckFitted(5) 1\n"
      "mnuSimulate\n"
      "mnuSaveSession run.json\n"
      "mnuFindPeak\n"
      "set Estart 0.1\n"
      "set ComboScan single\n"
      "set CheckFitted(5) 0\n"
      "mnuSimulate\n"
      "mnuOpenSession run.json\n"
      "get Estart\n"
      "get ComboScan\n"
      "get CheckFitted(5)\n"
      "get TextCmin(5) Visible\n"
      "mnuFindPeak\n"
      "mnuOpenSession params.par\n");
  ASSERT_EQ(r.status, 1) << r.err;  // the missing file's message
  EXPECT_EQ(r.err, "script.txt:17: Cannot open session params.par: No such file or directory\n");
  const std::string peaks = r.out.substr(0, r.out.find("Estart"));
  ASSERT_FALSE(peaks.empty());
  EXPECT_EQ(r.out, peaks +
                       "Estart Text = 0.25\n"
                       "ComboScan Text = cycle\n"
                       "CheckFitted(5) Value = 1\n"
                       "TextCmin(5) Visible = True\n" +
                       peaks);
  const std::string json = ReadAll(Path("run.json"));
  EXPECT_NE(json.find("\"format\": \"Zorvan session\""), std::string::npos);
  EXPECT_NE(json.find("\"Estart\": {\n    \"text\": \"0.25\""), std::string::npos);
}

}  // namespace
