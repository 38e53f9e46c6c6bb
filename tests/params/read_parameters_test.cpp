// Loading the parameter set from the experimental dialog, the electrode
// geometry and the parameter file.
#include "app/read_parameters.h"

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "params/core.h"
#include "test_util.h"

namespace zorvan {
namespace {

using testing::CrLfLines;
using testing::ReadBytes;

class ReadParametersTest : public testing::StartedState {
 protected:
  std::vector<std::string> SavedLines() {
    const std::string path = folder.Path("p.par");
    platform.fileAnswers.push_back(path);
    SaveParameterFile(st);
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
    return CrLfLines(ReadBytes(path));
  }
};

TEST_F(ReadParametersTest, ParameterFileRightAfterStartUpHoldsOnlyTheElectrode) {
  const std::vector<std::string> expected = {"Technique :",
                                             "",
                                             "Mechisim :",
                                             "",
                                             "Electorde",
                                             " 1 ",
                                             "E start :",
                                             "",
                                             "E end :",
                                             "",
                                             "E Step :",
                                             "",
                                             "t pulse :",
                                             "",
                                             "t drop :",
                                             "",
                                             "Area Of Electrode :",
                                             "",
                                             "E pulse :",
                                             "",
                                             "Noise (%) :",
                                             "",
                                             "No. OF DATA :",
                                             "",
                                             "NUMBER OF SPECIES :",
                                             ""};
  EXPECT_EQ(SavedLines(), expected);
  EXPECT_EQ(platform.fileFilters.back(), "parameter (*.par)|*.par|all|*.*");
}

// The defaults of the dialog with mechanism 1: two species blocks, 58 lines.
const std::vector<std::string> kDefaultFile = {
    "Technique :", " 1 ", "Mechisim :", " 1 ", "Electorde", " 1 ", "E start :", " .3 ", "E end :", "-.3 ",
    "E Step :", " .005 ", "t pulse :", " .05 ", "t drop :", " .5 ", "Area Of Electrode :", " 1 ",
    "E pulse :", "-.05 ", "Noise (%) :", " 0 ", "No. OF DATA :", "", "NUMBER OF SPECIES :", " 2 ",
    // species A
    "Species ", " 1 ", "D :", " 1E-05 ", "C :", " .0009996 ", "ks :", " 10000 ", "Alpha :", " .5 ",
    "n :", " 1 ", "E' :", " .1 ", "Conductivity :", " 100 ",
    // species B
    "Species ", " 2 ", "D :", " 1E-05 ", "C :", " 4.159E-07 ", "ks :", " 10000 ", "Alpha :", " .5 ",
    "n :", " 1 ", "E' :", "-.1 ", "Conductivity :", " 200 "};

TEST_F(ReadParametersTest, ParameterFileAfterReadParametersHoldsTheDialogValues) {
  ReadParameters(st);
  const std::vector<std::string> lines = SavedLines();
  ASSERT_EQ(lines.size(), 58u);
  EXPECT_EQ(lines, kDefaultFile);
}

TEST_F(ReadParametersTest, ParameterFileAfterTheExperimentalDialogsOk) {
  UserClick(st.forms, Expr("cmdOK"));
  EXPECT_EQ(SavedLines(), kDefaultFile);
}

TEST_F(ReadParametersTest, FourSpeciesWriteEmptyReactionLinesForSpeciesD) {
  SelectOption(st.forms, st.forms.At("FormMech", "mech(13)"));
  ReadParameters(st);
  const std::vector<std::string> lines = SavedLines();
  ASSERT_EQ(lines.size(), 26u + 4 * 16);
  EXPECT_EQ(lines[25], " 4 ");
  const size_t c = 26 + 2 * 16, d = 26 + 3 * 16;  // first lines of the blocks of C and D
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + c, lines.begin() + c + 16),
      (std::vector<std::string>{"Species ", " 3 ", "D :", " 1E-05 ", "C :", " 0 ", "ks :", " 10000 ",
                                "Alpha :", " .5 ", "n :", " 1 ", "E' :", "-.2 ", "Conductivity :", " 300 "}));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + d, lines.end()),
            (std::vector<std::string>{"Species ", " 4 ", "D :", " 1E-05 ", "C :", " 0 ", "ks :", "",
                                      "Alpha :", "", "n :", "", "E' :", "", "Conductivity :", " 400 "}));
}

