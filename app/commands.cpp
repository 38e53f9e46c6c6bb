#include "app/commands.h"

#include <string>

#include "app/analysis_commands.h"
#include "app/app_state.h"
#include "app/curve_commands.h"
#include "app/dialogs.h"
#include "app/fit_commands.h"
#include "app/plot.h"
#include "app/read_parameters.h"
#include "app/session.h"
#include "app/simulate.h"
#include "app/state.h"
#include "params/core.h"

namespace zorvan {

namespace {

// The mouse pointer is the hourglass while a long command runs, and back to
// the default however the command ends.
struct Hourglass {
  explicit Hourglass(State& st) : st(st) { st.platform.WaitCursor(true); }
  ~Hourglass() { st.platform.WaitCursor(false); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
  State& st;
};

void Plot(State& st) { DrawPlot(st); }

void CmdSave(State& st) { SaveParameterFile(st); }

void CmdImport(State& st) {
  if (!ImportCurve(st)) return;
  Plot(st);
  ShowForm(st, "FormResult");
  EnableDataMenus(st);
}

void CmdExport(State& st) { ExportCurve(st); }
void CmdCopyto(State& st) { st.platform.CopyPlot(); }
void CmdPrint(State& st) { st.platform.PrintPlot(); }

// Exit ends the program at once, without a question: the front end closes
// when this command returns.
void CmdExit(State&) {}

void CmdTech(State& st) { ShowForm(st, "FormTech"); }
void CmdMechanism(State& st) { ShowForm(st, "FormMech"); }

void CmdExperimental(State& st) {
  SetMechanismCounts(st);
  ShowForm(st, "FormExpr");
}

void CmdSimulate(State& st) {
  Hourglass hourglass(st);
  ReadParameters(st);
  // Inputs no run can use are refused before anything changes.
  if (RefuseUnusableInputs(st)) return;
  // A run the driver refused leaves the store as it was: converting the
  // old work table again would overwrite the current curve (a transformed
  // or imported one), and the data menus open only after a successful run.
  if (!Simulate(st)) return;
  RecomputeAndPlot(st);
  EnableDataMenus(st);
}

void CmdOption(State& st) { ShowForm(st, "formOption"); }
void CmdPlot(State& st) { Plot(st); }
void CmdNextCurve(State& st) { SelectNextCurve(st); }
void CmdClear(State& st) { st.platform.PlotCanvas().Erase(); }

// The about window's text: one label per line, LabelAbout(1..4).
constexpr int kAboutLines = 4;
const char* const kAboutText[kAboutLines] = {
    "**************************************************",
    "Zorvan for Windows, Version 3.2",
    "Simulates current-potential curves and separates overlapped peaks.",
    "**************************************************",
};

void CmdAbout(State& st) {
  ShowForm(st, "FormAbout");
  for (int i = 1; i <= kAboutLines; ++i)
    SetText(st.forms, st.forms.At("FormAbout", Indexed("LabelAbout", i)), "");
  for (int i = 1; i <= kAboutLines; ++i)
    SetText(st.forms, st.forms.At("FormAbout", Indexed("LabelAbout", i)), kAboutText[i - 1]);
}

// A transform or scaling redraws the plot once, and only when it changed the
// curve (a refused transform has shown its message and left the store alone).
template <bool (*Transform)(State&)>
void CmdTransform(State& st) {
  if (Transform(st)) Plot(st);
}

template <int FactorTimes1000>
void CmdScaleX(State& st) {
  if (ScaleXCommand(st, FactorTimes1000 / 1000.0)) Plot(st);
}

template <int FactorTimes1000>
void CmdScaleY(State& st) {
  if (ScaleYCommand(st, FactorTimes1000 / 1000.0)) Plot(st);
}

using CommandProc = void (*)(State&);

struct MenuCommand {
  std::string_view item;
  CommandProc run;
};

// Every menu item that carries a command, in the order of the menu tree.
// Submenus and separators carry none.
const MenuCommand kCommands[] = {
    {"mnuOpenSession", OpenSessionCommand},
    {"mnuSaveSession", SaveSessionCommand},
    {"mnuSave", CmdSave},
    {"mnuImport", CmdImport},
    {"mnuExport", CmdExport},
    {"mnuCopyto", CmdCopyto},
    {"mnuPrint", CmdPrint},
    {"mnuExit", CmdExit},
    {"mnuTech", CmdTech},
    {"mnuMechamism", CmdMechanism},
    {"mnuExperimental", CmdExperimental},
    {"mnuSimulate", CmdSimulate},
    {"mnuManualFit", ManualFitCommand},
    {"mnuAutoFit", AutoFitCommand},
    {"mnuManualSeparate", ManualSeparateCommand},
    {"mnuAutoSeparate", AutoSeparateCommand},
    {"mnuOption", CmdOption},
    {"mnuPlot", CmdPlot},
    {"mnuNextCurve", CmdNextCurve},
    {"mnuClear", CmdClear},
    {"mnuResiduals", ResidualsCommand},
    {"mnuFindPeak", FindPeakCommand},
    {"mnuFindHalfwaveE", FindHalfwaveCommand},
    {"mnuCompId", TheoreticalPeakCommand},
    {"mnuSemi", CmdTransform<SemiDifferentiateCommand>},
    {"mnuSemiInte", CmdTransform<SemiIntegrateCommand>},
    {"mnuDerivative", CmdTransform<DifferentiateCommand>},
    {"mnuIntegral", CmdTransform<IntegrateCommand>},
    {"mnu1000X", CmdScaleX<1000000>},
    {"mnu10X", CmdScaleX<10000>},
    {"mnu01X", CmdScaleX<100>},
    {"mnu0001X", CmdScaleX<1>},
    {"mnuMinusX", CmdScaleX<-1000>},
    {"mnu1000Y", CmdScaleY<1000000>},
    {"mnu10Y", CmdScaleY<10000>},
    {"mnu01Y", CmdScaleY<100>},
    {"mnu0001Y", CmdScaleY<1>},
    {"mnuMinusY", CmdScaleY<-1000>},
    {"mnuAbout", CmdAbout},
};

}  // namespace

CommandResult RunMenuCommand(State& st, std::string_view item) {
  for (const MenuCommand& c : kCommands) {
    if (c.item != item) continue;
    // The operations report their own failures; a run-time error that still
    // escapes (a number too large for a field, say) ends the command with a
    // message box instead of ending the program.
    try {
      c.run(st);
    } catch (const RuntimeError& e) {
      st.platform.Message(std::string("Error: ") + e.Description());
    }
    return CommandResult::Done;
  }
  return CommandResult::Unknown;
}

void EnableDataMenus(State& st) {
  st.forms.At("MDIForm1", "mnuDisplay").enabled = true;
  st.forms.At("MDIForm1", "mnuData").enabled = true;
}

}  // namespace zorvan
