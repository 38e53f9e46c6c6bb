// The simulation driver: potential program, engine call, totals, charging
// current, extremes, noise, and the displayed quantity.
#pragma once

namespace zorvan {

struct State;

// Simulate(FirstIndex, LastIndex, EData, IData): one simulated curve into the
// target slot. Failures are reported through the platform with the driver's or
// the engine's prefix; the function always returns normally. Returns false
// when the driver refused or ended the run before setting the point range (the
// store then holds what it held before); an engine failure part-way counts as
// a run, with the points computed before it.
bool Simulate(State& st);
// Converts the last simulated result into the quantity chosen in ComboY.
void ComputeDisplayQuantity(State& st);
// ComputeDisplayQuantity, then DrawPlot.
void RecomputeAndPlot(State& st);

}  // namespace zorvan
