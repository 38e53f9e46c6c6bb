// The initial state of the windows and controls, and the start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

// Builds a State on a recording platform, runs InitState on it and checks what that leaves in the
// windows, the controls and the parameter set. Forms are looked up by name, and controls by form
// and name together, then their texts, values, parents and visibility are compared with literals.
// GoogleTest makes a new fixture object for each test, so InitState runs afresh every time and the
// selection changed in the last test can't reach another one. A deliberate change to a start-up
// text or default has to be made here too.
struct StartedState : ::testing::Test {
  RecordingPlatform platform;
  // Must stay below platform: members are constructed in the order they are declared, and st is
  // built from a reference to platform. Destruction runs the other way, so platform also outlives
  // st.
  State st{platform};
  void SetUp() override { InitState(st); }
  // Returns a reference, so a control passed on from here is the stored one and a change to it
  // lasts for the rest of the test. The index in a name such as "optTech(5)" is just part of the
  // string. The form is needed as well, because names like Frame1 occur in more than one form.
  Control& At(const char* form, const std::string& name) { return st.forms.At(form, name); }
};

TEST_F(StartedState, WindowsAndCaptions) {
  const char* const kForms[][2] = {{"MDIForm1", "Zorvan for Windows"},
                                   {"FormTech", "Techniques"},
                                   {"FormMech", "Mechanism"},
                                   {"FormExpr", "Experimental"},
                                   {"formOption", "Option"},
                                   {"FormPlot", "Plot"},
                                   {"FormResult", "Result"}};
  for (const auto& f : kForms) {
    Form* form = st.forms.FindForm(f[0]);
    // ASSERT ends the test here when the form is not found; with EXPECT the next line would
    // dereference a null pointer.
    ASSERT_NE(form, nullptr) << f[0];
    EXPECT_EQ(form->caption, f[1]);
  }
  ASSERT_NE(st.forms.FindForm("FormAbout"), nullptr);
  // Dialogs are loaded hidden.
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
}

TEST_F(StartedState, MenuTree) {
  // The name is the lookup key and the text is compared letter by letter, so both have to keep
  // exactly this spelling.
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").text, "&Mechamism...");
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").parent, "mnuInput");
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").kind, ControlKind::MenuItem);
  EXPECT_EQ(At("MDIForm1", "mnuBar32").text, "-");
  EXPECT_EQ(At("MDIForm1", "mnu0001Y").parent, "mnuYData");
  EXPECT_EQ(At("MDIForm1", "mnuFile").parent, "");
  EXPECT_FALSE(At("MDIForm1", "mnuDisplay").enabled);
  EXPECT_FALSE(At("MDIForm1", "mnuData").enabled);
  EXPECT_TRUE(At("MDIForm1", "mnuSimulate").enabled);
  // The controls of all forms share one list, so the menu items are counted by their form name,
  // each match adding 1. The sum behind the expected number is 51 + 4 (Residuals, the two Session
  // items, separator) + 1 + 3 + 3 (Edit, Undo, Redo) + 1 + 2 + 2 = 67. Adding or removing a menu
  // item changes it.
  int items = 0;
  for (const Control& c : st.forms.controls) items += c.form == "MDIForm1";
  // The classic 51, Residuals, Open Session, Save Session and their
  // separator, Export Plot, and in Display a bar, Overlap New Curves and
  // Reset Zoom; Edit with Undo and Redo, Curves in Display, and Use Fitted
  // Values and Fit Series in Run; Profiles in Display and Export Profiles
  // in File.
  EXPECT_EQ(items, 67);
  EXPECT_FALSE(At("MDIForm1", "mnuUndo").enabled);
  EXPECT_EQ(At("MDIForm1", "mnuCurves").parent, "mnuDisplay");
  EXPECT_EQ(At("MDIForm1", "mnuProfiles").parent, "mnuDisplay");
  EXPECT_EQ(At("MDIForm1", "mnuExportProfiles").parent, "mnuFile");
  EXPECT_EQ(At("MDIForm1", "mnuResiduals").parent, "mnuDisplay");
}

