#include "app/commands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/analysis_commands.h"
#include "app/app_state.h"
#include "app/curve_commands.h"
#include "app/curve_list.h"
#include "app/dialogs.h"
#include "app/file_report.h"
#include "app/fit_commands.h"
#include "app/fit_series.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/profile_commands.h"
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
  st.simulationRefused = false;
  Plot(st);
  ShowForm(st, "FormResult");
  EnableDataMenus(st);
}

void CmdExport(State& st) { ExportCurve(st); }
void CmdCopyto(State& st) { st.platform.CopyPlot(); }
void CmdPrint(State& st) { st.platform.PrintPlot(); }

// A whole number of pixels or dots per inch typed into the export dialog;
// blank keeps the proposal. False (with the message shown) when the text is
// not a whole number in [lo, hi].
bool ReadExportField(State& st, const char* name, double lo, double hi, double& value) {
  const Control& c = st.forms.At("FormExport", name);
  const Control& label = st.forms.At("FormExport", std::string("Label") + name);
  const std::string& text = c.text;
  if (text.find_first_not_of(" \t") == std::string::npos) return true;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !(v >= lo && v <= hi) || v != std::floor(v)) {
    st.platform.Message("Export Plot: " + label.text + " must be a whole number from " +
                        std::to_string(int(lo)) + " to " + std::to_string(int(hi)) + ", not \"" + text +
                        "\".");
    return false;
  }
  value = v;
  return true;
}

// Export Plot: the plot as a PNG, SVG or PDF file, chosen by the name's
// extension, at the export dialog's size (blank: the plot window's) and
// resolution.
void CmdExportPlot(State& st) {
  int width = 0, height = 0;
  st.platform.PlotWindowSize(width, height);
  double w = width, h = height, dpi = 96;
  if (!ReadExportField(st, "txtExportDpi", 24, 2400, dpi)) return;
  // A blank size is the window's at this resolution: the figure shows what
  // the window shows, with every line and text as large on paper.
  w = std::round(w * dpi / 96.0);
  h = std::round(h * dpi / 96.0);
  if (!ReadExportField(st, "txtExportWidth", 16, 20000, w) ||
      !ReadExportField(st, "txtExportHeight", 16, 20000, h))
    return;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  if (!st.platform.AskExportSize(width, height, dpi)) return;
  const auto file = st.platform.SaveFileName("PNG image|*.png|SVG drawing|*.svg|PDF document|*.pdf");
  if (!file) return;
  std::string format;
  const size_t dot = file->find_last_of("./\\");
  if (dot != std::string::npos && (*file)[dot] == '.')
    for (char c : file->substr(dot + 1))
      format += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (format != "png" && format != "svg" && format != "pdf") {
    st.platform.Message("Export Plot: the file name " + *file + " must end in .png, .svg or .pdf.");
    return;
  }
  std::string bytes;
  if (!st.platform.RenderPlotFile(
          format, width, height, dpi, [&st](Canvas& canvas) { return DrawPlotOn(st, canvas); }, &bytes))
    return;
  WriteFileOrReport(st.platform, *file, bytes);
}

// Overlap New Curves: the options dialog's Overlap box, from the menu.
void CmdOverlap(State& st) { UserClick(st.forms, st.forms.At("formOption", "overlap")); }
void CmdZoomReset(State& st) { ResetPlotZoom(st); }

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
  st.simulationRefused = true;
  ReadParameters(st);
  // Inputs no run can use are refused before anything changes.
  if (RefuseUnusableInputs(st)) return;
  // A run the driver refused leaves the store as it was: converting the
  // old work table again would overwrite the current curve (a transformed
  // or imported one), and the data menus open only after a successful run.
  if (!Simulate(st)) return;
  st.simulationRefused = false;
  NoteSimulation(st);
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

// Edit › Undo and Redo: the curves as they were before the last command
// that changed them, and back.
void CmdUndo(State& st) { UndoCurves(st); }
void CmdRedo(State& st) { RedoCurves(st); }
void CmdCurves(State& st) {
  SyncCurveList(st);
  ShowForm(st, "FormCurves");
}

void CmdAbout(State& st) {
  ShowForm(st, "FormAbout");
  for (int i = 1; i <= kAboutLines; ++i)
    SetText(st.forms, st.forms.At("FormAbout", Indexed("LabelAbout", i)), "");
  for (int i = 1; i <= kAboutLines; ++i)
    SetText(st.forms, st.forms.At("FormAbout", Indexed("LabelAbout", i)), kAboutText[i - 1]);
}