TEST_F(ReadParametersTest, SaveCancelledWritesNothingAndSaysNothing) {
  SaveParameterFile(st);  // no answer queued: the dialog is cancelled
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(ReadParametersTest, SaveIntoAPathThatCannotExistNamesTheFile) {
  platform.fileAnswers.push_back("/dev/null/p.par");
  SaveParameterFile(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Cannot write file /dev/null/p.par: Not a directory");
}

struct FieldCase {
  const char* field;
  const char* text;
  std::function<double(const ParameterSet&)> member;
  double expected;
  double relTol;  // 0: exact
};

TEST_F(ReadParametersTest, FieldsAreReadLeniently) {
  const std::vector<FieldCase> cases = {
      {"Estep", "-0.01", [](auto& p) { return p.EStep; }, 0.01, 0},
      {"V", "-0.1", [](auto& p) { return p.ScanRate; }, 0.1, 0},
      {"Estep", "abc", [](auto& p) { return p.EStep; }, 0.0, 0},  // not a number: 0
      {"V", "", [](auto& p) { return p.ScanRate; }, 0.0, 0},
      {"Estart", "  0.25V", [](auto& p) { return p.EStart; }, 0.25, 0},
      {"Eend", "-.4e0x", [](auto& p) { return p.EEnd; }, -0.4, 0},
      {"tp", "5e-2 s", [](auto& p) { return p.TPulse; }, 0.05, 0},
      // 25 °C is 298.14 K; F/RT = 96484.6 / (8.31441 * 298.14) = 38.92300096
      {"txttemp", "25", [](auto& p) { return p.TempK; }, 298.14, 1e-15},
      {"txttemp", "25", [](auto& p) { return p.FRT; }, 38.92300096, 1e-9},
      {"txttemp", "25", [](auto& p) { return p.RTF; }, 1 / 38.92300096, 1e-9},
      {"txttemp", "0", [](auto& p) { return p.TempK; }, 273.14, 1e-15},
      // rpm * pi / 30: 100 rpm = 10.47197551 rad/s, 60 rpm = 2 pi
      {"TextRrate", "100", [](auto& p) { return p.Omega; }, 10.471975513, 1e-10},
      {"TextRrate", "60", [](auto& p) { return p.Omega; }, 2 * 3.141592654, 1e-15},
      {"Cond(0)", "150", [](auto& p) { return p.SpeciesCond(1); }, 150, 0},
      {"Cond(3)", "400", [](auto& p) { return p.SpeciesCond(4); }, 400, 0},
      // The initial concentration follows the bulk one (species C is not in
      // the couple, so pre-equilibration leaves it), to the caption's digits.
      {"C(3)", "2.5e-4", [](auto& p) { return p.CInit(3); }, 2.5e-4, 0},
      {"C(3)", "1.23456e-4x", [](auto& p) { return p.CInit(3); }, 1.235e-4, 0},
      {"kb(3)", "0.02", [](auto& p) { return p.BackwardRate(3); }, 0.02, 0},
      {"alph(2)", "0.3", [](auto& p) { return p.Alpha(2); }, 0.3, 0},
      {"D(4)", "2e-6", [](auto& p) { return p.DCoef(4); }, 2e-6, 0},
      {"TextElectrolyteC", "0.1", [](auto& p) { return p.SupportConc; }, 0.1, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = \"" + c.text + "\"");
    Control& control = Expr(c.field);
    const std::string old = control.text;
    control.text = c.text;  // as typed; the dialog's own handlers are not under test here
    ReadParameters(st);
    if (c.relTol == 0) {
      EXPECT_EQ(c.member(st.ps), c.expected);
    } else {
      EXPECT_CLOSE(c.member(st.ps), c.expected, c.relTol);
    }
    control.text = old;
  }
}

TEST_F(ReadParametersTest, ListsGiveTheirEntriesNumbers) {
  const double cycles[] = {0.5, 1, 2};  // "single", "cycle", "2 cycles"
  for (int i = 0; i < 3; ++i) {
    SetListIndex(st.forms, Expr("ComboScan"), i);
    ReadParameters(st);
    EXPECT_EQ(st.ps.NCycles, cycles[i]) << Expr("ComboScan").SelectedItem();
  }
  for (int i : {1, 2, 0}) {  // "fine", "very fine", "classic"
    SetListIndex(st.forms, Expr("ComboAccuracy"), i);
    ReadParameters(st);
    EXPECT_EQ(st.ps.Accuracy, i) << Expr("ComboAccuracy").SelectedItem();
  }
  SetListIndex(st.forms, Expr("NEL(2)"), 2);
  SetListIndex(st.forms, Expr("pl(1)"), 3);
  ReadParameters(st);
  EXPECT_EQ(st.ps.NElec(1), 1);
  EXPECT_EQ(st.ps.NElec(2), 3);
  EXPECT_EQ(st.ps.PCoef(1), 4);
  EXPECT_EQ(st.ps.PCoef(2), 1);
}

TEST_F(ReadParametersTest, CaseCodeOnlyWhileTheDigitalSimulationIsOff) {
  SelectOption(st.forms, st.forms.At("FormTech", "optTech(3)"));
  st.ps.CaseCode = 99;
  ReadParameters(st);  // digital simulation is ticked at start
  EXPECT_EQ(st.ps.CaseCode, 99);
  SetValue(st.forms, st.forms.At("FormTech", "CheckDigital"), 0);
  ReadParameters(st);
  EXPECT_EQ(st.ps.CaseCode, 31);
}

// A field past the double range fails the load as a whole: neither the
// parameter set nor the experiment takes any of the dialog's values.
TEST_F(ReadParametersTest, OverflowLoadsNothing) {
  ReadParameters(st);
  Expr("Estart").text = "0.25";
  Expr("Estep").text = "0.002";
  Expr("Eend").text = "1e999";
  try {
    ReadParameters(st);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.Description(), "Overflow");
  }
  EXPECT_EQ(st.ps.EStart, 0.3);
  EXPECT_EQ(st.ps.EStep, 0.005);
  EXPECT_EQ(st.experiment.settings.eStart, 0.3);
  EXPECT_EQ(st.ps.Mechanism, 1);
}

// The run's drop time follows E step and v, whatever the locked field shows.
TEST_F(ReadParametersTest, DropTimeFollowsStepAndRateNotTheField) {
  Expr("td").text = "9";
  ReadParameters(st);
  EXPECT_EQ(st.ps.TDrop, 0.5);  // 0.005 V / 0.01 V/s
  EXPECT_EQ(st.experiment.settings.scanRate, 0.01);
}

TEST_F(ReadParametersTest, AbsoluteZeroIsADivisionByZero) {
  Expr("txttemp").text = "-273.14";
  try {
    ReadParameters(st);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.Description(), "Division by zero");
  }
}