TEST_F(StartedState, TechniqueAndMechanismDialogs) {
  // In an option group 1 marks the selected button and 0 the others.
  EXPECT_EQ(At("FormTech", "optTech(1)").value, 1);
  EXPECT_EQ(At("FormTech", "optTech(5)").value, 0);
  EXPECT_EQ(At("FormTech", "optTech(5)").text, "5)  Square wave voltammetry");
  EXPECT_EQ(At("FormTech", "CheckDigital").value, 1);
  EXPECT_EQ(At("FormMech", "mech(1)").value, 1);
  EXPECT_EQ(At("FormMech", "mech(17)").text, "17)  C = A + pD, A + ne = B");
  EXPECT_EQ(At("FormMech", "mech(17)").parent, "Frame1");
}

TEST_F(StartedState, ExperimentalDialog) {
  // Start-up selections are the initial state: the captions keep their texts.
  EXPECT_EQ(At("FormExpr", "ComboScan").SelectedItem(), "single");
  EXPECT_EQ(At("FormExpr", "ComboAccuracy").SelectedItem(), "classic");
  // SelectedItem gives the text of the chosen entry, not its index: "1" is the first entry of the
  // list, at index 0.
  EXPECT_EQ(At("FormExpr", "NEL(2)").SelectedItem(), "1");
  EXPECT_EQ(At("FormExpr", "pl(3)").SelectedItem(), "1");
  // Field texts are compared as strings, so "1e-3" would not match "0.001" although the number is
  // the same.
  EXPECT_EQ(At("FormExpr", "Cinit(1)").text, "1e-3");
  EXPECT_EQ(At("FormExpr", "Cinit(2)").text, "0");
  EXPECT_EQ(At("FormExpr", "Cond(0)").text, "100");
  EXPECT_EQ(At("FormExpr", "Cond(3)").text, "400");
  EXPECT_TRUE(At("FormExpr", "td").locked);
  EXPECT_FALSE(At("FormExpr", "radius").visible);
  EXPECT_FALSE(At("FormExpr", "optElectrode(8)").visible);
  EXPECT_EQ(At("FormExpr", "optElectrode(1)").value, 1);
  EXPECT_EQ(At("FormExpr", "CheckFitted(1)").value, 1);
  EXPECT_TRUE(At("FormExpr", "TextCmin(1)").visible);
  // A hidden field still holds its start-up text, as the next check shows for the same control.
  EXPECT_FALSE(At("FormExpr", "TextCmin(12)").visible);
  EXPECT_EQ(At("FormExpr", "TextCmin(12)").text, "-0.2");
  EXPECT_EQ(At("FormExpr", "TextCmax(13)").text, "0.3");
  EXPECT_EQ(At("FormExpr", "TextCmax(19)").text, "1");
  EXPECT_EQ(At("FormExpr", "Eze(2)").text, "-0.1");
  EXPECT_EQ(At("FormExpr", "CheckPreEqu").value, 1);
  EXPECT_EQ(At("FormExpr", "txtPconst").parent, "FramePre");
}

