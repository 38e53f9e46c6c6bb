// Every window and every control of the program in its initial state: the
// main window's menu tree, the technique, mechanism, experimental and plot
// options dialogs, and the plain plot, results and about windows.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/import_dialog.h"
#include "app/scheme_controls.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "sim/mechanisms.h"

namespace zorvan {

namespace {

// Adds the controls of one window; each helper returns the new control so a
// caller can adjust a flag of it.
struct FormBuilder {
  // Held by reference: the builder writes straight into the model it is given and must not outlive
  // it.
  FormsModel& f;
  // Stamped on each control that Add makes, so it has to equal the name given to AddForm.
  std::string form;

  // The other helpers all end here. Fields not set here keep the defaults of Control. A flag set
  // through the returned reference changes the stored control; callers in this code use it at
  // once, before they add another.
  Control& Add(ControlKind kind, std::string name, std::string text, std::string parent) {
    Control c;
    c.form = form;
    c.name = std::move(name);
    c.kind = kind;
    c.text = std::move(text);
    c.parent = std::move(parent);
    return f.Add(std::move(c));
  }
  Control& Frame(std::string name, std::string caption, std::string parent = "") {
    return Add(ControlKind::Frame, std::move(name), std::move(caption), std::move(parent));
  }
  Control& Label(std::string name, std::string caption, std::string parent = "") {
    return Add(ControlKind::Label, std::move(name), std::move(caption), std::move(parent));
  }
  Control& Text(std::string name, std::string text, std::string parent = "") {
    return Add(ControlKind::TextBox, std::move(name), std::move(text), std::move(parent));
  }
  // A caption label followed by its text box.
  Control& Field(std::string name, std::string caption, std::string text, std::string parent) {
    // Name and parent are copied here because the next line moves them away. The label's name is
    // derived: Estart gets LabelEstart, txttemp gets Labeltxttemp.
    Label("Label" + name, std::move(caption), parent);
    // Returning the box, not the caption, means that a flag set by the caller affects the box
    // alone, as with td below.
    return Text(std::move(name), std::move(text), std::move(parent));
  }
  Control& Check(std::string name, std::string caption, int value, std::string parent = "") {
    Control& c = Add(ControlKind::CheckBox, std::move(name), std::move(caption), std::move(parent));
    c.value = value;
    return c;
  }
  // Stores the selection it is told and does not clear the others of the group. Each group
  // therefore needs exactly one call with selected true, as tests like i == 1 give below.
  Control& Option(std::string name, std::string caption, std::string group, bool selected,
                  std::string parent) {
    Control& c = Add(ControlKind::Option, std::move(name), std::move(caption), std::move(parent));
    c.group = std::move(group);
    c.value = selected ? 1 : 0;
    return c;
  }
  // A drop-down list with no entry selected; the start-up selects the first.
  Control& Combo(std::string name, std::vector<std::string> items, std::string parent) {
    Control& c = Add(ControlKind::ComboBox, std::move(name), "", std::move(parent));
    c.items = std::move(items);
    c.listIndex = -1;
    return c;
  }
  Control& Button(std::string name, std::string caption) {
    return Add(ControlKind::Button, std::move(name), std::move(caption), "");
  }
  // Parent is the name of another menu item, so menus can nest: mnu10X sits in mnuXData, which
  // sits in mnuData.
  Control& Menu(std::string name, std::string caption, std::string parent) {
    return Add(ControlKind::MenuItem, std::move(name), std::move(caption), std::move(parent));
  }
};

void BuildMainWindow(FormsModel& f) {
  f.AddForm("MDIForm1", "Zorvan for Windows").visible = true;
  FormBuilder b{f, "MDIForm1"};
  struct Item {
    const char* name;
    const char* caption;
    const char* parent;  // "" for the menu bar
  };
  static const Item kItems[] = {
      {"mnuFile", "&File", ""},
      {"mnuOpenSession", "&Open Session...", "mnuFile"},
      {"mnuSaveSession", "Sa&ve Session...", "mnuFile"},
      {"mnuBar0", "-", "mnuFile"},
      {"mnuSave", "&Save...", "mnuFile"},
      {"mnuBar1", "-", "mnuFile"},
      {"mnuImport", "&Import Data...", "mnuFile"},
      {"mnuExport", "&Export Data...", "mnuFile"},
      {"mnuBar2", "-", "mnuFile"},
      {"mnuCopyto", "&Copy to Clipboard", "mnuFile"},
      {"mnuPrint", "&Print", "mnuFile"},
      {"mnuExportPlot", "Export P&lot...", "mnuFile"},
      {"mnuExportProfiles", "Export Pro&files...", "mnuFile"},
      {"mnuBar3", "-", "mnuFile"},
      {"mnuExit", "E&xit", "mnuFile"},
      {"mnuEdit", "&Edit", ""},
      {"mnuUndo", "&Undo", "mnuEdit"},
      {"mnuRedo", "&Redo", "mnuEdit"},
      {"mnuInput", "&Input", ""},
      {"mnuTech", "&Techniques...", "mnuInput"},
      {"mnuMechamism", "&Mechamism...", "mnuInput"},
      {"mnuExperimental", "&Experimental...", "mnuInput"},
      {"mnuRun", "&Run", ""},
      {"mnuSimulate", "&Simulate", "mnuRun"},
      {"mnuBar31", "-", "mnuRun"},
      {"mnuManualFit", "&Manual Fit", "mnuRun"},
      {"mnuAutoFit", "&Auto Fit", "mnuRun"},
      {"mnuUseFitted", "&Use Fitted Values", "mnuRun"},
      {"mnuFitSeries", "Fit Se&ries...", "mnuRun"},
      {"mnuBar32", "-", "mnuRun"},
      {"mnuManualSeparate", "Ma&nual Seprarte", "mnuRun"},
      {"mnuAutoSeparate", "Auto S&eparate", "mnuRun"},
      {"mnuDisplay", "&Display", ""},
      {"mnuOption", "&Option...", "mnuDisplay"},
      {"mnuPlot", "&Plot", "mnuDisplay"},
      {"mnuNextCurve", "&Next Curve", "mnuDisplay"},
      {"mnuClear", "&Clear", "mnuDisplay"},
      {"mnuResiduals", "&Residuals", "mnuDisplay"},
      {"mnuBar41", "-", "mnuDisplay"},
      {"mnuOverlap", "Over&lap New Curves", "mnuDisplay"},
      {"mnuZoomReset", "Reset &Zoom", "mnuDisplay"},
      {"mnuCurves", "C&urves...", "mnuDisplay"},
      {"mnuProfiles", "Pro&files...", "mnuDisplay"},
      {"mnuData", "&Analysis", ""},
      {"mnuFindPeak", "&Find Peak", "mnuData"},
      {"mnuFindHalfwaveE", "Find &Halfwave E", "mnuData"},
      {"mnuCompId", "&Theoretical Peak", "mnuData"},
      {"mnuBar51", "-", "mnuData"},
      {"mnuSemi", "&Semi-differentiate", "mnuData"},
      {"mnuSemiInte", "S&emi-intergrate", "mnuData"},
      {"mnuDerivative", "&Differentiate", "mnuData"},
      {"mnuIntegral", "&Integrate", "mnuData"},
      {"mnuBar52", "-", "mnuData"},
      {"mnuXData", "&X Data", "mnuData"},
      {"mnu1000X", "1000X", "mnuXData"},
      {"mnu10X", "10X", "mnuXData"},
      {"mnu01X", "0.1X", "mnuXData"},
      {"mnu0001X", "0.001X", "mnuXData"},
      {"mnuMinusX", "-X", "mnuXData"},
      {"mnuYData", "&Y Data", "mnuData"},
      {"mnu1000Y", "1000Y", "mnuYData"},
      {"mnu10Y", "10Y", "mnuYData"},
      {"mnu01Y", "0.1Y", "mnuYData"},
      {"mnu0001Y", "0.001Y", "mnuYData"},
      {"mnuMinusY", "-Y", "mnuYData"},
      {"mnuHelp", "&Help", ""},
      {"mnuAbout", "&About...", "mnuHelp"},
  };
  for (const Item& it : kItems) b.Menu(it.name, it.caption, it.parent);
  f.At("MDIForm1", "mnuDisplay").enabled = false;
  f.At("MDIForm1", "mnuData").enabled = false;
  // Nothing to undo or redo yet.
  f.At("MDIForm1", "mnuUndo").enabled = false;
  f.At("MDIForm1", "mnuRedo").enabled = false;
}

void BuildTechniqueDialog(FormsModel& f) {
  f.AddForm("FormTech", "Techniques");
  FormBuilder b{f, "FormTech"};
  b.Frame("Frame3", "Voltammetry");
  static const char* const kCaptions[] = {
      "1)  Linear sweep and cyclic voltammetry", "2)  DC voltammetry", "3)  Normal pulse voltammetry",
      "4)  Differential pulse voltammetry", "5)  Square wave voltammetry"};
  // The option's index is the technique number that ReadTechnique takes, while kCaptions counts
  // from 0: i = 3 shows kCaptions[2], normal pulse. Reordering the captions would make a choice
  // run another technique.
  for (int i = 1; i <= 5; ++i) b.Option(Indexed("optTech", i), kCaptions[i - 1], "Frame3", i == 1, "Frame3");
  // Starts ticked; ApplySimulationMode reads the box and decides from it which mechanisms and
  // electrodes the user may choose.
  b.Check("CheckDigital", "digital simulation", 1);
  b.Button("CmdOK", "OK");
}

void BuildMechanismDialog(FormsModel& f) {
  f.AddForm("FormMech", "Mechanism");
  FormBuilder b{f, "FormMech"};
  b.Frame("Frame1", "Mechanism");
  for (int m = 1; m <= 17; ++m)
    b.Option(Indexed("mech", m), Mechanism(m).caption, "Frame1", m == 1, "Frame1");
  // A scheme of the user's own, which the digital simulator runs instead of
  // the selected mechanism while the check box is ticked (typing a scheme
  // ticks it) and the text is not empty; the check box shows its frame.
  b.Check("CheckScheme", "Custom scheme\u2026", 0);
  b.Frame("FrameScheme", "Custom scheme").visible = false;
  b.Field("TextScheme", "Scheme", "", "FrameScheme").words = true;
  const char* captions[] = {"n", "E0' (V)", "ks (cm/s)", "alpha", "kf", "kb", "D (cm2/s)", "C (M)"};
  int i = 0;
  for (const SchemeField& field : kSchemeFields)
    b.Field(field.control, captions[i++], "", "FrameScheme").words = true;  // values in order
  b.Label("LabelSchemeSteps", "", "FrameScheme");
  b.Label("LabelSchemeSpecies", "", "FrameScheme");
  b.Button("Command1", "OK");
}

void BuildExperimentalDialog(FormsModel& f) {
  f.AddForm("FormExpr", "Experimental");
  FormBuilder b{f, "FormExpr"};

  // Instrumental parameters.
  b.Frame("Frame3", "Instrumental Parameters");
  b.Field("Estart", "E start (V)", "0.3", "Frame3");
  b.Field("Eend", "E end  (V)", "-0.3", "Frame3");
  b.Field("Estep", "E step (V)", "0.005", "Frame3");
  b.Field("V", "v (V/s)", "0.01", "Frame3");
  b.Field("td", "t drop  (s)", "0.5", "Frame3").locked = true;
  b.Field("txttemp",
          "T ( \xC2\xB0"
          "C)",
          "25", "Frame3");
  b.Label("LabelComboScan", "Scan", "Frame3");
  b.Combo("ComboScan", {"single", "cycle", "2 cycles"}, "Frame3");
  b.Field("TextF", "f (Hz)", "10", "Frame3");
  b.Field("tp", "t pulse (s)", "0.05", "Frame3");
  b.Field("Epulse", "E pulse (V)", "-0.05", "Frame3");
  b.Field("Noise", "Noise (%)", "0", "Frame3");
  b.Field("Cdl", "C dl (F/cm\xC2\xB2)", "0", "Frame3");
  // "R" and, in the Greek symbol typeface, "(W)", which reads (Ω).
  b.Label("LabelRu", "R", "Frame3");
  b.Label("LabelRuUnit", "(\xCE\xA9)", "Frame3");
  b.Text("Ru", "0", "Frame3");
  // The digital engine's grid: the classic one, a finer one, or the
  // cheapest one that meets a relative tolerance (not saved).
  b.Label("LabelComboAccuracy", "Accuracy", "Frame3");
  b.Combo("ComboAccuracy", {"classic", "fine", "very fine", "target"}, "Frame3");
  b.Field("TextAccuracyTarget", "Tolerance", "0.001", "Frame3");

  // Supporting electrolyte.
  b.Frame("Frame1", "Electrolyte");
  b.Field("TextElectrolyteC", "C (M)", "0.01", "Frame1");
  // λ (M/Ω) as three labels side by side, the first and last in the symbol typeface.
  b.Label("LabelLambda", "\xCE\xBB", "Frame1");
  b.Label("LabelLambdaUnit", " (M/", "Frame1");
  b.Label("LabelOhm", "\xCE\xA9)", "Frame1");
  b.Text("TextElectrolyteCond", "100", "Frame1");
  b.Label("LabelVis", "Vis (cm \xC2\xB2/s)", "Frame1");
  b.Text("TextVis", "0.01", "Frame1");

  // Electrode.
  b.Frame("Frame7", "Electrode");
  static const char* const kElectrodes[] = {
      "1)  Planar",    "2)  (Micro)Spherical",   "3)  (Micro)Hemispherical",
      "4)  Microdisc", "5)  (Micro)Cylindrical", "6)  (Micro)Hemicylindrical",
      "7)  Thin film", "8)  Rotating disk"};
  for (int e = 1; e <= 8; ++e) {
    Control& o = b.Option(Indexed("optElectrode", e), kElectrodes[e - 1], "Frame7", e == 1, "Frame7");
    if (e >= 7) o.visible = false;
  }
  b.Field("ARE", "Area (cm \xC2\xB2)", "1", "Frame7");
  b.Label("LabelRadius", "Radius (cm)", "Frame7").visible = false;
  b.Text("radius", "0.2821", "Frame7").visible = false;
  b.Label("LabelLength", "Length (cm)", "Frame7").visible = false;
  b.Text("leng", "0.01", "Frame7").visible = false;
  b.Field("TextDis", "Dis (cm)", "1", "Frame7");
  b.Label("LabelRrate", "Rotation (rpm):", "Frame7");
  b.Text("TextRrate", "100", "Frame7");

  // Fitting table: CheckFitted(s) with its bounds; the bounds are hidden
  // unless the box is ticked.
  auto fitSlot = [&b](int s, const std::string& parent, bool ticked, const std::string& min,
                      const std::string& max) {
    b.Check(Indexed("CheckFitted", s), "", ticked ? 1 : 0, parent);
    b.Text(Indexed("TextCmin", s), min, parent).visible = ticked;
    b.Text(Indexed("TextCmax", s), max, parent).visible = ticked;
  };

  // Species.
  b.Frame("Frame4", "Species");
  static const char* const kSpeciesCols[][2] = {{"LabelSpeciesD", "D (cm \xC2\xB2/s)"},
                                                {"LabelSpeciesC", "C anal (M)"},
                                                {"LabelSpeciesCinit", "C init (M)"},
                                                {"LabelSpeciesFitted", "C fitted (M)"},
                                                {"LabelSpeciesCmin", "C min (M)"},
                                                {"LabelSpeciesCmax", "C max (M)"},
                                                {"LabelSpeciesCond", "\xCE\xBB (M/\xCE\xA9)"}};
  for (const auto& col : kSpeciesCols) b.Label(col[0], col[1], "Frame4");
  static const char* const kSpecies[] = {"A", "B", "C", "D"};
  static const char* const kBulk[] = {"1e-3", "0", "0", "0"};
  static const char* const kCmin[] = {"1e-4", "0", "0", "0"};
  static const char* const kCond[] = {"100", "200", "300", "400"};
  for (int k = 1; k <= 4; ++k) {
    b.Label(Indexed("specie", k), kSpecies[k - 1], "Frame4");
    b.Text(Indexed("D", k), "1e-5", "Frame4");
    b.Text(Indexed("C", k), kBulk[k - 1], "Frame4");
    b.Label(Indexed("Cinit", k), kBulk[k - 1], "Frame4");
    fitSlot(FitSlot(FitParam::CInit, k), "Frame4", k == 1, kCmin[k - 1], "1e-2");
    b.Text(Indexed("Cond", k - 1), kCond[k - 1], "Frame4");
  }

  // Electrode (heterogeneous) reactions.
  b.Frame("Frame2", "Heterogeneous Reaction");
  static const char* const kHetCols[][2] = {
      {"LabelHetReaction", "Reaction"},     {"LabelHetN", "n"},
      {"LabelHetKs", "ks (cm/s)"},          {"LabelHetKsFitted", "ks fitted"},
      {"LabelHetKsMin", "ks min"},          {"LabelHetKsMax", "ks max"},
      {"LabelHetAlpha", "\xCE\xB1"},        {"LabelHetAlphaFitted", "\xCE\xB1 fitted"},
      {"LabelHetAlphaMin", "\xCE\xB1 min"}, {"LabelHetAlphaMax", "\xCE\xB1 max"},
      {"LabelHetE", "E\xC2\xB0 (V)"},       {"LabelHetEFitted", "E\xC2\xB0 fitted (V)"},
      {"LabelHetEMin", "E\xC2\xB0 min"},    {"LabelHetEMax", "E\xC2\xB0 max (V)"}};
  for (const auto& col : kHetCols) b.Label(col[0], col[1], "Frame2");
  static const char* const kEze[] = {"0.1", "-0.1", "-0.2"};
  static const char* const kEmax[] = {"0.2", "0.2", "0.3"};
  for (int r = 1; r <= 3; ++r) {
    b.Label(Indexed("heter", r), std::to_string(r), "Frame2");
    b.Combo(Indexed("NEL", r), {"1", "2", "3"}, "Frame2");
    b.Text(Indexed("ks", r), "1e4", "Frame2");
    b.Text(Indexed("alph", r), "0.5", "Frame2");
    b.Text(Indexed("Eze", r), kEze[r - 1], "Frame2");
    fitSlot(FitSlot(FitParam::StdRate, r), "Frame2", false, "1e-4", "100");
    fitSlot(FitSlot(FitParam::Alpha, r), "Frame2", false, "0.4", "0.6");
    fitSlot(FitSlot(FitParam::EFormal, r), "Frame2", false, "-0.2", kEmax[r - 1]);
  }

  // Homogeneous reactions. kf and kb are a "k" label with a small "f" or "b".
  b.Frame("Frame6", "Homogeneous Reaction");
  static const char* const kHomCols[][2] = {{"LabelHomReaction", "Reaction"},
                                            {"LabelHomP", "p"},
                                            {"LabelHomKf", "k"},
                                            {"LabelHomKfSub", "f"},
                                            {"LabelHomKfFitted", "kf fitted"},
                                            {"LabelHomKfMin", "kf min"},
                                            {"LabelHomKfMax", "kf max"},
                                            {"LabelHomKb", "k"},
                                            {"LabelHomKbSub", "b"},
                                            {"LabelHomKbFitted", "kb fitted"},
                                            {"LabelHomKbMin", "kb min"},
                                            {"LabelHomKbMax", "kb max"},
                                            {"LabelHomKeq", "Keq"}};
  for (const auto& col : kHomCols) b.Label(col[0], col[1], "Frame6");
  for (int h = 1; h <= 3; ++h) {
    b.Label(Indexed("homo", h), std::to_string(h), "Frame6");
    b.Combo(Indexed("pl", h), {"1", "2", "3", "4"}, "Frame6");
    b.Text(Indexed("kf", h), "10", "Frame6");
    b.Text(Indexed("kb", h), "0.01", "Frame6");
    b.Label(Indexed("LabelKeq", h), "", "Frame6");
    fitSlot(FitSlot(FitParam::ForwardRate, h), "Frame6", false, "1", "100");
    fitSlot(FitSlot(FitParam::BackwardRate, h), "Frame6", false, "0.001", "1");
  }

  // Pre-treatment.
  b.Check("CheckPreEqu", "pre-equilibration", 1);
  b.Check("CheckPreCon", "Preconcentration", 0);
  b.Frame("FramePre", "");
  b.Field("txtEPre", "E pre (V)", "-0.3", "FramePre");
  b.Field("txtRStir", "R stir  (rpm)", "100", "FramePre");
  b.Field("txtTPre", "t pre (s)", "600", "FramePre");
  b.Field("txtTpreconst", "t pre const (/s)", "1e-3", "FramePre");
  b.Field("txtPconst", "P const", "10", "FramePre");

  // How a fit compares: a measured curve on its own potentials unless the
  // dialog's program is asked for, over the points of the fit window (empty
  // fields: no limit).
  b.Frame("FrameFit", "Fit window");
  b.Check("CheckDialogProgram", "dialog's program", 0);
  b.Field("txtFitEmin", "E min", "", "FrameFit");
  b.Field("txtFitEmax", "E max", "", "FrameFit");
  b.Field("txtFitFirst", "point", "", "FrameFit");
  b.Field("txtFitLast", "to", "", "FrameFit");
  b.Button("cmdUseFitted", "Use fitted values");
  b.Button("cmdOK", "OK");
}

void BuildOptionDialog(FormsModel& f) {
  f.AddForm("formOption", "Option");
  FormBuilder b{f, "formOption"};
  for (int i = 0; i <= 4; ++i) {
    std::string frame = Indexed("Frame1", i);
    std::string styles = Indexed("Linestyle", i);
    b.Frame(frame, "Curve " + std::to_string(i + 1));
    b.Frame(styles, "Line style", frame);
    // Curve 1 as small boxes, curve 2 as a line, curves 3 to 5 as dots.
    b.Option(Indexed("linestyle1", i), "...........", styles, i >= 2, styles);
    b.Option(Indexed("linestyle2", i), "oooooo", styles, i == 0, styles);
    b.Option(Indexed("linestyle3", i), "______", styles, i == 1, styles);
  }
  b.Frame("axis", "Axis");
  b.Check("Xauto", "X auto", 1, "axis");
  b.Label("Label2", "X min", "axis").visible = false;
  b.Text("XminText", "-0.3", "axis").visible = false;
  b.Label("Label3", "X max", "axis").visible = false;
  b.Text("XmaxText", "0.3", "axis").visible = false;
  b.Check("Yauto", "Y auto", 1, "axis");
  b.Label("Label4", "Y min", "axis").visible = false;
  b.Text("YminText", "-1e-3", "axis").visible = false;
  b.Label("Label5", "Y max", "axis").visible = false;
  b.Text("YmaxText", "1e-3", "axis").visible = false;
  b.Check("CheckXdir", "X direction: + -> -", 1);
  b.Combo("ComboY", {"current I", "resistance R", "conductance Cond", "surface concentration C"}, "");
  b.Check("CheckGrid", "Grid", 0);
  b.Check("overlap", "Overlap", 0);
  // The look of the plot: the classic black picture or the readable one in
  // colour with a legend.
  b.Label("LabelPlotStyle", "Plot style");
  b.Combo("ComboPlotStyle", {"classic", "colour"}, "").listIndex = 0;
  // Where the colour style puts its legend.
  b.Label("LabelLegend", "Legend");
  b.Combo("ComboLegend",
          {"automatic", "top right", "top left", "bottom right", "bottom left", "outside", "none"}, "")
      .listIndex = 0;
  b.Button("OK", "OK");
}

// Export Plot's size: blank width and height mean the plot window's size.
void BuildExportDialog(FormsModel& f) {
  f.AddForm("FormExport", "Export Plot");
  FormBuilder b{f, "FormExport"};
  b.Field("txtExportWidth", "Width (pixels)", "", "");
  b.Field("txtExportHeight", "Height (pixels)", "", "");
  b.Field("txtExportDpi", "Resolution (dpi)", "96", "");
}

// The curve list's window: the curve a button acts on is given by its
// number in the list (List prints the list into the results window).
void BuildCurveDialog(FormsModel& f) {
  f.AddForm("FormCurves", "Curves");
  FormBuilder b{f, "FormCurves"};
  b.Field("txtCurveNumber", "Curve number", "1", "");
  b.Field("txtCurveName", "New name", "", "");
  b.Button("cmdCurveList", "List");
  b.Button("cmdCurveShow", "Show");
  b.Button("cmdCurveHide", "Hide");
  b.Button("cmdCurveRename", "Rename");
  b.Button("cmdCurveRemove", "Remove");
  b.Button("cmdCurveTarget", "Fit Target");
}

// Fit Series: the fit-set table (a row per measured curve: file, scan
// rate, points; ticked = in), the terms the series fit adds to the dialog's
// fit table with their bounds, and which parameters are fitted per curve.
void BuildFitSetDialog(FormsModel& f) {
  f.AddForm("FormFitSet", "Fit Series");
  FormBuilder b{f, "FormFitSet"};
  b.Frame("FrameFitSetCurves", "Curves in the fit");
  for (int k = 1; k <= 10; ++k) {
    b.Check(Indexed("CheckFitSetIn", k), "", 1, "FrameFitSetCurves").visible = false;
    b.Field(Indexed("txtFitSetRate", k), "V/s", "", "FrameFitSetCurves");
  }
  b.Frame("FrameFitSetTerms", "Background and resistance: fit, min, max");
  struct Term {
    const char* key;
    const char* caption;
    const char* min;
    const char* max;
  };
  static const Term kTerms[] = {{"Cdl", "C dl (F/cm\xC2\xB2)", "0", "1e-3"},
                                {"Ru", "Ru (\xCE\xA9)", "0", "1000"},
                                {"offset", "baseline offset (A)", "-1e-3", "1e-3"},
                                {"slope", "baseline slope (A/V)", "-1e-2", "1e-2"}};
  for (const Term& t : kTerms) {
    const std::string key = std::string("(") + t.key + ")";
    // A row of three: the term, its lower and its upper bound.
    b.Check("CheckFitExtra" + key, t.caption, 0, "FrameFitSetTerms");
    b.Text("txtExtraMin" + key, t.min, "FrameFitSetTerms");
    b.Text("txtExtraMax" + key, t.max, "FrameFitSetTerms");
  }
  b.Field("txtPerCurve", "Per curve", "C(A) Cdl offset slope", "");
  b.Button("cmdFitSeries", "Fit");
}

// The concentration profiles of the last digital run at one point of its
// program (blank: the last point); the disc shows its axis or its surface.
void BuildProfilesDialog(FormsModel& f) {
  f.AddForm("FormProfiles", "Profiles");
  FormBuilder b{f, "FormProfiles"};
  b.Field("ProfilePoint", "Point", "", "");
  b.Label("LabelProfilePotential", "");
  b.Combo("ComboProfileLine", {"along the axis", "over the surface"}, "").listIndex = 0;
}

}  // namespace

void BuildForms(State& st) {
  FormsModel& f = st.forms;
  f = FormsModel{};
  BuildMainWindow(f);
  BuildTechniqueDialog(f);
  BuildMechanismDialog(f);
  BuildExperimentalDialog(f);
  BuildOptionDialog(f);
  BuildImportDialog(f);
  BuildExportDialog(f);
  BuildCurveDialog(f);
  BuildFitSetDialog(f);
  BuildProfilesDialog(f);
  f.AddForm("FormPlot", "Plot");
  f.AddForm("FormResult", "Result");
  f.AddForm("FormAbout", "About");
  // The about box's text lines, written by the About command.
  FormBuilder about{f, "FormAbout"};
  for (int i = 1; i <= 4; ++i) about.Label(Indexed("LabelAbout", i), "");
  InstallFormHandlers(st);
}

}  // namespace zorvan
