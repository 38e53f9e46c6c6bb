// Loading the parameter set from the experimental dialog, the electrode
// geometry and the parameter file.
#pragma once

namespace zorvan {

struct State;
struct Experiment;

// The experiment the dialogs describe: the selections of the technique and
// mechanism dialogs (as SetMechanismCounts loaded them) and the fields of
// the experimental dialog, each control mapped to its typed value. Raises
// RuntimeError on a field past the double range or an absolute temperature
// of 0; changes nothing.
Experiment BuildExperiment(State& st);
// SetMechanismCounts, BuildExperiment, the experiment into the parameter
// set (LoadExperiment, sim/simulation.h) and into st.experiment, then the
// area caption (ComputeElectrodeGeometry). A failure
// leaves both as they were.
void ReadParameters(State& st);
void ComputeElectrodeGeometry(State& st);
void SaveParameterFile(State& st);

}  // namespace zorvan