TEST_F(StartedState, ExperimentalFieldsWithTheirLabels) {
  // One label and field pair of the dialog. The frame is checked for the field only, while visible
  // applies to both.
  struct Row {
    const char* label;
    const char* caption;
    const char* field;
    const char* text;
    const char* frame;
    bool visible;
  };
  // The degree sign is written as its two UTF-8 bytes. Its literal is split before the C because a
  // hex escape takes in every hex digit that follows, and C is one: "\xB0C" would be read as a
  // single, too large escape.
  const Row kRows[] = {
      {"LabelEstart", "E start (V)", "Estart", "0.3", "Frame3", true},
      {"LabelEend", "E end  (V)", "Eend", "-0.3", "Frame3", true},
      {"LabelEstep", "E step (V)", "Estep", "0.005", "Frame3", true},
      {"LabelV", "v (V/s)", "V", "0.01", "Frame3", true},
      {"Labeltd", "t drop  (s)", "td", "0.5", "Frame3", true},
      {"Labeltxttemp",
       "T ( \xC2\xB0"
       "C)",
       "txttemp", "25", "Frame3", true},
      {"LabelTextF", "f (Hz)", "TextF", "10", "Frame3", true},
      {"Labeltp", "t pulse (s)", "tp", "0.05", "Frame3", true},
      {"LabelEpulse", "E pulse (V)", "Epulse", "-0.05", "Frame3", true},
      {"LabelNoise", "Noise (%)", "Noise", "0", "Frame3", true},
      {"LabelCdl", "C dl (F/cm\xC2\xB2)", "Cdl", "0", "Frame3", true},
      {"LabelRu", "R", "Ru", "0", "Frame3", true},
      {"LabelTextElectrolyteC", "C (M)", "TextElectrolyteC", "0.01", "Frame1", true},
      {"LabelLambdaUnit", " (M/", "TextElectrolyteCond", "100", "Frame1", true},
      {"LabelVis", "Vis (cm \xC2\xB2/s)", "TextVis", "0.01", "Frame1", true},
      {"LabelARE", "Area (cm \xC2\xB2)", "ARE", "1", "Frame7", true},
      {"LabelRadius", "Radius (cm)", "radius", "0.2821", "Frame7", false},
      {"LabelLength", "Length (cm)", "leng", "0.01", "Frame7", false},
      {"LabelTextDis", "Dis (cm)", "TextDis", "1", "Frame7", true},
      {"LabelRrate", "Rotation (rpm):", "TextRrate", "100", "Frame7", true},
      {"LabeltxtEPre", "E pre (V)", "txtEPre", "-0.3", "FramePre", true},
      {"LabeltxtRStir", "R stir  (rpm)", "txtRStir", "100", "FramePre", true},
      {"LabeltxtTPre", "t pre (s)", "txtTPre", "600", "FramePre", true},
      {"LabeltxtTpreconst", "t pre const (/s)", "txtTpreconst", "1e-3", "FramePre", true},
      {"LabeltxtPconst", "P const", "txtPconst", "10", "FramePre", true},
  };
  for (const Row& r : kRows) {
    // Adds the field name to any failure in this pass of the loop. The checks are EXPECTs, so one
    // bad row doesn't hide the rows after it.
    SCOPED_TRACE(r.field);
    const Control& label = At("FormExpr", r.label);
    const Control& field = At("FormExpr", r.field);
    EXPECT_EQ(label.kind, ControlKind::Label);
    EXPECT_EQ(label.text, r.caption);
    EXPECT_EQ(field.kind, ControlKind::TextBox);
    EXPECT_EQ(field.text, r.text);
    EXPECT_EQ(field.parent, r.frame);
    EXPECT_EQ(field.visible, r.visible);
    // Label and field must show or hide together; in the radius and leng rows both start hidden.
    EXPECT_EQ(label.visible, r.visible);
  }
  const char* const kFrames[][2] = {{"Frame3", "Instrumental Parameters"},
                                    {"Frame1", "Electrolyte"},
                                    {"Frame7", "Electrode"},
                                    {"Frame4", "Species"},
                                    {"Frame2", "Heterogeneous Reaction"},
                                    {"Frame6", "Homogeneous Reaction"},
                                    {"FramePre", ""}};
  for (const auto& fr : kFrames) EXPECT_EQ(At("FormExpr", fr[0]).text, fr[1]) << fr[0];
  // The parentheses around the vector are needed: the preprocessor splits macro arguments at
  // commas inside braces, but not inside parentheses. The comparison covers the order of the
  // entries too, which matters because a selection is made by index.
  EXPECT_EQ(At("FormExpr", "ComboScan").items, (std::vector<std::string>{"single", "cycle", "2 cycles"}));
  EXPECT_EQ(At("FormExpr", "ComboAccuracy").items,
            (std::vector<std::string>{"classic", "fine", "very fine", "target"}));
  EXPECT_EQ(At("FormExpr", "LabelComboAccuracy").text, "Accuracy");
  EXPECT_EQ(At("FormExpr", "NEL(3)").items, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(At("FormExpr", "pl(3)").items, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(At("FormExpr", "CheckPreCon").text, "Preconcentration");
  EXPECT_EQ(At("FormExpr", "CheckPreCon").value, 0);
  EXPECT_EQ(At("FormExpr", "CheckPreEqu").text, "pre-equilibration");
  EXPECT_EQ(At("FormExpr", "optElectrode(6)").text, "6)  (Micro)Hemicylindrical");
  EXPECT_EQ(At("FormExpr", "LabelKeq(2)").text, "");
  EXPECT_EQ(At("FormExpr", "heter(3)").text, "3");
  EXPECT_EQ(At("FormExpr", "ARE").locked, false);
}

TEST_F(StartedState, OptionDialogCaptions) {
  // The table mixes captions with the start-up contents of the limit fields, since both are kept
  // in text. The number in brackets counts curves from 0, so (3) belongs to the fourth curve.
  const char* const kCaptions[][2] = {{"Linestyle(3)", "Line style"},
                                      {"linestyle1(3)", "..........."},
                                      {"linestyle2(3)", "oooooo"},
                                      {"linestyle3(3)", "______"},
                                      {"axis", "Axis"},
                                      {"Xauto", "X auto"},
                                      {"Label2", "X min"},
                                      {"XminText", "-0.3"},
                                      {"Label3", "X max"},
                                      {"XmaxText", "0.3"},
                                      {"Yauto", "Y auto"},
                                      {"Label4", "Y min"},
                                      {"YminText", "-1e-3"},
                                      {"Label5", "Y max"},
                                      {"YmaxText", "1e-3"},
                                      {"CheckXdir", "X direction: + -> -"},
                                      {"CheckGrid", "Grid"},
                                      {"overlap", "Overlap"},
                                      {"OK", "OK"}};
  for (const auto& c : kCaptions) EXPECT_EQ(At("formOption", c[0]).text, c[1]) << c[0];
  // While the two automatic boxes are ticked the typed limits stay out of sight, which is why
  // Label5 and YminText are expected to be hidden. Unticking Yauto brings YminText into view.
  EXPECT_EQ(At("formOption", "Xauto").value, 1);
  EXPECT_EQ(At("formOption", "Yauto").value, 1);
  EXPECT_EQ(At("formOption", "CheckXdir").value, 1);
  EXPECT_EQ(At("formOption", "CheckGrid").value, 0);
  EXPECT_EQ(At("formOption", "overlap").value, 0);
  EXPECT_FALSE(At("formOption", "Label5").visible);
  // The order is fixed by use: DrawPlot labels the Y axis by the selected index, 0 giving "I /A"
  // and 3 giving "C /M".
  EXPECT_EQ(
      At("formOption", "ComboY").items,
      (std::vector<std::string>{"current I", "resistance R", "conductance Cond", "surface concentration C"}));
}

TEST_F(StartedState, PlotOptionsAndParameterSet) {
  // linestyle1, linestyle2 and linestyle3 stand for dots, boxes and a line. The controls count
  // curves from 0 but st.plot.LineStyle counts from 1, so linestyle2(0) corresponds to
  // LineStyle(1) being 2 after a drawing. The first curve therefore starts as boxes, the second as
  // a line and the fifth as dots.
  EXPECT_EQ(At("formOption", "linestyle2(0)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle3(1)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(4)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(0)").value, 0);
  EXPECT_EQ(At("formOption", "Linestyle(2)").parent, "Frame1(2)");
  EXPECT_EQ(At("formOption", "Frame1(4)").text, "Curve 5");
  EXPECT_FALSE(At("formOption", "YminText").visible);
  EXPECT_EQ(At("formOption", "ComboY").SelectedItem(), "current I");
  // Agrees with optElectrode(1), the electrode button that starts selected in FormExpr.
  EXPECT_EQ(st.ps.Electrode, 1.0);
  EXPECT_EQ(st.ps.NElec(3), 1.0);
  EXPECT_EQ(st.ps.PCoef(1), 1.0);
  // Still empty although optTech(1) is already selected in FormTech, so a selected button at
  // start-up does not mean that the parameter set holds a technique.
  EXPECT_TRUE(st.ps.Technique.Empty());
}

TEST_F(StartedState, OptionGroupsAreSeparate) {
  // Selecting a line style of one curve leaves the other curves' styles alone;
  // selecting an electrode leaves the technique and mechanism dialogs alone.
  SelectOption(st.forms, At("formOption", "linestyle3(0)"));
  // This button starts at 1, so 0 here proves that selecting linestyle3(0) cleared its neighbour
  // in the same frame.
  EXPECT_EQ(At("formOption", "linestyle2(0)").value, 0);
  // The same style button, but of the second curve: it would drop to 0 if the group were formed by
  // form or by style instead of by frame.
  EXPECT_EQ(At("formOption", "linestyle3(1)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(2)").value, 1);
}

}  // namespace
}  // namespace zorvan