TEST_F(ReadParametersTest, SphereOfDefaultRadiusShowsThreeDigitsAndRunsAtFullPrecision) {
  st.ps.Electrode = 2;
  ReadParameters(st);
  // 4 pi 0.2821^2 = 1.0000369 is shown as "1e0"; Area is the area itself.
  EXPECT_EQ(Expr("ARE").text, "1e0");
  EXPECT_EQ(st.ps.Area, 4 * 3.141592654 * 0.2821 * 0.2821);
  EXPECT_CLOSE(st.ps.ElectrodeVolume, 0.0940368056, 1e-9);  // 4 pi 0.2821^3 / 3
}

struct GeometryCase {
  int electrode;
  const char* radius;
  const char* length;
  const char* areaBefore;
  double radiusMember, lengthMember;
  const char* areaText;  // expected area field
  double area;           // expected Area
  double volume;         // expected ElectrodeVolume
};

TEST_F(ReadParametersTest, ElectrodeGeometry) {
  const double pi = 3.141592654;
  const double kUnset = -1;  // Area and volume before the step
  const std::vector<GeometryCase> cases = {
      // The caption shows three digits, Area is the area at full precision.
      // 4 pi r^2 = 1.0000369, volume 4 pi R^3 / 3
      {2, "0.2821", "0.01", "9", 0.2821, 0.01, "1e0", 4 * pi * 0.2821 * 0.2821,
       4 * pi * 0.2821 * 0.2821 * 0.2821 / 3},
      // a 10 um sphere: 1.2566e-5 cm2, not the 1.26e-5 shown (0.27 % more current)
      {2, "0.001", "0.01", "9", 0.001, 0.01, "1.26e-5", 1.2566370616e-5, 4 * pi * 1e-9 / 3},
      // 2 pi r^2 = 0.50002, volume 2 pi R^3 / 3; R is the member, not the field
      {3, "0.2821", "0.01", "9", 0.1, 0.01, "5e-1", 2 * pi * 0.2821 * 0.2821, 2 * pi * 0.001 / 3},
      // pi r^2 = 3.14159e-4; volume = area * Length
      {4, "0.01", "0.01", "9", 0.01, 0.02, "3.14e-4", pi * 1e-4, pi * 1e-4 * 0.02},
      {8, "0.2", "0.01", "9", 0.2, 0.5, "1.26e-1", pi * 0.04, pi * 0.04 * 0.5},
      // pi r^2 + 2 pi r L = 0.6597345; volume pi R^2 L
      {5, "0.1", "1", "9", 0.1, 1, "6.6e-1", pi * 0.01 + 2 * pi * 0.1, pi * 0.01},
      // 0.5 pi r^2 + pi r L = 0.3298672; volume 0.5 pi R^2 L
      {6, "0.1", "1", "9", 0.1, 1, "3.3e-1", 0.5 * pi * 0.01 + pi * 0.1, 0.5 * pi * 0.01},
      // planar and thin film: the typed area stays
      {1, "0.2821", "0.01", "2", 0.2821, 0.01, "2", 2, 0.02},
      {7, "0.2821", "0.01", "0.5", 0.2821, 0.001, "0.5", 0.5, 5e-4},
      // Fields read as a run reads them: a radius without a number is 0, as
      // the run would use it (the run then refuses it), never the earlier area.
      {2, "abc", "0.01", "0.7", 0.1, 0.01, "0e0", 0, 4 * pi * 0.001 / 3},
      {2, "0,05", "0.01", "0.7", 0.1, 0.01, "0e0", 0, 4 * pi * 0.001 / 3},
      {5, "0.1", "x", "0.7", 0.1, 1, "3.14e-2", pi * 0.01, pi * 0.01},
      // an area past the double range: no caption, Area untouched
      {2, "1e200", "0.01", "0.7", 0.1, 0.01, "", kUnset, 4 * pi * 0.001 / 3},
      {1, "0.1", "0.01", "abc", 0.1, 0.01, "abc", kUnset, kUnset},
      {4, "1e-200", "0.01", "1", 0.1, 1e-200, "0e0", 0, 0},  // pi r^2 underflows to 0
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE("electrode " + std::to_string(c.electrode) + ", radius " + c.radius + ", length " +
                 c.length + ", area " + c.areaBefore);
    st.ps.Electrode = c.electrode;
    st.ps.Radius = c.radiusMember;
    st.ps.Length = c.lengthMember;
    st.ps.Area = kUnset;
    st.ps.ElectrodeVolume = kUnset;
    Expr("radius").text = c.radius;
    Expr("leng").text = c.length;
    Expr("ARE").text = c.areaBefore;
    ComputeElectrodeGeometry(st);
    EXPECT_EQ(Expr("ARE").text, c.areaText);
    EXPECT_CLOSE_ABS(st.ps.Area, c.area, 1e-14, 0.0);  // full precision, not the caption
    EXPECT_CLOSE_ABS(st.ps.ElectrodeVolume, c.volume, 1e-12, 1e-300);
  }
}

}  // namespace
}  // namespace zorvan
