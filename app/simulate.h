// The Simulate step of the commands on the state: the driver of
// sim/driver.h with its inputs read from the dialogs and its failures shown
// in message boxes.
#pragma once

namespace zorvan {

struct State;
struct Experiment;
struct WorkTables;
class DigitalRunSource;

// Simulate(FirstIndex, LastIndex, EData, IData): one simulated curve of the
// experiment the last ReadParameters built (st.experiment) into the target
// slot, with the curve's work tables. Failures are reported through the platform with the driver's or
// the engine's prefix; the function always returns normally. Returns false
// when the driver refused or ended the run before setting the point range (a
// refused program leaves the store as it was); an engine failure part-way
// counts as a run, with the points computed before it.
bool Simulate(State& st);
// The same for another experiment than the dialogs' (a fit's trial): the
// run's result goes into the store as Simulate puts it there; the dialogs
// and the loaded parameter values are not read.
bool SimulateExperiment(State& st, const Experiment& experiment);
// SimulateExperiment's run of experiment up to its digital engine, into the
// work tables scratch, with nothing shown and st not changed: collector's
// Take hears the engine's inputs, and the run ends there. False when the run
// has no catalogue mechanism's digital engine to reach (the analytical
// simulator, a custom scheme, a failure before it).
bool CollectDigitalRun(State& st, const Experiment& experiment, DigitalRunSource& collector,
                       WorkTables& scratch);
// The check before a run of the loaded parameter set: an input no run can
// use (a radius of 0 where the area follows from it, a diffusion coefficient
// <= 0, a negative rate constant ...) is refused with a message that names
// the field, and the function returns true; nothing has changed then.
bool RefuseUnusableInputs(State& st);
// ReadParameters, then converts the last simulated result into the quantity
// chosen in ComboY.
void ComputeDisplayQuantity(State& st);
// ComputeDisplayQuantity, then DrawPlot.
void RecomputeAndPlot(State& st);

}  // namespace zorvan
