// The script language run directly on a fresh state, with the batch
// platform writing into string streams.
#include "batch/batch_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch_fixture.h"

namespace zorvan {
namespace {

// Each script fails at line 3 (line 1 runs, line 2 is a comment); the line
// after the failing one must not run.
struct ErrorCase {
  const char* line;
  const char* why;  // part of the reason on standard error
};

const ErrorCase kErrors[] = {
    {"frobnicate", "unknown command frobnicate"},
    {"mnuNope", "unknown command mnuNope"},
    {"set Nope 1", "unknown control Nope"},
    {"get Cinit(9)", "unknown control Cinit(9)"},
    {"get FormNope.Estart", "unknown window FormNope"},
    {"show FormNope", "unknown window FormNope"},
    {"get Estart Colour", "unknown property Colour"},
    {"get Estart Value", "has no property Value"},
    {"get CheckDigital ListIndex", "has no property ListIndex"},
    {"get mnuSave Visible", "has no property Visible"},
    {"set ComboScan triple", "unknown list entry \"triple\""},
    {"set NEL(1) 4", "unknown list entry \"4\""},
    {"set ComboScan  cycle", "unknown list entry \" cycle\""},
    {"mnuPlot", "its menu mnuDisplay is disabled"},
    {"mnuSemi", "its menu mnuData is disabled"},
    {"set TextCmin(2) 1", "TextCmin(2) is hidden"},
    {"set leng 0.01", "leng is hidden"},
    {"set td 1", "td is not editable"},
    {"get Frame3", "ambiguous control name Frame3"},
    {"set mech(4)", "set to 1"},
    {"set", "malformed"},
    {"click", "malformed"},
    {"click cmdOK now", "malformed"},
    {"show", "malformed"},
    {"show FormExpr FormTech", "malformed"},
    {"get", "malformed"},
    {"get Estart Text Caption", "malformed"},
    {"mnuSimulate now.csv", "malformed"},
    {"set CheckDigital 2", "0 or 1"},
    {"set optTech(2) 0", "set to 1"},
    {"set cmdOK 1", "cannot be set"},
    {"set mnuSave 1", "is a menu item"},
    {"click Estart", "cannot be clicked"},
    {"click mnuSimulate", "is a menu item"},
    {"mnuFile", "is a menu, not a command"},
    {"mnuBar1", "is a separator"},
};

TEST(BatchScript, EachErrorStopsTheScriptWithStatus2) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.line);
    Batch b;
    int status =
        b.Run(std::string("set Estart 0.25\n# a comment\n") + c.line + "\nset Estart 0.5\nget Estart\n");
    EXPECT_EQ(status, 2);
    const std::string err = b.err.str();
    EXPECT_EQ(err.rfind("line 3: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    // The line before ran; the lines after did not.
    EXPECT_EQ(b.st.forms.At("FormExpr", "Estart").text, "0.25");
    EXPECT_EQ(b.out.str(), "");
  }
}

TEST(BatchScript, EveryLineEndEndsALineAndUnprintableBytesAreShownEscaped) {
  // Line feed, carriage return and line feed, and a carriage return alone
  // each end a line: no carriage return ever becomes part of a value. The
  // failing line 6 is echoed with its control bytes as \xNN.
  Batch b;
  int status = b.Run("set V 0.1\rget V\r\nset Estart 0.2\n\rget Estart\rfrob\x01\x1b[2J\nget V\n");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(b.out.str(), "V Text = 0.1\nEstart Text = 0.2\n");
  EXPECT_EQ(b.err.str(), "line 6: unknown command frob\\x01\\x1B[2J\n");
}

TEST(BatchScript, ALineLongerThanAMebibyteEndsTheScript) {
  // A file without line breaks must not fill the memory: the longest line
  // runs, one character more is a script error.
  const std::string longest = "set Estart " + std::string((1 << 20) - 11, '1');
  Batch b;
  EXPECT_EQ(b.Run(longest + "\nget Estart Visible\n" + longest + "1\nget Estart Visible\n"), 2);
  EXPECT_EQ(b.out.str(), "Estart Visible = True\n");
  EXPECT_EQ(b.err.str(), "line 3: longer than 1048576 characters\n");
  EXPECT_EQ(b.st.forms.At("FormExpr", "Estart").text.size(), (1u << 20) - 11);
}

TEST(BatchScript, DisabledControlCannotBeSet) {
  // Analytical simulation greys out the resistance field.
  Batch b;
  EXPECT_EQ(b.Run("set CheckDigital 0\nget Ru Enabled\nset Ru 10\n"), 2);
  EXPECT_EQ(b.out.str(), "Ru Enabled = False\n");
  EXPECT_EQ(b.err.str(), "line 3: Ru is disabled\n");
}

TEST(BatchScript, GetAnswersEveryPropertyAndDefault) {
  Batch b;
  const char* script =
      "get Estart\n"
      "get Estart Text\n"
      "get Estart Visible\n"
      "get td Enabled\n"
      "get specie(1)\n"
      "get CheckDigital\n"
      "get CheckDigital Caption\n"
      "get optTech(1)\n"
      "get optTech(2) Value\n"
      "get ComboScan\n"
      "get ComboScan ListIndex\n"
      "get formOption.Frame1(0)\n"
      "get FormExpr.Estart\n"
      "get cmdOK\n"
      "get TextCmin(2) Visible\n"
      "get mnuSave\n"
      "get mnuMechamism Caption\n"
      "get mnuDisplay Enabled\n"
      "get mnuPlot Enabled\n";
  EXPECT_EQ(b.Run(script), 0) << b.err.str();
  EXPECT_EQ(b.out.str(),
            "Estart Text = 0.3\n"
            "Estart Text = 0.3\n"
            "Estart Visible = True\n"
            "td Enabled = True\n"
            "specie(1) Caption = A\n"
            "CheckDigital Value = 1\n"
            "CheckDigital Caption = digital simulation\n"
            "optTech(1) Value = 1\n"
            "optTech(2) Value = 0\n"
            "ComboScan Text = single\n"
            "ComboScan ListIndex = 0\n"
            "formOption.Frame1(0) Caption = Curve 1\n"
            "FormExpr.Estart Text = 0.3\n"
            "cmdOK Caption = OK\n"
            "TextCmin(2) Visible = False\n"
            "mnuSave Caption = &Save...\n"
            "mnuMechamism Caption = &Mechamism...\n"
            "mnuDisplay Enabled = False\n"
            "mnuPlot Enabled = True\n");
  EXPECT_EQ(b.err.str(), "");
}

TEST(BatchScript, SetAndClickActAsTheUserAndRunTheHandlers) {
  Batch b;
  const char* script =
      "  # indented comment\n"
      "\n"
      "set Estart  0.2 V\r\n"  // the value is the rest after one blank
      "set Eend \r\n"          // an empty value
      "set ComboScan 2 cycles\n"
      "set NEL(2) 3\n"
      "set optTech(5) 1\n"
      "set CheckPreEqu 0\n"  // unticking recomputes every Cinit caption
      "set C(2) 2e-4\n"
      "click CheckFitted(2)\n"  // ticking shows the bound fields
      "set CheckFitted(3) 1\n"
      "set CheckFitted(3) 1\n"  // no change, no handler: stays ticked
      "click CheckFitted(3)\n";
  EXPECT_EQ(b.Run(script), 0) << b.err.str();
  FormsModel& f = b.st.forms;
  EXPECT_EQ(f.At("FormExpr", "Estart").text, " 0.2 V");
  EXPECT_EQ(f.At("FormExpr", "Eend").text, "");
  EXPECT_EQ(f.At("FormExpr", "ComboScan").listIndex, 2);
  EXPECT_EQ(f.At("FormExpr", "NEL(2)").SelectedItem(), "3");
  EXPECT_EQ(f.At("FormTech", "optTech(5)").value, 1);
  EXPECT_EQ(f.At("FormTech", "optTech(1)").value, 0);
  EXPECT_EQ(f.At("FormExpr", "Cinit(1)").text, "1e-3");
  EXPECT_EQ(f.At("FormExpr", "Cinit(2)").text, "2e-4");
  EXPECT_EQ(f.At("FormExpr", "CheckFitted(2)").value, 1);
  EXPECT_TRUE(f.At("FormExpr", "TextCmin(2)").visible);
  EXPECT_TRUE(f.At("FormExpr", "TextCmax(2)").visible);
  EXPECT_EQ(f.At("FormExpr", "CheckFitted(3)").value, 0);
  EXPECT_FALSE(f.At("FormExpr", "TextCmin(3)").visible);
}

TEST(BatchScript, MenuCommandsShowDialogsAndExitEndsTheScript) {
  Batch b;
  // The Experimental command applies the technique dialog before it shows
  // the experimental dialog, whose activation arranges the fields.
  EXPECT_EQ(b.Run("set optTech(5) 1\nmnuExperimental\nget V Visible\nget TextF Visible\nmnuTech\n"
                  "mnuExit\nget Estart\nfrobnicate\n"),
            0)
      << b.err.str();
  EXPECT_EQ(b.st.ps.Technique.v, 5.0);
  EXPECT_EQ(b.out.str(), "V Visible = False\nTextF Visible = True\n");
  EXPECT_TRUE(b.st.forms.FindForm("FormExpr")->visible);
  EXPECT_TRUE(b.st.forms.FindForm("FormTech")->visible);
}

TEST(BatchScript, OkButtonsApplyAndHide) {
  Batch b;
  EXPECT_EQ(b.Run("mnuMechamism\nset mech(13) 1\nclick Command1\n"), 0) << b.err.str();
  EXPECT_EQ(b.st.ps.Mechanism.v, 13.0);
  EXPECT_FALSE(b.st.forms.FindForm("FormMech")->visible);
}

TEST(BatchScript, MessageBoxGivesStatus1AndTheScriptGoesOn) {
  // An exponent beyond the double range cannot be read: the Simulate command
  // ends with a message box instead of ending the program.
  Batch b;
  int status = b.Run("set Estart 1e999\nmnuSimulate\nget Estart\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(b.bp.messageCount, 1);
  EXPECT_EQ(b.err.str(), "Error: Overflow\n");
  EXPECT_EQ(b.st.forms.At("MDIForm1", "mnuDisplay").enabled, false);
  EXPECT_EQ(b.out.str(), "Estart Text = 1e999\n");
}

TEST(BatchScript, AboutWritesItsLines) {
  Batch b;
  int status = b.Run("mnuAbout\nget LabelAbout(1)\nget LabelAbout(2)\n");
  EXPECT_EQ(status, 0) << b.err.str();
  EXPECT_EQ(b.out.str(),
            "LabelAbout(1) Caption = **************************************************\n"
            "LabelAbout(2) Caption = Zorvan for Windows, Version 3.2\n");
  EXPECT_TRUE(b.st.forms.FindForm("FormAbout")->visible);
}

}  // namespace
}  // namespace zorvan
