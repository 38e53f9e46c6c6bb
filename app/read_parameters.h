// Loading the parameter set from the experimental dialog, the electrode
// geometry and the parameter file.
#pragma once

#include <string>

namespace zorvan {

struct State;
struct Experiment;

// The experiment the dialogs describe: the selections of the technique and
// mechanism dialogs (as SetMechanismCounts loaded them) and the fields of
// the experimental dialog, each control mapped to its typed value. Raises
// RuntimeError on a field past the double range or an absolute temperature
// of 0; changes nothing but st.ruRefusal (the Ru field's refusal).
Experiment BuildExperiment(State& st);
// The same without touching the state: the refusal of the Ru field, if any,
// goes to ruRefusal when given (for the dialog's derived captions).
Experiment DialogExperiment(State& st, std::string* ruRefusal = nullptr);
// SetMechanismCounts, BuildExperiment, the experiment into the parameter
// set (LoadExperiment, sim/simulation.h) and into st.experiment, then the
// area caption (ComputeElectrodeGeometry). A failure
// leaves both as they were.
void ReadParameters(State& st);
void ComputeElectrodeGeometry(State& st);
void SaveParameterFile(State& st);

}  // namespace zorvan
