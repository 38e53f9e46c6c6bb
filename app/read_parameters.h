// Loading the parameter set from the experimental dialog, the electrode
// geometry and the parameter file.
#pragma once

namespace zorvan {

struct State;

void ReadParameters(State& st);
void ComputeElectrodeGeometry(State& st);
void SaveParameterFile(State& st);

}  // namespace zorvan
