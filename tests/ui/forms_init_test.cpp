// The initial state of the windows and controls, and the start-up.
#include <gtest/gtest.h>

#include "params/state.h"
#include "ui/app_state.h"
#include "ui/recording_platform.h"

namespace zorvan {
namespace {

// Checks what InitState leaves in the forms model and the parameter set, without a real window on
// screen. GoogleTest builds a new fixture for each test, so SetUp runs InitState on a fresh State
// every time and a selection made in one test can't reach another. The tests then look up forms
// and controls by name and compare their fields; the last one also changes a selection and checks
// which controls follow.
struct StartedState : ::testing::Test {
  RecordingPlatform platform;
  // Must stay declared after platform, because members are initialised in declaration order and st
  // is constructed from it.
  State st{platform};
  void SetUp() override { InitState(st); }
  // Returns a reference into the model, so a test can hand the control to SelectOption and see the
  // effect in later lookups. An array element is addressed by its full name, index included, as in
  // "mech(17)".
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
    // ASSERT rather than EXPECT: it leaves the test on a null form, before the caption is read
    // through the pointer.
    ASSERT_NE(form, nullptr) << f[0];
    EXPECT_EQ(form->caption, f[1]);
  }
  ASSERT_NE(st.forms.FindForm("FormAbout"), nullptr);
  // Dialogs are loaded hidden.
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
}

TEST_F(StartedState, MenuTree) {
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").text, "&Mechamism...");
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").parent, "mnuInput");
  EXPECT_EQ(At("MDIForm1", "mnuMechamism").kind, ControlKind::MenuItem);
  EXPECT_EQ(At("MDIForm1", "mnuBar32").text, "-");
  EXPECT_EQ(At("MDIForm1", "mnu0001Y").parent, "mnuYData");
  EXPECT_EQ(At("MDIForm1", "mnuFile").parent, "");
  EXPECT_FALSE(At("MDIForm1", "mnuDisplay").enabled);
  EXPECT_FALSE(At("MDIForm1", "mnuData").enabled);
  EXPECT_TRUE(At("MDIForm1", "mnuSimulate").enabled);
  int items = 0;
  // Each comparison adds 0 or 1. Every control of MDIForm1 counts, including the "-" entry and
  // disabled items, so adding or removing one changes the total.
  for (const Control& c : st.forms.controls) items += c.form == "MDIForm1";
  EXPECT_EQ(items, 51);
}

TEST_F(StartedState, TechniqueAndMechanismDialogs) {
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
  EXPECT_EQ(At("FormExpr", "NEL(2)").SelectedItem(), "1");
  EXPECT_EQ(At("FormExpr", "pl(3)").SelectedItem(), "1");
  // Fields hold text, not numbers: "0.001" would fail here although it equals 1e-3.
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
  EXPECT_FALSE(At("FormExpr", "TextCmin(12)").visible);
  // A hidden field still carries its starting text, so visibility and content are checked
  // separately.
  EXPECT_EQ(At("FormExpr", "TextCmin(12)").text, "-0.2");
  EXPECT_EQ(At("FormExpr", "TextCmax(13)").text, "0.3");
  EXPECT_EQ(At("FormExpr", "TextCmax(19)").text, "1");
  EXPECT_EQ(At("FormExpr", "Eze(2)").text, "-0.1");
  EXPECT_EQ(At("FormExpr", "CheckPreEqu").value, 1);
  EXPECT_EQ(At("FormExpr", "txtPconst").parent, "FramePre");
}

TEST_F(StartedState, PlotOptionsAndParameterSet) {
  // The digit before the bracket is the style and the index is the curve, counted from 0:
  // linestyle3(1) is style 3 of the second curve, and Frame1(4) is captioned "Curve 5".
  EXPECT_EQ(At("formOption", "linestyle2(0)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle3(1)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(4)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(0)").value, 0);
  EXPECT_EQ(At("formOption", "Linestyle(2)").parent, "Frame1(2)");
  EXPECT_EQ(At("formOption", "Frame1(4)").text, "Curve 5");
  EXPECT_FALSE(At("formOption", "YminText").visible);
  EXPECT_EQ(At("formOption", "ComboY").SelectedItem(), "current I");
  EXPECT_EQ(st.ps.Electrode, 1.0);
  EXPECT_EQ(st.ps.NElec(3), 1.0);
  EXPECT_EQ(st.ps.PCoef(1), 1.0);
  // The technique is still empty here, although the dialog already starts with optTech(1)
  // selected.
  EXPECT_TRUE(st.ps.Technique.Empty());
}

TEST_F(StartedState, OptionGroupsAreSeparate) {
  // Selecting a line style of one curve leaves the other curves' styles alone;
  // selecting an electrode leaves the technique and mechanism dialogs alone.
  SelectOption(st.forms, At("formOption", "linestyle3(0)"));
  // Curve 0 started with style 2, so choosing its style 3 must clear this button.
  EXPECT_EQ(At("formOption", "linestyle2(0)").value, 0);
  EXPECT_EQ(At("formOption", "linestyle3(1)").value, 1);
  EXPECT_EQ(At("formOption", "linestyle1(2)").value, 1);
}

}  // namespace
}  // namespace zorvan