// The current curve's tag after a transform of it.
void TagTransform(State& st, const char* what) {
  if (CurveTag* tag = st.cs.TagOf(AsInt(st.cs.CurrentCurve)))
    tag->transform = tag->transform.empty() ? what : std::string(what) + " of " + tag->transform;
}

// A transform or scaling redraws the plot once, and only when it changed the
// curve (a refused transform has shown its message and left the store alone).
template <bool (*Transform)(State&), const char* What>
void CmdTransform(State& st) {
  if (!Transform(st)) return;
  TagTransform(st, What);
  NoteTransform(st, AsInt(st.cs.CurrentCurve), What);
  Plot(st);
}

// "1000X", "-Y": a scaling as its menu item names it.
std::string ScaleName(char axis, int factorTimes1000) {
  switch (factorTimes1000) {
    case 1000000:
      return std::string("1000") + axis;
    case 10000:
      return std::string("10") + axis;
    case 100:
      return std::string("0.1") + axis;
    case 1:
      return std::string("0.001") + axis;
    default:
      return std::string("-") + axis;
  }
}

template <int FactorTimes1000>
void CmdScaleX(State& st) {
  if (!ScaleXCommand(st, FactorTimes1000 / 1000.0)) return;
  st.cs.EScale *= FactorTimes1000 / 1000.0;
  NoteScaleX(st, ScaleName('X', FactorTimes1000), FactorTimes1000 / 1000.0);
  Plot(st);
}

template <int FactorTimes1000>
void CmdScaleY(State& st) {
  if (!ScaleYCommand(st, FactorTimes1000 / 1000.0)) return;
  if (CurveTag* tag = st.cs.TagOf(AsInt(st.cs.CurrentCurve))) tag->scale *= FactorTimes1000 / 1000.0;
  NoteTransform(st, AsInt(st.cs.CurrentCurve), ScaleName('Y', FactorTimes1000));
  Plot(st);
}

constexpr char kSemiDerivative[] = "semi-derivative";
constexpr char kSemiIntegral[] = "semi-integral";
constexpr char kDerivative[] = "derivative";
constexpr char kIntegral[] = "integral";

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
    {"mnuExportPlot", CmdExportPlot},
    {"mnuExportProfiles", ExportProfilesCommand},
    {"mnuExit", CmdExit},
    {"mnuUndo", CmdUndo},
    {"mnuRedo", CmdRedo},
    {"mnuTech", CmdTech},
    {"mnuMechamism", CmdMechanism},
    {"mnuExperimental", CmdExperimental},
    {"mnuSimulate", CmdSimulate},
    {"mnuManualFit", ManualFitCommand},
    {"mnuAutoFit", AutoFitCommand},
    {"mnuUseFitted", UseFittedValuesCommand},
    {"mnuFitSeries", FitSeriesWindowCommand},
    {"mnuManualSeparate", ManualSeparateCommand},
    {"mnuAutoSeparate", AutoSeparateCommand},
    {"mnuOption", CmdOption},
    {"mnuPlot", CmdPlot},
    {"mnuNextCurve", CmdNextCurve},
    {"mnuClear", CmdClear},
    {"mnuResiduals", ResidualsCommand},
    {"mnuOverlap", CmdOverlap},
    {"mnuZoomReset", CmdZoomReset},
    {"mnuCurves", CmdCurves},
    {"mnuProfiles", ProfilesCommand},
    {"mnuFindPeak", FindPeakCommand},
    {"mnuFindHalfwaveE", FindHalfwaveCommand},
    {"mnuCompId", TheoreticalPeakCommand},
    {"mnuSemi", CmdTransform<SemiDifferentiateCommand, kSemiDerivative>},
    {"mnuSemiInte", CmdTransform<SemiIntegrateCommand, kSemiIntegral>},
    {"mnuDerivative", CmdTransform<DifferentiateCommand, kDerivative>},
    {"mnuIntegral", CmdTransform<IntegrateCommand, kIntegral>},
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
    // message box instead of ending the program. A command that changed
    // the curves is a step Undo can take back.
    const bool step = item != "mnuUndo" && item != "mnuRedo";
    auto before = step ? BeginCurveStep(st) : nullptr;
    try {
      c.run(st);
    } catch (const RuntimeError& e) {
      st.platform.Message(std::string("Error: ") + e.Description());
    }
    if (step) EndCurveStep(st, std::move(before));
    return CommandResult::Done;
  }
  return CommandResult::Unknown;
}

void EnableDataMenus(State& st) {
  st.forms.At("MDIForm1", "mnuDisplay").enabled = true;
  st.forms.At("MDIForm1", "mnuData").enabled = true;
}

}  // namespace zorvan
