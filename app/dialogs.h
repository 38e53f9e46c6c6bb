// The dialogs' behaviour, Qt-free: the technique and mechanism dialogs, the
// experimental-parameters dialog and the plot-options dialog. Every handler
// acts on the forms model and the parameter set of the one State.
#pragma once

#include <string>
#include <string_view>

#include "app/forms_model.h"

namespace zorvan {

struct State;

// ---- Technique and mechanism dialogs (FormTech, FormMech) -----------------

// Technique = index of the first selected optTech(1..5); none keeps it.
void ReadTechnique(State& st);
// The CheckDigital click handler: DigitalSim from the box, then which
// mechanisms, electrodes and the Ru field the user may use.
void ApplySimulationMode(State& st);
// ReadTechnique, then ApplySimulationMode.
void ApplyTechniqueSelection(State& st);
// Reads the mechanism dialog's selected option (first set in index order;
// none set keeps Mechanism) and sets Mechanism, MechSpecies, NHet, NHom and
// NSpecies. Runs ApplyTechniqueSelection first.
void SetMechanismCounts(State& st);
// ApplyTechniqueSelection, then SetMechanismCounts.
void ApplyMechanismSelection(State& st);

// ---- Experimental dialog (FormExpr) ---------------------------------------

// The activation handler: re-arranges the rows and fields for the current
// technique, mechanism and pre-treatment and refreshes the derived captions.
void ArrangeExperimentalDialog(State& st);
// Writes the current mechanism's reaction strings into heter(r) and homo(h).
void ShowMechanismReactions(State& st);
// ApplyMechanismSelection, then ReadParameters.
void ApplyExperimentalDialog(State& st);
// The optElectrode(e) handler: Electrode = e, the geometry fields by e, then
// ComputeElectrodeGeometry.
void ShowElectrodeFields(State& st, int e);
// LabelKeq(h) = kf(h)/kb(h) when kb(h) is not 0.
void UpdateEquilibriumConstant(State& st, int h);
// Recomputes the Cinit captions: the initial concentrations a run of the
// dialog's values starts from (DialogExperiment, app/read_parameters.h); k,
// the changed field's index, is not needed for that.
void UpdateInitialConcentrations(State& st, int k);
// The CheckPreCon click handler: FramePre follows the box, ReadParameters,
// then UpdateInitialConcentrations(1..4).
void ApplyPreconcentrationBox(State& st);

// ---- Plot options (formOption) --------------------------------------------
// ApplyPlotOptions is declared in app/plot.h.

// The Xauto / Yauto click handlers: the typed limits are shown only while the
// automatic box is not ticked.
void ApplyXauto(State& st);
void ApplyYauto(State& st);

// ---- Event routing --------------------------------------------------------

// Runs the handler of a control of the window the function is named for;
// false when the control has no handler for the event. The forms model's
// onEvent routes here by window (app/app_state.cpp). Menu items have no
// handler here: the front ends run them through RunMenuCommand.
bool HandleTechMechEvent(State& st, Control& c, ControlEvent e);
bool HandleExprEvent(State& st, Control& c, ControlEvent e);
bool HandleOptionEvent(State& st, Control& c, ControlEvent e);

// "Cinit(12)" -> {"Cinit", 12}; a name without an index gives index -1.
struct ControlName {
  std::string_view base;
  int index = -1;
};
ControlName SplitControlName(std::string_view name);

// The number a field or caption holds, for the dialog's derived values: blanks
// around it are allowed, anything else is not. Raises RuntimeError("Type
// mismatch") when the text is not a number, so a derived computation that
// reads it fails and leaves its target unchanged.
double FieldNumber(const Control& c);

}  // namespace zorvan
